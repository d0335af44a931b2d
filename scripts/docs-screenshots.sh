#!/usr/bin/env bash
# Takes the screenshots in docs/ from the real game in a virtual 1280x720 screen (every run with
# a fixed seed: a launch without one draws a new lobby):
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
    xvfb-run -a -s "-screen 0 ${screen:-1280x720}x24" "$exe" --data-dir "$data" --frame-time 0.0166667 \
        --screenshot "$out/$name.png" "$@" >/dev/null 2>&1
}
# Waits (up to two minutes) until the game's trace shows the main menu: a slow start on a busy
# machine must not swallow the first click.
menu_up="for i in \$(seq 1200); do grep -q '\"name\":\"GameOpened\"' '$data/trace' 2>/dev/null && break; sleep 0.1; done"
clicked() {  # name, shot time, quit time, then the xdotool steps once the menu is up
    local name="$1" at="$2" quit="$3" steps="$4"
    rm -rf "$data"/*
    xvfb-run -a -s "-screen 0 1280x720x24" bash -c "
        '$exe' --data-dir '$data' --seed 1 --trace '$data/trace' --screenshot '$out/$name.png' --screenshot-at $at --quit-after $quit >/dev/null 2>&1 &
        $menu_up; $steps; wait"
}
shot main-menu --seed 1 --screenshot-at 3 --quit-after 3.5
shot lobby --bot --seed 3 --screenshot-at 3.4 --quit-after 4
shot match --bot --seed 3 --screenshot-at 9 --quit-after 9.5
# The bot wins its first match with seed 3 at about 40 s of game time (which stops while a video
# plays, so the quit time is generous).
shot victory --bot --seed 3 --screenshot-at 42 --quit-after 90
shot game-over --bot --seed 3 --screenshot-at 46 --quit-after 90
# The longest winner message, broken onto two lines (seed 5 wins with it at about 20 s).
shot victory-long-message --bot --seed 5 --screenshot-at 20.5 --quit-after 60
# Other window shapes: every control on the screen, the arena's whole width in view.
screen=720x1280 shot main-menu-portrait --window-size 720x1280 --seed 1 --screenshot-at 3 --quit-after 3.5
screen=720x1280 shot match-portrait --window-size 720x1280 --bot --seed 3 --screenshot-at 9 --quit-after 9.5
screen=1024x768 shot lobby-4x3 --window-size 1024x768 --bot --seed 3 --screenshot-at 3.4 --quit-after 4
# Screens the player opens (xdotool drives the virtual screen). The pause dialog stops the game
# clock, so its shot is the last frame before quitting; Music is switched off to show OFF.
clicked pause-dialog 60 13 "xdotool mousemove 275 497 click 1; sleep 7; xdotool mousemove 1216 64 click 1; sleep 1; xdotool mousemove 874 337 click 1; sleep 5"
clicked settings-dialog 8 8.5 "xdotool mousemove 287 616 click 1; sleep 1; xdotool mousemove 874 337 click 1; sleep 4"
# UNLOCK on car 3 (500 coins) with the first 50 coins, tapped again and again so that the warning
# is up whenever the shot is taken.
clicked garage-not-enough-coins 9 9.5 "xdotool mousemove 100 616 click 1; sleep 1.5; xdotool mousemove 810 360 click 1; sleep 0.5; xdotool click 1; sleep 0.5; xdotool click 1; sleep 0.7; xdotool mousemove 1102 643; for i in \$(seq 12); do xdotool click 1; sleep 0.4; done"
# A name typed in other scripts: Japanese, Korean and an emoji, each from a face loaded for it.
clicked name-any-script 9 9.5 "xdotool mousemove 275 280 click 1; sleep 0.5; xdotool type --delay 100 'Zoë 龍の名前 김민준 🚗'; sleep 3"
# The garage: the player clicks Cars on the main menu (xdotool drives the virtual screen).
rm -rf "$data"/*
xvfb-run -a -s "-screen 0 1280x720x24" bash -c "
    '$exe' --data-dir '$data' --seed 1 --trace '$data/trace' --screenshot '$out/garage.png' --screenshot-at 5 --quit-after 5.5 >/dev/null 2>&1 &
    $menu_up; for i in \$(seq 50); do xdotool mousemove 100 616 click 1
        grep -q '\"flag\":true,[^}]*\"op\":\"ActivateCarsPanel\"' '$data/trace' && break; sleep 0.2; done; wait"
# The pause dialog's Retry: Play, pause once the match runs, Retry; the game clock stands still
# while the dialog is open, so the shot at 10.8 s shows the new lobby filling.
rm -rf "$data"/*
xvfb-run -a -s "-screen 0 1280x720x24" bash -c "
    '$exe' --data-dir '$data' --seed 1 --trace '$data/trace' --screenshot '$out/pause-retry.png' --screenshot-at 10.8 --quit-after 16 >/dev/null 2>&1 &
    $menu_up; xdotool mousemove 275 496 click 1; sleep 6; xdotool mousemove 1215 64 click 1
    sleep 1; xdotool mousemove 640 553 click 1; wait"
