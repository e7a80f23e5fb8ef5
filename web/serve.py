#!/usr/bin/env python3
"""Serves the web build on the loopback interface only.

usage: serve.py SITE_DIR [--port N]

Files go out gzip-compressed when the browser accepts it (as a production
server would send them), .wasm as application/wasm, nothing cached, so a
reload always gets the current build. Prints the address once listening.
"""
import argparse
import gzip
import http.server
import os
import sys
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8", ".png": "image/png", ".json": "application/json"}


def make_handler(root):
    cache = {}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):  # one line per request on stderr
            sys.stderr.write("serve: " + (fmt % args) + "\n")

        def do_GET(self):
            self.answer(body=True)

        def do_HEAD(self):
            self.answer(body=False)

        def answer(self, body):
            path = self.path.split("?", 1)[0].split("#", 1)[0]
            if path.endswith("/"):
                path += "index.html"
            full = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if not full.startswith(root + os.sep) or not os.path.isfile(full):
                self.send_error(404)
                return
            with open(full, "rb") as f:
                data = f.read()
            encoding = None
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                key = (full, os.path.getmtime(full))
                with lock:
                    if key not in cache:
                        cache[key] = gzip.compress(data, compresslevel=9, mtime=0)
                    data = cache[key]
                encoding = "gzip"
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Cache-Control", "no-store")
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.end_headers()
            if body:
                self.wfile.write(data)

    return Handler


def main():
    parser = argparse.ArgumentParser(description="Serve the web build on 127.0.0.1.")
    parser.add_argument("site", help="folder with index.html, game.js, game.wasm, game.data")
    parser.add_argument("--port", type=int, default=8000, help="port (default 8000; 0: any free port)")
    args = parser.parse_args()
    root = os.path.realpath(args.site)
    if not os.path.isfile(os.path.join(root, "index.html")):
        print(f"serve: no index.html in {root}: build first (./play --web --build-only)", file=sys.stderr)
        return 2
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(root))
    except OSError as e:
        print(f"serve: cannot listen on 127.0.0.1:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"Serving the game on http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C to stop)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
