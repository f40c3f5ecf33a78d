#!/usr/bin/env bash
# Builds the libraries of the web build (Bullet, SDL2, SDL2_mixer with WAV only, SQLite, pugixml)
# with emscripten from Debian's source packages, once, into a cache folder (default
# build/web-deps; KOVRA_WEB_DEPS=DIR to move it). Needs the emscripten, node-acorn and tcl packages
# and a deb-src entry for apt-get source, which it adds when missing. Safe to run again: a library
# already in the cache is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
CACHE="${KOVRA_WEB_DEPS:-$ROOT/build/web-deps}"
PREFIX="$CACHE/prefix"
SRC="$CACHE/src"
JOBS="${JOBS:-$(nproc)}"
export NODE_PATH=/usr/share/nodejs
mkdir -p "$PREFIX" "$SRC"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"

have_sources() { apt-cache showsrc bullet 2>/dev/null | grep -q '^Package:'; }
if ! have_sources; then
  # The same archives as the binary packages, as source.
  list=/etc/apt/sources.list.d/kovra-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/kovra-deb-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
fi

# fetch PACKAGE: unpacks the upstream tarball of a Debian source package into $SRC/PACKAGE.
fetch() {
  local pkg="$1"
  [ -d "$SRC/$pkg" ] && return 0
  local tmp; tmp="$(mktemp -d "$SRC/.fetch-XXXXXX")"
  (cd "$tmp" && apt-get source --download-only -qq "$pkg" >/dev/null)
  local tarball; tarball="$(ls "$tmp"/*.orig.tar.* | grep -v '\.asc$' | head -n1)"
  mkdir "$tmp/x" && tar -xf "$tarball" -C "$tmp/x"
  mv "$tmp/x/"* "$SRC/$pkg"
  rm -rf "$tmp"
}

cmake_lib() {  # cmake_lib NAME SOURCE_DIR ARGS...: configure, build and install into the prefix
  local name="$1" dir="$2"; shift 2
  emcmake cmake -S "$dir" -B "$CACHE/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_C_FLAGS="-pthread" -DCMAKE_CXX_FLAGS="-pthread" "$@" >/dev/null
  cmake --build "$CACHE/build-$name" -j "$JOBS" >/dev/null
  cmake --install "$CACHE/build-$name" >/dev/null
}

t0=$(date +%s)
if [ ! -f "$PREFIX/lib/libBulletDynamics.a" ]; then
  echo "web-deps: bullet"
  fetch bullet
  cmake_lib bullet "$SRC/bullet" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
fi
if [ ! -f "$PREFIX/lib/libSDL2.a" ]; then
  echo "web-deps: SDL2"
  fetch libsdl2
  cmake_lib sdl2 "$SRC/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON
fi
if [ ! -f "$PREFIX/lib/libSDL2_mixer.a" ]; then
  echo "web-deps: SDL2_mixer (WAV only)"
  fetch libsdl2-mixer
  cmake_lib sdl2_mixer "$SRC/libsdl2-mixer" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_WAVPACK=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX"
fi
if [ ! -f "$PREFIX/lib/libsqlite3.a" ]; then
  echo "web-deps: sqlite3"
  fetch sqlite3
  if [ ! -f "$SRC/sqlite3/sqlite3.c" ]; then
    (cd "$SRC/sqlite3" && ./configure >/dev/null && make sqlite3.c >/dev/null)
  fi
  mkdir -p "$CACHE/build-sqlite3" "$PREFIX/include"
  # No WAL: it needs shared memory over mmap, which the browser's file system does not give; the
  # rollback journal is the durable mode there.
  emcc -O2 -pthread -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 -DSQLITE_OMIT_WAL=1 \
    -c "$SRC/sqlite3/sqlite3.c" -o "$CACHE/build-sqlite3/sqlite3.o"
  emar rcs "$PREFIX/lib/libsqlite3.a" "$CACHE/build-sqlite3/sqlite3.o"
  cp "$SRC/sqlite3/sqlite3.h" "$SRC/sqlite3/sqlite3ext.h" "$PREFIX/include/"
fi
if [ ! -f "$PREFIX/lib/libpugixml.a" ]; then
  echo "web-deps: pugixml"
  fetch pugixml
  cmake_lib pugixml "$SRC/pugixml" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
fi
# Header-only libraries and the OpenGL declarations, from the installed Debian packages.
mkdir -p "$PREFIX/include/GL"
for dir in /usr/include/nlohmann /usr/include/stb; do
  [ -d "$PREFIX/include/$(basename "$dir")" ] || cp -r "$dir" "$PREFIX/include/"
done
cp /usr/include/GL/glcorearb.h "$PREFIX/include/GL/"
echo "web-deps: ready in $PREFIX ($(( $(date +%s) - t0 ))s)"
