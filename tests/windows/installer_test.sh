#!/usr/bin/env bash
# The Windows installer, made by CPack from this build and used under wine in a
# fresh prefix, as a user without administrator rights would:
# - a silent install puts the program and its console companion into
#   Videos\Zarvik, a Start-menu and a Send To shortcut that start the installed
#   zarvik.exe, and an uninstall entry under HKCU;
# - the Send To shortcut's target run with two clips, as Send To runs it, joins
#   them beside the installed program;
# - it puts the program on the user's PATH and offers it in Open with for
#   MPEG clips (per user, never as their default program);
# - with Zarvik running, a silent install or uninstall fails (status 2) and
#   changes nothing;
# - /D= installs into the folder given, and the earlier copy's program files
#   go (its output stays);
# - uninstalling that install, which made no output, takes the folder away
#   too, and PATH and Open with are as they were.
#
#   installer_test.sh BUILD_DIR SHORTCUT_TARGET_EXE
#
# Exits 77 (skipped) when makensis is missing, unless CI=true.
set -euo pipefail
build_dir=$1 shortcut_target=$2

source "$(dirname "$0")/../support/end_to_end.sh" installer
command -v makensis >/dev/null || skip "makensis is not installed (Debian: nsis)"
# A fresh prefix and a HOME of its own, so that wine links none of the user's
# real folders (Videos among them) into the prefix, and the menu entries wine
# makes for the Start-menu shortcut stay out of the user's desktop.
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEDEBUG=-all
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_VIDEOS_DIR
mkdir -p "$HOME"
end_wine() { wineserver --kill 2>/dev/null || true; }
at_exit+=(end_wine)
windows_text() { wine cmd /c "$@" 2>/dev/null | tr -d '\r'; }

# --- The installer, from this build
cpack -G NSIS --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; die "cpack -G NSIS failed"; }
installers=("$work"/package/zarvik-*.exe)
installer=${installers[0]}
[ -f "$installer" ] || die "cpack made no installer in $work/package"

wineboot --init >/dev/null 2>&1 || die "wineboot --init failed"
profile=$(windows_text echo %USERPROFILE%)
appdata=$(windows_text echo %APPDATA%)
[ -n "$profile" ] && [ -n "$appdata" ] || die "no user profile in the new prefix"
unix_path() { winepath -u "$1" 2>/dev/null; }
start_menu="$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs")/Zarvik.lnk"
send_to="$(unix_path "$appdata\\Microsoft\\Windows\\SendTo")/Zarvik.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarvik'

# registry_value NAME: the value of NAME in the uninstall entry, if any.
registry_value() {
    wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# shortcut_points_at SHORTCUT EXE_WINDOWS_PATH
shortcut_points_at() {
    local target
    target=$(wine "$shortcut_target" "$(winepath -w "$1")" 2>&1 | tr -d '\r' | head -n 1)
    [ "${target,,}" = "${2,,}" ] || fail "${1##*/} in ${1%/*} starts \"$target\", not \"$2\""
}
installed_in_place() {
    [ -f "$1/zarvik.exe" ] && [ -f "$1/zarvik.com" ] && [ -f "$1/Uninstall.exe" ] &&
        [ -f "$start_menu" ] && [ -f "$send_to" ] && [ -n "$(registry_value UninstallString)" ]
}
uninstalled() {
    [ ! -e "$1/zarvik.exe" ] && [ ! -e "$1/zarvik.com" ] && [ ! -e "$1/Uninstall.exe" ] &&
        [ ! -e "$start_menu" ] && [ ! -e "$send_to" ] && [ -z "$(registry_value UninstallString)" ]
}

# --- A silent install, into Videos\Zarvik
wine "$installer" /S || fail "the silent install ended with status $?"
install_windows="$profile\\Videos\\Zarvik"
install=$(unix_path "$install_windows")
wait_until 60 installed_in_place "$install" ||
    die "after a silent install, not all in place: $(ls -A "$install" 2>&1 | tr '\n' ' ')"
for file in "$install"/*; do
    case "${file##*/}" in
        zarvik.exe | zarvik.com | README.txt | Uninstall.exe) ;;
        *) fail "the install holds ${file##*/} too" ;;
    esac
done
shortcut_points_at "$start_menu" "$install_windows\\zarvik.exe"
shortcut_points_at "$send_to" "$install_windows\\zarvik.exe"
[ "$(registry_value DisplayName)" = Zarvik ] || fail "the uninstall entry's name is \"$(registry_value DisplayName)\""
[ "$(registry_value UninstallString)" = "\"$install_windows\\Uninstall.exe\"" ] ||
    fail "the uninstall entry runs $(registry_value UninstallString)"
[ -n "$(registry_value DisplayVersion)" ] || fail "the uninstall entry has no version"

# --- Send To: the shortcut's target, with the selected clips as its arguments
clips="$work/clips folder"
mkdir -p "$clips"
head -c 30000 /dev/urandom >"$clips/b clip.mpg"
head -c 50000 /dev/urandom >"$clips/A.mpg"
send_to_target=$(wine "$shortcut_target" "$(winepath -w "$send_to")" | tr -d '\r' | head -n 1)
status=0
wine "$(unix_path "$send_to_target")" "$(winepath -w "$clips/b clip.mpg")" "$(winepath -w "$clips/A.mpg")" \
    >"$work/send-to.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { fail "the Send To run ended with status $status:"; cat "$work/send-to.out"; }
outputs=("$install"/mpg-*.mpg)
if [ ! -f "${outputs[0]}" ]; then
    fail "the Send To run made no output beside the installed program"
elif ! cat "$clips/A.mpg" "$clips/b clip.mpg" | cmp -s - "${outputs[-1]}"; then
    fail "the Send To run's output is not A.mpg then b clip.mpg"
fi

# --- What the install offers, for this user only: `zarvik` on PATH, and
# Zarvik in "Open with" for MPEG clips, without becoming their default program.
user_path() { wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'; }
offered_for_mpg() { wine reg query 'HKCU\Software\Classes\.mpg\OpenWithList\zarvik.exe' >/dev/null 2>&1; }
on_path() { [[ ";$(user_path);" == *";$1;"* ]]; }
on_path "$install_windows" || fail "the install is not on the user's PATH: $(user_path)"
offered_for_mpg || fail "Zarvik is not offered in Open with for .mpg"
! wine reg query 'HKCU\Software\Classes\.mpg' /ve 2>/dev/null | grep -qi zarvik ||
    fail "Zarvik took the default program for .mpg"

# --- A running Zarvik (its drop window open, under an X server of the test's
# own): a silent upgrade and a silent uninstall fail with status 2 and change
# nothing.
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 800x600x24 3>"$work/display" 2>"$work/xvfb.err" &
    xvfb_pid=$!
    wait_until 30 grep -q '[0-9]' "$work/display" || die "Xvfb did not start"
    export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
    # A wine server serves the display it was started with: this prefix's
    # started with none.
    wineserver --kill 2>/dev/null || true
    (cd "$install" && exec wine "$install/zarvik.exe" >"$work/window.out" 2>&1) &
    window_pid=$!
    window_up() { [ -n "$(xdotool search --onlyvisible --name '^Zarvik$' 2>/dev/null)" ]; }
    wait_until 60 window_up || fail "the installed zarvik.exe showed no window"
    files_state() { stat -c '%n %i %Z %s' "$install"/zarvik.exe "$install"/zarvik.com "$install"/Uninstall.exe; }
    before=$(files_state)
    status=0
    wine "$installer" /S || status=$?
    [ "$status" -eq 2 ] || fail "a silent install while Zarvik runs ended with status $status, not 2"
    status=0
    wine "$install/Uninstall.exe" /S "_?=$install_windows" || status=$?
    [ "$status" -eq 2 ] || fail "a silent uninstall while Zarvik runs ended with status $status, not 2"
    [ "$(files_state)" = "$before" ] || fail "the program files changed while Zarvik ran"
    installed_in_place "$install" || fail "an uninstall while Zarvik ran took some of the install away"
    kill "$window_pid" 2>/dev/null || true
    wait "$window_pid" 2>/dev/null || true
    wineserver --kill 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    unset DISPLAY
elif [ "${CI:-}" = true ]; then
    fail "Xvfb is not installed: the installer with Zarvik running is not tried"
fi

# --- /D=: another folder, with a blank in its name (unquoted, as /D= takes
# it). The earlier copy's program files go; its outputs stay.
custom_windows='C:\Joined clips\Zarvik'
custom=$(unix_path "$custom_windows")
# As an administrator types it: a program given its arguments by wine would
# get this one quoted, which /D= does not take.
printf '@"%s" /S /D=%s\r\n' "$(winepath -w "$installer")" "$custom_windows" >"$work/install.bat"
wine cmd /c "$(winepath -w "$work/install.bat")" || fail "the silent install into $custom_windows ended with status $?"
wait_until 60 installed_in_place "$custom" || die "/D=$custom_windows: not all in place"
shortcut_points_at "$send_to" "$custom_windows\\zarvik.exe"
[ "$(registry_value InstallLocation)" = "$custom_windows" ] ||
    fail "the uninstall entry is for $(registry_value InstallLocation), not $custom_windows"
earlier_gone() { [ ! -e "$install/zarvik.exe" ] && [ ! -e "$install/zarvik.com" ] && [ ! -e "$install/Uninstall.exe" ]; }
wait_until 60 earlier_gone || fail "the earlier copy in Videos\\Zarvik stayed beside the new one"
left=$(cd "$install" 2>/dev/null && ls -A | grep -v '^mpg-[0-9]*\.mpg$' || true)
[ -z "$left" ] || fail "the earlier copy's folder holds $(echo "$left" | tr '\n' ' ')"
[ -f "${outputs[-1]}" ] || fail "the earlier copy's output was taken away"
on_path "$custom_windows" || fail "the new install is not on PATH: $(user_path)"
! on_path "$install_windows" || fail "the earlier copy is still on PATH: $(user_path)"

# --- A silent uninstall: the uninstaller runs on from a copy of itself, so
# the files go a moment after it returns. An install that made no output
# leaves no folder either; PATH and Open with are as before the install.
wine "$custom/Uninstall.exe" /S || fail "the silent uninstall from $custom_windows ended with status $?"
gone() { [ ! -e "$custom" ]; }
wait_until 60 gone || fail "uninstalling an install that made no output left its folder: $(ls -A "$custom" | tr '\n' ' ')"
uninstalled "$custom" || fail "a silent uninstall left its shortcuts or its entry"
! on_path "$custom_windows" || fail "the uninstall left the folder on PATH: $(user_path)"
! offered_for_mpg || fail "the uninstall left Zarvik in Open with for .mpg"
[ -f "${outputs[-1]}" ] || fail "an uninstall took an output away"

finish
