"""The page as a phone app: installed, offline, cached, and through a phone's day.

Run by browser_test.py's main() (tests/web/browser_test.py BUILD_DIR) with
the other suites beside it, in Debian's headless Chromium at a phone's size
with touch. Each test serves its own copy of the built site (web/serve.py,
whose request log counts the bytes sent), so that a test can stop the
server, damage a file or put a new build over the old one.
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import browser_test
from browser_test import ROOT, Browser, level_solution

PHONES = {"tall": (390, 844, 3), "small": (360, 640, 2)}
HASHED = re.compile(r"\.[0-9a-f]{16}\.")
LINE = re.compile(r'"(\w+) (\S+) HTTP/[\d.]+" (\d{3}) (\d+)')


def phone(b, name):
    width, height, ratio = PHONES[name]
    b.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                             {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})


class Site:
    """A copy of the built site, served by web/serve.py on a port of its own."""

    def __init__(self, source=None):
        self.dir = tempfile.TemporaryDirectory(prefix="dominoes-site-")
        self.root = pathlib.Path(self.dir.name) / "site"
        shutil.copytree(source or browser_test.SITE, self.root)
        self.log = pathlib.Path(self.dir.name) / "requests.log"
        self.port = 0
        self.server = None
        self.start()

    def start(self):
        with open(self.log, "a") as log:
            self.server = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"), str(self.root),
                                            "--port", str(self.port)], stdout=subprocess.PIPE, stderr=log, text=True)
        line = self.server.stdout.readline()
        if "http://127.0.0.1:" not in line:
            self.server.kill()
            raise RuntimeError("the server did not start: " + line)
        self.url = "http://" + line.split("http://", 1)[1].split()[0]
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))

    def stop(self):
        if self.server:
            self.server.kill()
            self.server.wait()
            self.server = None

    def close(self):
        self.stop()
        self.dir.cleanup()

    def requests(self):
        """(method, path, status, body bytes) of every request so far."""
        return [(m.group(1), m.group(2), int(m.group(3)), int(m.group(4)))
                for m in LINE.finditer(self.log.read_text())]

    def file(self, plain):
        """The hashed name of a file of this build (game.wasm -> game.<hash>.wasm)."""
        stem, ext = plain.split(".", 1)
        found = [p.name for p in self.root.iterdir() if re.fullmatch(re.escape(stem) + r"\.[0-9a-f]{16}\." +
                                                                        re.escape(ext), p.name)]
        assert len(found) == 1, (plain, found)
        return found[0]

    def build_id(self):
        """The id of the build served now (named in its index.html)."""
        return re.search(r'"id":"([0-9a-f]{16})"', (self.root / "index.html").read_text()).group(1)

    def rebuild(self, mark):
        """Puts a new build over this one, as ./play --web would: game.js and page.js changed."""
        with tempfile.TemporaryDirectory() as work:
            work = pathlib.Path(work)
            (work / "game").mkdir()
            (work / "page").mkdir()
            for plain in ("game.js", "game.wasm", "game.data"):
                shutil.copy(self.root / self.file(plain), work / "game" / plain)
            with open(work / "game" / "game.js", "a") as f:
                f.write("\n// %s\n" % mark)
            for name in ("index.html", "page.js", "sw.js"):
                shutil.copy(ROOT / "web" / "page" / name, work / "page" / name)
            with open(work / "page" / "page.js", "a") as f:
                f.write("\n// %s\n" % mark)
            subprocess.run(["/usr/bin/python3", str(ROOT / "web" / "make_site.py"), str(work / "game"),
                            str(work / "page"), str(ROOT / "packaging" / "dominoes.svg"), str(self.root)],
                           check=True, stdout=subprocess.DEVNULL)


def whole_build(test, b):
    """The build this start runs, once every hashed file it loaded is shown to be of that build."""
    table = b.js("return window.dominoesBuild")
    test.assertEqual(table["id"], b.js("return window.dominoesPage.build"))
    ours = set(table["files"].values())
    names = b.js("return performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1))")
    for plain in ("game.js", "game.wasm", "game.data"):
        test.assertIn(table["files"][plain], names)
    test.assertEqual([n for n in names if HASHED.search(n) and n not in ours], [], "a file of another build")
    return table["id"]


def kept_whole(b, build):
    """Whether the worker keeps this build whole (its cache's record, web/page/sw.js), so that a start runs it."""
    b.driver.set_script_timeout(30)
    return b.driver.execute_async_script("""
        const [name, done] = ["dominoes-" + arguments[0], arguments[arguments.length - 1]];
        caches.match("build-record.json", { cacheName: name }).then((r) => r ? r.json() : {})
            .then((v) => done(v.whole === true), () => done(false));""", build)


def started(b):
    return b.js("return !!(window.dominoesPage && window.dominoesPage.firstFrameAt)")


def wait_started(b, what="the first frame"):
    b.wait_for(lambda: started(b), what, seconds=60)


def worker_ready(b):
    """Waits until this page's service worker is active (its build cached)."""
    b.driver.set_script_timeout(60)
    state = b.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.ready.then((r) => done(r.active ? r.active.state : "none"), (e) => done(String(e)));""")
    assert state in ("activated", "activating"), state


def caches_of(b):
    return b.driver.execute_async_script("const done = arguments[arguments.length - 1]; caches.keys().then(done);")


def console(b):
    return [e["message"] for e in b.driver.get_log("browser")]


def play_level_1(b):
    b.tap_button("Play")
    b.wait_for(lambda: b.button("Play") is None, "the title to go")
    b.drag(*level_solution(1))
    b.wait_for_event("level1_success", seconds=60)


def large_buttons(test, b):
    for button in b.page()["buttons"]:
        if button["interactable"]:
            test.assertGreaterEqual(min(button["w"], button["h"]), 48, button)


class InstalledAppTest(unittest.TestCase):
    """One site and one browser profile, visited the way an installed app is."""

    def setUp(self):
        self.site = Site()
        self.browser = Browser()
        phone(self.browser, "tall")

    def tearDown(self):
        self.browser.close()
        self.site.close()

    def test_the_manifest_and_icons_make_it_installable(self):
        b = self.browser
        b.load(self.site.url)
        manifest = b.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest.get("errors"), [], manifest)
        data = json.loads(manifest["data"])
        self.assertEqual((data["name"], data["short_name"]), ("Dominoes", "Dominoes"))
        self.assertIn(data["display"], ("standalone", "fullscreen"))
        self.assertEqual(data["orientation"], "portrait")
        self.assertEqual(data["start_url"], "./")
        self.assertTrue(data["theme_color"] and data["background_color"])
        icons = {(i["sizes"], i["purpose"]): i["src"] for i in data["icons"]}
        for need in [("192x192", "any"), ("512x512", "any"), ("192x192", "maskable"), ("512x512", "maskable")]:
            self.assertIn(need, icons)
        # Each icon, the apple-touch-icon and the favicon load at their sizes.
        b.driver.set_script_timeout(30)
        sizes = b.driver.execute_async_script("""
            const [urls, done] = [arguments[0], arguments[arguments.length - 1]];
            Promise.all(urls.map((u) => new Promise((ok) => { const i = new Image();
                i.onload = () => ok([u, i.naturalWidth]); i.onerror = () => ok([u, 0]); i.src = u; }))).then(done);""",
            [icons[k] for k in sorted(icons)] + [
                b.js("return document.querySelector('link[rel=apple-touch-icon]').href"),
                b.js("return document.querySelector('link[rel=icon]').href"), "favicon.ico"])
        self.assertEqual([w for _, w in sizes], [192, 192, 512, 512, 180, 192, 48], sizes)
        # Zoom stays with the browser (no user-scalable=no), while a double tap on the game does not zoom.
        viewport = b.js("return document.querySelector('meta[name=viewport]').content")
        self.assertNotIn("user-scalable", viewport)
        self.assertNotIn("maximum-scale", viewport)
        for _ in range(2):
            b.touch("touchStart", 200, 300)
            b.touch("touchEnd", 200, 300)
            time.sleep(0.05)
        time.sleep(0.5)
        self.assertEqual(b.js("return window.visualViewport.scale"), 1)
        self.assertEqual([r for r in self.site.requests() if r[2] >= 400], [])

    def test_a_second_visit_is_cached_and_the_game_plays_offline(self):
        b, site = self.browser, self.site
        b.load(site.url)
        first = sum(r[3] for r in site.requests())
        worker_ready(b)
        self.assertIsNone(b.js("return navigator.serviceWorker.controller"))
        seen = len(site.requests())
        b.driver.refresh()  # the second visit: the worker controls the page
        wait_started(b, "the second visit")
        self.assertTrue(b.js("return !!navigator.serviceWorker.controller"))
        second = site.requests()[seen:]
        self.assertLessEqual(sum(r[3] for r in second), 10 * 1024, second)
        self.assertGreater(first, 500 * 1024)  # the first visit did download the game
        self.assertEqual([r for r in site.requests() if r[2] >= 400], [])
        self.assertEqual(caches_of(b), ["dominoes-" + b.js("return window.dominoesPage.build")])

        # Without the server: the title screen, and level 1 is won.
        site.stop()
        b.driver.refresh()
        wait_started(b, "the page offline")
        self.assertIsNotNone(b.wait_for(lambda: b.button("Play"), "the title screen"))
        play_level_1(b)

    def test_a_new_build_runs_whole_at_the_next_start(self):
        # As it comes (the page asks the new worker to take over, which the
        # browser grants when it will), and with the take-over never asked:
        # the old worker answers every start, and still the next start is
        # the new build.
        for held in (False, True):
            with self.subTest("the old worker held" if held else "as it comes"):
                site, b = (self.site, self.browser) if not held else (Site(), Browser())
                try:
                    if held:
                        phone(b, "tall")
                        b.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
                            const post = ServiceWorker.prototype.postMessage;
                            ServiceWorker.prototype.postMessage = function (m) {
                                if (m !== "dominoes-take-over") return post.apply(this, arguments); };"""})
                    self.new_build_over_an_old_one(site, b, held)
                finally:
                    if held:
                        b.close()
                        site.close()

    def new_build_over_an_old_one(self, site, b, held):
        b.load(site.url)
        worker_ready(b)
        b.driver.refresh()  # installed: the worker controls the page
        wait_started(b)
        self.assertTrue(b.js("return !!navigator.serviceWorker.controller"))
        old = whole_build(self, b)
        site.rebuild("the next build")
        new = site.build_id()
        # This start is either build, whole (the browser may have found the new
        # one already, on its own); the new one is kept meanwhile.
        b.driver.refresh()
        wait_started(b)
        self.assertIn(whole_build(self, b), (old, new))
        b.wait_for(lambda: kept_whole(b, new), "the new build kept whole", seconds=60)
        # The next start: the new build, every file of it; then only its cache is left.
        b.driver.refresh()
        wait_started(b, "the new build")
        self.assertEqual(whole_build(self, b), new)
        names = b.js("return performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1))")
        files = set(p.name for p in site.root.iterdir())
        self.assertEqual([n for n in names if HASHED.search(n) and n not in files], [], "a file of the old build")
        if held:  # the new worker still waits: the old one answered this start
            self.assertTrue(b.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "navigator.serviceWorker.getRegistration().then((r) => done(!!r.waiting));"))
        b.wait_for(lambda: caches_of(b) == ["dominoes-" + new], "only the new build's cache")
        self.assertIsNotNone(b.wait_for(lambda: b.button("Play"), "the title screen"))


class DamagedSiteTest(unittest.TestCase):
    """What breaks around the game never stops it: it plays from the network, said in one console line."""

    def test_a_damaged_site_or_cache_still_plays_from_the_network(self):
        def remove(name):
            return lambda site, b: os.remove(site.root / (site.file(name) if "." in name and name != "sw.js"
                                                          else name))

        def corrupt_icon(site, b):  # a file that is not what its name says: the build is not kept
            (site.root / site.file("icon-512.png")).write_bytes(b"not a picture")

        def corrupt_cache(site, b):  # the offline copy damaged after it was made
            worker_ready(b)
            b.driver.refresh()
            wait_started(b)
            wasm = site.file("game.wasm")
            b.driver.execute_async_script("""
                const [name, done] = [arguments[0], arguments[arguments.length - 1]];
                caches.keys().then((keys) => caches.open(keys[0])).then((c) =>
                    c.put(name, new Response("damaged", { status: 500 }))).then(() => done(true));""", wasm)

        # (what is damaged, what one console line says, or None: the browser's own line)
        cases = [("no service worker file", remove("sw.js"), "no offline copy on this browser"),
                 ("no manifest", remove("manifest.webmanifest"), None),
                 ("no icon", remove("icon-192.png"), None),
                 ("a hashed file that is not its build's", corrupt_icon, "is not kept for offline play"),
                 ("a damaged cache", corrupt_cache, None)]
        for what, damage, line in cases:
            with self.subTest(what):
                site, b = Site(), Browser()
                try:
                    phone(b, "tall")
                    if what == "a damaged cache":
                        b.load(site.url)
                    damage(site, b)
                    b.load(site.url)
                    time.sleep(1.5)  # the worker's install, where there is one
                    console(b)  # what the first start said
                    b.driver.refresh()
                    wait_started(b, "the game after: " + what)
                    self.assertIsNotNone(b.wait_for(lambda: b.button("Play"), "the title screen"))
                    if line:  # one line for this start
                        said = []

                        def lines():
                            said.extend(m for m in console(b) if line in m)
                            return said

                        b.wait_for(lines, "the console line")
                        time.sleep(1.5)
                        self.assertEqual(len(lines()), 1, said)
                    # Never two builds: whatever is cached is this build, whole.
                    for name in caches_of(b):
                        self.assertEqual(name, "dominoes-" + b.js("return window.dominoesPage.build"))
                finally:
                    b.close()
                    site.close()


class PhoneDayTest(unittest.TestCase):
    """Turned sideways, hidden, a full store, a notch: the game goes on where it was."""

    @classmethod
    def setUpClass(cls):
        cls.site = Site()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()

    def fresh(self, query="", profile="tall"):
        b = self.browser
        b.new_tab()
        phone(b, profile)
        b.driver.get(self.site.url + "favicon.ico")
        b.js("window.localStorage.clear()")
        b.load(self.site.url + query)
        return b

    def test_the_rotate_overlay_stops_the_world_until_the_phone_is_upright(self):
        b = self.fresh()
        b.tap_button("Play")
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        b.drag(*level_solution(1))
        width, height, ratio = PHONES["tall"]
        b.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": height, "height": width, "deviceScaleFactor": ratio, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        b.wait_for(lambda: b.js("return getComputedStyle(document.getElementById('turn')).display") == "flex",
                   "the rotate overlay")
        time.sleep(6)  # far longer than the shot takes
        self.assertEqual([e for e in b.events() if e.startswith("level1_s") or e.startswith("level1_f")], [])
        phone(b, "tall")
        b.wait_for_event("level1_success", seconds=60)

    def test_a_new_pixel_ratio_alone_resizes_the_canvas(self):
        # The page keeps the canvas's size between the events that may change it;
        # a pixel ratio that changes without a new size (the page moved to another
        # screen) is one of them, with no resize event.
        b = self.fresh()
        width, height, _ = PHONES["tall"]
        for ratio in (2, 3):
            b.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                     {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
            b.wait_for(lambda: b.page()["ratio"] == ratio and b.js("return document.getElementById('canvas').width")
                       == width * ratio, "the canvas at pixel ratio %d" % ratio)

    def test_clips_started_faster_than_they_end_all_play_and_stop(self):
        # Each clip keeps a few sources made ahead; more at once, or at another
        # volume, make their own as they start.
        b = self.fresh()
        b.tap_button("Play")
        b.wait_for(lambda: b.js("return window.dominoesPage.audioState()") == "running", "the sound")
        b.driver.get_log("browser")  # only the lines from here on
        started = b.wait_for(lambda: b.js("""
            const page = window.dominoesPage, before = page.soundsPlayed.length;
            for (const volume of [1, 1, 1, 1, 1, 0.5, 2, -1]) page.playSound("dominoesfalling", volume);
            return page.soundsPlayed.length - before;"""), "the clip decoded")
        self.assertEqual(started, 8)
        before = b.js("return window.dominoesPage.soundsStopped")
        b.js("window.dominoesPage.stopSounds()")
        self.assertEqual(b.js("return window.dominoesPage.soundsStopped"), before + 1)
        self.assertEqual([e["message"] for e in b.driver.get_log("browser")
                          if "sound" in e["message"] or "Uncaught" in e["message"]], [])

    def test_hidden_suspends_the_sound_and_the_world(self):
        b = self.fresh()
        b.tap_button("Play")
        b.wait_for(lambda: b.js("return window.dominoesPage.audioState()") == "running", "the sound")
        b.drag(*level_solution(1))
        # The page hidden (as when the phone locks or another app comes up).
        b.js("""Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
                Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
                document.dispatchEvent(new Event('visibilitychange'));""")
        b.wait_for(lambda: b.js("return window.dominoesPage.audioState()") == "suspended", "the sound to stop")
        time.sleep(6)
        self.assertNotIn("level1_success", b.events())
        b.js("""delete document.hidden; delete document.visibilityState;
                document.dispatchEvent(new Event('visibilitychange'));""")
        b.wait_for(lambda: b.js("return window.dominoesPage.audioState()") == "running", "the sound again")
        b.wait_for_event("level1_success", seconds=60)
        # iOS's "interrupted" (a call) is resumed too when the page shows again.
        resumed = b.js("""
            let calls = 0;
            const proto = (window.AudioContext || window.webkitAudioContext).prototype;
            const state = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'state');
            Object.defineProperty(BaseAudioContext.prototype, 'state', { configurable: true, get: () => 'interrupted' });
            const resume = proto.resume;
            proto.resume = function () { calls += 1; return Promise.resolve(); };
            document.dispatchEvent(new Event('visibilitychange'));
            proto.resume = resume;
            Object.defineProperty(BaseAudioContext.prototype, 'state', state);
            return calls;""")
        self.assertEqual(resumed, 1)

    def test_a_full_store_keeps_the_stored_level_and_says_so_once(self):
        b = self.browser
        phone(b, "small")
        b.driver.get(self.site.url + "favicon.ico")
        filled = b.js("""
            localStorage.clear();
            localStorage.setItem('dominoes:level', 'i:2');
            let n = 0, size = 1 << 20;
            while (size >= 16) {
                try { localStorage.setItem('filler' + n, 'x'.repeat(size)); n += 1; } catch (e) { size >>= 1; }
            }
            return n;""")
        self.assertGreater(filled, 0)
        try:
            b.load(self.site.url)
            self.assertIn("level2_enter", b.wait_for(lambda: b.events() or None, "the first events"))
            # Shown for a few seconds (a slow machine may see it gone already).
            b.wait_for(lambda: b.js("return window.dominoesPage.notices") == 1, "the notice")
            self.assertIn("cannot save", b.js("return document.getElementById('notice').textContent"))
            # The game plays on: level 2 won (level 3 not kept), said no more.
            b.tap_button("Play")
            b.wait_for(lambda: b.button("Play") is None, "the title to go")
            b.drag(*level_solution(2))
            b.wait_for_event("level2_success", seconds=60)
            self.assertEqual(b.js("return window.dominoesPage.notices"), 1)
            self.assertEqual(len([m for m in console(b) if "prefs: " in m and "storage" in m]), 1)
            # The stored level stays the one read.
            b.driver.refresh()
            wait_started(b)
            self.assertIn("level2_enter", b.wait_for(lambda: b.events() or None, "the first events"))
        finally:
            b.js("localStorage.clear()")

    def test_chinese_page_texts(self):
        b = self.fresh("?lang=zh")
        self.assertEqual(b.js("return document.documentElement.lang"), "zh-Hans")
        self.assertEqual(b.js("return document.getElementById('turn').textContent"), "请把手机竖过来玩")
        self.assertEqual(b.js("return document.getElementById('status').textContent"), "加载中…")
        # What the page says where the browser cannot play, in both languages, with the versions that can.
        for query, missing, expected in [("?lang=zh", "tail calls", "尾调用"), ("", "tail calls", "tail calls"),
                                         ("?lang=zh", "webgl2", "WebGL 2"), ("", "webgl2", "WebGL 2")]:
            with self.subTest(query=query, missing=missing):
                flags = ["--disable-webgl2"] if missing == "webgl2" else []
                plain = Browser(flags)
                try:
                    if missing == "tail calls":
                        plain.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
                            "source": "WebAssembly.validate = () => false;"})
                    plain.driver.get(self.site.url + query)
                    text = plain.wait_for(lambda: plain.js(
                        "var m = document.getElementById('message'); return m.style.display === 'flex' && m.textContent"),
                        "the message")
                    self.assertIn(expected, text)
                    for version in ("Safari 18.2", "Chrome 112", "Firefox 121"):
                        self.assertIn(version, text)
                    self.assertFalse(plain.js("return !!window.Module"))
                finally:
                    plain.close()

    def test_touch_targets_and_the_safe_area(self):
        for profile in PHONES:
            with self.subTest(profile=profile):
                b = self.fresh(profile=profile)
                b.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride",
                                         {"insets": {"top": 47, "bottom": 34, "left": 0, "right": 0}})
                try:
                    width, height, _ = PHONES[profile]
                    b.wait_for(lambda: b.page()["height"] == height - 47 - 34, "the canvas inside the safe area")
                    self.assertEqual(b.js("var r = document.getElementById('canvas').getBoundingClientRect();"
                                          "return [r.left, r.top, r.right, r.bottom]"),
                                     [0, 47, width, height - 34])
                    large_buttons(self, b)
                finally:
                    b.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {}})

    def test_the_interstitials_close_button_is_a_large_target_inside_the_safe_area(self):
        b = self.fresh()
        width, height, _ = PHONES["tall"]
        top, bottom = 47, 34
        b.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride",
                                 {"insets": {"top": top, "bottom": bottom, "left": 0, "right": 0}})
        try:
            # Until the game has laid itself out in the smaller canvas, the
            # page's boxes put the old layout at the new offset: a tap there
            # can miss the button.
            b.wait_for(lambda: b.page()["height"] == height - top - bottom, "the canvas inside the safe area")
            for level in (1, 2):
                if b.button("Play"):
                    b.tap_button("Play")
                b.wait_for(lambda: b.button("Play") is None, "the title to go")
                b.drag(*level_solution(level))
                b.wait_for_event("level%d_success" % level, seconds=60)
                large_buttons(self, b)
                if level == 1:
                    b.tap_button("Next")
                    b.wait_for_event("level2_enter")
            close = b.wait_for(lambda: b.page()["adCloseButtons"], "the interstitial")[0]
            self.assertGreaterEqual(min(close["w"], close["h"]), 48, close)
            self.assertTrue(0 <= close["x"] and close["x"] + close["w"] <= width, close)
            self.assertTrue(top <= close["y"] and close["y"] + close["h"] <= height - bottom, close)
            x, y = close["x"] + close["w"] / 2, close["y"] + close["h"] / 2
            b.touch("touchStart", x, y)
            time.sleep(0.1)
            b.touch("touchEnd", x, y)
            b.wait_for(lambda: not b.page()["adCloseButtons"], "the interstitial to close")
        finally:
            b.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {}})
