#!/usr/bin/env python3
"""Writes the UI font for the web build: the desktop font cut down to the
characters the game can show (printable ASCII plus every character of the
string tables and the scene files), so the page downloads kilobytes, not
megabytes. The desktop loads the whole font and bakes the same glyphs.

usage: subset_font.py FONT ASSETS_DIR OUT.ttf
"""
import pathlib
import sys

from fontTools import subset


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    font, assets, out = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in ("resources/localizations", "scenes"):
        for path in sorted((assets / folder).rglob("*")):
            if path.is_file():
                chars.update(path.read_text(encoding="utf-8", errors="replace"))
    chars = {c for c in chars if c.isprintable()}
    options = subset.Options()
    options.font_number = 0
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # FontForge's time stamps: fontTools would say it drops them
    loaded = subset.load_font(font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(chars)))
    subsetter.subset(loaded)
    subset.save_font(loaded, out, options)
    print(f"subset_font: {len(chars)} characters -> {out}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
