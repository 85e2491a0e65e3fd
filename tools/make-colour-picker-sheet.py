#!/usr/bin/env python3
"""Draws the colour picker's sprite sheet and writes it as an RGBA PNG and a
sprite-frame property list (format 2) under resources/extensions/.

Only the standard library is used. The results are committed; run this again
only after changing a drawing:

    python3 tools/make-colour-picker-sheet.py

Geometry the pickers rely on: the panel is 196 x 176 points; the hue ring
(160 x 160) sits 8 points inside its lower-left corner, so its centre is 10
points left of the panel centre, with the band between radius 59 and 80; the
saturation-brightness disc (120 x 120) sits 28 points inside, concentric.
"""
import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "resources", "extensions")
NAME = "CCControlColourPickerSpriteSheet"


def write_png(path, width, height, pixels):
    """pixels: list of rows (top row first), each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) \
        + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def hsv_to_rgb(h, s, v):
    h = (h % 360.0) / 60.0
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]


def clamp8(x):
    return max(0, min(255, int(round(x))))


def coverage(d, radius):
    """Antialiased inside-ness of a pixel centre at distance d from a circle edge."""
    return max(0.0, min(1.0, radius - d + 0.5))


def image(width, height, colour_at):
    """colour_at(x, y) with y upwards (GL orientation), pixel centres."""
    rows = []
    for row in range(height):
        y = height - row - 0.5
        rows.append([colour_at(col + 0.5, y) for col in range(width)])
    return rows


def panel(w, h):
    def at(x, y):
        edge = min(x, y, w - x, h - y)
        if edge < 2:
            return (90, 90, 96, 255)
        return (48, 48, 54, 235)
    return image(w, h, at)


def hue_ring(size, inner, outer):
    c = size / 2.0

    def at(x, y):
        dx, dy = x - c, y - c
        d = math.hypot(dx, dy)
        a = coverage(d, outer) * (1.0 - coverage(d, inner))
        if a <= 0:
            return (0, 0, 0, 0)
        # The picker reads hue as atan2 + 180 degrees: red straight left.
        hue = math.degrees(math.atan2(dy, dx)) + 180.0
        r, g, b = hsv_to_rgb(hue, 1.0, 1.0)
        return (clamp8(r * 255), clamp8(g * 255), clamp8(b * 255), clamp8(a * 255))
    return image(size, size, at)


def disc(size, colour_at):
    c = size / 2.0

    def at(x, y):
        a = coverage(math.hypot(x - c, y - c), c - 0.5)
        if a <= 0:
            return (0, 0, 0, 0)
        r, g, b, alpha = colour_at(x, y)
        return (r, g, b, clamp8(alpha * a))
    return image(size, size, at)


def marker(size):
    c = size / 2.0

    def at(x, y):
        d = math.hypot(x - c, y - c)
        ring = coverage(d, c - 1) * (1.0 - coverage(d, c - 4))
        dark = coverage(d, c - 0.2) * (1.0 - coverage(d, c - 1))
        if ring > 0:
            return (255, 255, 255, clamp8(ring * 255))
        if dark > 0:
            return (0, 0, 0, clamp8(dark * 200))
        return (0, 0, 0, 0)
    return image(size, size, at)


def main():
    disc_size = 120
    box = 35.0
    frames = [
        ("menuColourPanelBackground.png", panel(196, 176)),
        ("huePickerBackground.png", hue_ring(160, 59, 80)),
        # White disc tinted with the hue by the node colour.
        ("colourPickerBackground.png", disc(disc_size, lambda x, y: (255, 255, 255, 255))),
        # Saturation falls from left to right across the box: white fades in.
        ("colourPickerOverlay.png",
         disc(disc_size, lambda x, y: (255, 255, 255, max(0.0, min(1.0, (x - box) / (disc_size / 2))) * 255))),
        # Brightness rises from bottom to top: black fades out.
        ("colourPickerShadow.png",
         disc(disc_size, lambda x, y: (0, 0, 0, (1.0 - max(0.0, min(1.0, (y - box) / (disc_size / 2)))) * 255))),
        ("colourPicker.png", marker(16)),
    ]

    # Shelf packing, one pixel of padding between frames.
    sheet_w = 512
    x = y = shelf = 0
    placed = []
    for name, pixels in frames:
        fw, fh = len(pixels[0]), len(pixels)
        if x + fw > sheet_w:
            x, y, shelf = 0, y + shelf + 1, 0
        placed.append((name, x, y, fw, fh, pixels))
        x += fw + 1
        shelf = max(shelf, fh)
    sheet_h = 1
    while sheet_h < y + shelf:
        sheet_h *= 2

    canvas = [[(0, 0, 0, 0)] * sheet_w for _ in range(sheet_h)]
    for _, fx, fy, fw, fh, pixels in placed:
        for row in range(fh):
            canvas[fy + row][fx:fx + fw] = pixels[row]

    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, NAME + ".png"), sheet_w, sheet_h, canvas)

    entries = []
    for name, fx, fy, fw, fh, _ in placed:
        entries.append(
            "\t\t<key>%s</key>\n\t\t<dict>\n"
            "\t\t\t<key>frame</key>\n\t\t\t<string>{{%d,%d},{%d,%d}}</string>\n"
            "\t\t\t<key>offset</key>\n\t\t\t<string>{0,0}</string>\n"
            "\t\t\t<key>rotated</key>\n\t\t\t<false/>\n"
            "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>{{0,0},{%d,%d}}</string>\n"
            "\t\t\t<key>sourceSize</key>\n\t\t\t<string>{%d,%d}</string>\n"
            "\t\t</dict>\n" % (name, fx, fy, fw, fh, fw, fh, fw, fh))
    plist = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" '
        '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
        '<plist version="1.0">\n<dict>\n\t<key>frames</key>\n\t<dict>\n' + "".join(entries) +
        "\t</dict>\n\t<key>metadata</key>\n\t<dict>\n"
        "\t\t<key>format</key>\n\t\t<integer>2</integer>\n"
        "\t\t<key>size</key>\n\t\t<string>{%d,%d}</string>\n"
        "\t\t<key>textureFileName</key>\n\t\t<string>%s.png</string>\n"
        "\t</dict>\n</dict>\n</plist>\n" % (sheet_w, sheet_h, NAME))
    with open(os.path.join(OUT, NAME + ".plist"), "w") as f:
        f.write(plist)


if __name__ == "__main__":
    main()
