#!/usr/bin/env python3
"""Puts one build of the web page together as an installable, offline app.

usage: make_site.py GAME_DIR PAGE_DIR ICON_SVG SITE_DIR

GAME_DIR holds what emcc wrote (game.js, game.wasm, game.data), PAGE_DIR the
page's sources (web/page: index.html, page.js, sw.js), ICON_SVG the
program's icon (packaging/dominoes.svg). SITE_DIR is replaced as a whole by:

- every file of the build under a name that carries its content's hash
  (game.<hash>.js, game.<hash>.wasm, game.<hash>.data, page.<hash>.js, the
  icons, manifest.<hash>.webmanifest), so a name never means two contents
  and a browser may keep them for good;
- index.html, naming those files and the build's id, and favicon.ico;
- sw.js, the service worker that precaches exactly these files in a cache
  named after the build's id (web/page/sw.js).

The icons are drawn from the SVG (Debian's python3-cairosvg) and packed by
Pillow (python3-pil): 192 and 512 px as they are, 192 and 512 px
"maskable" (the picture inside the middle 80 %, the background colour to the
edges, since the home screen cuts its own shape), a 180 px apple-touch-icon
(maskable too: iOS rounds the corners itself) and favicon.ico (16, 32, 48).
"""
import hashlib
import io
import json
import os
import pathlib
import shutil
import sys
import tempfile

NAME = "Dominoes"
BACKGROUND = "#1d2430"  # the page's own colour (web/page/index.html)
ICON_BACKGROUND = "#1d2b45"  # the icon's own square


def content_hash(data):
    return hashlib.sha256(data).hexdigest()[:16]


def hashed_name(name, data):
    stem, ext = name.split(".", 1)
    return "%s.%s.%s" % (stem, content_hash(data), ext)


def render_icons(svg):
    import cairosvg
    from PIL import Image

    def plain(size):
        return Image.open(io.BytesIO(cairosvg.svg2png(bytestring=svg, output_width=size, output_height=size)))

    def maskable(size):
        # The picture at 80 % in the middle of a full-bleed square of its colour.
        inner = plain(int(size * 0.8))
        out = Image.new("RGBA", (size, size), ICON_BACKGROUND)
        offset = (size - inner.width) // 2
        out.alpha_composite(inner.convert("RGBA"), (offset, offset))
        return out.convert("RGB")

    def png(image):
        buffer = io.BytesIO()
        image.save(buffer, "PNG", optimize=True)
        return buffer.getvalue()

    icons = {
        "icon-192.png": png(plain(192)),
        "icon-512.png": png(plain(512)),
        "icon-maskable-192.png": png(maskable(192)),
        "icon-maskable-512.png": png(maskable(512)),
        "apple-touch-icon.png": png(maskable(180)),
    }
    ico = io.BytesIO()
    plain(48).save(ico, "ICO", sizes=[(16, 16), (32, 32), (48, 48)])
    return icons, ico.getvalue()


def build(game_dir, page_dir, icon_svg, site):
    files = {}  # hashed name -> bytes
    names = {}  # plain name -> hashed name

    def add(name, data):
        names[name] = hashed_name(name, data)
        files[names[name]] = data

    for name in ("game.js", "game.wasm", "game.data"):
        add(name, (game_dir / name).read_bytes())
    icons, favicon = render_icons(icon_svg.read_bytes())
    for name, data in icons.items():
        add(name, data)

    icon = lambda name, size, purpose: {"src": names[name], "sizes": "%dx%d" % (size, size), "type": "image/png",
                                        "purpose": purpose}
    manifest = {
        "name": NAME,
        "short_name": NAME,
        "description": "Turn the ball, bounce its path off the mirrors and knock every domino down.",
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "fullscreen",
        "display_override": ["fullscreen", "standalone"],
        "orientation": "portrait",
        "theme_color": BACKGROUND,
        "background_color": BACKGROUND,
        "categories": ["games", "puzzle"],
        "icons": [icon("icon-192.png", 192, "any"), icon("icon-512.png", 512, "any"),
                  icon("icon-maskable-192.png", 192, "maskable"), icon("icon-maskable-512.png", 512, "maskable")],
    }
    add("manifest.webmanifest", (json.dumps(manifest, indent=1) + "\n").encode())
    add("page.js", (page_dir / "page.js").read_bytes())

    # The build is named by its files: the same files, the same id.
    build_id = content_hash("\n".join(sorted(files)).encode())
    precached = sorted(files) + ["favicon.ico"]
    table = {"id": build_id, "files": {plain: names[plain] for plain in sorted(names)}}

    index = (page_dir / "index.html").read_text()
    for plain in ("page.js", "manifest.webmanifest", "apple-touch-icon.png", "icon-192.png"):
        marker = '"%s"' % plain
        if marker not in index:
            raise SystemExit("make_site: %s does not name %s" % (page_dir / "index.html", plain))
        index = index.replace(marker, '"%s"' % names[plain])
    index = index.replace("/*@build@*/null", json.dumps(table, separators=(",", ":")))
    worker = (page_dir / "sw.js").read_text().replace(
        "/*@build@*/null", json.dumps({"id": build_id, "files": precached}, indent=1))
    if build_id not in index or build_id not in worker:
        raise SystemExit("make_site: the page or the service worker has no /*@build@*/null to fill in")

    # Written beside the site and swapped in whole: a server that serves the
    # folder never sees half of one build and half of another.
    site.parent.mkdir(parents=True, exist_ok=True)
    staging = pathlib.Path(tempfile.mkdtemp(prefix=site.name + ".new-", dir=site.parent))
    for name, data in files.items():
        (staging / name).write_bytes(data)
    (staging / "favicon.ico").write_bytes(favicon)
    (staging / "index.html").write_text(index)
    (staging / "sw.js").write_text(worker)
    os.chmod(staging, 0o755)
    old = None
    if site.exists():
        old = site.parent / (site.name + ".old")
        shutil.rmtree(old, ignore_errors=True)
        site.rename(old)
    staging.rename(site)
    if old:
        shutil.rmtree(old, ignore_errors=True)
    return build_id


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    game_dir, page_dir, icon_svg, site = (pathlib.Path(a) for a in sys.argv[1:])
    for need in (game_dir / "game.js", game_dir / "game.wasm", game_dir / "game.data", page_dir / "index.html",
                 page_dir / "page.js", page_dir / "sw.js", icon_svg):
        if not need.is_file():
            print("make_site: %s is missing" % need, file=sys.stderr)
            return 1
    build_id = build(game_dir, page_dir, icon_svg, site)
    print("make_site: build %s in %s" % (build_id, site))
    return 0


if __name__ == "__main__":
    sys.exit(main())
