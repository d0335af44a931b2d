#!/usr/bin/env bash
# The web build: installs what is missing, builds the libraries it links from Debian's source
# packages (pinned, cached under build/web-deps), then the game with emscripten into build/web.
#   scripts/web.sh            build
#   scripts/web.sh --serve    build, then serve build/web/site on localhost:8080 (PORT=... to change)
#   scripts/web.sh --serve --lan   the same on every interface, for a phone on the same network
#   scripts/web.sh --test     build, then run the browser tests (tests/web)
#   scripts/web.sh --node     build, and the headless runner for Node.js (build/web/kurvo_node.js)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-4}
usage() {
    echo "usage: scripts/web.sh [--serve [--lan]|--test|--node]" >&2
    exit 2
}
MODE=build
LAN=""
case "${1:-}" in "") ;; --serve | --test | --node) MODE=$1 ;; *) usage ;; esac
if [ "$MODE" = --serve ] && [ "${2:-}" = --lan ]; then
    LAN=--lan
    shift
fi
[ $# -le 1 ] || usage

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# Debian's own packages only: the compiler, its optimizer's parser for the Node.js in use, the
# browser the tests drive, what apt-get source needs, what draws the PNG icons from the SVG one and
# compresses the page's files, what tells who holds the package lock, and the fonts with the tool
# that cuts them down to the scripts the game draws.
PKGS=(emscripten binaryen node-acorn nodejs chromium dpkg-dev xz-utils python3 gzip brotli librsvg2-bin
      psmisc cmake make libglm-dev libstb-dev nlohmann-json3-dev python3-fonttools fonts-dejavu-core
      fonts-droid-fallback fonts-nanum fonts-lohit-deva fonts-symbola)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's source packages of the same Debian release, for the libraries built for the web.
SRC_LIST=/etc/apt/sources.list.d/kurvo-web-src.sources
need_update=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "[web] adding Debian's source packages to apt ($SRC_LIST)"
    $SUDO tee "$SRC_LIST" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    need_update=1
fi
# Another install (an update, another build) may hold the package lock: apt_get waits for it.
# shellcheck source=scripts/apt-lock.sh
source scripts/apt-lock.sh
if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
    apt_get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "[web] installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's acorn lives outside a non-Debian Node.js's own module path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Emscripten's system libraries are prebuilt by Debian; a writable copy of its cache lets it
# add the few variants the build asks for without touching /usr.
export EM_CACHE=$ROOT/build/web-deps/emcache
if [ ! -d "$EM_CACHE/sysroot" ]; then
    mkdir -p "$ROOT/build/web-deps"
    cp -a /usr/share/emscripten/cache "$EM_CACHE"
fi
export EM_FROZEN_CACHE=

DEPS=$ROOT/build/web-deps
PREFIX=$DEPS/prefix
mkdir -p "$DEPS/src" "$PREFIX/include" "$PREFIX/lib"

# The pinned source packages: name, version, and what the library is for.
SDL_VER=2.26.5+dfsg-1     # window, input, touch, text entry, audio: the same code path as the desktop
BULLET_VER=3.24+dfsg-2    # physics
LIBMD_VER=1.0.4-2         # MD5 of the stored-progress check

# Unpacks Debian's source package $1 at version $2 into build/web-deps/src/$1-$2 (once).
fetch() {
    local dir=$DEPS/src/$1-$2
    if [ ! -f "$dir/.unpacked" ]; then
        rm -rf "$dir" "$dir.tmp"
        mkdir -p "$dir.tmp"
        (cd "$dir.tmp" && apt-get source -qq --only-source "$1=$2" 2>&1 | grep -v "unsandboxed as root" >&2 || true)
        local tree
        tree=$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
        mv "$tree" "$dir"
        rm -rf "$dir.tmp"
        touch "$dir/.unpacked"
    fi
    echo "$dir"
}

built() { [ -f "$DEPS/$1.stamp" ] && [ "$(cat "$DEPS/$1.stamp")" = "$2" ]; }
stamp() { echo "$2" >"$DEPS/$1.stamp"; }

if ! built sdl2 "$SDL_VER"; then
    echo "[web] building SDL2 $SDL_VER for the web (a few minutes, once)"
    src=$(fetch libsdl2 "$SDL_VER")
    emcmake cmake -S "$src" -B "$DEPS/build-sdl2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >"$DEPS/sdl2.log" 2>&1 ||
        { tail -30 "$DEPS/sdl2.log"; exit 1; }
    cmake --build "$DEPS/build-sdl2" -j "$JOBS" >>"$DEPS/sdl2.log" 2>&1 || { tail -30 "$DEPS/sdl2.log"; exit 1; }
    cmake --install "$DEPS/build-sdl2" >>"$DEPS/sdl2.log" 2>&1
    stamp sdl2 "$SDL_VER"
fi

if ! built bullet "$BULLET_VER"; then
    echo "[web] building Bullet $BULLET_VER for the web (once)"
    src=$(fetch bullet "$BULLET_VER")
    emcmake cmake -S "$src" -B "$DEPS/build-bullet" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
        -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF >"$DEPS/bullet.log" 2>&1 ||
        { tail -30 "$DEPS/bullet.log"; exit 1; }
    cmake --build "$DEPS/build-bullet" -j "$JOBS" --target BulletDynamics BulletCollision LinearMath \
        >>"$DEPS/bullet.log" 2>&1 || { tail -30 "$DEPS/bullet.log"; exit 1; }
    mkdir -p "$PREFIX/include/bullet"
    (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
    find "$DEPS/build-bullet" -name 'lib*.a' -exec cp {} "$PREFIX/lib/" \;
    stamp bullet "$BULLET_VER"
fi

if ! built libmd "$LIBMD_VER"; then
    echo "[web] building libmd $LIBMD_VER for the web (once)"
    src=$(fetch libmd "$LIBMD_VER")
    # Its configure cannot name a web host; MD5 is one file with nothing to configure (little-endian).
    mkdir -p "$DEPS/build-libmd"
    : >"$DEPS/build-libmd/config.h"
    emcc -O2 -I"$DEPS/build-libmd" -I"$src/include" -c "$src/src/md5.c" -o "$DEPS/build-libmd/md5.o"
    rm -f "$PREFIX/lib/libmd.a"
    emar rcs "$PREFIX/lib/libmd.a" "$DEPS/build-libmd/md5.o"
    cp "$src/include/md5.h" "$PREFIX/include/md5.h"
    stamp libmd "$LIBMD_VER"
fi

echo "[web] building the game into build/web"
if [ ! -f build/web/CMakeCache.txt ]; then
    emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DKURVO_WEB_PREFIX="$PREFIX" >build/web-configure.log 2>&1 ||
        { tail -30 build/web-configure.log; exit 1; }
fi
cmake --build build/web -j "$JOBS"
if [ "$MODE" = --node ]; then cmake --build build/web -j "$JOBS" --target kurvo_node; fi

case "$MODE" in
--serve)
    # Only the page's own folder, never the build tree around it (its cache holds build secrets).
    exec python3 scripts/serve_web.py build/web/site --port "${PORT:-8080}" $LAN
    ;;
--test)
    exec python3 tests/web/run_web_tests.py --build build/web
    ;;
esac
