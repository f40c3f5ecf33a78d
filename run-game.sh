#!/usr/bin/env bash
# Installs the build's packages if missing, builds the release preset and starts the game.
# Without a display the game runs headless and prints a summary. Arguments go to `kovra`.
set -euo pipefail
cd "$(dirname "$0")"
bash .ci/install-deps
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kovra
exec ./build/release/src/app/kovra "$@"
