#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz) for as long as asked:
#   bench/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 600); TARGETs among json, scene, gbconfig,
# adconfig, strings, script (default all), one after the other, each on
# JOBS workers (default 1). The corpus grows in build/fuzz/tests/fuzz/corpus/<target>;
# a crash is written to build/fuzz/tests/fuzz/findings/<target>/ and ends that
# target's run: minimize it (fuzz_<target> -minimize_crash=1 -runs=100000 FILE),
# mend the code, and commit the input to tests/fuzz/crashes/<target>/, where
# ./test replays it from then on. Prints each target's executions at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps

SECONDS_EACH=${1:-600}
shift || true
TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=(json scene gbconfig adconfig strings script)
WORKERS=${JOBS:-1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOM_SANITIZE=fuzz \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$dir" -j "$(nproc)"

status=0
summary=()
for target in "${TARGETS[@]}"; do
  exe=$dir/tests/fuzz/fuzz_$target
  [[ -x "$exe" ]] || { echo "bench/fuzz.sh: no target '$target'" >&2; exit 2; }
  corpus=$dir/tests/fuzz/corpus/$target
  findings=$dir/tests/fuzz/findings/$target/
  mkdir -p "$corpus" "$findings"
  # The seeds are the ones the test suite uses (tests/fuzz/CMakeLists.txt).
  mapfile -t seeds < "$dir/tests/fuzz/seeds-$target.txt"
  echo "== $target: ${SECONDS_EACH} s on $WORKERS worker(s) =="
  log=$(mktemp)
  args=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1
        -max_total_time="$SECONDS_EACH" -artifact_prefix="$findings")
  if ((WORKERS > 1)); then args+=(-fork="$WORKERS" -ignore_crashes=0); fi
  if "$exe" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then result=clean; else result="FINDING (see $findings)"; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  [[ "$runs" == 0 ]] && runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  tail -n 3 "$log"
  summary+=("$target: ${runs:-?} executions, $result")
  rm -f "$log"
done
echo "== summary =="
printf '%s\n' "${summary[@]}"
exit $status
