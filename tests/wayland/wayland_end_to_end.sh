#!/usr/bin/env bash
# The drop window end to end on Wayland. The real program runs as a native
# Wayland client on a headless sway, and is dropped onto from another process
# (tests/window/drag_source.cpp) on the same compositor, the pointer driven by
# sway's own cursor commands:
#   - its window maps at 91 x 35 logical pixels, and a drop is joined in order;
#   - a second drop in the same minute is marked as replacing the first's
#     output, with a notice beside the window, and the window goes on;
#   - at output scale 2 the window is still 91 x 35 logical, its picture is the
#     one drawn for scale 2 (not the scale-1 picture blown up), and a drop works;
#   - told by sway to go full screen, it comes back to normal and goes on;
#   - from the keyboard (wtype), Enter, Shift+F10 > Play, the Menu key >
#     Last Join... and Ctrl+V do what they do on X11, with a player of the
#     test's own, and a slow join's progress shows in the title;
#   - on a weston nested in sway, which leaves the title bar to Qt, a click on
#     that title bar's maximize button is survived and the next drop joined,
#     and its close button closes the window;
#   - closed by the compositor, the program ends with success.
#
#   wayland_end_to_end.sh ZARVIK MODULE DRAG_SOURCE VIRTUAL_POINTER PICTURE_AT_SCALE FAULT_INJECTION
#
# sway will not run as root: as root, everything on the compositors runs as an
# unprivileged uid (ZARVIK_TEST_UID, 65534 unless set). Exits 77 (skipped) when
# sway, weston or grim is missing or a compositor cannot start, except with
# CI=true, where that is a failure. With ZARVIK_WAYLAND_SCREENSHOTS=DIR it
# keeps its screenshots there.
set -euo pipefail

zarvik_built=$1 module_built=$2 drag_source_built=$3 pointer_built=$4 picture_at_scale=$5 fault_injection=$6

source "$(dirname "$0")/../support/end_to_end.sh" wayland-e2e
skip_without sway swaymsg weston grim
fail_without jq convert compare setpriv
keep_screenshots() {
    [ -n "${ZARVIK_WAYLAND_SCREENSHOTS:-}" ] || return 0
    mkdir -p "$ZARVIK_WAYLAND_SCREENSHOTS"
    cp "$work"/shots/*.png "$work"/*.png "$ZARVIK_WAYLAND_SCREENSHOTS/" 2>/dev/null || true
}
at_exit+=(keep_screenshots)

# --- Who runs the compositors and their clients, and where
if [ "$(id -u)" = 0 ]; then
    uid=${ZARVIK_TEST_UID:-65534}
    as_user=(setpriv "--reuid=$uid" "--regid=$uid" --clear-groups)
else
    uid=$(id -u)
    as_user=()
fi
program="$work/program"
mkdir -p "$work/runtime" "$work/home" "$work/bin" "$program" "$work/shots"
chmod 700 "$work/runtime"
cp "$zarvik_built" "$module_built" "$work/program/"
cp "$drag_source_built" "$pointer_built" "$work/bin/"
chmod 755 "$work"
[ "$(id -u)" = 0 ] && chown -R "$uid:$uid" "$work/runtime" "$work/home" "$work/program" "$work/shots"
unset WAYLAND_DISPLAY DISPLAY SWAYSOCK
sway_display=""

# on_compositor ENV=VALUE... COMMAND...: runs COMMAND as the compositors' user.
on_compositor() {
    local sway_socket=()
    [ -n "${swaysock:-}" ] && sway_socket=(SWAYSOCK="$swaysock")
    "${as_user[@]}" "${as_home[@]}" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$sway_display" \
        "${sway_socket[@]}" QT_QPA_PLATFORM=wayland "$@"
}
# start_on_compositor COMMAND... &: the same in the background, as a process of
# its own (so that $! is the command's pid, for the cleanup to end).
start_on_compositor() {
    local sway_socket=()
    [ -n "${swaysock:-}" ] && sway_socket=(SWAYSOCK="$swaysock")
    exec "${as_user[@]}" "${as_home[@]}" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$sway_display" \
        "${sway_socket[@]}" QT_QPA_PLATFORM=wayland "$@"
}
sway_command() { on_compositor swaymsg -- "$@" >/dev/null; }

# --- sway, headless, with a pointer
cat >"$work/sway.conf" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 1280x800 position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
EOF
start_on_compositor WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$work/sway.conf" \
    >"$work/sway.out" 2>"$work/sway.err" &
started+=($!)
sway_up() {
    sway_display=$(cd "$work/runtime" && ls wayland-? 2>/dev/null | head -n 1)
    swaysock=$(ls "$work"/runtime/sway-ipc.*.sock 2>/dev/null | head -n 1)
    [ -n "$sway_display" ] && [ -n "$swaysock" ] && on_compositor swaymsg -t get_version >/dev/null 2>&1
}
wait_until 30 sway_up || { show_logs; skip "headless sway did not start"; }
echo "sway on $sway_display"

# The pointer takes its commands through a FIFO, which stays open as fd 7.
mkfifo "$work/pointer.in"
start_on_compositor "$work/bin/$(basename "$pointer_built")" <"$work/pointer.in" >"$work/pointer.out" 2>"$work/pointer.err" &
started+=($!)
exec 7>"$work/pointer.in"
wait_until 30 said_ready "$work/pointer.out" || die "the virtual pointer client did not start"
pointer_commands=0
pointer_caught_up() { [ "$(grep -c '^ok$' "$work/pointer.out")" -ge "$pointer_commands" ]; }
# pointer COMMAND: one command to the pointer, once the compositor has handled it.
pointer() {
    echo "$*" >&7
    pointer_commands=$((pointer_commands + 1))
    wait_until 10 pointer_caught_up || die "the virtual pointer stopped answering"
}
# The layout's size in logical pixels, which absolute pointer positions are in.
read_layout() { read -r layout_width layout_height < <(on_compositor swaymsg -t get_outputs |
    jq -r '.[0].rect | "\(.width) \(.height)"'); }
read_layout

# sway_window TITLE_REGEX: "X Y WIDTH HEIGHT FULLSCREEN" of that window's
# content, in logical pixels of the screen, when sway shows it.
sway_window() {
    on_compositor swaymsg -t get_tree | jq -r --arg title "$1" \
        'first(.. | objects | select(.pid? != null and .visible == true and (.name // "" | test($title)))
               | "\(.rect.x) \(.rect.y) \(.geometry.width) \(.geometry.height) \(.fullscreen_mode)") // empty'
}

shown() { [ -n "$(sway_window "$1")" ]; }
# placed_at TITLE_REGEX X Y: sway shows that window with its content at X Y.
placed_at() {
    local x y
    read -r x y _ < <(sway_window "$1")
    [ "${x:-} ${y:-}" = "$2 $3" ]
}
# move_zarvik X Y: moves the Zarvik window there and waits until sway shows it there.
move_zarvik() {
    sway_command '[title="^Zarvik$"]' move absolute position "$1" "$2"
    wait_until 30 placed_at '^Zarvik$' "$1" "$2" || die "sway did not move the Zarvik window to $1 $2"
}
# set_scale N: the output's scale, once sway reports the layout at that scale.
set_scale() {
    sway_command output HEADLESS-1 scale "$1"
    at_scale() { [ "$(on_compositor swaymsg -t get_outputs | jq -r '.[0].scale')" = "$1" ]; }
    wait_until 30 at_scale "$1" || die "sway did not set the output's scale to $1"
    read_layout
}

pointer_at() { pointer to "$1" "$2" "$layout_width" "$layout_height"; }
click_at() {
    pointer_at $(($1 + 2)) "$2"
    sleep 0.3
    pointer_at "$1" "$2"
    sleep 0.3
    pointer press
    sleep 0.1
    pointer release
}

# drag_and_drop SOURCE X1 Y1 X2 Y2: presses at X1 Y1, drags to X2 Y2 as a hand
# would, lets go, and prints how drag source SOURCE says it ended ("copy" or
# "refused"; "none" when it says nothing).
pointer_to() { pointer_at "$1" "$2"; }
pointer_press() { pointer press; }
pointer_release() { pointer release; }
drag_and_drop() {
    local name=$1 before
    before=$(drag_endings "$name")
    drag_gesture "$2" "$3" "$4" "$5"
    drag_result "$name" "$before"
}

# start_source NAME DISPLAY ITEMS...: a drag source on DISPLAY carrying ITEMS.
start_source() {
    local name=$1 display=$2
    shift 2
    sway_display=$display start_on_compositor "$work/bin/$(basename "$drag_source_built")" "zarvik-drag-source-$name" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" &
    started+=($!)
    wait_until 30 said_ready "$work/$name.out" || die "drag source $name did not start"
}

# start_zarvik LOG DISPLAY [ENV=VALUE...]: the program with no arguments.
start_zarvik() {
    local log=$1 display=$2
    shift 2
    (cd "$work" && sway_display=$display exec "${as_user[@]}" "${as_home[@]}" HOME="$work/home" \
        XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$display" QT_QPA_PLATFORM=wayland "$@" \
        "$work/program/zarvik" >"$work/$log.out" 2>"$work/$log.err") &
    zarvik_pid=$!
    started+=($zarvik_pid)
}

alive() { kill -0 "$zarvik_pid" 2>/dev/null; }

clips="$work/clips"
mkdir -p "$clips/one" "$clips/Two"
head -c 3000 /dev/urandom >"$clips/one/b clip.mpg"
head -c 5000 /dev/urandom >"$clips/one/C.mpg"
head -c 7000 /dev/urandom >"$clips/Two/A.mpg"
chmod -R a+rX "$clips"
# Sorted by whole path, without regard to case: one/b, one/C, Two/A.
cat "$clips/one/b clip.mpg" "$clips/one/C.mpg" "$clips/Two/A.mpg" >"$work/three.expected"
drop_items=("$clips/Two/A.mpg" "$clips/one/C.mpg" "$clips/one/b clip.mpg")

# drop_on_sway WHAT: drags from source "sway" onto the zarvik window and checks the join.
drop_on_sway() {
    local sx sy sw sh zx zy zw zh result
    read -r sx sy sw sh _ < <(sway_window '^zarvik-drag-source-sway$')
    read -r zx zy zw zh _ < <(sway_window '^Zarvik$')
    rm -f "$work"/program/mpg-*.mpg
    result=$(drag_and_drop sway $((sx + sw / 2)) $((sy + sh / 2)) $((zx + zw / 2)) $((zy + zh / 2)))
    [ "$result" = copy ] || fail "$1: the drag ended as \"$result\""
    wait_for_output "$work/three.expected" || fail "$1: output $(outputs) is not the three files in order"
}

# --- On sway, at scale 1
start_source sway "$sway_display" "${drop_items[@]}"
wait_until 30 shown '^zarvik-drag-source-sway$' || die "sway does not show the drag source"
sway_command '[title="^zarvik-drag-source-sway$"]' move absolute position 40 40
start_zarvik zarvik-sway "$sway_display"
wait_until 30 shown '^Zarvik$' || die "sway does not show the Zarvik window"
move_zarvik 400 300
read -r _ _ width height _ < <(sway_window '^Zarvik$')
[ "$width x $height" = "91 x 35" ] || fail "at scale 1 the window is $width x $height, not 91 x 35"
for round in 1 2 3; do drop_on_sway "drop $round at scale 1"; done

# Two drops in one minute: the second's output replaces the first's (which
# goes to the trash), and the window marks it and puts up its notice, a popup
# beside the window here; the window goes on. Tried again if the minute turns
# between the two.
trashed_outputs() { { find "$work/home/.local/share/Trash/files" -name 'mpg-*.mpg' 2>/dev/null || true; } | wc -l; }
replaced=no
for attempt in 1 2 3; do
    drop_on_sway "first of two drops in a minute"
    trashed=$(trashed_outputs)
    read -r sx sy sw sh _ < <(sway_window '^zarvik-drag-source-sway$')
    read -r zx zy zw zh _ < <(sway_window '^Zarvik$')
    result=$(drag_and_drop sway $((sx + sw / 2)) $((sy + sh / 2)) $((zx + zw / 2)) $((zy + zh / 2)))
    [ "$result" = copy ] || { fail "second of two drops in a minute: the drag ended as \"$result\""; break; }
    earlier_trashed() { [ "$(trashed_outputs)" -gt "$trashed" ]; }
    if wait_until 30 earlier_trashed && [ "$(outputs | wc -l)" = 1 ]; then
        replaced=yes
        break
    fi
done
[ $replaced = yes ] || fail "a second drop in the same minute did not replace the first output"
replaced_mark() {
    on_compositor grim "$work/shots/replaced.png" 2>>"$work/grim.err" || return 1
    read -r r g b < <(convert "$work/shots/replaced.png" \
        -format "%[fx:int(255*p{$((zx + 22)),$((zy + 22))}.r)] %[fx:int(255*p{$((zx + 22)),$((zy + 22))}.g)] %[fx:int(255*p{$((zx + 22)),$((zy + 22))}.b)]" info:)
    [ "$b" -gt $((r + 100)) ] && [ "$b" -gt $((g + 60)) ]
}
[ $replaced = no ] || wait_until 3 replaced_mark || fail "no mark of a replaced output on the picture"
alive || die "zarvik ended when it showed that an earlier output was replaced"
drop_on_sway "drop after an earlier output was replaced"

# --- Scale 2: still 91 x 35 logical, the picture drawn for scale 2
set_scale 2
# Started anew on the scaled output, as in a session at that scale.
kill "$zarvik_pid" 2>/dev/null || true
wait "$zarvik_pid" 2>/dev/null || true
start_zarvik zarvik-sway-scale-2 "$sway_display"
wait_until 30 shown '^Zarvik$' || die "sway does not show the Zarvik window at scale 2"
move_zarvik 200 150
read -r zx zy width height _ < <(sway_window '^Zarvik$')
[ "$width x $height" = "91 x 35" ] || fail "at scale 2 the window is $width x $height logical, not 91 x 35"
"$picture_at_scale" 2 "$work/picture-at-2.png" || die "cannot render the picture for scale 2"
picture_crisp() {
    on_compositor grim -s 2 "$work/shots/screen-scale-2.png" 2>>"$work/grim.err" || return 1
    convert "$work/shots/screen-scale-2.png" -crop "182x70+$((2 * zx))+$((2 * zy))" +repage "$work/window-at-scale-2.png"
    local background differing
    background=$(convert "$work/window-at-scale-2.png" -format '%[pixel:p{150,30}]' info:)
    convert "$work/picture-at-2.png" -background "$background" -flatten "$work/picture-expected.png"
    convert "$work/window-at-scale-2.png" -crop 64x64+0+0 +repage "$work/picture-shown.png"
    differing=$(compare -metric AE -fuzz 2% "$work/picture-shown.png" "$work/picture-expected.png" null: 2>&1) || true
    [ "$differing" = 0 ]
}
pointer_at 5 5  # sway draws its pointer into screenshots
wait_until 20 picture_crisp || fail "at scale 2 the window does not show the picture drawn for scale 2"
for round in 1 2; do drop_on_sway "drop $round at scale 2"; done
set_scale 1

# --- Put in full screen by the compositor: back to normal at once, and goes on
# sway marks the window full screen as it takes the command, before swaymsg
# returns; the program then asks to leave full screen and keeps its size.
sway_command '[title="^Zarvik$"]' fullscreen enable
back_to_normal() {
    local width height fullscreen
    ! alive || { read -r _ _ width height fullscreen < <(sway_window '^Zarvik$') &&
        [ "${fullscreen:-} ${width:-}x${height:-}" = "0 91x35" ]; }
}
wait_until 30 back_to_normal || fail "the window did not come back from full screen: $(sway_window '^Zarvik$')"
alive || die "zarvik ended when sway made it full screen"
read -r _ _ width height fullscreen < <(sway_window '^Zarvik$')
[ "$fullscreen" = 0 ] || fail "the window stayed full screen"
[ "$width x $height" = "91 x 35" ] || fail "after full screen the window is $width x $height, not 91 x 35"
drop_on_sway "drop after full screen"

# --- From the keyboard (wtype's virtual keyboard), with a player of the
# test's own: Enter opens the output's folder, Shift+F10 > Play plays the
# output, the Menu key > Last Join... opens its window, whose Play the
# keyboard starts on. Then a drop of a slow input: the title says how much of
# the join is done, and is the window's name again at the end. The program
# runs anew, with a desktop of the test's own (the machine's settings never
# matter) and the slow input's fault.
fail_without wtype
desktop="$work/home/desktop"
played="$work/home/played"
mkdir -p "$desktop/config" "$desktop/data/applications" "$desktop/system-data" "$desktop/system-config"
cat >"$work/bin/stand-in-player" <<PLAYER
#!/bin/sh
for file in "\$@"; do echo "\$file" >>"$played"; done
PLAYER
chmod 755 "$work/bin/stand-in-player"
# It stands in for the file manager too, which Enter asks to open the folder.
printf '[Desktop Entry]\nType=Application\nName=Stand-in Player\nExec=%s %%f\nMimeType=video/mpeg;inode/directory;\n' \
    "$work/bin/stand-in-player" >"$desktop/data/applications/stand-in-player.desktop"
printf '[Default Applications]\nvideo/mpeg=stand-in-player.desktop\ninode/directory=stand-in-player.desktop\n' \
    >"$desktop/config/mimeapps.list"
cp "$fault_injection" "$work/bin/"
[ "$(id -u)" = 0 ] && chown -R "$uid:$uid" "$work/home"
# MPEG program streams as the desktop knows them by their first bytes; the
# slow one reads at 64 KiB each 20 ms: about 5 s for its 16 MiB.
for name in clip1 clip2; do
    { printf '\000\000\001\272\104\000\004\000\004\001\000\000\003\370'; head -c 3000 /dev/urandom; } >"$clips/$name.mpg"
done
{ printf '\000\000\001\272\104\000\004\000\004\001\000\000\003\370'; head -c 16M /dev/zero; } >"$clips/slow.mpg"
chmod a+r "$clips"/*.mpg
cat "$clips/clip1.mpg" "$clips/clip2.mpg" >"$work/two.expected"
kill "$zarvik_pid" 2>/dev/null || true
wait "$zarvik_pid" 2>/dev/null || true
start_zarvik zarvik-keys "$sway_display" XDG_CONFIG_HOME="$desktop/config" XDG_DATA_HOME="$desktop/data" \
    XDG_CONFIG_DIRS="$desktop/system-config" XDG_DATA_DIRS="$desktop/system-data" WAYLAND_DEBUG=1 \
    LD_PRELOAD="$work/bin/$(basename "$fault_injection")" ZARVIK_FAULT_SLOW_PATH="$clips/slow.mpg" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
wait_until 30 shown '^Zarvik$' || die "sway does not show the Zarvik window started with a player"
move_zarvik 400 300
start_source keys "$sway_display" "$clips/clip2.mpg" "$clips/clip1.mpg"
wait_until 30 shown '^zarvik-drag-source-keys$' || die "sway does not show the drag source keys"
sway_command '[title="^zarvik-drag-source-keys$"]' move absolute position 40 200
read -r sx sy sw sh _ < <(sway_window '^zarvik-drag-source-keys$')
# The outputs of the drops above stay where they are only if the minute has
# not turned since: they go, so that this drop's is the one output (and no
# notice of a replaced output comes up among the menus the keys open).
rm -f "$program"/mpg-*.mpg
result=$(drag_and_drop keys $((sx + sw / 2)) $((sy + sh / 2)) $((400 + 45)) $((300 + 17)))
[ "$result" = copy ] || fail "the drop before the keys ended as \"$result\""
wait_for_output "$work/two.expected" || die "the drop before the keys made no output of clip1, clip2"
output=$(outputs)

# Each wtype run is a keyboard of its own, which the seat loses when it
# ends; a seat with no keyboard at all takes the program's keyboard away, and
# a key pressed as it comes back is lost. One that stays (doing nothing but
# wait) keeps the program's keyboard.
start_on_compositor wtype -s 3600000 -k F24 2>>"$work/wtype.err" &
keyboard_pid=$!
started+=($keyboard_pid)
program_has_keyboard() { grep -q 'wl_keyboard@[0-9]*\.keymap(' "$work/zarvik-keys.err"; }
wait_until 30 program_has_keyboard || die "the program got no keyboard from the seat"
keys() { on_compositor wtype "$@" 2>>"$work/wtype.err"; }
focused() { on_compositor swaymsg -t get_tree | jq -e --arg title "$1" 'any(.. | objects; .focused? == true and .name? == $title)' >/dev/null; }
focus_zarvik() {
    sway_command '[title="^Zarvik$"]' focus
    wait_until 10 focused Zarvik || fail "sway did not give the Zarvik window the focus"
}
popups() { grep -c 'xdg_popup@[0-9]*\.configure(' "$work/zarvik-keys.err" || true; }
# menu_item KEYS N: opens the context menu by KEYS (wtype's arguments), once
# it is up chooses its Nth item.
menu_item() {
    local n=$1 before i
    shift
    focus_zarvik
    before=$(popups)
    keys "$@"
    popup_up() { [ "$(popups)" -gt "$before" ]; }
    wait_until 10 popup_up || { fail "the keys $* opened no menu"; return; }
    for ((i = 0; i < n; i++)); do keys -k Down; done
    keys -k Return
}
played_only() { [ -s "$played" ] && [ "$(cat "$played")" = "$1" ]; }
played_output() { played_only "$output"; }
said_played() { echo "the player was asked for: $(tr '\n' ' ' <"$played" 2>/dev/null)"; }

focus_zarvik
keys -k Return
wait_until 30 played_only "$program" || fail "Enter did not open $program; $(said_played)"
rm -f "$played"
menu_item 2 -M shift -k F10 -m shift
wait_until 30 played_output || fail "Shift+F10 > Play did not open $output in the player; $(said_played)"
rm -f "$played"
menu_item 3 -k Menu
if wait_until 30 shown '^Zarvik: Last Join$'; then
    wait_until 10 focused 'Zarvik: Last Join' || fail "the Last Join window did not take the focus"
    keys -k Return
    wait_until 30 played_output || fail "the Last Join window's Play did not open $output; $(said_played)"
    keys -k Escape
    wait_until 30 eval '! shown "^Zarvik: Last Join$"' || fail "Escape did not close the Last Join window"
else
    fail "the Menu key > Last Join... opened no window"
fi

# Ctrl+V: the files a click on the drag source copied (as a file manager's
# "Copy" puts them) are joined, in order.
rm -f "$program"/mpg-*.mpg
read -r sx sy sw sh _ < <(sway_window '^zarvik-drag-source-keys$')
click_at $((sx + sw / 2)) $((sy + sh / 2))
copied() { grep -qx copied "$work/keys.out"; }
if wait_until 30 copied; then
    focus_zarvik
    keys -M ctrl -k v -m ctrl
    wait_for_output "$work/two.expected" || fail "Ctrl+V did not join the copied clip1, clip2: $(outputs)"
else
    fail "the drag source did not copy its files"
fi

# The slow drop: its progress in the title ("37% Zarvik"), seen by sway.
start_source slow "$sway_display" "$clips/slow.mpg"
wait_until 30 shown '^zarvik-drag-source-slow$' || die "sway does not show the drag source slow"
sway_command '[title="^zarvik-drag-source-slow$"]' move absolute position 40 400
read -r sx sy sw sh _ < <(sway_window '^zarvik-drag-source-slow$')
rm -f "$program"/mpg-*.mpg
result=$(drag_and_drop slow $((sx + sw / 2)) $((sy + sh / 2)) $((400 + 45)) $((300 + 17)))
[ "$result" = copy ] || fail "the slow drop ended as \"$result\""
titles="$work/titles"
: >"$titles"
title_back() {
    on_compositor swaymsg -t get_tree | jq -r '.. | objects | select(.pid? != null) | .name // empty' |
        grep -E '^([0-9]+% )?Zarvik$' >>"$titles"
    [ -n "$(outputs)" ] && [ "$(tail -n 1 "$titles")" = Zarvik ]
}
wait_until 60 title_back || fail "the title did not come back to Zarvik after the slow join: $(tail -n 1 "$titles")"
grep -Eq '^([1-9]|[1-9][0-9])% Zarvik$' "$titles" ||
    fail "the title never said how much of the slow join was done: $(sort -u "$titles" | tr '\n' ' ')"
# The whole join's share, not each input's: it never goes back.
sed -n 's/% Zarvik$//p' "$titles" | sort -n -c 2>/dev/null ||
    fail "the title's share went back during the slow join: $(sed -n 's/% Zarvik$//p' "$titles" | tr '\n' ' ')"
cmp -s "$(outputs)" "$clips/slow.mpg" || fail "the slow drop's output is not the slow input"
# The keyboard that stayed goes: while it was there, sway was seen to cut the
# nested weston (below) off as it started.
kill "$keyboard_pid" 2>/dev/null || true
wait "$keyboard_pid" 2>/dev/null || true

# --- Closed by the compositor (as its close button or keys do): the program
# ends, with success.
sway_command '[title="^Zarvik$"]' kill
if wait_until 30 eval '! alive'; then
    status=0
    wait "$zarvik_pid" || status=$?
    [ "$status" = 0 ] || fail "zarvik ended with status $status when sway closed its window"
else
    fail "zarvik did not end when sway closed its window"
    kill "$zarvik_pid" 2>/dev/null || true
    wait "$zarvik_pid" 2>/dev/null || true
fi

# --- weston nested in sway: Qt draws the title bar, with a maximize button
background='srgb(32,64,96)'
cat >"$work/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
background-color=0xff204060
panel-position=none
EOF
start_on_compositor weston --config="$work/weston.ini" --backend=wayland-backend.so --socket=zarvik-weston \
    --width=900 --height=600 >"$work/weston.out" 2>"$work/weston.err" &
started+=($!)
weston_up() { [ -S "$work/runtime/zarvik-weston" ] && shown '^Weston Compositor'; }
wait_until 30 weston_up || { show_logs; skip "weston did not start nested in sway"; }
sway_command '[title="^Weston Compositor"]' floating enable, move absolute position 0 0

# Screenshots of sway at scale 1; weston's output is where its background is,
# once weston has drawn it.
screenshot() { on_compositor grim "$work/shots/$1.png" 2>>"$work/grim.err"; }
weston_output_found() {
    screenshot weston || return 1
    read -r ow oh ox oy < <(convert "$work/shots/weston.png" -fill black -fuzz 0.5% +opaque "$background" \
        -fill white -opaque "$background" -trim -format '%w %h %X %Y\n' info: | tr -d +)
    [ "$ow x $oh" = "900 x 600" ]
}
wait_until 30 weston_output_found || die "cannot find weston's output on the screen (found $ow x $oh)"
# weston draws its own pointer: kept in its lower right corner, out of the way.
park_pointer() { pointer_at $((ox + ow - 3)) $((oy + oh - 3)); }
park_pointer

# qt_frames: "X Y" of each frame Qt draws around a 91 x 35 window on weston's
# output, in screen coordinates. Found by the window colour of its title bar
# and client area, thinned so that thin strokes (text, weston's pointer) drop
# out; its left end is taken from the right, as the title's icon and text
# break the colour there.
qt_frames() {
    screenshot frames
    convert "$work/shots/frames.png" -crop "${ow}x${oh}+$ox+$oy" +repage -fill black -fuzz 0.5% \
        +opaque 'srgb(239,239,239)' -fill white -opaque 'srgb(239,239,239)' -morphology Erode Square:3 \
        -define connected-components:verbose=true -connected-components 8 null: |
        awk -v ox="$ox" -v oy="$oy" '$NF == "srgb(255,255,255)" { split($2, g, /[x+]/);
            if (g[1] >= 50 && g[1] <= 91 && g[2] >= 60 && g[2] <= 62) print g[3] + g[1] + 3 - 97 + ox, g[4] - 3 + oy }'
}

start_source weston "zarvik-weston" "${drop_items[@]}"
# The drag source's blue, with its frame around it, once weston shows it.
source_found() {
    screenshot source || return 1
    read -r sw sh sx sy < <(convert "$work/shots/source.png" -crop "${ow}x${oh}+$ox+$oy" +repage \
        -fill black -fuzz 0.5% +opaque 'srgb(48,96,192)' -fill white -opaque 'srgb(48,96,192)' -trim \
        -format '%w %h %X %Y\n' info: | tr -d +)
    [ "$sw x $sh" = "120 x 80" ]
}
wait_until 30 source_found || die "cannot find the drag source on weston (found $sw x $sh)"
sx=$((sx + ox)) sy=$((sy + oy))

# weston places new windows at random: started again until it is clear of the source.
zarvik_frame=""
for attempt in 1 2 3 4 5 6; do
    start_zarvik zarvik-weston zarvik-weston WAYLAND_DEBUG=1
    mapped() { zarvik_frame=$(qt_frames | head -n 1); [ -n "$zarvik_frame" ]; }
    wait_until 30 mapped || die "the Zarvik window did not show on weston"
    read -r fx fy <<<"$zarvik_frame"
    # Clear of the source's window and its title bar.
    if [ $((fx + 97)) -lt $((sx - 3)) ] || [ "$fx" -gt $((sx + 123)) ] ||
        [ $((fy + 68)) -lt $((sy - 30)) ] || [ "$fy" -gt $((sy + 83)) ]; then
        break
    fi
    kill "$zarvik_pid" 2>/dev/null || true
    wait "$zarvik_pid" 2>/dev/null || true
    zarvik_frame=""
    unmapped() { [ -z "$(qt_frames)" ]; }
    wait_until 30 unmapped || die "weston still shows the Zarvik window after it ended"
done
[ -n "$zarvik_frame" ] || die "weston kept placing the Zarvik window over the drag source"
echo "on weston: Zarvik's frame at $fx $fy, the drag source at $sx $sy"

drop_on_weston() {
    rm -f "$work"/program/mpg-*.mpg
    local result
    result=$(drag_and_drop weston $((sx + 60)) $((sy + 40)) $((fx + 3 + 45)) $((fy + 30 + 17)))
    park_pointer
    [ "$result" = copy ] || fail "$1: the drag ended as \"$result\""
    wait_for_output "$work/three.expected" || fail "$1: output $(outputs) is not the three files in order"
}
drop_on_weston "drop on weston"

# Qt's title bar: minimize, maximize and close buttons, 18 pixels wide, 5
# apart and 8 from the right edge, centred in the 30-pixel bar.
click_at $((fx + 97 - 8 - 18 - 5 - 9)) $((fy + 15))
park_pointer
# The program asks to be maximized. The drop that follows goes through the
# same event queue as weston's answer, so by the time its output is there the
# program has answered, and weston has said whether the answer fitted.
asked_maximized() { grep -q 'xdg_toplevel@[0-9]*\.set_maximized()' "$work/zarvik-weston.err"; }
wait_until 30 asked_maximized || fail "the click did not reach the maximize button"
if alive; then
    drop_on_weston "drop after maximize"
    alive || fail "zarvik ended after the drop that followed maximize"
else
    fail "zarvik ended after a click on maximize"
fi
grep -q 'does not match the configured maximized state' "$work/zarvik-weston.err" &&
    fail "weston took the window for a maximized one of the wrong size"

# The close button closes the window. That closing ends the program is
# checked on sway above: the nested weston has been seen, on a loaded machine,
# to leave the program's last round trip after its window went unanswered,
# which holds any client; that is weston's, and not what is tested here.
click_at $((fx + 97 - 8 - 9)) $((fy + 15))
window_destroyed() { grep -q 'xdg_toplevel@[0-9]*\.destroy()' "$work/zarvik-weston.err"; }
if wait_until 30 eval '! alive'; then
    status=0
    wait "$zarvik_pid" || status=$?
    [ "$status" = 0 ] || fail "zarvik ended with status $status when closed"
elif window_destroyed; then
    echo "note: the window closed, and zarvik still waits on weston's answer; ended by the test"
    kill "$zarvik_pid" 2>/dev/null || true
else
    fail "the close button did not close the window"
fi

finish
