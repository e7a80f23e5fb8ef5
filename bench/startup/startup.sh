#!/bin/sh
# Start-up of `dominoes`: from process start to the end of level 1's first
# frame (`--headless --frames 2`: the first frame loads level 1 from the
# title scene, the second is level 1's own), on a data folder that already
# exists (a returning player; the first run, untimed, creates it).
#
# Usage: bench/startup/startup.sh [build folder] [runs]   (default: build/normal, 50)
# Prints the wall time of a run (minimum and median) and its ratio to
# /bin/true started the same way from this shell; then, when valgrind is
# installed, the instructions of one run, dynamic loader and static
# initializers included; its CPU time when perf is installed; then how many
# shared libraries the run loads. BENCH_DATA_PARENT chooses where the data
# folder lives (default: $TMPDIR or /tmp; /dev/shm leaves the disk's syncs out).
# Log lines go to /dev/null, so the terminal is not measured.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build/normal"}
runs=${2:-50}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target dominoes >"$build/bench-startup-build.log" 2>&1 ||
  { cat "$build/bench-startup-build.log"; exit 1; }

exe="$build/app/dominoes"
data=$(mktemp -d "${BENCH_DATA_PARENT:-${TMPDIR:-/tmp}}/bench-startup.XXXXXX")
trap 'rm -rf "$data"' EXIT
# A run that fails is said on stderr and still timed: the figures go on.
run() {
  "$exe" --headless --frames 2 --data-dir "$data" >/dev/null 2>&1 ||
    echo "startup.sh: a run ended with status $?" >&2
}
run

# Nanoseconds of each of $runs runs of "$@", one a line. The machine may be
# shared: the minimum and the median say more than the mean.
each_run() {
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s%N)
    "$@"
    echo $(($(date +%s%N) - start))
    i=$((i + 1))
  done | sort -n
}
summary() { awk '{ v[NR] = $1 } END { printf "%.2f %.2f", v[1] / 1e6, v[int((NR + 1) / 2)] / 1e6 }'; }
each_run run >/dev/null  # warm the page cache
set -- $(each_run run | summary) $(each_run /bin/true | summary)
awk -v gmin="$1" -v gmed="$2" -v tmin="$3" -v tmed="$4" -v n="$runs" 'BEGIN {
  printf "start to level 1 first frame: min %.2f ms, median %.2f ms; /bin/true min %.2f ms, median %.2f ms\n",
         gmin, gmed, tmin, tmed
  printf "ratio to /bin/true: min %.1f, median %.1f (%d runs each)\n", gmin / tmin, gmed / tmed, n }'

# CPU time (user + system) is steadier than wall time on a busy machine.
if command -v perf >/dev/null 2>&1; then
  cpu() { perf stat -x, -e task-clock -r "$runs" "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }'; }
  game_cpu=$(cpu "$exe" --headless --frames 2 --data-dir "$data")
  true_cpu=$(cpu /bin/true)
  [ -n "$game_cpu" ] && [ -n "$true_cpu" ] && awk -v g="$game_cpu" -v t="$true_cpu" 'BEGIN {
    printf "cpu time: %.2f ms (/bin/true %.2f ms), ratio %.1f\n", g, t, g / t }'
fi

if command -v valgrind >/dev/null 2>&1; then
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      awk '/Collected :/ { print $NF }'
  }
  game_ir=$(count "$exe" --headless --frames 2 --data-dir "$data")
  true_ir=$(count /bin/true)
  awk -v g="$game_ir" -v t="$true_ir" 'BEGIN {
    printf "instructions: %.1f M (/bin/true %.2f M)\n", g / 1e6, t / 1e6 }'
fi
echo "shared libraries loaded: $(LD_DEBUG=libs "$exe" --headless --frames 2 --data-dir "$data" 2>&1 >/dev/null |
  grep -c 'calling init:')"
