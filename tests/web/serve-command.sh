#!/usr/bin/env bash
# The README's serve command as a user types it, after the web build:
# `./play --web --port PORT` must answer the page on http://127.0.0.1:PORT/
# within a minute and print that address. Usage: tests/web/serve-command.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/../.."
port=${1:-8765}
log=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
./play --web --port "$port" >"$log" 2>&1 &
pid=$!
for _ in $(seq 120); do
  if /usr/bin/python3 -c "import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=2)" \
       "http://127.0.0.1:$port/" 2>/dev/null; then
    grep -q "http://127.0.0.1:$port/" "$log" || { echo "serve-command: the address was not printed"; cat "$log"; exit 1; }
    echo "serve-command: ./play --web --port $port serves the page"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "serve-command: ./play --web ended"; cat "$log"; exit 1; }
  sleep 0.5
done
echo "serve-command: no answer on port $port"; cat "$log"; exit 1
