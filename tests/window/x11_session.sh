# What the end-to-end window tests share on X11, sourced by them after
# ../support/end_to_end.sh: an X server (Xvfb, on a display it picks itself)
# with openbox, and real drags from the Qt drag source (drag_source.cpp),
# moved by xdotool like a mouse. A script sets $drag_source, and $window (the
# drop target) and $program (the folder the outputs land in) before it drags.

# --- The X server (a free display, chosen by Xvfb itself) and the window manager
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 800x600x24 3>"$work/display" 2>"$work/xvfb.err" &
started+=($!)
wait_until 30 grep -q '[0-9]' "$work/display" || die "Xvfb did not start"
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
echo "X display $DISPLAY"

openbox --sm-disable 2>"$work/openbox.err" &
started+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 30 wm_running || die "openbox did not start"


# window_of TITLE: the visible top-level window with exactly that title
# (xdotool matches without regard to case: Qt's hidden leader window is "zarvik").
window_of() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

# start_program ZARVIK MODULE: the program, copied with its window module into
# $work/program (its output lands beside it) and started with no arguments
# from $work; sets $program and $window once openbox has framed the window,
# and moves it clear of the drag sources.
start_program() {
    program="$work/program"
    mkdir "$program"
    cp "$1" "$2" "$program/"
    (cd "$work" && exec "$program/zarvik" >"$work/zarvik.out" 2>"$work/zarvik.err") &
    started+=($!)
    window=$(window_of Zarvik)
    [ -n "$window" ] || die "no Zarvik window"
    framed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }
    wait_until 30 framed || die "openbox did not take the window in"
    xdotool windowmove --sync "$window" 300 200 >/dev/null
}

# geometry_of WINDOW: "X Y WIDTH HEIGHT" of its client area on the screen.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                              /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# stack_position WINDOW: where the window manager has the window in its
# stacking order, counted from the bottom.
stack_position() {
    xprop -root _NET_CLIENT_LIST_STACKING | tr -d , | tr ' ' '\n' | grep -n -x "$(printf '0x%x' "$1")" | cut -d: -f1
}

# --- Drags from another process
source_count=0
# start_source NAME ITEMS...: a drag source carrying ITEMS (paths or URLs).
start_source() {
    local name=$1
    shift
    source_count=$((source_count + 1))
    "$drag_source" "zarvik-drag-source-$name" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    started+=($!)
    wait_until 30 said_ready "$work/$name.out" || die "drag source $name did not start"
    local id
    id=$(window_of "zarvik-drag-source-$name")
    [ -n "$id" ] || die "no window for drag source $name"
    # Each source gets its own place, clear of the zarvik window.
    xdotool windowmove --sync "$id" $((20 + 130 * (source_count - 1))) 20
    eval "source_$name=$id"
}

# drag NAME: presses on source NAME, drags onto the zarvik window, lets go,
# and prints how the drag source says it ended ("copy" or "refused").
pointer_to() { xdotool mousemove "$1" "$2"; }
pointer_press() { xdotool mousedown 1; }
pointer_release() { xdotool mouseup 1; }
drag() {
    local name=$1 id sx sy sw sh before
    eval "id=\$source_$name"
    read -r sx sy sw sh < <(geometry_of "$id")
    read -r wx wy ww wh < <(geometry_of "$window")
    before=$(drag_endings "$name")
    drag_gesture $((sx + sw / 2)) $((sy + sh / 2)) $((wx + 45)) $((wy + 17))
    drag_result "$name" "$before"
}

# drops_joined NAME EXPECTED_FILE ROUNDS WHAT: drags from source NAME onto the
# window ROUNDS times (so that a flaky exchange shows); each drop must be taken
# and make one output holding exactly EXPECTED_FILE's bytes.
drops_joined() {
    local name=$1 expected=$2 rounds=$3 what=$4 round result
    for ((round = 1; round <= rounds; round++)); do
        rm -f "$program"/mpg-*.mpg
        result=$(drag "$name")
        [ "$result" = copy ] || fail "drop $round of $what: the drag ended as \"$result\""
        wait_for_output "$expected" || fail "drop $round of $what: output $(outputs) is not $expected"
    done
}

# screenshot NAME: the screen into $work/screen.png (and a copy named NAME in
# $ZARVIK_OUTCOME_SCREENSHOTS, where that is set, for a person to look at).
screenshot() {
    import -window root "$work/screen.png" 2>/dev/null || return 1
    [ -z "${ZARVIK_OUTCOME_SCREENSHOTS:-}" ] || cp "$work/screen.png" "$ZARVIK_OUTCOME_SCREENSHOTS/$1.png"
}
# greenish X Y / orange X Y / blue X Y: the colour of the outcome's mark at that point of the screen.
colour_at() { convert "$work/screen.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
greenish() { read -r r g b < <(colour_at "$1" "$2"); [ "$g" -gt $((r + 60)) ] && [ "$g" -gt $((b + 60)) ]; }
orange() { read -r r g b < <(colour_at "$1" "$2"); [ "$r" -gt $((g + 60)) ] && [ "$r" -gt $((b + 100)) ]; }
blue() { read -r r g b < <(colour_at "$1" "$2"); [ "$b" -gt $((r + 100)) ] && [ "$b" -gt $((g + 60)) ]; }

# replacement_shown WINDOW [NOTICE_GOES_ON]: after two drops in one minute
# (`two_drops_in_one_minute` said replaced=yes), the window says so without
# hovering: a blue mark on its picture and a notice beside it, "NAME replaced
# an earlier one of the same minute: " and NOTICE_GOES_ON.
replacement_shown() {
    local wx wy name
    read -r wx wy _ _ < <(geometry_of "$1")
    blue_mark() { screenshot replaced && blue $((wx + 22)) $((wy + 22)); }
    wait_until 3 blue_mark || fail "no mark of a replaced output on the picture"
    name=$(basename "$(outputs)")
    notice_shown() {
        xdotool search --onlyvisible --name "^$name replaced an earlier one of the same minute: ${2:-}" >/dev/null 2>&1
    }
    wait_until 10 notice_shown "$@" || fail "no notice beside the window that $name replaced an earlier one"
}
