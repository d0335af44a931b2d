#!/usr/bin/env bash
# Installs the Debian packages Kurvo builds and tests with, only those still missing.
set -euo pipefail
PKGS=(cmake g++ clang libclang-rt-dev clang-format-14 clang-tidy-14 make pkg-config libsdl2-dev libbullet-dev libglm-dev libepoxy-dev libstb-dev
      nlohmann-json3-dev libsqlite3-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
      fonts-dejavu-core fonts-droid-fallback fonts-nanum fonts-lohit-deva fonts-symbola xvfb xauth mesa-utils xdotool python3)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "[deps] installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
