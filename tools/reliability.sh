#!/usr/bin/env bash
# The reliability checks of .ci/run on a release build: the durability kill test and the soak
# benchmark (1,000 autoplay runs in one process, resident memory growth per run).
#   tools/reliability.sh [SOAK_RUNS [SOAK_MAX_SECONDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
ctest --preset reliability
build/release/bench/game/bench_soak "${1:-1000}" "${2:-240}"
