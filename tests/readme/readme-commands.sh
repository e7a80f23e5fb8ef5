#!/usr/bin/env bash
# Runs every command of README.md and examples/README.md from a fresh copy of
# the repository, as a newcomer would type them, and checks what the README
# says they do, the figures it quotes included. The README keeps no measured
# figure this cannot check (timings and sizes are the benchmarks' output).
#
# Usage: tests/readme/readme-commands.sh SOURCE_DIR BUILD_DIR
#
# The fresh copy holds the repository's tracked files as they stand and
# nothing else (no build, no data). Its build/normal is BUILD_DIR, already
# built by the test run, so the build steps of ./play and `cmake --build`
# find nothing to do instead of compiling everything a second time; every
# other command runs as written. HOME is a new empty folder (the default data
# folder lives under it), there is no display, and temporary folders go away
# at the end. The table in run_command says how each command is checked; a
# README command that is not in it fails the test, so a new command gets a
# check when it is added. Exit 77 (skipped) outside a git checkout.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone=$work/clone
mkdir -p "$clone/build" "$work/home" "$work/tmp"
while IFS= read -r -d '' file; do
  [[ -e "$src/$file" ]] || continue  # deleted, not yet committed
  mkdir -p "$clone/$(dirname "$file")"
  cp -p "$src/$file" "$clone/$file"
done < <(git -C "$src" ls-files -z)
ln -s "$build" "$clone/build/normal"

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export HOME=$work/home TMPDIR=$work/tmp SDL_AUDIODRIVER=dummy
unset XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY
cd "$clone"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs `$1` in bash from the copy's root; its stdout and stderr land in
# $work/out and $work/err. Nonzero status is a failure.
run() {
  local start=$SECONDS
  if ! timeout 300 bash -c "$1" >"$work/out" 2>"$work/err"; then
    echo "\$ $1"
    fail "$1"
    tail -n 20 "$work/err"
    return 1
  fi
  echo "\$ $1   ($((SECONDS - start)) s)"
}
last_line() { tail -n 1 "$work/out"; }
has() { grep -q -- "$2" "$1" || fail "$1 lacks $2"; }
# The events file a command names with --events-out (last word, expanded as
# the command's shell does: the README's write into the temporary folder) has `$2`.
events_have() {
  [[ "$1" == *"--events-out "* ]] || return 0
  local file
  eval "file=${1##*--events-out }"
  [[ "$file" == "$TMPDIR"/* ]] || fail "$1 writes its events outside the temporary folder"
  has "$file" "$2"
}

run_command() {
  local cmd=$1
  case "$cmd" in
    "./test"*)
      # The test command is what runs this script: it is checked, not run.
      bash -n test || fail "./test does not parse" ;;
    "./play")
      run "$cmd" && { [[ "$(last_line)" == "53 won, 0 lost" ]] || fail "./play: $(last_line)"; } ;;
    "./play --web"*)
      # The web build and its browser test are ./test's "web" stage (minutes,
      # and it installs emscripten; it also serves the page with this very
      # command, tests/web/serve-command.sh): here its command line is checked.
      bash -n scripts/web || fail "scripts/web does not parse"
      run "./play --web --help" && has "$work/out" "--build-only"
      if ./play --web --port none >/dev/null 2>"$work/err"; then fail "./play --web --port none was taken"; fi ;;
    "bench/web/measure.py"*)
      # Measures the web build (needs build/web and Chromium): its command line only.
      run "/usr/bin/python3 bench/web/measure.py --help" && has "$work/out" "first frame" ;;
    "./play --help")
      run "$cmd" && has "$work/out" "usage: dominoes" ;;
    "./play --version")
      run "$cmd" && has "$work/out" "^$(grep -o '"dominoes [0-9.]*"' README.md | head -n 1 | tr -d '"')\$" ;;
    "./play --headless --autoplay 53 "*)
      # The README's first line of it, to the letter (a virtual clock).
      local first
      first=$(grep -o '"level 1: won in [0-9.]* s"' README.md | head -n 1 | tr -d '"')
      run "$cmd" && { [[ "$(last_line)" == "53 won, 0 lost" ]] || fail "$cmd: $(last_line)"; } &&
        { [[ -n "$first" && "$(head -n 1 "$work/out")" == "$first" ]] || fail "$cmd: '$(head -n 1 "$work/out")', the README says '$first'"; } ;;
    *"--script examples/win-level-1.jsonl"*)
      run "$cmd" && events_have "$cmd" '"kind":"outcome","level":1,"result":"won"' ;;
    *"--script examples/lose-level-3.jsonl"*)
      run "$cmd" && events_have "$cmd" '"kind":"outcome","level":3,"result":"lost"' ;;
    *"--script examples/about-panel.jsonl"*)
      run "$cmd" && events_have "$cmd" '"kind":"active","name":"AboutPanel","active":true' ;;
    *"./play --screenshot out.png"*)
      rm -f out.png
      if [[ "$cmd" == xvfb-run* ]] && ! command -v xvfb-run >/dev/null; then echo "no xvfb-run: skipped"; return; fi
      run "$cmd" && { [[ -s out.png ]] || fail "$cmd wrote no out.png"; } ;;
    "./play --portrait")
      # No display here, so a portrait run is headless, with a portrait screen.
      run "$cmd" ;;
    "cmake --install build/normal --prefix ~/opt/dominoes")
      run "$cmd" && for f in bin/dominoes lib/dominoes/libdominoes-window.so share/dominoes/assets/scenes/build.json \
                          lib/cmake/DominoesSdk/DominoesSdkConfig.cmake; do
        [[ -e "$HOME/opt/dominoes/$f" ]] || fail "$cmd: no $f"
      done ;;
    "~/opt/dominoes/bin/dominoes --headless --autoplay 1")
      run "$cmd" && { [[ "$(last_line)" == "1 won, 0 lost" ]] || fail "$cmd: $(last_line)"; } ;;
    "./play --lang zh")
      run "$cmd" ;;
    "ls ~/.local/share/dominoes/")
      # The earlier ./play won every level on the default data folder: the
      # next one plays level 53 once.
      run "./play" && { [[ "$(last_line)" == "1 won, 0 lost" ]] || fail "./play after all 53: $(last_line)"; }
      run "$cmd" && has "$work/out" "prefs.sqlite" ;;
    "rm -r ~/.local/share/dominoes")
      run "$cmd" && run "./play --headless --autoplay 1" &&
        { has "$work/out" "^level 1: won"; } ;;
    "cmake --build build/normal --target sounds")
      # The sounds are written into the source tree of the shared build: a
      # dry run shows the target is there without touching them.
      run "$cmd -- -n" ;;
    "cmake --build build/normal --target benchmarks")
      run "$cmd" ;;
    "./build/normal/bench/physics/"*)
      # Shortened: the smallest chain only, once (all sizes take minutes).
      run "$cmd --benchmark_min_time=0.001 --benchmark_repetitions=1 --benchmark_filter=/40\$" ;;
    "./build/normal/bench/"*)
      # Shortened: each benchmark once, briefly.
      run "$cmd --benchmark_min_time=0.001 --benchmark_repetitions=1" ;;
    "bench/init/callgrind.sh build/normal")
      if command -v valgrind >/dev/null; then run "$cmd" && has "$work/out" "instructions: [0-9]"; fi ;;
    "bench/startup/startup.sh build/normal")
      run "$cmd" && has "$work/out" "ratio to /bin/true" && has "$work/out" "shared libraries loaded" ;;
    "ctest --test-dir build/normal -R "*)
      # Listed, not run: the test run that runs this runs those too.
      run "$cmd -N" && has "$work/out" "Total Tests: [1-9]" ;;
    *)
      fail "a README command without a check here: $cmd" ;;
  esac
}

# Every line of every ``` block, the option list (the first block under
# "## Command-line options": it is --help, compared by the program's tests)
# and ```json blocks aside; "# ..." comments dropped.
commands() {
  awk '
    /^## / { options = ($0 ~ /^## Command-line options/) }
    /^```/ {
      if (inside) { inside = 0; if (skip && options) options = 0; next }
      inside = 1; skip = options || ($0 != "```"); next
    }
    inside && !skip {
      line = $0
      sub(/[ \t]+#.*$/, "", line)
      if (line ~ /^#/ || line ~ /^[ \t]*$/) next
      print line
    }' "$@"
}

while IFS= read -r command; do
  run_command "$command" || true  # a failure is counted; go on with the rest
done < <(commands README.md examples/README.md)

if ((failures > 0)); then
  echo "$failures README command(s) failed"
  exit 1
fi
echo "every README command ran"
