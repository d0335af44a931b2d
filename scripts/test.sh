#!/usr/bin/env bash
# Set-up, build and run the whole test suite: the format and clang-tidy checks, the debug build,
# the same suite under the sanitizers (asan preset), and a short run of every fuzz target (fuzz
# preset, clang).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check-format.sh
cmake --preset debug >/dev/null
bash scripts/clang-tidy.sh build/debug
cmake --build --preset debug -j "$(nproc)"
ctest --preset debug
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz
