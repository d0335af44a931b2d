#!/usr/bin/env bash
# Fails when a file of an engine folder includes one of a folder above it. The folders stand on
# each other in one direction (README's Layout draws it); each line of FLOORS names a folder and
# the folders under it that its files may include. A folder missing from the table fails too, so
# that a new one is given its place.
#   scripts/check-engine-floors.sh            every C++ file under engine/
#   scripts/check-engine-floors.sh FILE...    the files given, each judged by the engine/<folder>/
#                                             its path ends in
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A FLOORS=(
    [core]=""
    [tween]="core"
    [physics]="core"
    [input]="core"
    [assets]="core"
    [prefs]="core"
    [audio]="core assets"
    [ui]="core"
    [services]="core prefs"
    [render]="core assets input physics services ui"
    [root]="core tween physics input assets prefs audio ui services render"
)
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'engine/*.cpp' 'engine/*.h')
fi
status=0
for f in "${files[@]}"; do
    if [[ ! "$f" =~ engine/([a-z]+)/[^/]+$ ]]; then
        echo "[floors] $f: not in a folder of engine/" >&2
        status=1
        continue
    fi
    folder=${BASH_REMATCH[1]}
    if [ -z "${FLOORS[$folder]+set}" ]; then
        echo "[floors] $f: engine/$folder has no place in the order" >&2
        status=1
        continue
    fi
    while IFS=: read -r line target; do
        [ "$target" = "$folder" ] && continue
        case " ${FLOORS[$folder]} " in
            *" $target "*) ;;
            *)
                echo "[floors] upward include: $f:$line: engine/$folder includes engine/$target" >&2
                status=1
                ;;
        esac
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/[a-z]+/' "$f" |
        sed -E 's/^([0-9]+):.*"engine\/([a-z]+)\/.*/\1:\2/' || true)
done
if [ $status -ne 0 ]; then
    echo "[floors] an engine folder includes only the folders under it (scripts/check-engine-floors.sh)" >&2
    exit 1
fi
echo "[floors] ${#files[@]} engine files include only the folders under theirs"
