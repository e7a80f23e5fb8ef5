#!/usr/bin/python3
"""The web build's size and start-up, next to the desktop program's.

usage: bench/web/measure.py [SITE_DIR] [--runs N] [--desktop PROGRAM]

Needs the web build (./play --web --build-only) and Debian's Chromium,
chromium-driver and python3-selenium, which it installs when they are
missing (scripts/deps --browser); it runs under Debian's /usr/bin/python3,
whatever python3 comes first on PATH.

- Download: every file a first visit fetches (page, script, wasm, data),
  gzip-compressed at level 9 as web/serve.py sends them, and their total.
- First frame: milliseconds from navigation to the first drawn frame
  (window.dominoesPage.firstFrameAt, a performance.now() time) in Debian's
  headless Chromium at a phone's size, a fresh profile per run (nothing
  cached), median and range of N runs.
- Desktop, when the program is there (build/normal/app/dominoes): its size
  (program + assets, gzip) and the wall time of `dominoes --screenshot
  --frames 1` under Xvfb, from start to the first frame written.
Reports only; nothing here asserts a time.
"""
import argparse
import gzip
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "web"))
import browser_test  # noqa: E402  the same Chromium set-up as the browser test

FIRST_VISIT = ["index.html", "page.js", "game.js", "game.wasm", "game.data"]


def site_file(site, name):
    """A build file's name in the site: name.<content hash>.ext (web/make_site.py), or as it is."""
    stem, ext = name.split(".", 1)
    for found in sorted(os.listdir(site)):
        parts = found.split(".")
        if len(parts) == 3 and parts[0] == stem and parts[2] == ext and len(parts[1]) == 16:
            return found
    return name


def gz(path):
    return len(gzip.compress(pathlib.Path(path).read_bytes(), compresslevel=9, mtime=0))


def web_sizes(site):
    paths = {name: os.path.join(site, site_file(site, name)) for name in FIRST_VISIT}
    rows = [(name, os.path.getsize(paths[name]), gz(paths[name])) for name in FIRST_VISIT]
    print("web: first visit download (gzip -9)")
    for name, raw, packed in rows:
        print(f"  {name:10s} {raw / 1e6:7.3f} MB raw  {packed / 1e6:7.3f} MB sent")
    total = sum(r[2] for r in rows)
    print(f"  {'total':10s} {sum(r[1] for r in rows) / 1e6:7.3f} MB raw  {total / 1e6:7.3f} MB sent (limit 6 MB)")
    return total


def web_first_frame(site, runs):
    server = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"), site, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        url = "http://" + server.stdout.readline().split("http://", 1)[1].split()[0]
        times = []
        for _ in range(runs):
            browser = browser_test.Browser()  # a fresh profile: nothing cached
            try:
                browser.load(url)
                times.append(browser.js("return window.dominoesPage.firstFrameAt"))
            finally:
                browser.close()
        print(f"web: first frame after navigation, headless Chromium, {runs} runs: median {statistics.median(times):.0f} ms"
              f" (min {min(times):.0f}, max {max(times):.0f}; limit 3000 ms)")
        return statistics.median(times)
    finally:
        server.kill()
        server.wait()


def desktop(program, runs):
    if not os.path.isfile(program):
        print(f"desktop: {program} not built; skipped")
        return
    assets = sum(gz(p) for p in (ROOT / "assets").rglob("*") if p.is_file())
    with tempfile.TemporaryDirectory() as scratch:
        # Without debug information, as it would ship.
        parts = [program] + [str(p) for p in pathlib.Path(program).parent.glob("libdominoes-window*.so")]
        raw = packed = 0
        for part in parts:
            stripped = os.path.join(scratch, os.path.basename(part))
            subprocess.run(["strip", "-o", stripped, part], check=True)
            raw += os.path.getsize(stripped)
            packed += gz(stripped)
    print(f"desktop: program and window module, stripped, {raw / 1e6:.3f} MB raw, {packed / 1e6:.3f} MB gzip;"
          f" assets {assets / 1e6:.3f} MB gzip; plus Debian's shared libraries and its 5.2 MB font")
    times = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as data:
            start = time.monotonic()
            subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 390x844x24", program, "--data-dir", data,
                            "--frames", "1", "--screenshot", os.path.join(data, "first.png")],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times.append((time.monotonic() - start) * 1000)
    print(f"desktop: start to first frame under Xvfb (Xvfb's own start included), {runs} runs:"
          f" median {statistics.median(times):.0f} ms (min {min(times):.0f}, max {max(times):.0f})")


def main():
    # Debian's Python is the one with Debian's selenium.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", __file__] + sys.argv[1:])
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("site", nargs="?", default=str(ROOT / "build" / "web" / "site"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--desktop", default=str(ROOT / "build" / "normal" / "app" / "dominoes"))
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, site_file(args.site, "game.wasm"))):
        print(f"measure: no build in {args.site}: run ./play --web --build-only", file=sys.stderr)
        return 2
    subprocess.run([str(ROOT / "scripts" / "deps"), "--browser"], check=True)  # Chromium and selenium
    web_sizes(args.site)
    web_first_frame(args.site, args.runs)
    desktop(args.desktop, args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
