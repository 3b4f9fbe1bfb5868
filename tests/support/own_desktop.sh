#!/usr/bin/env bash
# Runs one test as it would run on a bare machine, whatever desktop the
# machine has: ctest starts every test through this.
#
#   own_desktop.sh [--home FOLDER] [NAME=VALUE...] COMMAND [ARGUMENT...]
#
# The test gets a HOME, XDG base folders and a runtime folder of its own (a
# fresh temporary folder, removed after it; or FOLDER, kept, for tests that
# share one, as the Windows tests share one wine prefix), no session bus, no
# display, and none of the desktop's, the toolkits' or the locale's settings,
# then the NAME=VALUE settings given. So nothing of the user's can answer it or
# be started for it (a file manager, a notification server or a player taken
# by D-Bus activation, the user's trash or default programs), and nothing it
# does lands in the user's folders. A test that needs a session bus starts one
# of its own (end_to_end.sh: start_session_bus).
set -uo pipefail

home=
if [ "${1:-}" = --home ]; then
    home=$2
    shift 2
    mkdir -p "$home" || exit 1
else
    home=$(mktemp -d "${TMPDIR:-/tmp}/zarvik-own-desktop-XXXXXX") || exit 1
    # Tests take rights away from what they make; given back before removal.
    trap 'chmod -R u+rwX "$home" 2>/dev/null; rm -rf "$home"' EXIT
fi

unset DBUS_SESSION_BUS_ADDRESS DISPLAY XAUTHORITY WAYLAND_DISPLAY WAYLAND_SOCKET SWAYSOCK I3SOCK \
    XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE XDG_SESSION_CLASS XDG_SESSION_ID XDG_SEAT XDG_VTNR \
    DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION KDE_SESSION_UID \
    QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
    QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI QT_WAYLAND_DECORATION \
    QT_WAYLAND_SHELL_INTEGRATION QT_IM_MODULE QT_PLUGIN_PATH QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
    GTK_MODULES GTK_THEME GTK_IM_MODULE GDK_BACKEND GDK_SCALE XMODIFIERS XCURSOR_THEME XCURSOR_SIZE \
    GIO_LAUNCHED_DESKTOP_FILE GIO_LAUNCHED_DESKTOP_FILE_PID LANG LANGUAGE
# Every locale category, and the user folders a session may export (XDG_VIDEOS_DIR...).
for name in $(compgen -e); do
    case $name in LC_* | XDG_*_DIR) unset "$name" ;; esac
done

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/.runtime
# The system's own folders only: a session adds its desktop's (and their programs).
export XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" || exit 1
mkdir -p -m 700 "$XDG_RUNTIME_DIR" || exit 1

while [[ ${1:-} == [A-Za-z_]*=* ]]; do
    export "${1?}"
    shift
done
"$@"
