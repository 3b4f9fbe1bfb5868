#!/usr/bin/env bash
# A command-line run started without a terminal (as a file manager's "Open
# With" starts it), on a private session bus with a notification server and a
# file manager of our own (desktop_services.py), which record each call:
# - a server with buttons gets what was joined into which file and what was
#   not and why, with a "Show in Folder" button; the user's click on it has the
#   file manager show the output (or, with none on the bus, xdg-open open its
#   folder); the run itself ends at once, answered or not;
# - a server that reads markup gets a name with "&" escaped, and is told when
#   an earlier output of the same name was replaced, or when no output was made;
# - a run from a terminal whose standard error goes to a file shows nothing;
# - with no server on the bus, the lines still go to standard error;
# - the run's caller is never kept waiting: `out=$(zarvik ... 2>&1)` returns
#   when the join is done, while the notifier waits for the click holding none
#   of the run's streams and nothing of the program's folder; a server that
#   never answers, or a bus that accepts and never answers, costs about a
#   second and is said; the same for `gio launch` of a desktop entry, as a
#   file manager's "Open With" starts it.
#
#   notification_test.sh PROGRAM
#
# Exits 77 (skipped) when a tool is missing, unless CI=true.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/end_to_end.sh" notification
skip_without dbus-daemon setsid script jq gio
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus or python3-gi is not installed"
# An earlier output goes to the trash: this test's own, never the user's.
export XDG_DATA_HOME=$work/data

mkdir "$work/program" "$work/clips" "$work/clips/a folder"
cp "$program" "$work/program/zarvik"
program=$work/program/zarvik
printf AA >"$work/clips/a.mpg"
printf BB >"$work/clips/b.mpg"
printf CC >"$work/clips/Tom & Jerry.mpg"

# A session bus of the test's own, with no service folders: nothing this
# machine has installed is started on it.
start_session_bus "$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$session_bus_address

# start_services RECORD ARGUMENTS...: the services, once their names are theirs.
services_pid=
start_services() {
    [ -n "$services_pid" ] && { kill "$services_pid"; wait "$services_pid" 2>/dev/null || true; }
    /usr/bin/python3 "$here/desktop_services.py" "$@" &
    services_pid=$!
    started+=("$services_pid")
    wait_until 30 grep -qs '"ready"' "$1" || { echo "FAIL: the desktop services did not start"; exit 1; }
}
# notifications RECORD: the recorded Notify calls, one JSON object a line.
notifications() { jq -c 'select(.call == "Notify")' "$1"; }
notified() { [ -n "$(notifications "$1")" ]; }
# desktop_run NAME ARGUMENTS...: zarvik as a desktop starts it: no controlling
# terminal, nothing on standard input, its words to files.
desktop_run() {
    local name=$1
    shift
    local status=0
    (cd "$work/clips" && setsid "$program" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
}

# --- A server with buttons; the user clicks "Show in Folder"
record=$work/buttons.json
start_services "$record" --capabilities actions,body --answer show-in-folder
desktop_run buttons b.mpg "a folder" a.mpg
[ "$(cat "$work/buttons.status")" = 1 ] || fail "a run with a folder among its inputs did not exit 1"
output=$(cat "$work/buttons.out")
[ "$(cat "$output" 2>/dev/null)" = AABB ] || fail "standard output does not name the output: '$output'"
grep -qxF 'zarvik: a folder: Is a folder' "$work/buttons.err" || fail "the folder is not said on standard error"
wait_until 30 notified "$record" || fail "no notification"
notification=$(notifications "$record")
name=$(basename "$output")
jq -e --arg name "$name" --arg folder "$work/program" '
    .summary == "Not everything was joined" and
    .body == "\($name) was made from the rest, 2 files (4 bytes), in \($folder).\n\nNot joined:\na folder: Is a folder" and
    .actions == ["show-in-folder", "Show in Folder"] and
    .hints["desktop-entry"] == "zarvik" and .app_icon == "zarvik"' <<<"$notification" >/dev/null ||
    fail "the notification does not say what was joined and what was not: $notification"
shown() { jq -e --arg uri "file://$output" 'select(.call == "ShowItems") | .uris == [$uri]' "$record" >/dev/null; }
wait_until 30 shown || fail "Show in Folder did not have the file manager show $output: $(cat "$record")"
[ -s "$work/buttons.err" ] && [ "$(wc -l <"$work/buttons.err")" = 1 ] || fail "more than the folder said: $(cat "$work/buttons.err")"

# --- Many inputs not there: what was made comes first, where a server that
# shows a few lines shows it, then the first few failures and how many more;
# ten thousand failures make a body of a few lines all the same.
record=$work/many.json
start_services "$record" --capabilities actions,body
mapfile -t missing < <(seq -f 'gone/%05g.mpg' 10000)
rm -f "$work"/program/mpg-*.mpg
desktop_run many a.mpg "${missing[@]}"
[ "$(cat "$work/many.status")" = 1 ] || fail "a run with 10000 missing inputs did not exit 1"
printf 'zarvik: gone/%s.mpg: No such file or directory\n' $(seq -f %05g 10000) | cmp -s - "$work/many.err" ||
    fail "not every missing input was said on standard error, one line each: $(head -n 3 "$work/many.err")"
wait_until 30 notified "$record" || fail "no notification for 10000 missing inputs: $(tail -n 1 "$work/many.err")"
notification=$(notifications "$record")
name=$(basename "$(cat "$work/many.out")")
jq -e --arg name "$name" --arg folder "$work/program" '
    .summary == "Not everything was joined" and
    .body == "\($name) was made from the rest, 1 file (2 bytes), in \($folder).\n\nNot joined:\ngone/00001.mpg: No such file or directory\ngone/00002.mpg: No such file or directory\ngone/00003.mpg: No such file or directory\nand 9997 more"' <<<"$notification" >/dev/null ||
    fail "the notification of 10000 missing inputs: $(head -c 2000 <<<"$notification")"

# --- No file manager on the bus: Show in Folder opens the folder with the
# desktop's opener, the folder as one argument.
record=$work/opener.json
start_services "$record" --capabilities actions,body --answer show-in-folder --no-file-manager
mkdir "$work/opener"
printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$@" >"%s/opened"\n' "$work" >"$work/opener/xdg-open"
chmod +x "$work/opener/xdg-open"
PATH="$work/opener:$PATH" desktop_run opener a.mpg
opened() { [ "$(cat "$work/opened" 2>/dev/null)" = "$(printf '1\n%s/' "$work/program")" ]; }
wait_until 30 opened || fail "Show in Folder without a file manager did not open the folder: $(cat "$work/opened" 2>/dev/null)"

# --- A server with buttons whose user does not answer: the run ends at once,
# and a caller that reads its standard output to the end is not kept waiting.
record=$work/unanswered.json
start_services "$record" --capabilities actions,body
status=0
output=$(cd "$work/clips" && timeout 60 setsid "$program" a.mpg </dev/null 2>"$work/unanswered.err") || status=$?
[ "$status" = 0 ] && [ "$(cat "$output" 2>/dev/null)" = AA ] ||
    fail "a run whose notification is not answered did not end at once with its output: status $status, '$output'"
wait_until 30 notified "$record" || fail "no notification with a button nobody clicks"

# --- A caller that reads all the run says, standard error too, gets it back
# when the join is done, though the user never answers a critical
# notification: the notifier that waits for the answer holds none of the
# run's streams, and nothing on the program's file system (a USB stick it is
# on can be unmounted).
record=$work/caller.json
start_services "$record" --capabilities actions,body
rm -f "$work"/program/mpg-*.mpg
said=$(cd "$work/clips" && setsid "$program" a.mpg missing.mpg </dev/null 2>&1) || true
[ "$said" = "$(printf 'zarvik: missing.mpg: No such file or directory\n%s' "$(ls "$work"/program/mpg-*.mpg)")" ] ||
    fail "out=\$(zarvik ... 2>&1) got: $said"
wait_until 30 notified "$record" || fail "no notification for the caller's run"
notifier=$(notifications "$record" | jq -r .pid)
[ -d "/proc/$notifier" ] || fail "the notifier does not wait for the answer"
for stream in 0 1 2; do
    [ "$(readlink "/proc/$notifier/fd/$stream")" = /dev/null ] ||
        fail "the notifier holds the run's stream $stream: $(readlink "/proc/$notifier/fd/$stream")"
done
[ "$(readlink "/proc/$notifier/cwd")" = / ] || fail "the notifier works in $(readlink "/proc/$notifier/cwd")"
held=$( (readlink "/proc/$notifier/exe"; ls -l "/proc/$notifier/fd/"; cat "/proc/$notifier/maps") | grep -F "$work/program" || true)
[ -z "$held" ] || fail "the notifier holds the program's folder: $held"
kill "$notifier"

# --- The same run as the desktop's "Open With" starts it: `gio launch` of an
# entry. A caller that reads all that the launch and the run say gets it back
# when the join is done, the notification still waiting for its answer.
record=$work/launched.json
start_services "$record" --capabilities actions,body
printf '%s\n' '[Desktop Entry]' Type=Application Name=Zarvik "Exec=$program %F" >"$work/zarvik.desktop"
rm -f "$work"/program/mpg-*.mpg
began=$(date +%s%N)
status=0
said=$(cd "$work/clips" && timeout 60 setsid -w gio launch "$work/zarvik.desktop" "$work/clips/a.mpg" \
    "$work/clips/missing.mpg" </dev/null 2>&1) || status=$?
echo "gio launch of the entry, read to its end, took $((($(date +%s%N) - began) / 1000000)) ms"
[ "$status" = 0 ] || fail "gio launch read to its end: status $status (124: kept waiting): $said"
grep -qF "missing.mpg: No such file or directory" <<<"$said" || fail "gio launch: the run's words are not there: $said"
[ "$(cat "$work"/program/mpg-*.mpg 2>/dev/null)" = AA ] || fail "gio launch: no output of a.mpg: $(ls "$work/program")"
wait_until 30 notified "$record" || fail "no notification for the run gio launch started"
notifier=$(notifications "$record" | jq -r .pid)
[ -d "/proc/$notifier" ] || fail "the notifier of the run gio launch started does not wait for the answer"
kill "$notifier"

# --- A notification server that never answers, and a bus that accepts and
# never answers: the run says so and ends, about a second later (the figure
# is printed, not checked).
record=$work/silent.json
start_services "$record" --capabilities actions,body --silent
rm -f "$work"/program/mpg-*.mpg
began=$(date +%s%N)
desktop_run silent a.mpg
echo "a run with a silent notification server took $((($(date +%s%N) - began) / 1000000)) ms"
[ "$(cat "$work/silent.status")" = 0 ] && [ -s "$work/silent.out" ] || fail "the run with a silent server failed"
[ "$(cat "$work/silent.err")" = "zarvik: no desktop notification: the notification server did not answer within a second" ] ||
    fail "a silent notification server: $(cat "$work/silent.err")"
/usr/bin/python3 -c '
import socket, sys
listener = socket.socket(socket.AF_UNIX)
listener.bind(sys.argv[1])
listener.listen()
open(sys.argv[2], "w").close()
taken = []
while True:
    taken.append(listener.accept())
' "$work/mute-bus" "$work/mute-bus.ready" &
started+=($!)
wait_until 30 test -e "$work/mute-bus.ready" || fail "the mute bus did not start"
rm -f "$work"/program/mpg-*.mpg
began=$(date +%s%N)
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/mute-bus" desktop_run mute a.mpg
echo "a run with a bus that never answers took $((($(date +%s%N) - began) / 1000000)) ms"
[ "$(cat "$work/mute.status")" = 0 ] && [ -s "$work/mute.out" ] || fail "the run with a mute bus failed"
[ "$(cat "$work/mute.err")" = "zarvik: no desktop notification: the session bus did not answer within a second" ] ||
    fail "a bus that never answers: $(cat "$work/mute.err")"

# --- A server that reads markup and has no buttons
record=$work/markup.json
start_services "$record" --capabilities body,body-markup
# From a terminal, with standard error sent to a file: words there, no notification.
script -qec "cd '$work/clips' && '$program' a.mpg 2>'$work/terminal.err'" /dev/null >"$work/terminal.out" </dev/null ||
    fail "the run from a terminal failed: $(cat "$work/terminal.err")"
terminal_said=$(tr -d '\r' <"$work/terminal.out")
[[ $terminal_said =~ ^"$work/program/mpg-"[0-9]{4}\.mpg$ ]] && [ -f "$terminal_said" ] ||
    fail "the run from a terminal did not print the output's path: $terminal_said"
# The outputs of this minute and the next are there before: one is replaced.
rm -f "$work"/program/mpg-*.mpg
now=$(date +%s)
for minute in "$now" "$((now + 60))"; do printf earlier >"$work/program/mpg-$(date -d "@$minute" +%H%M).mpg"; done
desktop_run markup "Tom & Jerry.mpg" b.mpg
output=$(cat "$work/markup.out")
[ "$(cat "$work/markup.status")" = 0 ] && [ "$(cat "$output" 2>/dev/null)" = BBCC ] || fail "the join of two clips failed: $(cat "$work/markup.err")"
# A folder and a name that is not UTF-8: nothing joined, no output.
desktop_run nothing "a folder" $'gone\xff.mpg'
[ "$(cat "$work/nothing.status")" = 1 ] && [ ! -s "$work/nothing.out" ] || fail "a run that joined nothing printed an output or exited 0"
count=$(notifications "$record" | wc -l)
[ "$count" = 2 ] || fail "$count notifications for two runs without a terminal and one with: $(cat "$record")"
first=$(notifications "$record" | head -n 1)
name=$(basename "$output")
jq -e --arg name "$name" --arg folder "$work/program" '
    .summary == "Joined 2 files into \($name) (4 bytes); the earlier \($name) is in the Trash" and
    .body == "\($name) was made from both files (4 bytes), in \($folder). The earlier \($name) is in the Trash." and
    .actions == [] and .hints.urgency == 1' <<<"$first" >/dev/null ||
    fail "the notification of a join that replaced an earlier output: $first"
# (The runs before, in the same minute, put their outputs there too.)
grep -lqx earlier "$XDG_DATA_HOME"/Trash/files/mpg-*.mpg 2>/dev/null ||
    fail "the earlier $name is not in the trash: $(ls -R "$XDG_DATA_HOME" 2>&1)"
second=$(notifications "$record" | tail -n 1)
# (Named for the minute it began, which may be the next one.)
jq -e '.summary == "No output was made" and
       (.body | test("^Nothing could be joined, so no output was made\\. Any earlier mpg-[0-9]{4}\\.mpg is untouched\\.\n\n" +
                     "Not joined:\na folder: Is a folder\ngone\uFFFD\\.mpg: No such file or directory$")) and
       .hints.urgency == 2' <<<"$second" >/dev/null ||
    fail "the notification of a run that made no output: $second"
# The name with "&" is in no notification's body unescaped, since the server reads markup.
notifications "$record" | jq -e 'select(.body | test("&(?!amp;|lt;|gt;)"))' >/dev/null &&
    fail "an unescaped & in a body for a server that reads markup: $(cat "$record")"

# --- No notification server on the bus: the lines on standard error, the run ends
kill "$services_pid"
wait "$services_pid" 2>/dev/null || true
services_pid=
desktop_run alone b.mpg "a folder"
[ "$(cat "$work/alone.status")" = 1 ] || fail "the run without a notification server did not exit 1"
# (An earlier output of the same minute, if the minute has not turned, is said
# too: the line in between.)
alone_said=$(grep -vxF "zarvik: the earlier $(basename "$(cat "$work/alone.out")") is in the Trash" "$work/alone.err")
[ "$alone_said" = "zarvik: a folder: Is a folder
zarvik: no desktop notification: The name org.freedesktop.Notifications was not provided by any .service files" ] ||
    fail "without a server, the folder and that no notification was shown are not said: $(cat "$work/alone.err")"

finish
