"""The settings panel in the browser at a phone's size, by touch: sound and
vibration switches and the language, kept across a reload, and the calls to
navigator.vibrate on the ball's first hit and the win only while on.

Run by browser_test.py's main(), which imports this module beside it.
"""
import time
import unittest

from browser_test import level_solution
import browser_test

# Recorded before the page's own script runs: every navigator.vibrate call
# of this page load, in order.
VIBRATE_SPY = """
window.vibrateCalls = [];
const original = navigator.vibrate ? navigator.vibrate.bind(navigator) : null;
navigator.vibrate = function (pattern) {
  window.vibrateCalls.push(Array.isArray(pattern) ? pattern.slice() : [pattern]);
  return original ? original(pattern) : true;
};
"""


class SettingsTest(browser_test.SiteTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": VIBRATE_SPY})

    def texts(self):
        return self.browser.page()["texts"]

    def win_level_1(self):
        b = self.browser
        b.tap_button("Play")
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        turn, speed = level_solution(1)
        b.drag(turn, speed)
        b.wait_for_event("level1_success")
        b.wait_for(lambda: b.button("Home"), "the level-complete panel")
        time.sleep(0.3)

    def open_settings(self):
        b = self.browser
        b.tap_button("Settings")
        return b.wait_for(lambda: b.button("Sound"), "the settings panel")

    def test_the_settings_work_by_touch_and_survive_a_reload(self):
        b = self.fresh()
        # Vibration on (the default): one short pulse on the first hit, a pattern at the win.
        self.win_level_1()
        calls = b.js("return window.vibrateCalls")
        self.assertEqual(calls, [[40], [60, 80, 60, 80, 160]])
        self.assertIn("complete", b.js("return window.dominoesPage.soundsPlayed"))
        b.tap_button("Home")
        b.wait_for(lambda: b.button("Settings"), "the title screen")

        self.open_settings()
        # Every key is a touch target of 48 CSS pixels and more, on the screen.
        page = b.page()
        for name in ("Sound", "Vibration", "English", "Chinese", "SystemLanguage", "CloseSettings"):
            key = b.button(name)
            self.assertIsNotNone(key, name)
            self.assertGreaterEqual(min(key["w"], key["h"]), 48, name)
            self.assertTrue(0 <= key["x"] and key["x"] + key["w"] <= page["width"], name)
            self.assertTrue(0 <= key["y"] and key["y"] + key["h"] <= page["height"], name)
        self.assertIn("Sound: on", self.labels())
        self.assertIn("Vibration: on", self.labels())  # Chromium offers navigator.vibrate
        b.tap_button("Sound")
        b.wait_for(lambda: "Sound: off" in self.labels(), "the sound switched off")
        b.tap_button("Vibration")
        b.wait_for(lambda: "Vibration: off" in self.labels(), "the vibration switched off")
        b.tap_button("Chinese")
        b.wait_for(lambda: "设置" in self.texts(), "the Chinese texts")
        self.assertIn("点击开始", self.texts())
        self.assertEqual(b.page()["textsWithoutGlyphs"], [])
        self.assertEqual(b.js("return window.localStorage.getItem('dominoes:sound')"), "i:0")
        self.assertEqual(b.js("return window.localStorage.getItem('dominoes:language')"), "s:zh")

        # A reload starts with what was chosen: Chinese, no sound, no vibration.
        b.load(self.url)
        self.assertIn("点击开始", self.texts())
        self.open_settings()
        self.assertIn("声音：关", self.labels())
        self.assertIn("振动：关", self.labels())
        b.tap_button("CloseSettings")
        b.wait_for(lambda: b.button("Sound") is None, "the panel to close")
        self.win_level_1()
        self.assertEqual(b.js("return window.vibrateCalls"), [])
        self.assertEqual(b.js("return window.dominoesPage.soundsPlayed"), [])

    def test_switching_the_sound_off_stops_the_clips_playing(self):
        b = self.fresh()
        self.open_settings()
        before = b.js("return window.dominoesPage.soundsStopped")
        b.tap_button("Sound")
        b.wait_for(lambda: b.js("return window.dominoesPage.soundsStopped") == before + 1, "the clips to stop")

    def labels(self):
        return [k.get("label") for k in self.browser.page()["buttons"]]


if __name__ == "__main__":
    unittest.main()
