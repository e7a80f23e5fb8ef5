#!/usr/bin/env python3
"""The web build in Debian's headless Chromium, played by touch on a phone-sized page.

usage: browser_test.py BUILD_DIR     (build/web: its site/ and tests/)

Runs the platform services' own tests (PlatformTest.cpp, built to
BUILD_DIR/tests, and once more with AddressSanitizer in BUILD_DIR/tests-asan)
in the browser against a test server, then starts the loopback server (web/serve.py) on a free port and Chromium through
chromium-driver (python3-selenium), emulates a phone held upright (390 x 844
CSS pixels, touch), and plays: taps Play, drags the ball to a level's stored
solution or far off it, releases, and reads the outcome from the analytics
events the game sends to the page's native hook (window.dominoesNative).
Exits 0 with "SKIPPED: ..." on stdout when Chromium cannot start here.

The suites of one area each live beside this file as tests/web/<area>_test.py;
they import this module's harness (`from browser_test import Browser, ...`)
and run after the suites here.
"""
import contextlib
import http.server
import json
import os
import pathlib
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parents[2]
SITE = None
TESTS = None
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}
FRAME = 1.0 / 60.0


def chromium_options(profile):
    from selenium import webdriver

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
             # WebGL 2 without a GPU: ANGLE on SwiftShader.
             "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--window-size=%d,%d" % (PHONE["width"], PHONE["height"])]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for flag in flags:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return options


def level_solution(level):
    """The stored turn of a level and its ball's turning gain, from the scene file."""
    scene = json.loads((ROOT / "assets" / "scenes" / ("level%02d.json" % level)).read_text())
    speed = None

    def walk(node):
        nonlocal speed
        if isinstance(node, dict):
            if node.get("type") == "InputControls":
                speed = float(node.get("fields", node).get("speed", 0)) or speed
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(scene)
    return float(scene["solution"]["turnDegrees"]), speed


def close_browsers_when_stopped():
    """A SIGTERM or SIGHUP (a timeout, a closed terminal) ends the program as an exception would, so
    every Chromium it started is closed on the way out (each Browser's close). Left to the signal's
    default, the program dies and its Chromium goes on, drawing its last page on several cores."""
    if threading.current_thread() is not threading.main_thread():
        return

    def stop(number, _frame):
        raise SystemExit(128 + number)

    for number in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) is signal.SIG_DFL:
            signal.signal(number, stop)


class Browser:
    """One Chromium with a fresh profile and a phone's screen."""

    def __init__(self, extra_flags=()):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        close_browsers_when_stopped()
        self.profile = tempfile.TemporaryDirectory(prefix="dominoes-chromium-")
        options = chromium_options(self.profile.name)
        for flag in extra_flags:
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def new_tab(self):
        """Goes on in a new tab (the old one closed), with the phone's screen and touch.

        A tab keeps what came before it: a page left with touches on it (a
        second finger) may hold the next page's touches in the same tab."""
        old = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        new = self.driver.current_window_handle
        self.driver.switch_to.window(old)
        self.driver.close()
        self.driver.switch_to.window(new)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.profile.cleanup()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def load(self, url):
        """Opens the page and waits until the game shows its first level: the
        first picture may come a frame before the level's scene has started
        (its texts still the scene file's, its enter event not yet sent)."""
        self.driver.get(url)
        self.wait_for(lambda: self.js("return !!(window.dominoesPage && window.dominoesPage.firstFrameAt)"),
                      "the first frame")
        self.wait_for(lambda: any(name.endswith("_enter") for name in self.events()), "the first level's start")

    def wait_for(self, check, what, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = check()
            if value:
                return value
            time.sleep(0.05)
        logs = "\n".join(e["message"][:200] for e in self.driver.get_log("browser")[-30:])
        raise AssertionError("timed out waiting for %s; the page's last lines:\n%s" % (what, logs))

    def page(self):
        return self.js("return window.dominoesPage.describe()")

    def events(self):
        """The analytics event names the game reported through the native hook."""
        calls = self.js("return window.dominoesNative.calls")
        return [c["args"][2] for c in calls if c["method"] == "reportEvent" and len(c["args"]) > 2]

    def wait_for_event(self, name, seconds=30):
        return self.wait_for(lambda: name in self.events(), "the event " + name, seconds)

    def button(self, name):
        for b in self.page()["buttons"]:
            if b["name"] == name:
                return b
        return None

    def touch(self, kind, x, y, finger=0):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": finger}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap_button(self, name):
        b = self.wait_for(lambda: self.button(name), "the button " + name)
        x, y = b["x"] + b["w"] / 2, b["y"] + b["h"] / 2
        self.touch("touchStart", x, y)
        time.sleep(0.1)
        self.touch("touchEnd", x, y)

    def drag(self, turn_degrees, speed):
        """Drags sideways at a quarter of the height so the ball turns by turn_degrees."""
        page = self.page()
        width = turn_degrees / (speed * FRAME) if speed else 0.0
        y = page["height"] * 0.75
        start, end = (0.5 - width / 2) * page["width"], (0.5 + width / 2) * page["width"]
        self.touch("touchStart", start, y)
        steps = 24
        for i in range(1, steps + 1):
            time.sleep(FRAME)
            self.touch("touchMove", start + (end - start) * i / steps, y)
        time.sleep(0.1)
        self.touch("touchEnd", end, y)


def serve(folder):
    """web/serve.py serving `folder` on a free port: the process and its address ("http://127.0.0.1:N/")."""
    server = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"), folder, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    if "http://127.0.0.1:" not in line:
        server.kill()
        raise RuntimeError("the server did not start: " + line)
    return server, "http://" + line.split("http://", 1)[1].split()[0]


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """A loopback server's handler that logs nothing and answers with reply()."""

    def log_message(self, *args):
        pass

    def reply(self, status, body, cors=True, reason=None):
        self.send_response(status, reason)
        if cors:
            self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


@contextlib.contextmanager
def config_server(handler):
    """A loopback configuration server of `handler` for the block: yields the page's query that
    points the game's refresh at it ("?remote-config=http://127.0.0.1:N")."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield "?remote-config=" + urllib.parse.quote("http://127.0.0.1:%d" % server.server_address[1], safe="")
    finally:
        server.shutdown()


class SiteTest(unittest.TestCase):
    """The built site served for the class, one phone-sized Chromium, and the
    page opened as on a first visit. The suites of tests/web/*_test.py derive
    from it (as browser_test.SiteTest, so that their modules hold no test
    class of their own but theirs)."""

    @classmethod
    def setUpClass(cls):
        cls.server, cls.url = serve(SITE)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.kill()
        cls.server.wait()

    def fresh(self, query=""):
        """The page as on a first visit (no stored progress)."""
        b = self.browser
        b.driver.get(self.url + "favicon.ico")  # same origin, without starting the game
        b.js("window.localStorage.clear()")
        b.load(self.url + query)
        return b


class WebGameTest(SiteTest):
    def fresh(self, query=""):
        self.browser.new_tab()
        return super().fresh(query)

    def test_a_won_level_opens_the_next_one_after_a_reload(self):
        b = self.fresh()
        self.assertIn("level1_enter", b.events())
        page = b.page()
        self.assertEqual((page["width"], page["height"], page["ratio"]), (390, 844, 2))
        self.assertEqual(b.js("var c = document.getElementById('canvas'); return [c.width, c.height]"), [780, 1688])
        self.assertEqual(b.js("return window.dominoesPage.audioState()"), "none")  # no sound before a touch
        b.tap_button("Play")
        self.assertEqual(b.js("return window.dominoesPage.audioState()"), "running")
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        turn, speed = level_solution(1)
        b.drag(turn, speed)
        b.wait_for_event("level1_success")
        self.assertNotIn("level1_fail", b.events())
        b.wait_for(lambda: "complete" in b.js("return window.dominoesPage.soundsPlayed"), "the complete sound")
        self.assertIn("dominoesfalling", b.js("return window.dominoesPage.soundsPlayed"))
        b.tap_button("Next")
        b.wait_for_event("level2_enter")

        b.driver.refresh()
        b.wait_for(lambda: b.js("return !!(window.dominoesPage && window.dominoesPage.firstFrameAt)"), "the reload")
        events = b.wait_for(lambda: b.events() or None, "the first events")
        self.assertIn("level2_enter", events)
        self.assertNotIn("level1_enter", events)
        self.assertIn("Level: 2", b.page()["texts"])

        # A closed tab: the next visit in a new one still opens level 2.
        first = b.driver.current_window_handle
        b.driver.switch_to.new_window("tab")
        b.driver.switch_to.window(first)
        b.driver.close()
        b.driver.switch_to.window(b.driver.window_handles[0])
        b.load(self.url)
        self.assertIn("level2_enter", b.wait_for(lambda: b.events() or None, "the first events"))

    def test_the_end_of_level_interstitial_covers_the_page_until_its_close_button(self):
        b = self.fresh()
        for level in (1, 2):
            if b.button("Play"):
                b.tap_button("Play")
            b.wait_for(lambda: b.button("Play") is None, "the title to go")
            b.drag(*level_solution(level))
            b.wait_for_event("level%d_success" % level)
            if level == 1:
                b.tap_button("Next")
                b.wait_for_event("level2_enter")
        # The policy shows its interstitial at the end of level 2.
        close = b.wait_for(lambda: b.page()["adCloseButtons"], "the interstitial")[0]
        shown = [c["args"][3] for c in b.js("return window.dominoesNative.calls") if c["method"] == "reportEvent"
                 and c["args"][2].endswith("-Interstitial") and "onAdShow" in c["args"][3]]
        self.assertTrue(shown)
        # A press on the ad beside its close button is the ad's, not the game's Next.
        b.touch("touchStart", 195, 422)
        time.sleep(0.1)
        b.touch("touchEnd", 195, 422)
        time.sleep(0.3)
        self.assertNotIn("level3_enter", b.events())
        self.assertTrue([c for c in b.js("return window.dominoesNative.calls")
                         if c["method"] == "reportEvent" and "onAdClick" in str(c["args"][3])])
        x, y = close["x"] + close["w"] / 2, close["y"] + close["h"] / 2
        b.touch("touchStart", x, y)
        time.sleep(0.1)
        b.touch("touchEnd", x, y)
        b.wait_for(lambda: not b.page()["adCloseButtons"], "the interstitial to close")
        self.assertNotIn("level3_enter", b.events())
        b.tap_button("Next")
        b.wait_for_event("level3_enter")

    def test_a_missed_level_is_lost_and_stays_the_stored_one(self):
        b = self.fresh()
        b.tap_button("Play")
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        _, speed = level_solution(1)
        b.drag(35.0, speed)  # far past the dominoes
        # The drag moved the ball, not the page.
        self.assertEqual(b.js("return [window.scrollX, window.scrollY, window.visualViewport.scale]"), [0, 0, 1])
        b.wait_for_event("level1_fail")
        self.assertNotIn("level1_success", b.events())
        b.driver.refresh()
        b.wait_for(lambda: b.js("return !!(window.dominoesPage && window.dominoesPage.firstFrameAt)"), "the reload")
        self.assertIn("level1_enter", b.wait_for(lambda: b.events() or None, "the first events"))

    def test_a_bad_stored_level_reads_as_absent(self):
        b = self.browser
        b.driver.get(self.url + "favicon.ico")
        b.js("window.localStorage.clear(); window.localStorage.setItem('dominoes:level', 'i:7x')")
        b.load(self.url)
        self.assertIn("level1_enter", b.wait_for(lambda: b.events() or None, "the first events"))
        lines = [e["message"] for e in b.driver.get_log("browser")]
        self.assertTrue(any("stored value of 'level' is neither" in line for line in lines), lines[-10:])

    def test_the_remote_refresh_reaches_a_loopback_server_with_cors_headers(self):
        requests = []
        document = {"appname": "Dominoes", "channel": "web-test", "uselocal": False}

        class ConfigServer(QuietHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                requests.append((self.path, urllib.parse.parse_qs(self.rfile.read(length).decode())))
                self.reply(200, json.dumps(document if self.path.endswith("GetGBConfig") else {}).encode())

        with config_server(ConfigServer) as query:
            b = self.fresh(query)
            calls = b.wait_for(lambda: [c for c in b.js("return window.dominoesNative.calls")
                                        if c["method"] == "setGBConfig"], "the refreshed configuration")
            self.assertEqual(json.loads(calls[0]["args"][1])["channel"], "web-test")
            path, form = requests[0]
            self.assertEqual(path, "/appserver/index.php/GetGBConfig")
            self.assertEqual(form["os"], ["Android"])
            self.assertTrue(form["did"][0])

    def test_without_webgl2_the_page_says_so(self):
        plain = Browser(["--disable-webgl2"])
        try:
            plain.driver.get(self.url)
            text = plain.wait_for(lambda: plain.js(
                "var m = document.getElementById('message'); return m.style.display === 'flex' && m.textContent"),
                "the message")
            self.assertIn("WebGL 2", text)
            self.assertFalse(plain.js("return !!window.Module"))  # nothing downloaded for nothing
        finally:
            plain.close()

    def test_a_failed_refresh_is_a_logged_result(self):
        # (what the server does, what the SDK's error line says)
        cases = [("no CORS header", "Failed to fetch"), ("404", "HTTP/1.1 404 Not Found")]
        for mode, expected in cases:
            with self.subTest(mode=mode):
                class Refusing(QuietHandler):
                    def do_POST(self):
                        self.rfile.read(int(self.headers.get("Content-Length", "0")))
                        if mode == "404":
                            self.reply(404, b"{}", reason="Not Found")
                        else:
                            self.reply(200, b"{}", cors=False)

                with config_server(Refusing) as query:
                    b = self.fresh(query)
                    lines = []

                    def error_line():
                        lines.extend(e["message"] for e in b.driver.get_log("browser"))
                        return [line for line in lines if "netRequest error" in line]

                    found = b.wait_for(error_line, "the refresh's error line")
                    self.assertIn(expected, found[0])
                    self.assertFalse([c for c in b.js("return window.dominoesNative.calls")
                                      if c["method"] == "setGBConfig"])

    def test_chinese_texts(self):
        b = self.fresh("?lang=zh")
        page = b.page()
        self.assertIn("点击开始", page["texts"])
        self.assertIn("关卡: 1", page["texts"])
        # The subset font draws every character shown, in this scene and the next.
        self.assertEqual(page["textsWithoutGlyphs"], [])
        b.tap_button("Play")
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        self.assertEqual(b.page()["textsWithoutGlyphs"], [])

    def test_a_second_finger_is_ignored_the_mouse_presses_and_the_back_action_returns_to_the_title(self):
        b = self.fresh()
        play = b.wait_for(lambda: b.button("Play"), "the button Play")
        x, y = play["x"] + play["w"] / 2, play["y"] + play["h"] / 2
        # The first finger rests on the board; a second one taps Play.
        b.touch("touchStart", 40, 60, finger=0)
        b.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [
            {"x": 40, "y": 60, "id": 0}, {"x": x, "y": y, "id": 1}]})
        time.sleep(0.1)
        b.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": [
            {"x": 40, "y": 60, "id": 0}]})
        b.touch("touchEnd", 40, 60)
        time.sleep(0.3)
        self.assertIsNotNone(b.button("Play"), "a second finger pressed Play")

        # The mouse presses buttons too.
        for kind in ("mousePressed", "mouseReleased"):
            b.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": "left", "buttons": 1 if kind == "mousePressed" else 0,
                "clickCount": 1})
            time.sleep(0.1)
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        b.js("history.back()")
        b.wait_for(lambda: b.button("Play"), "the title after the back action")
        # The page took its history entry back: the next back action is the game's too.
        self.assertEqual(b.js("return history.state && history.state.dominoes"), "game")


class Endpoints(http.server.BaseHTTPRequestHandler):
    """What the platform test asks of a server, with CORS headers (another origin than the page's)."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=(), reason=None):
        self.send_response(status, reason)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        try:
            self.wfile.write(body)
        except BrokenPipeError:  # the client gave up (the timeout cases)
            pass

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        ms = int(query.get("ms", ["0"])[0]) / 1000
        if url.path == "/ok":
            self.reply(200, b"fine")
        elif url.path == "/big":
            self.reply(200, b"x" * int(query["n"][0]))
        elif url.path == "/redirect":
            self.reply(302, headers=[("Location", "/ok")])
        elif url.path == "/slow-headers":
            time.sleep(ms)
            self.reply(200, b"late")
        elif url.path == "/slow-body":
            self.send_response(200)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Content-Length", "8")
            self.end_headers()
            try:
                self.wfile.write(b"half")
                self.wfile.flush()
                time.sleep(ms)
                self.wfile.write(b"more")
            except BrokenPipeError:
                pass
        else:
            self.reply(404, b"no", reason="Not Found")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.reply(200, self.headers.get("Content-Type", "").encode() + b"\n" + body)


class PlatformServicesTest(unittest.TestCase):
    def test_the_platform_services_pass_their_own_tests_in_the_browser(self):
        self.run_platform_tests(TESTS)

    # The same tests built with AddressSanitizer: a read of freed memory
    # stops them with ASan's report instead of passing with garbage.
    def test_the_platform_services_pass_their_own_tests_under_address_sanitizer(self):
        self.run_platform_tests(TESTS + "-asan")

    def run_platform_tests(self, folder):
        endpoints = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Endpoints)
        threading.Thread(target=endpoints.serve_forever, daemon=True).start()
        pages, url = serve(folder)
        browser = Browser()
        try:
            server = "http://127.0.0.1:%d" % endpoints.server_address[1]
            with socket.socket() as probe:  # a port where nothing listens
                probe.bind(("127.0.0.1", 0))
                closed = "http://127.0.0.1:%d/" % probe.getsockname()[1]
            browser.driver.get(url + "?server=" + urllib.parse.quote(server, safe="") +
                               "&closed=" + urllib.parse.quote(closed, safe=""))
            status = None
            lines = []
            deadline = time.monotonic() + 180
            while time.monotonic() < deadline:
                status = browser.js("return window.platformTestStatus")
                lines += [e["message"] for e in browser.driver.get_log("browser")]
                if status is not None or any("AddressSanitizer" in line for line in lines):
                    break
                time.sleep(0.1)
            lines += [e["message"] for e in browser.driver.get_log("browser")]
            output = "\n".join(lines)
            self.assertNotIn("AddressSanitizer", output, output[-6000:])
            self.assertEqual(status, 0, output[-6000:])
            self.assertIn("[  PASSED  ]", output)
            self.assertNotIn("[  FAILED  ]", output)
        finally:
            browser.close()
            pages.kill()
            pages.wait()
            endpoints.shutdown()


def main():
    global SITE, TESTS
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    SITE = os.path.join(sys.argv[1], "site")
    TESTS = os.path.join(sys.argv[1], "tests")
    try:
        probe = Browser()
        probe.close()
    except Exception as e:  # noqa: BLE001 - any failure to start is a skip, said plainly
        print("SKIPPED: Chromium cannot start here (%s: %s)" % (type(e).__name__, str(e).splitlines()[0][:200]))
        return 0
    suite = unittest.TestSuite([unittest.defaultTestLoader.loadTestsFromTestCase(PlatformServicesTest),
                                unittest.defaultTestLoader.loadTestsFromTestCase(WebGameTest)])
    # The suites of one area each (tests/web/*_test.py) share this module's
    # harness: they import it as browser_test, which is this running module.
    sys.modules.setdefault("browser_test", sys.modules[__name__])
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
    for path in sorted(pathlib.Path(__file__).resolve().parent.glob("*_test.py")):
        if path.stem != "browser_test":
            suite.addTests(unittest.defaultTestLoader.loadTestsFromModule(__import__(path.stem)))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
