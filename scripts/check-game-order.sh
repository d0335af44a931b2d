#!/usr/bin/env bash
# Fails when a file of game/ includes a header of a game/ folder above its own. The folders stand
# in one order, each seeing only those before it (and itself):
#     data <- state <- match <- cars <- presentation <- ads <- screens
# The match and the cars tell what happens through game/match/MatchEvents.h; the folders above
# them listen.
#   scripts/check-game-order.sh            every C++ file of game/
#   scripts/check-game-order.sh FILE...    the files given; a file's folder is the one after the
#                                          last "game/" in its path
set -euo pipefail
cd "$(dirname "$0")/.."
order=(data state match cars presentation ads screens)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'game/*.cpp' 'game/*.h')
fi
status=0
for file in "${files[@]}"; do
    folder=$(printf '%s\n' "$file" | sed -nE 's#^(.*/)?game/([a-z]+)/[^/]+$#\2#p')
    if [ -z "$folder" ] || [ -z "${rank[$folder]+set}" ]; then
        echo "[game-order] $file: not in a folder of game/ (${order[*]})" >&2
        status=1
        continue
    fi
    while IFS=: read -r line header; do
        above=$(printf '%s\n' "$header" | sed -E 's#^game/([a-z]+)/.*#\1#')
        if [ -z "${rank[$above]+set}" ]; then
            echo "[game-order] $file:$line: includes $header, of no folder in the order" >&2
            status=1
        elif [ "${rank[$above]}" -gt "${rank[$folder]}" ]; then
            echo "[game-order] $file:$line: $folder includes $header, of a folder above it" >&2
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/' "$file" |
             sed -E 's#^([0-9]+):.*"(game/[^"]*)".*#\1:\2#')
done
if [ $status -ne 0 ]; then
    echo "[game-order] the folders of game/ stand in this order: ${order[*]} (each sees those before it)" >&2
    exit 1
fi
echo "[game-order] ${#files[@]} files of game/ include only their own folder and those below"
