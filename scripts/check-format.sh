#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what the repo's .clang-format makes of it.
# The formatter is pinned by version: another major version lays some constructs out differently.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$CLANG_FORMAT" >/dev/null; then
    echo "[format] $CLANG_FORMAT not found (scripts/deps.sh installs it)" >&2
    exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! "$CLANG_FORMAT" --dry-run -Werror "${files[@]}" 2>"$report"; then
    grep -o '^[^:]*:[0-9]*' "$report" | sort -u -t: -k1,1 | sed 's/^/[format] differs: /' >&2
    echo "[format] run: git ls-files '*.cpp' '*.h' | xargs $CLANG_FORMAT -i" >&2
    exit 1
fi
echo "[format] ${#files[@]} files match .clang-format"
