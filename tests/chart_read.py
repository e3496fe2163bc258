#!/usr/bin/python3
"""Reads a chart file orvautil stats drew, with programs other than the
one that drew it, and prints what it found on one line:

    png WIDTHxHEIGHT COLOURS bars|no-bars   (Pillow)
    svg WIDTHxHEIGHT N bars                  (xml.etree: the viewBox and the
                                              shapes filled in the bars' colour)

Exit status 1 when the file cannot be read."""

import sys
import xml.etree.ElementTree as ET

BAR = (46, 102, 178)  # the bars' colour: cairo's 0.18, 0.40, 0.70


def png(path):
    from PIL import Image
    with Image.open(path) as im:
        im.load()
        rgb = im.convert("RGB")
        colours = rgb.getcolors(maxcolors=1 << 24)
        bars = any(abs(c[1][0] - BAR[0]) <= 1 and abs(c[1][1] - BAR[1]) <= 1
                   and abs(c[1][2] - BAR[2]) <= 1 for c in colours)
        return "png %dx%d %s %s" % (im.width, im.height,
                                    "many-colours" if len(colours) > 1 else "one-colour",
                                    "bars" if bars else "no-bars")


def svg(path):
    root = ET.parse(path).getroot()
    if root.tag != "{http://www.w3.org/2000/svg}svg":
        raise ValueError("not an SVG document: " + root.tag)
    box = root.get("viewBox").split()
    bars = sum(1 for e in root.iter()
               if "fill:rgb(18%,40%,70%)" in (e.get("style") or "").replace(" ", ""))
    return "svg %sx%s %d bars" % (box[2], box[3], bars)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    try:
        print(png(path) if kind == "png" else svg(path))
    except Exception as e:  # the reader's own words about a bad file
        print("cannot read %s: %s" % (path, e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
