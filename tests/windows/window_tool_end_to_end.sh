#!/usr/bin/env bash
# zarvik.exe's window as a tool under wine, end to end under Xvfb and openbox,
# from the keyboard: after a real drop, the context menu (Shift+F10, the Menu
# key) plays the output with the program set for .mpg files (a stand-in that
# notes what it was asked to open, registered in the prefix), and
# opens the "Last Join" window, whose Play the keyboard starts on; Ctrl+V
# joins the files on the clipboard (as Explorer's "Copy" puts them, or full
# paths one a line; also while another program holds the clipboard open for
# a moment) and refuses anything else with a word.
#
#   window_tool_end_to_end.sh ZARVIK_EXE DRAG_SOURCE SET_CLIPBOARD_EXE
#
# WINEPREFIX names the (already made) wine prefix to run in. Exits 77
# (skipped) when there is no Xvfb or no drag source, unless CI=true.
set -euo pipefail

zarvik_exe=$1 drag_source=$2 set_clipboard=$3
export WINEDEBUG=-all

here=$(dirname "$0")
source "$here/../support/end_to_end.sh" wine-window-tool-e2e
skip_without Xvfb
[ -x "$drag_source" ] || skip "no drag source at $drag_source (built by the native build's window tests)"
fail_without wine xdotool xprop xwininfo openbox

# One wine server serves one X display (see window_end_to_end.sh).
wineserver --kill 2>/dev/null || true
source "$here/../window/x11_session.sh"

# --- The player set for .mpg files: cmd noting what it was asked to open.
# Set in HKEY_CLASSES_ROOT: Windows merges the user's classes into it, but
# wine's is the machine's alone (what HKCU\Software\Classes holds is not
# seen there). The prefix is shared with the other tests: the setting goes at
# the end (.mpg's key is wine's own, with its Content Type: only the default
# value set here goes).
played="$work/played"
: >"$played"
classes='HKCR'
player_class=Zarvik.Test.StandInPlayer
forget_player() {
    wine reg delete "$classes\\.mpg" /ve /f >/dev/null 2>&1
    wine reg delete "$classes\\$player_class" /f >/dev/null 2>&1
}
at_exit+=(forget_player)
wine reg add "$classes\\.mpg" /ve /d "$player_class" /f >/dev/null || die "cannot set the player for .mpg"
wine reg add "$classes\\$player_class\\shell\\open\\command" /ve /f \
    /d "C:\\windows\\system32\\cmd.exe /c echo \"%1\">>\"$(winepath -w "$played")\"" >/dev/null ||
    die "cannot register the stand-in player"

# --- The program, in a folder of its own: its output lands beside it
program="$work/program"
mkdir "$program"
cp "$zarvik_exe" "$program/zarvik.exe"
(cd "$work" && exec wine "$program/zarvik.exe" >"$work/zarvik.out" 2>"$work/zarvik.err") &
started+=($!)
window=$(window_of Zarvik)
[ -n "$window" ] || die "no Zarvik window"
xdotool windowmove --sync "$window" 400 300 >/dev/null 2>&1 || true

drop_three_clips "$work/three.expected"
output=$(winepath -w "$(outputs)")

# The window has the keyboard: activated, and clicked where a click does nothing.
focus_window() {
    read -r wx wy _ _ < <(geometry_of "$window")
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool mousemove $((wx + 45)) $((wy + 17)) click 1
}
# menu_item KEY N: opens the context menu from the keyboard and chooses its Nth item.
menu_item() {
    focus_window
    xdotool key "$1"
    sleep 0.3  # the menu is up before the keys for it come (it shows no sign outside)
    local i
    for ((i = 0; i < $2; i++)); do xdotool key --delay 80 Down; done
    xdotool key Return
}
# As cmd notes it: the path quoted, a line of its own; and the stand-in gone,
# with the console wine gives it, which would otherwise take the keyboard
# from the window for the next step whenever it shows up late.
player_running() { pgrep -f -i 'system32\\(cmd|conhost)\.exe' >/dev/null; }
played_output() { [ "$(tr -d '\r' <"$played")" = "\"$output\"" ] && ! player_running; }
said_played() { echo "the player was asked for: $(tr -d '\r' <"$played" | tr '\n' ' ')"; }

# Play (the menu's second item, by Shift+F10).
menu_item shift+F10 2
wait_until 30 played_output || fail "Play did not open $output in the player; $(said_played)"

# Last Join... (the third, by the Menu key): Alt+F4 closes its window (as
# Escape does on Windows; wine's task dialog takes Escape only where it has a
# Cancel button); opened again, its Play is the default button. (Closed
# first: the player's console takes the focus from it under wine.)
last_join_gone() { [ -z "$(xdotool search --onlyvisible --name '^Zarvik: Last Join$' 2>/dev/null)" ]; }
# last_join_key KEY CONDITION WHAT: opens Last Join... by the Menu key, presses
# KEY in its window, and fails with WHAT unless CONDITION then holds.
last_join_key() {
    menu_item Menu 3
    local last_join
    last_join=$(window_of "Zarvik: Last Join")
    [ -n "$last_join" ] || { fail "Last Join... opened no window (for $1)"; return; }
    xdotool windowactivate --sync "$last_join" >/dev/null 2>&1 || true
    xdotool key "$1"
    wait_until 30 "$2" || fail "$3"
}
last_join_key alt+F4 last_join_gone "Alt+F4 did not close the Last Join window"
: >"$played"
last_join_key Return played_output "the Last Join window's Play did not open $output"

# --- Ctrl+V: each case is what is copied (set_clipboard.exe's arguments),
# then the output expected, or "refused".
w() { winepath -w "$1"; }
cat "$clips/clip1.mpg" "$clips/clip2.mpg" >"$work/two.expected"
cases=(
    "files|$(w "$clips/clip2.mpg")|$(w "$clips/clip1.mpg")" "$work/two.expected"
    "held|files|$(w "$clips/clip2.mpg")|$(w "$clips/clip1.mpg")" "$work/two.expected"
    "lines|$(w "$clips/clip2.mpg")|$(w "$clips/clip1.mpg")" "$work/two.expected"
    "lines|clip1 and clip2, as words" refused
)
refusal='The clipboard holds no files to join: copy clips in the file manager, then paste them here.'
for ((c = 0; c < ${#cases[@]}; c += 2)); do
    IFS='|' read -ra copied <<<"${cases[c]}"
    expected=${cases[c + 1]}
    rm -f "$program"/mpg-*.mpg
    if [ "${copied[0]}" = held ]; then
        # Pasted while another program still has the clipboard open
        : >"$work/held"
        wine "$set_clipboard" "${copied[@]}" >"$work/held" &
        holder=$!
        holding() { grep -q held "$work/held"; }
        wait_until 30 holding || { fail "cannot copy and hold ${copied[*]}"; continue; }
    else
        wine "$set_clipboard" "${copied[@]}" || { fail "cannot copy ${copied[*]}"; continue; }
        holder=
    fi
    focus_window
    xdotool key ctrl+v
    if [ "$expected" = refused ]; then
        refused() { grep -qF "zarvik: $refusal" "$work/zarvik.err"; }
        wait_until 30 refused || fail "pasting ${copied[*]} was not refused in words"
        message_up() { [ "$(xdotool search --onlyvisible --name '^Zarvik$' 2>/dev/null | wc -l)" -ge 2 ]; }
        wait_until 30 message_up || fail "pasting ${copied[*]} showed no message"
        [ -z "$(outputs)" ] || fail "pasting ${copied[*]} made an output"
    else
        wait_for_output "$expected" || fail "pasting ${copied[*]} made $(outputs), not $expected's bytes"
    fi
    [ -z "$holder" ] || wait "$holder" || fail "holding the clipboard failed"
done
wineserver --kill 2>/dev/null || true  # nor does the next test get this display

finish
