#!/usr/bin/env bash
# The browser tests of the web build (build/web, from ./run-web.sh --build-only): installs
# playwright-core from the lock file (no browser download: Debian's chromium is used) and runs
# them with node's test runner. Arguments go to `node --test` (for example --test-name-pattern).
set -euo pipefail
cd "$(dirname "$0")"
[ -f ../../build/web/kovra.wasm ] || { echo "tests/web: no build in build/web; run ./run-web.sh --build-only" >&2; exit 2; }
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent
fi
exec node --test "$@" phone.test.js
