#!/usr/bin/env bash
# The kill test of the real program for as many kills as asked:
#   bench/kill.sh [KILLS]      (default 2000; ./test runs 30)
# Each kill is a SIGKILL at a random moment of `dominoes --headless --autoplay 53`
# on one data folder; after each, the store must pass PRAGMA integrity_check,
# "level" and "appruncount" must not go back, and every level the run reported
# won must be kept. Uses the normal build (made when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps
KILLS=${1:-2000}
dir=build/normal
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target test_integration dominoes
DOM_KILL_ROUNDS=$KILLS "$dir/tests/integration/test_integration" --gtest_filter='KillTest.*'
