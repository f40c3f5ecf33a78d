#!/usr/bin/env bash
# Plants one bad include at a time in a temporary copy of src/ and checks that check_layers.sh
# refuses it, naming the file; the untouched copy must pass. Run by ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp -r "$here/../src" "$tmp/src"
bash "$here/check_layers.sh" "$tmp/src" >/dev/null || { echo "FAIL: the clean tree is refused"; exit 1; }

# file to plant in | include line | what the refusal must mention
CASES=(
  "KovraGame/RegisterGame.cpp|#include \"engine/EngineCore.h\"|engine/EngineCore.h"
  "KovraGame/Scripts/MyTruck.h|#include \"backends/bullet/BulletPhysics.h\"|backends/bullet"
  "KovraGame/Scripts/MyTruck.h|  #  include <btBulletDynamicsCommon.h>|btBulletDynamicsCommon.h"
  "KovraSDK/KovraSDK.cpp|#include <SDL2/SDL.h>|SDL2/SDL.h"
  "KovraSDK/KovraSDK.cpp|#include <nlohmann/json.hpp>|nlohmann/json.hpp"
  "KovraSDK/KovraSDK.cpp|#include \"KovraGame/Scripts/MyTruck.h\"|KovraGame/Scripts/MyTruck.h"
  "KovraSDK/KovraSDK.cpp|#include <unistd.h>|unistd.h"
  "effects/ParticleBurst.cpp|#include \"KovraSDK/KovraSDK.h\"|KovraSDK/KovraSDK.h"
  "KovraAppInfo.cpp|#include \"engine/Services.h\"|engine/Services.h"
  "platform/math.h|#include \"engine/Backends.h\"|engine/Backends.h"
  "engine/EngineCore.cpp|#include \"KovraGame/RegisterGame.h\"|KovraGame/RegisterGame.h"
)
failed=0
for c in "${CASES[@]}"; do
  IFS='|' read -r file line expect <<<"$c"
  cp "$tmp/src/$file" "$tmp/saved"
  printf '%s\n' "$line" >>"$tmp/src/$file"
  if out="$(bash "$here/check_layers.sh" "$tmp/src" 2>&1)"; then
    echo "FAIL: accepted $line in $file"; failed=1
  elif [[ "$out" != *"$file"*"$expect"* ]]; then
    echo "FAIL: $line in $file refused without naming it:"; echo "$out"; failed=1
  else
    echo "ok: refused $line in $file"
  fi
  cp "$tmp/saved" "$tmp/src/$file"
done
exit $failed
