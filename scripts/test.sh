#!/usr/bin/env bash
# Set-up, build and run the whole test suite: the format, include, folder-order and clang-tidy checks
# (of the desktop sources, the fuzz targets and the web back ends, each from its own build), the debug build,
# the same suite under the sanitizers (asan preset), a short run of every fuzz target (fuzz
# preset, clang), and the web build in headless chromium (scripts/web.sh --test; its libraries
# are built once and kept).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check-format.sh
bash scripts/check-includes.sh
bash scripts/check-folder-order.sh
cmake --preset debug >/dev/null
bash scripts/clang-tidy.sh build/debug
cmake --build --preset debug -j "$(nproc)"
ctest --preset debug
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan
cmake --preset fuzz >/dev/null
bash scripts/clang-tidy.sh --fuzz build/fuzz
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz
bash scripts/web.sh --test
bash scripts/clang-tidy.sh --web build/web
