# What the end-to-end test scripts share, sourced by them (after
# `set -euo pipefail`) as
#
#   source "$(dirname "$0")/../support/end_to_end.sh" NAME
#
# - $work, a scratch folder (zarvik-NAME-XXXXXX), removed on exit, after every
#   process the script noted in `started` has been ended (in reverse order)
#   and every function named in `at_exit` has run;
# - fail (counted; the script goes on), die (at once, with the logs), skip
#   (exit 77, which ctest counts as skipped; a failure when CI=true, where
#   every test must run), and finish (the logs and exit 1 after any failure,
#   else PASS);
# - wait_until, polling for a condition instead of sleeping for a guess;
# - start_session_bus, a session bus of the test's own (session_bus.conf);
# - drag_gesture, a hand's drag from one point to another, and drag_result,
#   how the drag source (tests/window/drag_source.cpp) says a drag ended;
# - outputs and wait_for_output, the outputs in $program (the folder the
#   program under test writes into, which the script sets).

end_to_end_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvik-${1:-test}-XXXXXX")
started=()  # pids of what the script started
at_exit=()  # functions to run before the scratch folder goes
end_to_end_cleanup() {
    local i hook
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null || true; done
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do wait "${started[i]}" 2>/dev/null || true; done
    for hook in "${at_exit[@]}"; do "$hook" || true; done
    chmod -R u+rwX "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap end_to_end_cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# show_logs: the end of every log the script wrote into $work (NAME.err).
show_logs() {
    local log
    for log in "$work"/*.err; do [ -s "$log" ] && { echo "--- $log"; tail -n 40 "$log"; }; done
    return 0
}
die() {
    echo "FAIL: $*"
    show_logs
    exit 1
}
skip() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $* (CI must run this test)"
        exit 1
    fi
    echo "skipped: $*"
    exit 77
}
# skip_without TOOL...: skipped when a tool is not installed; fail_without: failed.
skip_without() {
    local tool
    for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}
fail_without() {
    local tool
    for tool in "$@"; do command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }; done
}
finish() {
    if [ "$failures" -gt 0 ]; then
        show_logs
        exit 1
    fi
    echo "PASS"
    exit 0
}

# said_ready FILE: a helper the script started has written "ready" into FILE.
said_ready() { grep -qsx ready "$1"; }

# "${as_home[@]}" HOME=FOLDER COMMAND...: runs COMMAND as for a user whose home
# is FOLDER. The XDG folders of the test's own desktop are not that user's:
# theirs are the defaults under their HOME.
as_home=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME)

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds; fails after SECONDS.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# start_session_bus SOCKET [PREFIX...]: a session bus of the test's own on
# SOCKET, started through PREFIX (as another user, say). Its configuration
# names no service folders: nothing is started on it by activation, so the
# test sees only the services it put there, never the machine's file manager
# or notification server. Sets $session_bus_address.
start_session_bus() {
    local socket=$1
    shift
    "$@" dbus-daemon --config-file="$end_to_end_support/session_bus.conf" --nofork --address="unix:path=$socket" \
        >/dev/null 2>"$work/dbus-${socket##*/}.err" &
    started+=($!)
    wait_until 30 test -S "$socket" || die "the session bus did not start"
    session_bus_address="unix:path=$socket"
}

# drag_gesture X Y TO_X TO_Y: presses at X Y, moves past the drag distance,
# over to TO_X TO_Y in steps as a hand would, settles and lets go. The script
# moves the pointer: pointer_to X Y, pointer_press, pointer_release.
drag_gesture() {
    local x=$1 y=$2 tx=$3 ty=$4 i
    pointer_to "$x" "$y"
    sleep 0.1
    pointer_press
    for i in 1 2 3 4 5; do
        pointer_to $((x + 4 * i)) $((y + 4 * i))
        sleep 0.03
    done
    local fx=$((x + 20)) fy=$((y + 20))
    for i in 1 2 3 4 5 6 7 8 9 10; do
        pointer_to $((fx + (tx - fx) * i / 10)) $((fy + (ty - fy) * i / 10))
        sleep 0.03
    done
    pointer_to $((tx + 2)) "$ty"
    sleep 0.1
    pointer_to "$tx" "$ty"
    sleep 0.2
    pointer_release
}

# drag_result NAME BEFORE: how drag source NAME (its output in $work/NAME.out)
# says its drag ended, once it has said more than BEFORE endings: "copy",
# "refused", or "none" when it says nothing.
drag_endings() { grep -c '^drag: ' "$work/$1.out" || true; }
drag_result() {
    local name=$1 before=$2
    drag_ended() { [ "$(drag_endings "$name")" -gt "$before" ]; }
    wait_until 30 drag_ended || { echo none; return; }
    grep '^drag: ' "$work/$name.out" | tail -n 1 | cut -d' ' -f2
}

outputs() { find "$program" -maxdepth 1 -name 'mpg-*.mpg' | sort; }
# wait_for_output EXPECTED_FILE: until $program holds one output, of exactly those bytes.
wait_for_output() {
    one_output_equal_to() {
        local found
        found=$(outputs)
        [ -n "$found" ] && [ "$(wc -l <<<"$found")" = 1 ] && cmp -s "$found" "$1"
    }
    wait_until 30 one_output_equal_to "$1"
}

# drop_three_clips EXPECTED: MPEG program streams, as the desktop knows them
# by their first bytes, in $work/clips (`clips`), named so that a file
# manager's order (clip1, clip2, clip10) is not the join's; dropped from the
# source "clips" and joined into one output, whose bytes EXPECTED then holds.
drop_three_clips() {
    local expected=$1 name
    clips="$work/clips"
    mkdir -p "$clips"
    for name in clip1 clip2 clip10; do
        { printf '\000\000\001\272\104\000\004\000\004\001\000\000\003\370'; head -c 3000 /dev/urandom; } >"$clips/$name.mpg"
    done
    cat "$clips/clip1.mpg" "$clips/clip10.mpg" "$clips/clip2.mpg" >"$expected"
    start_source clips "$clips/clip2.mpg" "$clips/clip10.mpg" "$clips/clip1.mpg"
    [ "$(drag clips)" = copy ] || fail "the drop was not taken"
    wait_for_output "$expected" || die "the drop made no output holding clip1, clip10, clip2"
}

# two_drops_in_one_minute FIRST FIRST_EXPECTED SECOND SECOND_EXPECTED: drags
# the sources FIRST and then SECOND (with `drag`), each dropping files whose
# join is the EXPECTED file, so that the second output replaces the first.
# Tried again if the minute turns between the two (two outputs then); sets
# replaced=yes once the second replaced the first.
two_drops_in_one_minute() {
    local first=$1 first_expected=$2 second=$3 second_expected=$4 attempt
    second_done() {
        local f
        for f in $(outputs); do cmp -s "$f" "$second_expected" && return 0; done
        return 1
    }
    replaced=no
    for attempt in 1 2 3; do
        rm -f "$program"/mpg-*.mpg
        { [ "$(drag "$first")" = copy ] && wait_for_output "$first_expected"; } || { fail "first of two drops"; return; }
        [ "$(drag "$second")" = copy ] || { fail "second of two drops was not taken"; return; }
        wait_until 30 second_done || { fail "second of two drops made no output"; return; }
        if [ "$(outputs | wc -l)" = 1 ]; then
            replaced=yes
            return
        fi
    done
    fail "a second drop in the same minute did not replace the first output"
}
