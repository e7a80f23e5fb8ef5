#!/usr/bin/env python3
"""A picture of the installed app's icon as home screens show it (docs/web-icon.png).

usage: web/icon_preview.py SITE_DIR OUT.png

Takes the site's maskable 512 px icon and cuts it as launchers do (a circle,
a rounded square), beside the plain 192 px icon and the apple-touch-icon with
iOS's rounded corners, each over its label, on a home screen's dark wallpaper.
"""
import pathlib
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def one(site, stem):
    found = sorted(pathlib.Path(site).glob(stem + ".*.png"))
    if not found:
        raise SystemExit("icon_preview: no %s.<hash>.png in %s" % (stem, site))
    return Image.open(found[0]).convert("RGBA")


def cut(icon, size, radius):
    icon = icon.resize((size, size), Image.LANCZOS)
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, size - 1, size - 1), radius=radius, fill=255)
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    out.paste(icon, (0, 0), mask)
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    site, out = sys.argv[1], sys.argv[2]
    size = 144
    tiles = [("Android, round", cut(one(site, "icon-maskable-512"), size, size // 2)),
             ("Android, rounded", cut(one(site, "icon-maskable-512"), size, size // 4)),
             ("iOS", cut(one(site, "apple-touch-icon"), size, int(size * 0.225))),
             ("browser tab", one(site, "icon-192").resize((size, size), Image.LANCZOS))]
    width, height = 40 + len(tiles) * (size + 40), size + 110
    picture = Image.new("RGBA", (width, height), "#2b3a55")
    draw = ImageDraw.Draw(picture)
    for y in range(height):  # a wallpaper's soft gradient
        shade = int(30 + 40 * y / height)
        draw.line([(0, y), (width, y)], fill=(shade, shade + 12, shade + 40, 255))
    font = ImageFont.truetype(FONT, 22)
    small = ImageFont.truetype(FONT, 15)
    for i, (what, tile) in enumerate(tiles):
        x = 40 + i * (size + 40)
        picture.alpha_composite(tile, (x, 24))
        for text, f, y, color in (("Dominoes", font, size + 34, "#ffffff"), (what, small, size + 66, "#c8cedc")):
            w = draw.textlength(text, font=f)
            draw.text((x + (size - w) / 2, y), text, font=f, fill=color)
    picture.convert("RGB").save(out, optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
