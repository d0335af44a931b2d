#!/usr/bin/env bash
# Runs clang-tidy with the repo's .clang-tidy on every source of a build's compile database
# (engine, game, app, tests, benchmarks) in parallel, and fails on any finding.
# Usage: scripts/clang-tidy.sh [build folder, default build/debug; configure it first]
#        scripts/clang-tidy.sh --fuzz [build/fuzz]   the fuzz targets, from the fuzz preset's database
#        scripts/clang-tidy.sh --web [build/web]     the web build's own back ends (Web*.cpp, app/web),
#                                                    with emscripten's target and system headers
# (KURVO_TIDY_JOBS sets how many run at once; default one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
what=all
case "${1:-}" in
--fuzz) what=fuzz; shift; build=${1:-build/fuzz} ;;
--web) what=web; shift; build=${1:-build/web} ;;
*) build=${1:-build/debug} ;;
esac
if [ ! -f "$build/compile_commands.json" ]; then
    echo "[tidy] $build/compile_commands.json is missing: configure first" >&2
    exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The database holds g++'s flags; clang does not know all of its warning options.
args=(-p "$build" -j "${KURVO_TIDY_JOBS:-$(nproc)}" -quiet -extra-arg=-Wno-unknown-warning-option)
case $what in
all) files=("$PWD/(engine|game|app|tests|bench)/") ;;
fuzz) files=("$PWD/tests/fuzz/") ;;
web)
    # What em++ adds to every compile: the wasm target, its defines and its system headers.
    export EM_CACHE=${EM_CACHE:-$PWD/build/web-deps/emcache} EM_FROZEN_CACHE=
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    for flag in $(em++ --cflags | sed -E 's/-mllvm [^ ]+//g'); do args+=("-extra-arg-before=$flag"); done
    # The page starts no threads, and emscripten builds without thread-safe statics for that
    # reason: a static initialised at run time in a header is safe there.
    args+=(-checks=-bugprone-dynamic-static-initializers)
    files=("$PWD/(engine/[a-z]+/Web[A-Za-z]*|app/web/[A-Za-z]+)\.cpp")
    ;;
esac
checked=$(grep -E '"file"' "$build/compile_commands.json" | grep -cE "${files[0]}" || true)
status=0
run-clang-tidy-14 "${args[@]}" "${files[@]}" >"$log" 2>&1 || status=$?
if [ $what = all ]; then
    # The layers' include probe is compiled only by the layer tests, one header at a time: here with
    # the top layer's include roots and its highest header, which brings in every layer below.
    roots=("$build/include-roots/app" "$build/include-roots/game" "$build/include-roots/engine" "$build/generated")
    clang-tidy-14 --quiet tests/layers/IncludeProbe.cpp -- -std=c++20 "${roots[@]/#/-I}" \
        '-DKURVO_PROBE_HEADER="app/InputTape.h"' -Wno-unknown-warning-option >>"$log" 2>&1 || status=$?
    checked=$((checked + 1))
fi
if [ $status = 0 ]; then
    echo "[tidy] $checked files clean ($what)"
else
    grep -v -E '^(clang-tidy-14 |[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Running clang-tidy)' "$log" >&2 || true
    echo "[tidy] findings above (checks in .clang-tidy)" >&2
    exit 1
fi
