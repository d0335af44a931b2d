#!/usr/bin/env bash
# Runs clang-tidy with the repo's .clang-tidy on every source of a build's compile database
# (engine, game, app, tests, benchmarks) in parallel, and fails on any finding.
# Usage: scripts/clang-tidy.sh [build folder, default build/debug; configure it first]
# (KURVO_TIDY_JOBS sets how many run at once; default one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "[tidy] $build/compile_commands.json is missing: configure first (cmake --preset debug)" >&2
    exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The database holds g++'s flags; clang does not know all of its warning options.
if run-clang-tidy-14 -p "$build" -j "${KURVO_TIDY_JOBS:-$(nproc)}" -quiet -extra-arg=-Wno-unknown-warning-option \
    "$PWD/(engine|game|app|tests|bench)/" >"$log" 2>&1; then
    echo "[tidy] $(grep -c '"file"' "$build/compile_commands.json") files clean"
else
    grep -v -E '^(clang-tidy-14 |[0-9]+ warnings? generated|Suppressed [0-9]+ warnings|Use -header-filter|Running clang-tidy)' "$log" >&2 || true
    echo "[tidy] findings above (checks in .clang-tidy)" >&2
    exit 1
fi
