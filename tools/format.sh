#!/usr/bin/env bash
# Formats the tree's C++ with .clang-format (clang-format-14, installed by .ci/install-deps), or
# with --check lists the files that differ and exits 1.
#   tools/format.sh [--check] [FILE...]   without files: every tracked .h/.cpp of src tests bench tools
# Also the build target `format` (cmake --build --preset release --target format).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
tool="$(command -v clang-format-14 || command -v clang-format || true)"
[ -n "$tool" ] || { echo "format: clang-format-14 is not installed (bash .ci/install-deps)" >&2; exit 2; }
if [ $# -gt 0 ]; then files=("$@"); else mapfile -t files < <(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' 'tools/*.cpp'); fi
if [ $check = 0 ]; then
  "$tool" -i --style=file "${files[@]}"
  exit 0
fi
differ=0
for f in "${files[@]}"; do
  if ! "$tool" --style=file "$f" | cmp -s - "$f"; then echo "not formatted: $f"; differ=1; fi
done
exit $differ
