#!/usr/bin/env bash
# Refuses an include that crosses a layer: game and service code (KovraGame, KovraSDK, effects,
# KovraAppInfo) may include platform/ headers, its own headers and the C++ standard library, never
# the engine, a backend, or a third-party or system header; platform/ includes only itself and the
# standard library; nothing below the game includes the game. The build's include views catch the
# first kind too; this also sees headers that /usr/include makes reachable.
#   tools/check_layers.sh [SRC_DIR]     prints one line per bad include, exit 1 if any
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
[ -d "$src/platform" ] || { echo "check_layers: $src is not the source folder" >&2; exit 2; }

# The C++ standard library and the C headers it wraps.
STD=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution expected filesystem format forward_list fstream functional future initializer_list iomanip
ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore
set shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version "
STD="${STD//$'\n'/ }"

QUOTED='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
ANGLE='^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>'
bad=0
# check FOLDER_OR_FILE ALLOWED_QUOTED_PREFIXES...: each quoted include must start with one of them.
check() {
  local where="$1"; shift
  local allowed=("$@")
  [ -e "$src/$where" ] || return 0
  while IFS=: read -r file line text; do
    local name kind
    if [[ "$text" =~ $QUOTED ]]; then
      name="${BASH_REMATCH[1]}"; kind=quoted
    elif [[ "$text" =~ $ANGLE ]]; then
      name="${BASH_REMATCH[1]}"; kind=angle
    else
      echo "$file:$line: include that names no header: $text"; bad=1; continue
    fi
    if [ "$kind" = angle ]; then
      [[ "$STD" == *" $name "* ]] && continue
      echo "$file:$line: <$name> is not a standard header; $where reaches libraries through platform/ only"
      bad=1; continue
    fi
    local ok=0 p
    for p in "${allowed[@]}"; do [[ "$name" == "$p"* ]] && ok=1; done
    if [ $ok = 0 ]; then
      echo "$file:$line: \"$name\" is outside what $where may include (${allowed[*]})"
      bad=1
    fi
  done < <(grep -rnHE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
             '^[[:space:]]*#[[:space:]]*include' "$src/$where" | sed "s#^$src/##")
}

check KovraGame      platform/ KovraGame/ KovraSDK/ KovraAppInfo.h
check KovraSDK       platform/ KovraSDK/ KovraAppInfo.h
check effects        platform/ effects/
check KovraAppInfo.h platform/ KovraAppInfo.h
check KovraAppInfo.cpp platform/ KovraAppInfo.h
check platform       platform/

# Nothing below the game knows the game or the service layer.
for where in platform engine backends app/Autoplay.h; do
  [ -e "$src/$where" ] || continue
  while IFS= read -r hit; do
    echo "${hit#"$src/"}: the engine and backends never include the game or the service layer"
    bad=1
  done < <(grep -rnHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(KovraGame|KovraSDK)/' "$src/$where" || true)
done

if [ $bad != 0 ]; then
  echo "check_layers: includes cross a layer (see CONVENTIONS.md, Layers)" >&2
  exit 1
fi
echo "check_layers: clean"
