#!/usr/bin/env python3
"""Serves the web build on the loopback interface only.

usage: serve.py SITE_DIR [--port N]

Files go out gzip-compressed when the browser accepts it (as a production
server would send them), .wasm as application/wasm, each with an ETag and a
Last-Modified date (a conditional request that matches gets 304 Not Modified).
Files whose names carry their content's hash (name.0123456789abcdef.ext, as
web/make_site.py writes them) may be kept for good; every other file (the
page, the service worker, favicon.ico) is revalidated at each use, so a
reload always gets the current build. Every request is logged on stderr with
its status and the bytes of its body. Prints the address once listening.
"""
import argparse
import email.utils
import gzip
import hashlib
import http.server
import os
import re
import sys
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8", ".png": "image/png", ".json": "application/json",
         ".webmanifest": "application/manifest+json", ".ico": "image/x-icon", ".svg": "image/svg+xml"}
# name.<16 hex digits>.ext: the name changes with the content.
HASHED = re.compile(r"\.[0-9a-f]{16}\.[A-Za-z0-9]+$")


def etag_matches(header, tag):
    """If-None-Match: '*' or a list of (possibly weak) tags."""
    if header is None:
        return False
    if header.strip() == "*":
        return True
    return tag in [t.strip().removeprefix("W/") for t in header.split(",")]


def make_handler(root):
    cache = {}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):  # one line per request on stderr
            sys.stderr.write("serve: " + (fmt % args) + "\n")

        def do_GET(self):
            self.answer(body=True)
            self.log_sent()

        def do_HEAD(self):
            self.answer(body=False)
            self.log_sent()

        def answer(self, body):
            path = self.path.split("?", 1)[0].split("#", 1)[0]
            if path.endswith("/"):
                path += "index.html"
            full = os.path.realpath(os.path.join(root, path.lstrip("/")))
            self.sent = 0
            if not full.startswith(root + os.sep) or not os.path.isfile(full):
                self.send_error(404)
                return
            with open(full, "rb") as f:
                data = f.read()
            mtime = os.path.getmtime(full)
            key = (full, mtime, len(data))
            encoding = "gzip" if "gzip" in self.headers.get("Accept-Encoding", "") else None
            with lock:
                if key not in cache:
                    cache[key] = ('"%s"' % hashlib.sha256(data).hexdigest()[:32],
                                  gzip.compress(data, compresslevel=9, mtime=0))
                tag, packed = cache[key]
            if encoding:
                data = packed
                tag = tag[:-1] + '-gz"'  # another representation, another tag
            modified = email.utils.formatdate(int(mtime), usegmt=True)
            immutable = HASHED.search(full) is not None
            headers = [("ETag", tag), ("Last-Modified", modified), ("Vary", "Accept-Encoding"),
                       ("Cache-Control", "public, max-age=31536000, immutable" if immutable else "no-cache")]
            if self.not_modified(tag, mtime):
                self.send_response(304)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", "0")
                self.end_headers()
                self.sent = 0
                return
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
            self.send_header("Content-Length", str(len(data)))
            for name, value in headers:
                self.send_header(name, value)
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.end_headers()
            self.sent = len(data) if body else 0
            if body:
                self.wfile.write(data)

        def not_modified(self, tag, mtime):
            match = self.headers.get("If-None-Match")
            if match is not None:  # the tag decides when both are sent
                return etag_matches(match, tag)
            since = self.headers.get("If-Modified-Since")
            if since:
                try:
                    return int(mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
                except (TypeError, ValueError, OverflowError):
                    return False
            return False

        def log_request(self, code="-", size="-"):
            self.status = code  # logged once the body is out (log_sent)

        def log_sent(self):
            # The body's bytes as sent (the compressed size), for the tests' and benchmarks' counts.
            self.log_message('"%s" %s %d', self.requestline, str(getattr(self, "status", "-")), self.sent)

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
