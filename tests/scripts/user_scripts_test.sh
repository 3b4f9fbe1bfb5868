#!/usr/bin/env bash
# The scripts a user runs, as the user runs them, in a fresh copy of the
# repository (its tracked files, as a clone has them):
# - the README's first command, copied from the README, joins the sample clips
#   and says where the output is, showing the build's progress;
# - scripts/run from another folder takes relative paths from there;
# - scripts/install into a temporary HOME: the desktop entry validates and
#   starts the installed program with every file (%F), the icon is in the
#   theme, `gio launch` of the entry with two clips makes one output holding
#   both in order, `zarvik` on PATH writes beside the real program, and a
#   reinstall elsewhere and scripts/uninstall leave nothing but the outputs
#   (not the folders install made);
# - the default program for the entry's types (a player the system offers) is
#   the same before install, after it and after uninstall, while Zarvik is
#   offered for them;
# - installed where no player is, into a folder whose name holds "%": the
#   entry starts the program (`gio launch`, `xdg-open` of a clip, Zarvik then
#   being the only program for it), and a player installed after Zarvik is the
#   default (`gio mime`, `xdg-mime query default`), which `xdg-open` starts.
# The copy builds its own release program, as a new user's first command does:
# that build from nothing is part of what is tested, so it cannot be the test
# command's build.
#
#   user_scripts_test.sh REPOSITORY
#
# Exits 77 (skipped) when a tool is missing, unless CI=true.
set -euo pipefail
repository=$1

source "$(dirname "$0")/../support/end_to_end.sh" scripts
skip_without git gio desktop-file-validate xdg-user-dir update-desktop-database
git -C "$repository" rev-parse --git-dir >/dev/null 2>&1 || skip "$repository is not a git repository"

# --- A fresh copy: the tracked files as they are now, modes kept
clone="$work/zarvik"
mkdir "$clone"
git -C "$repository" ls-files -z | (cd "$repository" && tar --null -T - -cf -) | tar -xf - -C "$clone"

# --- The README's first command, as the README gives it, from the copy's root
first_command=$(awk '/^```sh$/ {inside = 1; next} inside {print; exit}' "$clone/README.md" | sed 's/ *#.*//')
echo "README's first command: $first_command"
(cd "$clone" && bash -c "$first_command") >"$work/run.out" 2>"$work/run.err" || fail "the first command failed"
grep -q '^\[[0-9]*/[0-9]*\] ' "$work/run.err" || fail "no build progress shown"
output=$(sed -n 's/^Output: \(.*\) ([0-9]* bytes)$/\1/p' "$work/run.err")
[ -n "$output" ] || fail "the first command did not say where the output is"
cat "$clone/samples/clip-a.mpg" "$clone/samples/clip-b.mpg" >"$work/ab.expected"
cmp -s "$output" "$work/ab.expected" || fail "the output $output is not clip-a then clip-b"
[ "$(dirname "$output")" = "$clone/build-release" ] || fail "the output is not beside the program: $output"

# --- From another folder, with relative paths
mkdir -p "$work/videos/more"
printf C >"$work/videos/c.mpg"
printf A >"$work/videos/A.mpg"
printf b >"$work/videos/more/b.mpg"
(cd "$work/videos" && "$clone/scripts/run" c.mpg A.mpg more/b.mpg ../videos/c.mpg) >"$work/relative.out" \
    2>"$work/relative.err" || fail "run from another folder failed: $(cat "$work/relative.err")"
output=$(sed -n 's/^Output: \(.*\) ([0-9]* bytes)$/\1/p' "$work/relative.err")
# In the order of their absolute paths, however each is spelled: A, then
# c.mpg twice ("../videos/c.mpg" is the same file), then more/b.
[ -n "$output" ] && [ "$(cat "$output")" = ACCb ] || fail "relative paths: the output is not ACCb: $(cat "$output" 2>/dev/null)"

# --- Install for a user whose HOME is a temporary folder
home="$work/home"
mkdir "$home"
# The system has a player for MPEG video, not named as any type's default.
system_data="$work/system-data"
mkdir -p "$system_data/applications"
printf '%s\n' '[Desktop Entry]' Type=Application Name=Player 'Exec=true %F' \
    'MimeType=video/mpeg;video/mp2t;' >"$system_data/applications/test-player.desktop"
update-desktop-database "$system_data/applications"
# No session bus: the entry's runs have no terminal, and would otherwise show
# their outcome on the desktop the test runs in.
as_user() {
    "${as_home[@]}" -u DBUS_SESSION_BUS_ADDRESS HOME="$home" PATH="$home/.local/bin:$PATH" \
        XDG_DATA_DIRS="$system_data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" "$@"
}
default_for() { as_user env LC_ALL=C gio mime "$1" 2>/dev/null | sed -n 's/^Default application for .*: //p'; }
# Each type's default stays the player's, and Zarvik is offered for it.
defaults_are_the_players() {
    local type
    for type in video/mpeg video/mp2t; do
        [ "$(default_for "$type")" = test-player.desktop ] || fail "$1: the default for $type is $(default_for "$type")"
    done
}
defaults_are_the_players "before install"
as_user "$clone/scripts/install" >"$work/install.out" 2>"$work/install.err" ||
    { fail "install failed: $(cat "$work/install.err")"; }
defaults_are_the_players "after install"
# Read whole first: grep -q would end the pipe early, and pipefail take that for a failure.
offered=$(as_user gio mime video/mpeg 2>/dev/null || true)
grep -q '^[[:space:]]*zarvik\.desktop$' <<<"$offered" || fail "Zarvik is not offered for video/mpeg: $offered"
folder="$(as_user xdg-user-dir VIDEOS)/Zarvik"
data="$home/.local/share"
entry="$data/applications/zarvik.desktop"
[ -x "$folder/zarvik" ] && [ -f "$folder/libzarvik-window.so" ] || fail "program not installed in $folder"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
# (Quoted only where the path needs it.)
exec_line=$(grep ^Exec= "$entry")
[ "$exec_line" = "Exec=$home/.local/bin/zarvik %F" ] || [ "$exec_line" = "Exec=\"$home/.local/bin/zarvik\" %F" ] ||
    fail "Exec is not the program's link with %F: $exec_line"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16x16 48x48 256x256 scalable; do
    ls "$data/icons/hicolor/$size/apps/$icon".* >/dev/null 2>&1 || fail "icon $icon not in the $size theme folder"
done
grep -q '^video/mpeg=.*zarvik.desktop' "$data/applications/mimeinfo.cache" || fail "not offered for video/mpeg"

# "Open With" as a file manager does it: the entry, launched with two files.
as_user gio launch "$entry" "$clone/samples/clip-b.mpg" "$clone/samples/clip-a.mpg" || fail "gio launch failed"
# gio launch does not wait for the program. An output is named only when it is
# complete, so one output with the expected bytes means the join is done.
one_output_in() {
    local found
    found=$(find "$1" -name 'mpg-*.mpg')
    [ -n "$found" ] && [ "$(wc -l <<<"$found")" = 1 ] && cmp -s "$found" "$2"
}
wait_until 60 one_output_in "$folder" "$work/ab.expected" ||
    fail "gio launch did not make one output of clip-a then clip-b in $folder: $(ls "$folder")"

# `zarvik` on PATH is a link; the output lands beside the real program.
rm -f "$folder"/mpg-*.mpg
[ "$(cd "$work/videos" && as_user bash -c 'command -v zarvik')" = "$home/.local/bin/zarvik" ] || fail "zarvik is not on PATH"
(cd "$work/videos" && as_user zarvik A.mpg) || fail "zarvik from PATH failed"
[ "$(cat "$folder"/mpg-*.mpg 2>/dev/null)" = A ] || fail "zarvik from PATH did not write beside the real program"
[ -z "$(find "$home/.local/bin" -name 'mpg-*')" ] || fail "zarvik from PATH wrote beside the link"

# Installed again elsewhere (a folder with a space): the first place is cleared, its output kept.
other="$home/My Clips/Zarvik"
as_user "$clone/scripts/install" "$other" >/dev/null 2>"$work/reinstall.err" || fail "reinstall failed: $(cat "$work/reinstall.err")"
[ "$(ls "$folder")" = "$(basename "$folder"/mpg-*.mpg)" ] || fail "the first install left more than its output: $(ls "$folder")"
desktop-file-validate "$entry" || fail "the entry for a folder with a space does not validate"
as_user gio launch "$entry" "$work/videos/A.mpg" "$work/videos/c.mpg" || fail "gio launch failed after reinstall"
printf AC >"$work/ac.expected"
wait_until 60 one_output_in "$other" "$work/ac.expected" ||
    fail "the entry does not start the program in a folder with a space: $(ls "$other")"

# --- Uninstall: only the outputs stay
as_user "$clone/scripts/uninstall" >/dev/null || fail "uninstall failed"
left=$(cd "$home" && find . \( -type f -o -type l \) ! -path './.cache/*' | sort)
expected=$(cd "$home" && find . -name 'mpg-*.mpg' | sort)
[ "$left" = "$expected" ] || fail "uninstall left more than the outputs: $left"
[ -n "$expected" ] || fail "uninstall took the outputs"
# The folders install made (~/.local/bin, ~/.local/share/...) are gone; those
# that hold outputs stay.
empty=$(cd "$home" && find . -mindepth 1 -type d -empty ! -path './.cache*')
[ -z "$empty" ] || fail "uninstall left empty folders: $empty"
defaults_are_the_players "after uninstall"

# --- Another user, on a system with no player yet, installs into a folder
# whose name holds "%", then installs a player.
home=$work/home2
mkdir "$home"
system_data=$work/system-data2
mkdir -p "$system_data/applications"
# The system's MIME types, but none of its programs: a player this machine
# has is not there.
ln -s /usr/share/mime "$system_data/mime"
# xdg-open and xdg-mime as on a desktop they know nothing of: by the files
# alone, not by asking a desktop's own tool. xdg-open looks for the default
# program only where a display is named (none is opened), and else would try
# the system's mailcap.
as_user() {
    "${as_home[@]}" -u DBUS_SESSION_BUS_ADDRESS -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
        -u GNOME_DESKTOP_SESSION_ID HOME="$home" PATH="$home/.local/bin:$PATH" DISPLAY=zarvik-test-no-display:0 \
        XDG_DATA_DIRS="$system_data" "$@"
}
folder="$home/Vid%s/Zarvik"
as_user "$clone/scripts/install" "$folder" >/dev/null 2>"$work/percent.err" || fail "install into $folder failed: $(cat "$work/percent.err")"
entry="$home/.local/share/applications/zarvik.desktop"
desktop-file-validate "$entry" || fail "the entry for a folder with % does not validate"
as_user gio launch "$entry" "$work/videos/A.mpg" "$work/videos/c.mpg" || fail "gio launch of the entry for a folder with % failed"
wait_until 60 one_output_in "$folder" "$work/ac.expected" ||
    fail "the entry does not start the program in a folder with %: $(ls "$folder")"
# With no player, Zarvik is the only program for a clip: xdg-open joins it.
rm -f "$folder"/mpg-*.mpg
cp "$clone/samples/clip-a.mpg" "$work/clip.mpg"
as_user xdg-open "$work/clip.mpg" >"$work/open.out" 2>&1 || fail "xdg-open of a clip with Zarvik its only program failed: $(cat "$work/open.out")"
wait_until 60 one_output_in "$folder" "$work/clip.mpg" || fail "xdg-open did not start Zarvik for a clip: $(cat "$work/open.out")"
# The player comes after: it is the default, and xdg-open starts it.
mkdir "$work/player"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s/played"\n' "$work" >"$work/player/play"
chmod +x "$work/player/play"
printf '%s\n' '[Desktop Entry]' Type=Application Name=Player "Exec=$work/player/play %f" \
    'MimeType=video/mpeg;video/mp2t;' >"$system_data/applications/mpv.desktop"
update-desktop-database "$system_data/applications"
[ "$(default_for video/mpeg)" = mpv.desktop ] || fail "gio mime: the default for video/mpeg is $(default_for video/mpeg), not the player installed after Zarvik"
[ "$(as_user xdg-mime query default video/mpeg)" = mpv.desktop ] ||
    fail "xdg-mime: the default for video/mpeg is $(as_user xdg-mime query default video/mpeg), not the player installed after Zarvik"
rm -f "$folder"/mpg-*.mpg
as_user xdg-open "$work/clip.mpg" >"$work/open.out" 2>&1 || fail "xdg-open of a clip with a player failed: $(cat "$work/open.out")"
wait_until 60 test -s "$work/played" || fail "xdg-open did not start the player installed after Zarvik: $(cat "$work/open.out")"
[ "$(cat "$work/played")" = "$work/clip.mpg" ] || fail "the player was given $(cat "$work/played")"
[ -z "$(find "$folder" -name 'mpg-*.mpg')" ] || fail "xdg-open joined the clip though a player is there"
as_user "$clone/scripts/uninstall" >/dev/null || fail "uninstall from a folder with % failed"
[ "$(default_for video/mpeg)" = mpv.desktop ] || fail "after uninstall the default for video/mpeg is $(default_for video/mpeg)"

finish
