#!/usr/bin/env bash
# Runs one fuzz target from its seed corpus: a short bounded run, or with
# ZARVIK_LONG_FAULTS=1 a long one (ZARVIK_FUZZ_SECONDS, 600 by default).
# New finds go to a scratch corpus, never into the source tree; a crash leaves
# its input in the current folder and fails the run.
set -euo pipefail
fuzzer=$1
seeds=$2
if [ "${ZARVIK_LONG_FAULTS:-}" = 1 ]; then
    bounds=(-max_total_time="${ZARVIK_FUZZ_SECONDS:-600}")
else
    bounds=(-runs=200000 -max_total_time=20)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
exec "$fuzzer" "${bounds[@]}" -max_len=4096 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    "$scratch" "$seeds"
