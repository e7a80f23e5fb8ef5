"""Drawing on demand in the browser: a still page draws nothing, the first change draws at once.

Run by tests/web/browser_test.py (its harness and server), after its own suites.
window.dominoesPage.frameStats() gives the animation frames since the last
call: how many world steps each ran, whether it drew a picture, and how many
pointer events the page had received by then.
"""
import time
import unittest

import browser_test


class RenderOnDemandTest(browser_test.SiteTest):
    def stats(self):
        return self.browser.js("return window.dominoesPage.frameStats()")

    def still_frames(self, seconds=1.0):
        """The records of `seconds` of a page left alone, after a second of world time to settle
        (the board of a freshly loaded level settles within about 35 world frames; a loaded
        machine gives the page fewer frames a second, each at most a tenth of a second of
        world time, so the settling is counted in steps, not seconds), and the page's picture
        from the start of those seconds."""
        self.stats()
        steps, deadline = 0, time.time() + 60
        while steps < 60:
            self.assertLess(time.time(), deadline, "the world stopped stepping")
            time.sleep(0.1)
            steps += sum(r["steps"] for r in self.stats()["records"])
        shown = self.browser.driver.get_screenshot_as_png()
        time.sleep(seconds)
        records = self.stats()["records"]
        self.assertGreater(len([r for r in records if r["steps"] > 0]), 5, "the world stopped stepping")
        return records, shown

    def test_a_still_page_draws_nothing_and_keeps_its_picture(self):
        b = self.fresh()
        records, shown = self.still_frames()
        self.assertEqual([r["frame"] for r in records if r["drawn"]], [], "the still title screen drew")
        # Not drawing leaves the last picture on the canvas (no cleared buffer).
        self.assertEqual(b.driver.get_screenshot_as_png(), shown)

        # A tap on Play hides the title panel: drawn in the frame that steps past it.
        b.tap_button("Play")
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        self.assertTrue([r for r in self.stats()["records"] if r["drawn"]], "the tap drew nothing")
        self.assertNotEqual(b.driver.get_screenshot_as_png(), shown)

        # A finger held still while aiming draws nothing; its first move
        # turns the ball and draws in the first frame that steps after it.
        page = b.page()
        x, y = page["width"] * 0.5, page["height"] * 0.75
        b.touch("touchStart", x, y)
        records, _ = self.still_frames()
        self.assertEqual([r["frame"] for r in records if r["drawn"]], [], "a finger held still drew")
        inputs = records[-1]["inputs"]
        b.touch("touchMove", x + 30, y)
        after = b.wait_for(lambda: [r for r in self.stats()["records"] if r["inputs"] > inputs and r["steps"] > 0],
                           "a frame after the move")
        self.assertTrue(after[0]["drawn"], after[:3])
        b.touch("touchEnd", x + 30, y)


if __name__ == "__main__":
    unittest.main()
