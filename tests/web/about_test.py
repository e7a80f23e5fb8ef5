"""The web game's about panel: the privacy address it opens and the texts its
share button hands on are the desktop build's (its build/normal when there is
one, else the defaults of cmake/DominoesOptions.cmake). Run by browser_test.py."""
import re
import unittest

import browser_test
from browser_test import ROOT


def desktop_setting(name):
    cache = ROOT / "build" / "normal" / "CMakeCache.txt"
    if cache.exists():
        found = re.search("^%s:STRING=(.*)$" % name, cache.read_text(), re.M)
    else:
        found = re.search(r'^set\(%s "([^"]*)"' % name, (ROOT / "cmake" / "DominoesOptions.cmake").read_text(), re.M)
    assert found, "no desktop value of " + name
    return found.group(1)


class AboutPanelTest(browser_test.SiteTest):

    def test_the_about_panel_opens_the_desktops_privacy_address_and_shares_its_texts(self):
        b = self.fresh()
        b.js("window.openedUrls = []; window.open = (url) => { window.openedUrls.push(url); return {}; }")
        b.tap_button("About")
        b.tap_button("Privacy")
        b.wait_for(lambda: b.js("return window.openedUrls.length"), "the privacy address opened")
        self.assertEqual(b.js("return window.openedUrls"), [desktop_setting("DOM_PRIVACY_URL")])
        b.tap_button("Share")
        share = b.wait_for(lambda: [c["args"] for c in b.js("return window.dominoesNative.calls")
                                    if c["method"] == "shareString"], "the share call")
        self.assertIn(desktop_setting("DOM_SHARE_SUBJECT"), share[0])
        self.assertIn(desktop_setting("DOM_SHARE_BODY"), share[0])


if __name__ == "__main__":
    unittest.main()
