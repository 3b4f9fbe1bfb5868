#!/usr/bin/env bash
# The drop window as a tool, end to end under Xvfb and openbox, from the
# keyboard as far as it goes: after a real drop, Enter opens the output's
# folder, and the context menu (shift+F10, the Menu key) plays the output with the desktop's player (a
# stand-in that notes what it was asked to open, set as the player for MPEG
# video in a desktop of the test's own, so that the machine's own settings
# never matter), opens the "Last Join" window, and a double-click on the
# window once the output has gone opens it too; Ctrl+V joins the files a file
# manager copied.
#
#   window_tool_end_to_end.sh ZARVIK MODULE DRAG_SOURCE
#
# Exits 77 (skipped) only when there is no Xvfb at all (unless CI=true).
set -euo pipefail

zarvik_built=$1 module_built=$2 drag_source=$3

here=$(dirname "$0")
source "$here/../support/end_to_end.sh" window-tool-e2e
skip_without Xvfb
fail_without xdotool xprop xwininfo openbox xdg-open xdg-mime file
source "$here/x11_session.sh"

# --- A desktop of the test's own: a player for MPEG video that notes what it
# is asked to open, and nothing else set.
desktop="$work/desktop"
mkdir -p "$desktop/home" "$desktop/config" "$desktop/data/applications" "$desktop/system-data" \
    "$desktop/system-config" "$desktop/bin"
played="$work/played"
cat >"$desktop/bin/stand-in-player" <<PLAYER
#!/bin/sh
for file in "\$@"; do echo "\$file" >>"$played"; done
PLAYER
chmod 755 "$desktop/bin/stand-in-player"
cat >"$desktop/data/applications/stand-in-player.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Stand-in Player
Exec=$desktop/bin/stand-in-player %f
MimeType=video/mpeg;inode/directory;
ENTRY
# It stands in for the file manager too, which Enter asks to open the
# output's folder where no file manager serves the session bus.
printf '[Default Applications]\nvideo/mpeg=stand-in-player.desktop\ninode/directory=stand-in-player.desktop\n' \
    >"$desktop/config/mimeapps.list"
# No desktop environment to hand the file to (the test's own desktop has
# none): xdg-open's own way, by the settings above.
export HOME="$desktop/home" XDG_CONFIG_HOME="$desktop/config" XDG_DATA_HOME="$desktop/data" \
    XDG_CONFIG_DIRS="$desktop/system-config" XDG_DATA_DIRS="$desktop/system-data"

# --- The program, in a folder of its own: its output lands beside it
start_program "$zarvik_built" "$module_built"

drop_three_clips "$work/expected"
output=$(outputs)

# menu_item KEY N: opens the context menu from the keyboard (shift+F10 or
# Menu) and chooses its Nth item.
menu_item() {
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key "$1"
    local i
    for ((i = 0; i < $2; i++)); do xdotool key --delay 80 Down; done
    xdotool key Return
}
played_only() { [ -s "$played" ] && [ "$(cat "$played")" = "$1" ]; }

# Enter: the output's folder (opened, with no file manager on a session bus).
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key Return
wait_until 30 played_only "$program" || fail "Enter did not open $program: $(cat "$played" 2>/dev/null)"
: >"$played"

# Play: the stand-in player is asked to open the output, and nothing else.
menu_item shift+F10 2
played_output() { played_only "$output"; }
wait_until 30 played_output || fail "Play did not open $output in the player: $(cat "$played" 2>/dev/null)"

# Last Join... opens its window; its Play button is where the keyboard starts.
: >"$played"
menu_item Menu 3
last_join=$(window_of "Zarvik: Last Join")
[ -n "$last_join" ] || fail "Last Join... opened no window"
if [ -n "$last_join" ]; then
    xdotool windowactivate --sync "$last_join" >/dev/null 2>&1 || true
    xdotool key Return
    wait_until 30 played_output || fail "the Last Join window's Play did not open $output: $(cat "$played" 2>/dev/null)"
    xdotool key Escape
    last_join_gone() { [ -z "$(xdotool search --onlyvisible --name '^Zarvik: Last Join$' 2>/dev/null)" ]; }
    wait_until 30 last_join_gone || fail "Escape did not close the Last Join window"
fi

# Moved away, the output is not shown in a folder: a double-click opens the
# Last Join window, which says so.
mv "$output" "$work/moved.mpg"
read -r wx wy ww wh < <(geometry_of "$window")
xdotool mousemove $((wx + 60)) $((wy + 17)) click --repeat 2 --delay 80 1
[ -n "$(window_of "Zarvik: Last Join")" ] || fail "a double-click on a moved output opened no Last Join window"

# Ctrl+V: the files a click on another file manager's window copied (a URI
# list, as its "Copy" puts them) are joined, in order.
start_source copy "$clips/clip2.mpg" "$clips/clip1.mpg"
cat "$clips/clip1.mpg" "$clips/clip2.mpg" >"$work/pasted"
read -r sx sy sw sh < <(geometry_of "$source_copy")
xdotool mousemove $((sx + sw / 2)) $((sy + sh / 2)) click 1
copied() { grep -qx copied "$work/copy.out"; }
if wait_until 30 copied; then
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key ctrl+v
    wait_for_output "$work/pasted" || fail "Ctrl+V did not join the copied clip1, clip2: $(outputs)"
else
    fail "the stand-in file manager did not copy its files"
fi

finish
