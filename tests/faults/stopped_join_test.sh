#!/usr/bin/env bash
# A join stopped as a user stops it: Ctrl+C typed on a real terminal (a pty
# made by script), and SIGTERM and SIGHUP sent to it, while it copies from a
# slow disk with its progress line up. The line is erased, the run says that
# no output was made and that an earlier output of the minute is untouched,
# it ends by the signal (status 128 + signal: 130 for Ctrl+C), and nothing is
# left but the earlier output.
#
#   stopped_join_test.sh PROGRAM FAULT_INJECTION_LIBRARY
set -euo pipefail
program=$1
preload=$(realpath "$2")
for tool in script python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/../support/end_to_end.sh" stopped

mkdir "$work/program"
cp "$program" "$work/program/zarvik"
printf a >"$work/a.mpg"
head -c 16M /dev/zero >"$work/slow.mpg"  # about 5 s at 64 KiB each 20 ms

# shown FILE: the last line of a terminal's output as the screen shows it:
# a carriage return takes the cursor back, later text overwrites earlier.
shown() {
    python3 -c '
import sys
data = open(sys.argv[1], "rb").read().decode("utf-8", "replace").replace("\r\n", "\n")
screen = []
for text in data.split("\n"):
    line = []
    column = 0
    for c in text:
        if c == "\r":
            column = 0
            continue
        line[column:column + 1] = [c]
        column += 1
    screen.append("".join(line).rstrip())
print("\n".join(l for l in screen if l))' "$1"
}

# stop NAME SIGNAL: a join on a terminal, stopped by SIGNAL (INT is typed as
# Ctrl+C); checks what the terminal shows and what is left.
stop() {
    local name=$1 signal=$2 number
    number=$(kill -l "$signal")
    rm -f "$work"/program/mpg-*.mpg
    local now
    now=$(date +%s)
    # The earlier outputs of this minute and the next: whichever the join takes stays.
    for minute in "$now" "$((now + 60))"; do printf earlier >"$work/program/mpg-$(date -d "@$minute" +%H%M).mpg"; done
    mkfifo "$work/$name.keys"
    exec 3<>"$work/$name.keys"
    script -qfec "echo pid \$\$; ZARVIK_FAULT_SLOW_PATH='$work/slow.mpg' LD_PRELOAD='$preload' ASAN_OPTIONS='${ASAN_OPTIONS:-}:verify_asan_link_order=0' exec '$work/program/zarvik' '$work/a.mpg' '$work/slow.mpg'" \
        "$work/$name.typescript" <&3 >/dev/null &
    local script_pid=$!
    started+=("$script_pid")
    # The whole join's bytes: a.mpg's one and slow.mpg's 16 MiB.
    local line='zarvik: [0-9.]+ ([kM]B|bytes) of 16\.8 MB'
    progress_or_end() { grep -Eqs "$line" "$work/$name.typescript" || ! kill -0 "$script_pid" 2>/dev/null; }
    wait_until 60 progress_or_end && grep -Eq "$line" "$work/$name.typescript" ||
        { fail "$name: no progress line: $(cat "$work/$name.typescript")"; exec 3>&-; return; }
    if [ "$signal" = INT ]; then
        printf '\003' >&3  # Ctrl+C, through the terminal
    else
        kill -"$signal" "$(sed -n 's/^pid \([0-9]*\).*/\1/p' "$work/$name.typescript" | head -n 1)"
    fi
    local status=0
    wait "$script_pid" || status=$?
    exec 3>&-
    # script ends with its child's status; killed by a signal: 128 + signal.
    [ "$status" = $((128 + number)) ] || fail "$name: status $status, not $((128 + number))"
    local last
    last=$(shown "$work/$name.typescript" | grep -v "^Script " | tail -n 1)
    case "$last" in
        "zarvik: the join was stopped: $work/program/mpg-"*".mpg not made; any earlier mpg-"*".mpg is untouched") ;;
        *) fail "$name: the terminal shows, last: '$last'" ;;
    esac
    for file in "$work"/program/mpg-*.mpg; do
        [ "$(cat "$file")" = earlier ] || fail "$name: $file is not the earlier output"
    done
    [ "$(ls -A "$work/program" | wc -l)" = 3 ] || fail "$name: left behind: $(ls -A "$work/program")"
}

stop ctrl-c INT
stop term TERM
stop hangup HUP

if [ "$failures" -gt 0 ]; then
    for typescript in "$work"/*.typescript; do echo "--- $typescript"; cat -A "$typescript" | tail -n 5; done
    exit 1
fi
echo PASS
