#!/usr/bin/env python3
"""A picture of the page in headless Chromium at a phone's size (390 x 844
CSS pixels, pixel ratio 2), as in the browser test. docs/web.png is made so:

  web/screenshot.py build/web/site docs/web.png [--query '?lang=zh'] [--play]

--play taps Play first, so the picture shows the board ready to aim;
--aim also holds a finger down mid-drag, so the aim line shows; --notch
gives the page a phone's safe-area insets (47 px on top, 34 below).
"""
import argparse
import pathlib
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "web"))
import browser_test  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("site")
    parser.add_argument("out")
    parser.add_argument("--query", default="")
    parser.add_argument("--play", action="store_true")
    parser.add_argument("--tap", action="append", default=[], metavar="NAME")
    parser.add_argument("--aim", action="store_true")
    parser.add_argument("--notch", action="store_true")
    args = parser.parse_args()
    server = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"), args.site, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    browser = None
    try:
        url = "http://" + server.stdout.readline().split("http://", 1)[1].split()[0]
        browser = browser_test.Browser()
        if args.notch:
            browser.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride",
                                           {"insets": {"top": 47, "bottom": 34, "left": 0, "right": 0}})
        browser.load(url + args.query)
        if args.play or args.aim:
            browser.tap_button("Play")
            browser.wait_for(lambda: browser.button("Play") is None, "the title to go")
        for name in args.tap:
            browser.tap_button(name)
            time.sleep(0.5)
        if args.aim:
            page = browser.page()
            x, y = page["width"] * 0.5, page["height"] * 0.75
            browser.touch("touchStart", x, y)
            for i in range(1, 9):
                time.sleep(browser_test.FRAME)
                browser.touch("touchMove", x + i * 2, y)
        time.sleep(0.5)
        pathlib.Path(args.out).write_bytes(browser.driver.get_screenshot_as_png())
        print("screenshot: " + args.out)
    finally:
        if browser:
            browser.close()
        server.kill()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
