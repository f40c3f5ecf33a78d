#!/usr/bin/env bash
# Benchmarks of the web build against the desktop one, side by side on this machine: the ragdoll
# physics step in WebAssembly (node) and native, the build's download size compressed, and in
# headless chromium the load time and frame rates (web/bench.js). Needs ./run-web.sh --build-only
# and the release preset built. Prints `name_unit=value` lines.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
cmake --build --preset web --target bench_physics_web >/dev/null
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
web=(); native=()
for i in 1 2 3 4 5; do
  web+=("$(cd build/web/bench && node --no-experimental-fetch bench_physics_web.js | sed -n 's/^ragdoll_step_us=//p')")
  native+=("$(build/release/bench/physics/bench_physics 2>/dev/null | sed -n 's/^ragdoll_step_us=//p')")
done
w=$(printf '%s\n' "${web[@]}" | median); n=$(printf '%s\n' "${native[@]}" | median)
echo "web_physics_step_us=$w"
echo "native_physics_step_us=$n"
echo "web_physics_speed_vs_native=$(awk -v w="$w" -v n="$n" 'BEGIN {printf "%.2f", n / w}')"
files=(index.html kovra-page.js kovra.js kovra.worker.js kovra.wasm kovra.data sw.js manifest.webmanifest icon-192.png icon-512.png)
raw=0; gz=0
for f in "${files[@]}"; do
  raw=$(( raw + $(stat -c %s "build/web/$f") ))
  gz=$(( gz + $(gzip -9 -c "build/web/$f" | wc -c) ))
done
echo "web_download_bytes=$raw"
echo "web_download_gzip_bytes=$gz"
(cd tests/web && [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --silent)
NODE_PATH=tests/web/node_modules node web/bench.js
