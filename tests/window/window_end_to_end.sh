#!/usr/bin/env bash
# The drop window end to end: the real program, started with no arguments under
# Xvfb and openbox, checked from outside as a window manager and a user see it,
# and dropped onto over XDND by another process (tests/window/drag_source.cpp),
# moved by xdotool like a mouse.
#
#   window_end_to_end.sh ZARVIK MODULE DRAG_SOURCE FAKE_FILE_MANAGER PICTURE_PNG
#
# Exits 77 (skipped) only when there is no Xvfb at all (unless CI=true).
# With ZARVIK_WINDOW_SCREENSHOT=FILE it also saves the framed window as FILE,
# and with ZARVIK_OUTCOME_SCREENSHOTS=FOLDER the screen after each outcome.
# Run as root, the program runs as the user nobody, so that a file without
# read permission is unreadable to it.
set -euo pipefail

zarvik_built=$1 module_built=$2 drag_source=$3 fake_file_manager=$4 picture=$5

here=$(dirname "$0")
source "$here/../support/end_to_end.sh" window-e2e
skip_without Xvfb
fail_without xdotool xprop xwininfo openbox import convert compare dbus-daemon
source "$here/x11_session.sh"

# --- The program's user, with a session bus of its own and a stand-in for
# xdg-open that notes what it was asked to open
as_program_user=()
user_home="$work/user"
mkdir -p "$user_home/runtime" "$user_home/bin" "$user_home/bus"
chmod 700 "$user_home/runtime"
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work"
    chown -R nobody:nogroup "$user_home"
    as_program_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
cat >"$user_home/bin/xdg-open" <<'OPEN'
#!/bin/sh
echo "$@" >>"$HOME/opened"
OPEN
chmod 755 "$user_home/bin/xdg-open"
# The bus is the user's, as a desktop session's is.
start_session_bus "$user_home/bus/socket" "${as_home[@]}" HOME="$user_home" "${as_program_user[@]}"
as_user=("${as_home[@]}" HOME="$user_home" XDG_RUNTIME_DIR="$user_home/runtime" PATH="$user_home/bin:$PATH"
         DBUS_SESSION_BUS_ADDRESS="$session_bus_address" "${as_program_user[@]}")

# --- The program, in a folder of its own: its output lands beside it
program="$work/program"
mkdir "$program"
cp "$zarvik_built" "$module_built" "$program/"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$program"
(cd "$work" && exec "${as_user[@]}" "$program/zarvik" >"$work/zarvik.out" 2>"$work/zarvik.err") &
zarvik_pid=$!
started+=($zarvik_pid)

window=$(window_of Zarvik)
[ -n "$window" ] || die "no Zarvik window"
framed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }
wait_until 30 framed || die "openbox did not take the window in"

# --- What the window manager sees
properties=$(xprop -id "$window" WM_NAME _NET_WM_NAME WM_NORMAL_HINTS _NET_WM_ALLOWED_ACTIONS)
grep -q '^WM_NAME([A-Z0-9_]*) = "Zarvik"$' <<<"$properties" || fail "WM_NAME is not Zarvik"
grep -q '^_NET_WM_NAME(UTF8_STRING) = "Zarvik"$' <<<"$properties" || fail "_NET_WM_NAME is not Zarvik"
grep -q 'minimum size: 91 by 35' <<<"$properties" || fail "minimum size is not 91 x 35"
grep -q 'maximum size: 91 by 35' <<<"$properties" || fail "maximum size is not 91 x 35"
actions=$(grep '^_NET_WM_ALLOWED_ACTIONS' <<<"$properties")
grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions" || fail "the window cannot be closed"
grep -qE '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$actions" && fail "the window can be maximised or resized: $actions"

read -r wx wy ww wh < <(geometry_of "$window")
[ "$ww $wh" = "91 35" ] || fail "client area is $ww x $wh, not 91 x 35"
# Asked to grow, it stays as it is. The window manager takes requests in
# order, so once a move asked after the resize is done, so is the resize.
xdotool windowsize "$window" 300 200
xdotool windowmove --sync "$window" $((wx + 8)) "$wy" >/dev/null
read -r wx wy ww wh < <(geometry_of "$window")
[ "$ww $wh" = "91 35" ] || fail "the window was resized to $ww x $wh"

# --- What the screen shows: the picture at the top left, the window colour beside it
pixel_at() { convert "$work/screen.png" -format "%[pixel:p{$1,$2}]" info:; }
picture_shown() {
    import -window root "$work/screen.png" 2>/dev/null || return 1
    background=$(pixel_at $((wx + 60)) $((wy + 16)))
    convert "$picture" -background "$background" -flatten "$work/expected.png"
    convert "$work/screen.png" -crop "32x32+$wx+$wy" +repage "$work/shown.png"
    local differing
    differing=$(compare -metric AE -fuzz 2% "$work/shown.png" "$work/expected.png" null: 2>&1) || true
    [ "$differing" = 0 ] || return 1
    # Right of the picture and under it: nothing but the window colour.
    [ "$(convert "$work/screen.png" -crop "59x35+$((wx + 32))+$wy" -format %k info:)" = 1 ] &&
        [ "$(convert "$work/screen.png" -crop "91x3+$wx+$((wy + 32))" -format %k info:)" = 1 ] &&
        [ "$(pixel_at $((wx + 91 - 1)) $((wy + 34)))" = "$background" ]
}
wait_until 20 picture_shown || fail "the picture is not shown at the top left of the window on a plain background"
if [ -n "${ZARVIK_WINDOW_SCREENSHOT:-}" ]; then
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d , | awk '{print $3, $4, $5, $6}')
    convert "$work/screen.png" -crop "$((91 + left + right))x$((35 + top + bottom))+$((wx - left))+$((wy - top))" \
        +repage "$ZARVIK_WINDOW_SCREENSHOT"
    echo "screenshot: $ZARVIK_WINDOW_SCREENSHOT"
fi


clips="$work/clips"
mkdir -p "$clips/one" "$clips/Two" "$clips/folder"
head -c 3000 /dev/urandom >"$clips/one/b clip.mpg"
head -c 5000 /dev/urandom >"$clips/one/C.mpg"
head -c 7000 /dev/urandom >"$clips/Two/A.mpg"
head -c 100 /dev/urandom >"$clips/folder/inside.mpg"
latin1_name=$(printf 'caf\351.mpg')  # not UTF-8: the bytes must arrive as they are
head -c 4000 /dev/urandom >"$clips/$latin1_name"
# Sorted by whole path, without regard to case: one/b, one/C, Two/A.
cat "$clips/one/b clip.mpg" "$clips/one/C.mpg" "$clips/Two/A.mpg" >"$work/three.expected"
cp "$clips/$latin1_name" "$work/latin1.expected"

start_source three "$clips/Two/A.mpg" "$clips/one/C.mpg" "$clips/one/b clip.mpg"
start_source folder "$clips/folder" "$clips/$latin1_name"
start_source web "https://example.com/clip.mpg"
start_source latin1 "$clips/$latin1_name"

drops_joined three "$work/three.expected" 3 "three files"
drops_joined folder "$work/latin1.expected" 1 "a folder and a file"
# The report follows the output: it is written once the join is back.
said() { grep -qF "$1" "$work/zarvik.err"; }
wait_until 30 said "zarvik: $clips/folder: Is a folder" || fail "the folder was not reported"

rm -f "$program"/mpg-*.mpg
result=$(drag web)
[ "$result" = refused ] || fail "a web link was not refused: the drag ended as \"$result\""
# Refused means no join was started, so there is nothing to wait for.
[ -z "$(ls -A "$program" | grep -v -e '^zarvik$' -e '^libzarvik-window.so$' || true)" ] ||
    fail "a refused drop left files: $(ls -A "$program")"

# --- What each drop's outcome shows
# the window of a dialog whose title is "Zarvik: HEADLINE"
dialog_shown() { [ -n "$(xdotool search --onlyvisible --name "^Zarvik: $1\$" 2>/dev/null | head -n 1)" ]; }

# A second drop in the same minute replaces the first one's output. Tried
# again if the minute turns between the two (two outputs then).
two_drops_in_one_minute three "$work/three.expected" latin1 "$work/latin1.expected"
# ... and the window says so at once, without hovering: the mark of a
# replacement on the picture, and a notice beside the window.
if [ $replaced = yes ]; then
    replacement_shown "$window" "the earlier one "
    [ "$(xdotool getactivewindow)" != "$window" ] || fail "the drop made the window active"
fi

# Success: a mark on the picture, and a double-click shows the output in the
# file manager, selected.
rm -f "$program"/mpg-*.mpg
[ "$(drag three)" = copy ] && wait_for_output "$work/three.expected" || fail "drop of three files for the outcome"
read -r wx wy ww wh < <(geometry_of "$window")
mark_shown() { screenshot success && greenish $((wx + 22)) $((wy + 22)); }
wait_until 3 mark_shown || fail "no mark of success on the picture"
"${as_user[@]}" "$fake_file_manager" >"$work/file_manager.out" 2>"$work/file_manager.err" &
file_manager_pid=$!
started+=($file_manager_pid)
wait_until 30 said_ready "$work/file_manager.out" || die "the stand-in file manager did not start"
xdotool mousemove $((wx + 60)) $((wy + 17)) click --repeat 2 --delay 80 1
output_uri="file://$(outputs)"
shown_in_file_manager() { grep -qxF "ShowItems $output_uri" "$work/file_manager.out"; }
wait_until 30 shown_in_file_manager || fail "a double-click did not show $output_uri: $(cat "$work/file_manager.out")"
# With no file manager on the bus, the folder is opened instead.
kill "$file_manager_pid"
wait "$file_manager_pid" 2>/dev/null || true
xdotool mousemove $((wx + 60)) $((wy + 17)) click --repeat 2 --delay 80 1
folder_opened() { grep -qxF "file://$program" "$user_home/opened" 2>/dev/null; }
wait_until 30 folder_opened || fail "with no file manager on the bus, the folder was not opened"

# Failures: a dialog beside the window names each item left out; when nothing
# was joined, an earlier output of the same minute stays as it was.
mkdir -p "$clips/alone"
start_source alone "$clips/alone"
now=$(date +%s)
# Both minutes the drop may start in; outputs of the drops above stay as they are.
earlier_outputs=()
for minute in "$now" $((now + 60)); do earlier_outputs+=("$program/mpg-$(date -d "@$minute" +%H%M).mpg"); done
for output in "${earlier_outputs[@]}"; do printf earlier >"$output"; done
[ "$(drag alone)" = copy ] || fail "the drop of a folder alone was not taken"
wait_until 30 dialog_shown "No output was made" || fail "no dialog for a drop where nothing was joined"
screenshot nothing-joined || true
for output in "${earlier_outputs[@]}"; do [ "$(cat "$output")" = earlier ] || fail "an earlier output was replaced: $output"; done
wait_until 30 said "zarvik: nothing joined" || fail "nothing joined was not said on standard error"

printf readable >"$clips/readable.mpg"
printf secret >"$clips/unreadable.mpg"
chmod 000 "$clips/unreadable.mpg"
start_source unreadable "$clips/unreadable.mpg" "$clips/readable.mpg"
rm -f "$program"/mpg-*.mpg
printf readable >"$work/readable.expected"
[ "$(drag unreadable)" = copy ] || fail "the drop with an unreadable file was not taken"
wait_for_output "$work/readable.expected" || fail "the readable file of the drop was not joined alone"
wait_until 30 dialog_shown "Not everything was joined" || fail "no dialog for the unreadable file"
mark_orange() { screenshot unreadable && orange $((wx + 22)) $((wy + 22)); }
wait_until 3 mark_orange || fail "no warning mark on the picture"
wait_until 30 said "zarvik: $clips/unreadable.mpg: Permission denied" || fail "the unreadable file was not reported"

# The drop leaves the drag's source, the file manager, the active window: the
# outcome must be seen all the same. The dialog comes above the source, and
# hovering over the window shows its tooltip.
outcome_dialog=$(xdotool search --onlyvisible --name '^Zarvik: Not everything was joined$' | head -n 1)
dialog_above_source() { [ "$(stack_position "$outcome_dialog")" -gt "$(stack_position "$source_unreadable")" ]; }
wait_until 10 dialog_above_source || fail "the outcome dialog opened under the file manager"
[ "$(xdotool getactivewindow)" != "$window" ] || fail "the drop made the window active: the hover below proves nothing"
# shown_of_type TYPE: one of the program's windows of that _NET_WM_WINDOW_TYPE is up.
shown_of_type() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$zarvik_pid" 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1" && return 0
    done
    return 1
}
tooltip_shown() { shown_of_type TOOLTIP; }
# A menu: a window of the program's that the window manager does not frame,
# and not a tooltip (Qt gives its menus no type of their own).
menu_shown() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$zarvik_pid" 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            ! xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && return 0
    done
    return 1
}
# The pointer comes to rest over the window and the tooltip is waited for:
# each move starts the tooltip's delay again. Moved once more now and then in
# case the first move came before the window was ready for it.
hover() {
    local attempt
    for attempt in 1 2 3 4 5 6; do
        xdotool mousemove $((wx + 40)) $((wy + 15)) mousemove $((wx + 42)) $((wy + 16))
        wait_until 5 tooltip_shown && return 0
    done
    return 1
}
hover || fail "hovering over the window shows no tooltip while the file manager is active"
xdotool mousemove 5 590
# Once up, the dialog stacks like any other window: the user goes back to the
# file manager, and the file manager comes above it.
dialog_not_kept_above() { ! xprop -id "$outcome_dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
wait_until 10 dialog_not_kept_above || fail "the outcome dialog is kept above other windows"
xdotool windowactivate --sync "$source_unreadable" >/dev/null 2>&1 || true
source_above_dialog() { [ "$(stack_position "$source_unreadable")" -gt "$(stack_position "$outcome_dialog")" ]; }
wait_until 10 source_above_dialog || fail "the file manager, activated, stays under the outcome dialog"

# "Keep Above Other Windows", the context menu's last item: the window
# manager is told to keep the window above others, and then to stop.
above() { xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above; }
choose_keep_above() {
    read -r wx wy _ _ < <(geometry_of "$window")
    xdotool mousemove $((wx + 45)) $((wy + 17)) click 3
    wait_until 30 menu_shown || fail "no context menu"
    xdotool key Up Return
    # Qt makes the window anew for the change: the same window, another id.
    wait_until 30 window_shown_again || fail "the window did not come back"
}
window_shown_again() { window=$(xdotool search --onlyvisible --name '^Zarvik$' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
choose_keep_above
wait_until 30 above || fail "Keep Above Other Windows did not keep the window above others"
choose_keep_above
wait_until 30 not_above || fail "choosing Keep Above Other Windows again did not let the window go"

# --- Closing: the outcome dialog first, as a user would, then the window; the
# window manager's close ends the program, with success. Under load the focus
# can lag behind windowactivate and alt+F4 reach the other window, so each
# close is tried again until its window is gone.
gone() { ! kill -0 "$zarvik_pid" 2>/dev/null; }
open_dialog() { xdotool search --onlyvisible --name '^Zarvik: ' 2>/dev/null | head -n 1 || true; }
no_dialog() { [ -z "$(open_dialog)" ]; }
for attempt in 1 2 3 4 5 6; do
    dialog=$(open_dialog)
    xdotool windowactivate --sync "${dialog:-$window}" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    if [ -n "$dialog" ]; then
        wait_until 5 no_dialog || true
    else
        wait_until 10 gone && break
    fi
done
if gone; then
    status=0
    wait "$zarvik_pid" || status=$?
    [ "$status" = 0 ] || fail "zarvik ended with status $status when closed"
else
    fail "zarvik did not end when its window was closed"
fi

finish
