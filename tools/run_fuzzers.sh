#!/usr/bin/env bash
# Runs every libFuzzer program of a fuzz build for a bounded time each, starting from the committed
# seed corpus (copied: what the run discovers is not written back into the tree).
#   tools/run_fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
# A crash, a failed check, a time-out or running out of memory fails the run; the input that did
# it is printed (path and base64): add it to tests/fuzz/corpus/<Name>/ and mend the fault.
# Targets that keep finding new paths long after the others settle run longer: SECONDS times
# their factor in KOVRA_FUZZ_LONGER ("Name:factor ...", default "VideoFile:5"), started first so
# that the others run beside them.
set -euo pipefail
build="$(cd "${1:?usage: run_fuzzers.sh BUILD_DIR SECONDS}" && pwd)"
seconds="${2:?usage: run_fuzzers.sh BUILD_DIR SECONDS}"
here="$(cd "$(dirname "$0")" && pwd)"
corpora="$here/../tests/fuzz/corpus"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shopt -s nullglob
targets=("$build"/tests/fuzz/fuzz_*)
programs=()
for t in "${targets[@]}"; do [[ "$(basename "$t")" == fuzz_replay_* ]] || programs+=("$t"); done
[ ${#programs[@]} -gt 0 ] || { echo "run_fuzzers: no fuzz programs in $build (configure with the fuzz preset)" >&2; exit 1; }
# One target: 0 when clean; prints its result line (and on failure what it found).
longer="${KOVRA_FUZZ_LONGER-VideoFile:5}"
name_of() { local n; n="$(basename "$1")"; echo "${n#fuzz_}"; }
factor_of() {
  local entry
  for entry in $longer; do [ "${entry%%:*}" = "$1" ] && { echo "${entry#*:}"; return; }; done
  echo 1
}
run_one() {
  local program="$1" name seconds
  name="$(name_of "$program")"
  seconds=$(( ${2:?} * $(factor_of "$name") ))
  mkdir -p "$work/$name/corpus" "$work/$name/out"
  cp -r "$corpora/$name/." "$work/$name/corpus/"
  if (cd "$work/$name/out" && "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$work/$name/out/" "$work/$name/corpus" >"$work/$name/log" 2>&1); then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$' || true)"
    echo "fuzz $name: clean, ${runs:-?} inputs in ${seconds}s"
    return 0
  fi
  {
    echo "fuzz $name: FAILED"
    grep -E 'ERROR|runtime error|fuzz check failed|SUMMARY' "$work/$name/log" | head -20 || true
    for a in "$work/$name/out"/*; do echo "input $(basename "$a"): $(base64 -w0 "$a")"; done
  }
  return 1
}

# As many targets at once as there are cores: each is one process.
jobs="${KOVRA_FUZZ_JOBS:-$(nproc)}"
failed=0
running=0
# The longer targets first.
ordered=()
for program in "${programs[@]}"; do [ "$(factor_of "$(name_of "$program")")" != 1 ] && ordered+=("$program"); done
for program in "${programs[@]}"; do [ "$(factor_of "$(name_of "$program")")" = 1 ] && ordered+=("$program"); done
for program in "${ordered[@]}"; do
  run_one "$program" "$seconds" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
