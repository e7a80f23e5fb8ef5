#!/usr/bin/env python3
"""Lighthouse's mobile audit of the web build, against the loopback server.

usage: bench/web/lighthouse.py [SITE]     (default build/web/site; build it with ./play --web --build-only)
       bench/web/lighthouse.py --json OUT  also keep Lighthouse's whole report

Installs npm's `lighthouse` (12) into build/lighthouse on its first run,
serves SITE with web/serve.py on a free port and runs Lighthouse's default
mobile profile (a phone's screen, throttled) in Debian's Chromium: headless,
WebGL 2 on SwiftShader, `--no-sandbox` only as root. Prints the four
category scores and every failed audit of accessibility and best practices.
Lighthouse 12 no longer audits installability: tests/web/webapp_test.py
checks the manifest and the service worker. Takes about a minute; not part
of ./test.
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
PREFIX = ROOT / "build" / "lighthouse"
CLI = PREFIX / "node_modules" / "lighthouse" / "cli" / "index.js"


def install():
    if CLI.is_file():
        return
    print("lighthouse: installing npm's lighthouse@12 into build/lighthouse", file=sys.stderr)
    PREFIX.mkdir(parents=True, exist_ok=True)
    subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--loglevel=error", "lighthouse@12"],
                   cwd=PREFIX, check=True)


def main():
    parser = argparse.ArgumentParser(description="Lighthouse's mobile audit of the web build.")
    parser.add_argument("site", nargs="?", default=str(ROOT / "build" / "web" / "site"))
    parser.add_argument("--json", help="write Lighthouse's report here too")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print("lighthouse: no build in %s: run ./play --web --build-only" % args.site, file=sys.stderr)
        return 2
    install()
    server = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"), args.site, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        url = "http://" + server.stdout.readline().split("http://", 1)[1].split()[0]
        flags = "--headless=new --use-angle=swiftshader --enable-unsafe-swiftshader"
        if os.geteuid() == 0:
            flags += " --no-sandbox"
        with tempfile.TemporaryDirectory() as work:
            report = os.path.join(work, "report.json")
            env = dict(os.environ, CHROME_PATH="/usr/bin/chromium")
            subprocess.run(["node", str(CLI), url, "--quiet", "--output=json", "--output-path=" + report,
                            "--chrome-flags=" + flags, "--max-wait-for-load=90000",
                            "--only-categories=performance,accessibility,best-practices,seo"],
                           env=env, check=True)
            data = json.loads(pathlib.Path(report).read_text())
            if args.json:
                pathlib.Path(args.json).write_text(json.dumps(data))
    finally:
        server.kill()
        server.wait()
    print("Lighthouse %s, %s, %s" % (data["lighthouseVersion"], data["configSettings"]["formFactor"],
                                     data["environment"]["hostUserAgent"].split(") ")[-1]))
    for key, category in data["categories"].items():
        print("  %-15s %.2f" % (key, category["score"] or 0))
    for key in ("accessibility", "best-practices"):
        for ref in data["categories"][key]["auditRefs"]:
            audit = data["audits"][ref["id"]]
            if ref["weight"] and audit["score"] is not None and audit["score"] < 1:
                print("  failed (%s): %s - %s" % (key, ref["id"], audit["title"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
