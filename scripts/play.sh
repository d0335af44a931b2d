#!/usr/bin/env bash
# Set-up, build and start the game. Extra arguments go to kurvo (e.g. --headless --bot).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/kurvo "$@"
