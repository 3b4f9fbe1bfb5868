#!/usr/bin/env bash
# The drop window as a screen reader meets it, end to end under Xvfb and
# openbox: read over AT-SPI, the window has its name, role and description,
# and the outcome of a real drop is announced, not only drawn: the window's
# description changes to the outcome's words (an event a screen reader reads
# out), and an outcome that needs telling shows as an alert with its text.
#
#   accessible_window_end_to_end.sh ZARVIK MODULE DRAG_SOURCE
#
# The test's desktop is its own: a session bus, an accessibility bus (both
# with the test's own configuration), a stand-in for the accessibility bus
# launcher that hands the program that bus (a11y_bus.py), the AT-SPI
# registry, and a stand-in screen reader (screen_reader.py).
# Exits 77 (skipped) only when there is no Xvfb at all (unless CI=true).
set -euo pipefail

zarvik_built=$1 module_built=$2 drag_source=$3

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/end_to_end.sh" accessible-window-e2e
skip_without Xvfb
fail_without xdotool xprop xwininfo openbox dbus-daemon dbus-send
registryd=/usr/libexec/at-spi2-registryd
[ -x "$registryd" ] || die "$registryd is not installed (at-spi2-core)"
/usr/bin/python3 -c 'import dbus, gi; gi.require_version("Atspi", "2.0")' 2>"$work/python.err" ||
    die "python3-dbus, python3-gi or gir1.2-atspi-2.0 is not installed: $(cat "$work/python.err")"
source "$here/x11_session.sh"

# --- The buses, the launcher's stand-in, the registry and the screen reader
mkdir -m 700 "$work/buses"
start_session_bus "$work/buses/a11y"
a11y_bus=$session_bus_address
start_session_bus "$work/buses/session"
export DBUS_SESSION_BUS_ADDRESS=$session_bus_address

/usr/bin/python3 "$here/a11y_bus.py" "$a11y_bus" >"$work/launcher.out" 2>"$work/launcher.err" &
started+=($!)
wait_until 30 said_ready "$work/launcher.out" || die "the accessibility bus launcher's stand-in did not start"

AT_SPI_BUS_ADDRESS=$a11y_bus "$registryd" >"$work/registryd.out" 2>"$work/registryd.err" &
started+=($!)
registry_up() {
    dbus-send --bus="$a11y_bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry 2>/dev/null | grep -q 'boolean true'
}
wait_until 30 registry_up || die "the AT-SPI registry did not start"

AT_SPI_BUS_ADDRESS=$a11y_bus /usr/bin/python3 "$here/screen_reader.py" Zarvik >"$work/reader.out" 2>"$work/reader.err" &
started+=($!)
wait_until 30 said_ready "$work/reader.out" || die "the stand-in screen reader did not start"

# --- The program, in a folder of its own: its output lands beside it
start_program "$zarvik_built" "$module_built"

# read_line PREFIX: the reader's first line that starts with PREFIX, without it.
read_line() { grep -m 1 "^$1" "$work/reader.out" | cut -c $((${#1} + 1))-; }
# reader_said LINE: the reader said exactly LINE (a grep -x pattern).
reader_said() { grep -qx -- "$1" "$work/reader.out"; }
reader_said_window() { reader_said 'description: .*'; }
wait_until 30 reader_said_window || die "the screen reader found no window named Zarvik"
[ "$(read_line 'role: ')" = frame ] || fail "the window's role reads as \"$(read_line 'role: ')\", not frame"
case $(read_line 'description: ') in
*"Drop video clips here to join them"*"Shift+F10"*"Ctrl+V"*) ;;
*) fail "the window's description reads as \"$(read_line 'description: ')\"" ;;
esac

# --- Drops, and what the screen reader is told of their outcome, once: each
# case is the files dropped, then the line the reader must say (a grep -x
# pattern).
clips="$work/clips"
mkdir -p "$clips"
for name in clip1 clip2; do
    { printf '\000\000\001\272\104\000\004\000\004\001\000\000\003\370'; head -c 3000 /dev/urandom; } >"$clips/$name.mpg"
done
for ((i = 0; i < 4; i++)); do echo "A line of notes about the clips, long enough to be told as text."; done >"$clips/notes.txt"
cases=(
    "$clips/clip1.mpg $clips/clip2.mpg"
    'described: Joined 2 files into mpg-[0-9]*\.mpg (.*) | Double-click to show it in its folder | Drop video clips here to join them'
    "$clips/clip1.mpg $clips/notes.txt"
    'alert: Zarvik: Joined, with a warning | .*Joined, but not likely to play in the output:.*notes\.txt.*'
)
for ((c = 0; c < ${#cases[@]}; c += 2)); do
    read -ra files <<<"${cases[c]}"
    expected=${cases[c + 1]}
    start_source "drop$c" "${files[@]}"
    [ "$(drag "drop$c")" = copy ] || { fail "the drop of ${files[*]} was not taken"; continue; }
    said_expected() { reader_said "$expected"; }
    if ! wait_until 30 said_expected; then
        fail "after the drop of ${files[*]}, the screen reader was not told \"$expected\"; it said:
$(cat "$work/reader.out")"
    elif [ "$(grep -cx -- "$expected" "$work/reader.out")" != 1 ]; then
        fail "after the drop of ${files[*]}, the screen reader was told \"$expected\" more than once"
    fi
done

finish
