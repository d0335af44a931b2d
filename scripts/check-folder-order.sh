#!/usr/bin/env bash
# Fails when a file includes a header of a folder above its own, inside engine/ or inside game/.
# One include root serves all the folders of a layer, so the build cannot tell; this table does.
# Each folder names the folders under it, the only ones (with itself) its files may include; a
# folder missing from the table, or an include of one, fails too, so that a new folder is given
# its place. README's Layout draws both orders.
#   scripts/check-folder-order.sh            every C++ file of engine/ and game/
#   scripts/check-folder-order.sh FILE...    the files given, each judged by the engine/<folder>/
#                                            or game/<folder>/ its path ends in
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A UNDER=(
    [engine/core]=""
    [engine/tween]="core"
    [engine/physics]="core"
    [engine/input]="core"
    [engine/assets]="core"
    [engine/prefs]="core"
    [engine/audio]="core assets"
    [engine/ui]="core"
    [engine/services]="core prefs"
    [engine/render]="core assets input physics services ui"
    [engine/root]="core tween physics input assets prefs audio ui services render"
)
# game/ stands in one line, each folder over all those before it. The match and the cars tell
# what happens through game/match/MatchEvents.h; the folders above them listen.
GAME_ORDER=(data state match cars presentation ads screens)
before=""
for folder in "${GAME_ORDER[@]}"; do
    UNDER[game/$folder]=$before
    before="$before $folder"
done
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'engine/*.cpp' 'engine/*.h' 'game/*.cpp' 'game/*.h')
fi
status=0
for f in "${files[@]}"; do
    if [[ ! "$f" =~ (engine|game)/([a-z]+)/[^/]+$ ]]; then
        echo "[folders] $f: not in a folder of engine/ or game/" >&2
        status=1
        continue
    fi
    layer=${BASH_REMATCH[1]}
    folder=${BASH_REMATCH[2]}
    if [ -z "${UNDER[$layer/$folder]+set}" ]; then
        echo "[folders] $f: $layer/$folder has no place in the order" >&2
        status=1
        continue
    fi
    while IFS=: read -r line header; do
        target=${header#"$layer"/}
        target=${target%%/*}
        [ "$target" = "$folder" ] && continue
        if [ -z "${UNDER[$layer/$target]+set}" ]; then
            echo "[folders] $f:$line: includes $header, of no folder in the order" >&2
            status=1
            continue
        fi
        case " ${UNDER[$layer/$folder]} " in
            *" $target "*) ;;
            *)
                echo "[folders] upward include: $f:$line: $layer/$folder includes $header, of a folder above it" >&2
                status=1
                ;;
        esac
    done < <(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$layer/[a-z]+/" "$f" |
        sed -E 's#^([0-9]+):[^"]*"([^"]*)".*#\1:\2#' || true)
done
if [ $status -ne 0 ]; then
    echo "[folders] a folder includes only its own and the folders under it (scripts/check-folder-order.sh;" \
        "game/: ${GAME_ORDER[*]})" >&2
    exit 1
fi
echo "[folders] ${#files[@]} files of engine/ and game/ include only their own folder and those under it"
