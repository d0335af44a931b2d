#!/usr/bin/env bash
# Runs a command while twice as many busy processes as the machine has cores compete for them, so
# that a test which leans on the wall clock or on the machine's speed shows itself:
#
#   tests/under-load.sh ctest --preset debug -j 4
#   LOAD=8 tests/under-load.sh build/debug/kurvo_tests --gtest_filter='MatchFaults.*'
#
# LOAD sets the number of busy processes (default: twice `nproc`). They are ended, by their own
# process ids, when the command ends or the script is interrupted; the script exits with the
# command's status.
set -u
if [ "$#" -eq 0 ]; then
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
count="${LOAD:-$(( 2 * $(nproc) ))}"
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait "${pids[@]}" 2>/dev/null
}
trap stop EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$count"); do
    ( while :; do :; done ) &
    pids+=("$!")
done
echo "[load] $count busy processes running" >&2
"$@"
