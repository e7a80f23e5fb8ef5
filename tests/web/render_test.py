"""Drawing on demand in the browser: a still page draws nothing, the first change draws at once.

Run by tests/web/browser_test.py (its harness and server), after its own suites.
window.dominoesPage.frameStats() gives the loop's ticks since the last call:
how many world steps each ran, whether it drew a picture, and how many
pointer events the page had received by then; "timed" names the ticks that
the still page's timer ran in place of an animation frame.
"""
import time
import unittest

import browser_test

# Counts the page's animation-frame requests (the game's loop asks for each).
RAF_COUNTER = """
if (!window.__rafAsked) {
  const raf = window.requestAnimationFrame.bind(window);
  window.__rafAsked = [];
  window.requestAnimationFrame = (callback) => { window.__rafAsked.push(performance.now()); return raf(callback); };
}
"""


class RenderOnDemandTest(browser_test.SiteTest):
    def fresh(self, query=""):
        b = super().fresh(query)
        b.js(RAF_COUNTER)
        return b

    def stats(self):
        return self.browser.js("return window.dominoesPage.frameStats()")

    def still_frames(self, seconds=1.0):
        """The records of `seconds` of a page left alone, after a second of world time to settle
        (the board of a freshly loaded level settles within about 35 world frames; a loaded
        machine gives the page fewer frames a second, each at most a tenth of a second of
        world time, so the settling is counted in steps, not seconds), and the page's picture
        from the start of those seconds.

        Checks that the page rests meanwhile: the world steps on, on the loop's timer, in
        step with the wall clock, and no animation frame is asked for once the page has been
        still for over half a second (from before these seconds: none of them may draw)."""
        self.stats()
        steps, deadline = 0, time.time() + 60
        while steps < 60:
            self.assertLess(time.time(), deadline, "the world stopped stepping")
            time.sleep(0.1)
            steps += sum(r["steps"] for r in self.stats()["records"])
        shown = self.browser.driver.get_screenshot_as_png()
        start = self.browser.js("const t = performance.now(); window.dominoesPage.frameStats(); return t")
        time.sleep(seconds)
        end, stats = self.browser.js("return [performance.now(), window.dominoesPage.frameStats()]")
        records = stats["records"]
        self.assertGreater(len([r for r in records if r["steps"] > 0]), 5, "the world stopped stepping")
        if not any(r["drawn"] for r in records):
            self.assertTrue(stats["still"] and stats["timed"], "a still page kept its animation frames")
            asked = self.browser.js("return window.__rafAsked.filter((t) => t > arguments[0])", start + 600)
            self.assertEqual(asked, [], "a still page asked for animation frames")
            # Each timer tick catches up the time since the last one (a loaded machine may
            # delay a tick past the 0.1 s clamp now and then; the last tick's time is not
            # stepped yet).
            due = (end - start) / 1000 * 60
            self.assertGreater(sum(r["steps"] for r in records), 0.8 * due - 4, "the resting world lost time")
        return records, shown

    def ticks_until(self, check, what):
        """The loop's ticks, each with whether the timer ran it, from now until one passes `check`."""
        ticks = []

        def found():
            stats = self.stats()
            ticks.extend((r, r["frame"] in stats["timed"]) for r in stats["records"])
            return any(check(r) for r, _ in ticks)
        self.browser.wait_for(found, what)
        return ticks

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
        # after that long still moment turns the ball and draws in the first
        # animation frame that steps after it (not in a timer tick).
        page = b.page()
        x, y = page["width"] * 0.5, page["height"] * 0.75
        b.touch("touchStart", x, y)
        records, _ = self.still_frames()
        self.assertEqual([r["frame"] for r in records if r["drawn"]], [], "a finger held still drew")
        inputs = records[-1]["inputs"]
        b.touch("touchMove", x + 30, y)
        after = lambda r: r["inputs"] > inputs and r["steps"] > 0  # noqa: E731
        first, timed = next(t for t in self.ticks_until(after, "a frame after the move") if after(t[0]))
        self.assertTrue(first["drawn"], first)
        self.assertFalse(timed, "the move waited for a timer tick")
        b.touch("touchEnd", x + 30, y)

    def test_a_drawn_frame_sets_no_gl_state_that_is_set_already(self):
        # Every WebGL call is a trip through the page's bindings and the
        # command buffer: the frame's renderers send a viewport, program,
        # vertex array, blend function, texture, clear colour or polygon
        # offset only when it changes. Counted while aiming and during the
        # ball's run (shadow pass, lit pass, lines, UI).
        b = self.fresh()
        b.js(STATE_COUNTER)
        b.tap_button("Play")
        b.wait_for(lambda: b.button("Play") is None, "the title to go")
        b.drag(*browser_test.level_solution(1))
        time.sleep(2)
        counted = b.js("return window.__glState")
        self.assertGreater(counted["frames"], 5, counted)
        self.assertGreater(counted["calls"].get("viewport", 0), 0, counted)
        self.assertEqual(counted["repeated"], {}, counted)


# Counts, per WebGL 2 state call, the calls that set what was set already
# (tracked from the first call on: what was set before is unknown), and the
# drawn frames (a clear of the default framebuffer starts one).
STATE_COUNTER = """
if (!window.__glState) {
  const seen = window.__glState = { frames: 0, calls: {}, repeated: {} };
  const known = new Map();
  let unit = 0, framebuffer = null;
  const proto = WebGL2RenderingContext.prototype;
  const keyed = {
    viewport: () => "viewport",
    useProgram: () => "program",
    bindVertexArray: () => "vertexArray",
    blendFunc: () => "blend",
    blendFuncSeparate: () => "blend",
    clearColor: () => "clearColor",
    polygonOffset: () => "polygonOffset",
    bindTexture: (args) => "texture" + unit + ":" + args[0],
  };
  let ids = 0;  // GL objects by a number of their own
  const id = (v) => (v && typeof v === "object" ? (v.__stateId || (v.__stateId = ++ids)) : v);
  const value = (name, args) =>
    JSON.stringify((name === "blendFunc" ? [args[0], args[1], args[0], args[1]] : args).map(id));
  for (const name of Object.keys(keyed)) {
    const original = proto[name];
    proto[name] = function (...args) {
      const key = keyed[name](args), now = value(name, args);
      seen.calls[name] = (seen.calls[name] || 0) + 1;
      if (known.get(key) === now) seen.repeated[name] = (seen.repeated[name] || 0) + 1;
      known.set(key, now);
      return original.apply(this, args);
    };
  }
  const activeTexture = proto.activeTexture;
  proto.activeTexture = function (texture) { unit = texture - this.TEXTURE0; return activeTexture.call(this, texture); };
  const bindFramebuffer = proto.bindFramebuffer;
  proto.bindFramebuffer = function (target, fb) { framebuffer = fb; return bindFramebuffer.call(this, target, fb); };
  const clear = proto.clear;
  proto.clear = function (mask) { if (!framebuffer) seen.frames += 1; return clear.call(this, mask); };
}
"""


if __name__ == "__main__":
    unittest.main()
