#!/bin/sh
# Counts the instructions of one VEMUManager::init() over the shipped
# configurations (assets/streaming/gbcfg.json and adcfg.json), inclusive of
# everything it calls, with valgrind's callgrind tool.
#
# Usage: bench/init/callgrind.sh [build folder]   (default: build-bench)
# Prints "VEMUManager::init instructions: <n>". The program is built in
# RelWithDebInfo; the callgrind output stays in the build folder. Runs differ
# by a few hundred instructions (the temporary folder's name, the networks'
# callback threads starting).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build-bench"}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target bench_init >"$build/bench-init-build.log" 2>&1 ||
  { cat "$build/bench-init-build.log"; exit 1; }

out="$build/bench/init/callgrind.out"
# Collect only while VEMUManager::init() is on the stack.
valgrind --tool=callgrind --callgrind-out-file="$out" \
  --toggle-collect='VEMUManager::init()' \
  "$build/bench/init/bench_init" "$root/assets" >/dev/null 2>"$build/bench/init/valgrind.log"

total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
echo "VEMUManager::init instructions: $total"
