#!/usr/bin/env bash
# Fails when an #include climbs out of its folder with "..": includes are spelled from the source
# root ("engine/core/Engine.h") so that each layer's include root decides what it may see, and a
# relative path would reach a layer above it past that root.
#   scripts/check-includes.sh            every C++ file of the tree
#   scripts/check-includes.sh FILE...    the files given
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
    files=("$@")
else
    # The planted files are the check's own test cases.
    mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!tests/layers/planted/')
fi
found=$(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?\.\.(/|[">])' "${files[@]}" || true)
if [ -n "$found" ]; then
    printf '%s\n' "$found" | sed 's/^/[includes] relative path: /' >&2
    echo "[includes] spell includes from the source root (\"engine/...\", \"game/...\", \"app/...\")" >&2
    exit 1
fi
echo "[includes] ${#files[@]} files include from the source root"
