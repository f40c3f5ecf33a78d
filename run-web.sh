#!/usr/bin/env bash
# The game in the browser: installs what the web build needs (emscripten, node-acorn, tcl and
# Debian's chromium for the tests; the libraries once, with tools/web-deps.sh), builds the `web`
# preset into build/web/ and serves it on 127.0.0.1 with the headers its threads need.
#   ./run-web.sh [--port N] [--host ADDRESS] [--cert PEM --key PEM] [--build-only]
# --host 0.0.0.0 serves the local network too; a phone needs https there (--cert, --key; see the
# README for opening it on a phone).
set -euo pipefail
cd "$(dirname "$0")"
PORT=8080
HOST=127.0.0.1
BUILD_ONLY=0
TLS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --port) PORT="${2:?--port needs a number}"; shift 2 ;;
    --host) HOST="${2:?--host needs an address}"; shift 2 ;;
    --cert|--key) TLS+=("$1" "${2:?$1 needs a file}"); shift 2 ;;
    --build-only) BUILD_ONLY=1; shift ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-web.sh: unknown argument $1 (--port N, --host ADDRESS, --build-only)" >&2; exit 2 ;;
  esac
done

PKGS=(emscripten node-acorn tcl fonts-dejavu-core libstb-dev nlohmann-json3-dev libgl-dev cmake ninja-build)
missing=()
for p in "${PKGS[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
# Programs that another package may give already (a Node.js with its own npm, for one).
for c in node:nodejs npm:npm chromium:chromium python3:python3; do
  command -v "${c%%:*}" >/dev/null 2>&1 || missing+=("${c#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
export NODE_PATH=/usr/share/nodejs
bash tools/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
echo "run-web.sh: built build/web ($(du -sh build/web/kovra.wasm | cut -f1) wasm, $(du -sh build/web/kovra.data | cut -f1) content)"
[ "$BUILD_ONLY" = 1 ] && exit 0
exec python3 web/serve.py build/web --host "$HOST" --port "$PORT" ${TLS[@]+"${TLS[@]}"}
