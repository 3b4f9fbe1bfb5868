#!/usr/bin/env bash
# zarvik.exe's drop window under wine, end to end: started with no command
# line under Xvfb and openbox, checked from outside, and dropped onto by real
# X11 drags from the Qt drag source, as Explorer's files arrive: files are
# joined in sorted order beside the program, a folder is left out and named,
# and text is refused.
#
# A message opens above the file manager, then stacks like any other window.
# A second drop in the same minute is marked and noticed without hovering.
# Keep Above Other Windows works (the tooltip is no obstacle), and a question
# asked on closing during a join goes once the join ends.
#
# Then a join started with no console, as Send To, a drop on the program's
# icon and a shortcut start it: the window shows it and its outcome, then
# closes, and the exit status says how it went.
#
# Shortcuts there are followed before the window starts the join, through a
# chain of them, and a shortcut to a missing file is left out and said.
#
#   window_end_to_end.sh ZARVIK_EXE DRAG_SOURCE START_WITHOUT_CONSOLE_EXE MAKE_SHORTCUT_EXE
#
# WINEPREFIX names the (already made) wine prefix to run in. Exits 77
# (skipped) when there is no Xvfb or no drag source, unless CI=true.
set -euo pipefail

zarvik_exe=$1 drag_source=$2 start_without_console=$3 make_shortcut=$4
export WINEDEBUG=-all

here=$(dirname "$0")
source "$here/../support/end_to_end.sh" wine-window-e2e
skip_without Xvfb
[ -x "$drag_source" ] || skip "no drag source at $drag_source (built by the native build's window tests)"
fail_without wine xdotool xprop xwininfo openbox import convert

# One wine server serves one X display: whatever this prefix still runs (the
# server lingers after the last program) would put the window on another
# display. This test runs alone, so nothing of another test's is ended here.
wineserver --kill 2>/dev/null || true
source "$here/../window/x11_session.sh"

# --- The program, in a folder of its own: its output lands beside it
program="$work/program"
mkdir "$program"
cp "$zarvik_exe" "$program/zarvik.exe"
(cd "$work" && exec wine "$program/zarvik.exe" >"$work/zarvik.out" 2>"$work/zarvik.err") &
zarvik_pid=$!
started+=($zarvik_pid)

window=$(window_of Zarvik)
[ -n "$window" ] || die "no Zarvik window"
read -r _ _ ww wh < <(geometry_of "$window")
[ "$ww $wh" = "91 35" ] || fail "client area is $ww x $wh, not 91 x 35"
# Clear of the drag sources, which line up along the top of the screen.
xdotool windowmove --sync "$window" 400 300 >/dev/null 2>&1 || true

clips="$work/clips"
mkdir -p "$clips/one" "$clips/Two" "$clips/folder"
head -c 3000 /dev/urandom >"$clips/one/b clip.mpg"
head -c 5000 /dev/urandom >"$clips/one/C.mpg"
head -c 7000 /dev/urandom >"$clips/Two/A.mpg"
cat "$clips/one/b clip.mpg" "$clips/one/C.mpg" "$clips/Two/A.mpg" >"$work/three.expected"

start_source three "$clips/Two/A.mpg" "$clips/one/C.mpg" "$clips/one/b clip.mpg"
start_source folder "$clips/folder" "$clips/one/C.mpg"
start_source text "https://example.com/clip.mpg"

drops_joined three "$work/three.expected" 3 "three files"
# For a moment after a join, a green badge on the picture says it went well.
read -r wx wy _ _ < <(geometry_of "$window")
green_mark() { screenshot success && greenish $((wx + 25)) $((wy + 21)); }
wait_until 3 green_mark || fail "no mark of success on the picture"
drops_joined folder "$clips/one/C.mpg" 1 "a folder and a file"
# The folder by its whole path as wine names it (Z: and backslashes).
folder_named() { tr -d '\r' <"$work/zarvik.err" | grep -qxF "zarvik: Z:${clips//\//\\}\\folder: Is a folder"; }
wait_until 30 folder_named || fail "the folder was not named"
# ... and in a message beside the window, titled like it.
message_shown() { [ "$(xdotool search --onlyvisible --name '^Zarvik$' 2>/dev/null | wc -l)" -ge 2 ]; }
wait_until 30 message_shown || fail "no message for the folder left out"
# It opens above the drag source, as above the file manager the files came
# from, and then stacks like any other window: the source, activated again,
# comes above it.
message=$(xdotool search --onlyvisible --name '^Zarvik$' 2>/dev/null | grep -vx "$window" | head -n 1 || true)
message_above_source() { [ "$(stack_position "$message")" -gt "$(stack_position "$source_folder")" ]; }
wait_until 10 message_above_source || fail "the message opened under the drag source"
message_not_kept_above() { ! xprop -id "$message" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
wait_until 10 message_not_kept_above || fail "the message is kept above other windows"
xdotool windowactivate --sync "$source_folder" >/dev/null 2>&1 || true
source_above_message() { [ "$(stack_position "$source_folder")" -gt "$(stack_position "$message")" ]; }
wait_until 10 source_above_message || fail "the drag source, activated, stays under the message"

rm -f "$program"/mpg-*.mpg
result=$(drag text)
[ "$result" = refused ] || fail "a web link was not refused: the drag ended as \"$result\""
# Refused means no join was started, so there is nothing to wait for.
[ -z "$(outputs)" ] || fail "a refused drop made an output"

# Two drops in one minute: the second's output replaces the first's, and the
# window says so without hovering, a blue mark on the picture and a notice
# beside the window. Tried again if the minute turns between the two.
start_source c "$clips/one/C.mpg"
two_drops_in_one_minute three "$work/three.expected" c "$clips/one/C.mpg"
[ $replaced = no ] || replacement_shown "$window"

# "Keep Above Other Windows", the context menu's last item: the window
# manager is told to keep the window above others, and then to stop. Until
# the menu has the keyboard, the keys may go elsewhere: tried again.
above() { xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above; }
choose_keep_above() {
    local want=$1 attempt
    for attempt in 1 2 3 4 5; do
        read -r wx wy _ _ < <(geometry_of "$window")
        xdotool mousemove $((wx + 45)) $((wy + 17)) click 3
        sleep 0.5
        xdotool key Up Return
        wait_until 10 "$want" && return 0
    done
    return 1
}
choose_keep_above above || fail "Keep Above Other Windows did not keep the window above others"
choose_keep_above not_above || fail "choosing Keep Above Other Windows again did not let the window go"

# --- Closing during a join asks first; a join that ends while the question is
# up takes the question down, and the window closes as asked, with the output
# made. The join is long enough for the question to come up while it runs.
rm -f "$program"/mpg-*.mpg
mkdir "$clips/big"
truncate -s 4G "$clips/big/big.mpg"
start_source big "$clips/big/big.mpg"
result=$(drag big)
[ "$result" = copy ] || fail "the big drop ended as \"$result\""
# Counted against the windows so titled before (the message for the folder
# left out may still be up beside the window).
zarvik_windows() { xdotool search --onlyvisible --name '^Zarvik$' 2>/dev/null | wc -l; }
before_question=$(zarvik_windows)
question_up() { [ "$(zarvik_windows)" -gt "$before_question" ]; }
for attempt in 1 2 3 4 5 6; do
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    wait_until 5 question_up && break
done
question_up || fail "no question when the window was closed during a join"
big_output_made() { [ -n "$(outputs)" ] && [ "$(stat -c %s "$(outputs | head -n 1)")" = $((4 << 30)) ]; }
wait_until 120 big_output_made || fail "the big join did not make its output"
zarvik_ended() { ! kill -0 "$zarvik_pid" 2>/dev/null; }
wait_until 15 zarvik_ended || fail "the question stayed after the join ended (or the window did not close)"
rm -f "$program"/mpg-*.mpg "$clips/big/big.mpg"
kill "$zarvik_pid" 2>/dev/null || true
wait "$zarvik_pid" 2>/dev/null || true

# --- Started with no console: nobody reads standard error, so the window
# shows the join and its outcome. A problem is said in the message a drop
# gets, and the window goes once it is read; a success shows its badge and
# the window closes by itself.
no_zarvik_window() { [ "$(zarvik_windows)" = 0 ]; }
wait_until 30 no_zarvik_window || fail "the drop window stayed after it was ended"
start_without_console() {
    (cd "$work" && exec wine "$start_without_console" "$(winepath -w "$program/zarvik.exe")" "$@" \
        >"$work/no_console.out" 2>"$work/no_console.err") &
    no_console_pid=$!
    started+=($no_console_pid)
}
ended_with() {
    local status=0
    wait "$no_console_pid" || status=$?
    [ "$status" = "$1" ]
}
rm -f "$program"/mpg-*.mpg
shortcut() { wine "$make_shortcut" "$(winepath -w "$1")" "$(winepath -w "$2")" || die "cannot make the shortcut $1"; }
shortcut "$work/gone.lnk" "$clips/not-there.mpg"
start_without_console "$(winepath -w "$clips/folder")" "$(winepath -w "$clips/one/C.mpg")" "$(winepath -w "$work/gone.lnk")"
message_and_window() { [ "$(zarvik_windows)" -ge 2 ]; }
wait_until 60 message_and_window || fail "no message for a join with no console that left a folder out"
wait_for_output "$clips/one/C.mpg" || fail "the join with no console did not join the file"
no_console_ended() { ! kill -0 "$no_console_pid" 2>/dev/null; }
# No: the output is not shown in a file manager. Until the message has the
# focus, the key may reach another window: pressed again.
for attempt in 1 2 3 4 5 6; do
    xdotool key n
    wait_until 10 no_console_ended && break
done
no_console_ended || fail "the window did not go once its message was read"
ended_with 1 || fail "a join with no console that left a folder out did not end with status 1"

rm -f "$program"/mpg-*.mpg
# As Send To gives them: a shortcut to a shortcut to A.mpg, and a file.
shortcut "$work/A again.lnk" "$clips/Two/A.mpg"
shortcut "$work/A.lnk" "$work/A again.lnk"
start_without_console "$(winepath -w "$clips/one/C.mpg")" "$(winepath -w "$work/A.lnk")"
window_shown() { [ "$(zarvik_windows)" -ge 1 ]; }
wait_until 60 window_shown || fail "no window for a join with no console"
cat "$clips/one/C.mpg" "$clips/Two/A.mpg" >"$work/two.expected"
wait_for_output "$work/two.expected" || fail "the join with no console did not join its files"
wait_until 60 no_console_ended || fail "the window of a successful join with no console did not close by itself"
ended_with 0 || fail "a successful join with no console did not end with status 0"
wineserver --kill 2>/dev/null || true  # nor does the next test get this display

finish
