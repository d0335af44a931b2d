#!/usr/bin/env bash
# Takes the screenshots in docs/ from the real game in a virtual 1280x720 screen:
#   scripts/docs-screenshots.sh [path/to/kurvo]
set -euo pipefail
cd "$(dirname "$0")/.."
exe="${1:-build/release/kurvo}"
out=docs/screenshots
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
shot() {  # name, then kurvo's flags
    local name="$1"; shift
    rm -rf "$data"/*
    # A fixed frame time plays the same game on any machine, so each shot shows the same moment.
    xvfb-run -a -s "-screen 0 1280x720x24" "$exe" --data-dir "$data" --frame-time 0.0166667 \
        --screenshot "$out/$name.png" "$@" >/dev/null 2>&1
}
shot main-menu --screenshot-at 3 --quit-after 3.5
shot lobby --bot --seed 3 --screenshot-at 3.4 --quit-after 4
shot match --bot --seed 3 --screenshot-at 9 --quit-after 9.5
# The bot wins its first match with seed 3 at about 40 s of game time (which stops while a video
# plays, so the quit time is generous).
shot victory --bot --seed 3 --screenshot-at 42 --quit-after 90
shot game-over --bot --seed 3 --screenshot-at 46 --quit-after 90
# The garage: the player clicks Cars on the main menu (xdotool drives the virtual screen).
rm -rf "$data"/*
xvfb-run -a -s "-screen 0 1280x720x24" bash -c "
    '$exe' --data-dir '$data' --screenshot '$out/garage.png' --screenshot-at 5 --quit-after 5.5 >/dev/null 2>&1 &
    sleep 3; xdotool mousemove 100 616 click 1; wait"
# The pause dialog's Retry: Play, pause once the match runs, Retry; the game clock stands still
# while the dialog is open, so the shot at 10.8 s shows the new lobby filling.
rm -rf "$data"/*
xvfb-run -a -s "-screen 0 1280x720x24" bash -c "
    '$exe' --data-dir '$data' --screenshot '$out/pause-retry.png' --screenshot-at 10.8 --quit-after 16 >/dev/null 2>&1 &
    sleep 4; xdotool mousemove 275 496 click 1; sleep 6; xdotool mousemove 1215 64 click 1
    sleep 1; xdotool mousemove 640 553 click 1; wait"
