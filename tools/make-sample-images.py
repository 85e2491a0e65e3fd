#!/usr/bin/env python3
"""Draws the pictures of the sample games and writes them as RGBA PNGs.

Only the standard library is used (zlib + struct write the PNG). The results
are committed; run this again only after changing a drawing:

    python3 tools/make-sample-images.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) \
        + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png)


def clamp(v):
    return max(0, min(255, int(round(v))))


def coverage(distance):
    """Anti-aliased edge: 1 inside, 0 outside, a one-pixel ramp between."""
    return max(0.0, min(1.0, 0.5 - distance))


def canvas(width, height, shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 floats, sampled at pixel centres."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            r, g, b, a = shade(x + 0.5, y + 0.5)
            row.append((clamp(r * 255), clamp(g * 255), clamp(b * 255), clamp(a * 255)))
        rows.append(row)
    return rows


def ellipse_distance(x, y, cx, cy, rx, ry):
    # Approximate signed distance to an ellipse, in pixels.
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1.0) * min(rx, ry)


def bunny(x, y):
    """A white rabbit head with long ears, pink inner ears and dark eyes (26x37)."""
    body = min(
        ellipse_distance(x, y, 13, 27, 10.5, 9),      # head
        ellipse_distance(x, y, 8, 11, 3.2, 10),       # left ear
        ellipse_distance(x, y, 18, 11, 3.2, 10),      # right ear
    )
    a = coverage(body)
    if a <= 0:
        return (0, 0, 0, 0)
    inner = min(ellipse_distance(x, y, 8, 12, 1.4, 7), ellipse_distance(x, y, 18, 12, 1.4, 7))
    eye = min(ellipse_distance(x, y, 9, 26, 1.6, 2), ellipse_distance(x, y, 17, 26, 1.6, 2))
    nose = ellipse_distance(x, y, 13, 30.5, 1.8, 1.2)
    r, g, b = 0.96, 0.96, 0.98
    # A soft grey outline keeps the sprite readable on light backgrounds.
    rim = coverage(body + 1.2)
    r, g, b = [c * rim + 0.55 * (1 - rim) for c in (r, g, b)]
    t = coverage(inner)
    r, g, b = r * (1 - t) + 0.98 * t, g * (1 - t) + 0.62 * t, b * (1 - t) + 0.72 * t
    t = coverage(eye)
    r, g, b = r * (1 - t) + 0.1 * t, g * (1 - t) + 0.1 * t, b * (1 - t) + 0.15 * t
    t = coverage(nose)
    r, g, b = r * (1 - t) + 0.9 * t, g * (1 - t) + 0.35 * t, b * (1 - t) + 0.45 * t
    return (r, g, b, a)


def ball(x, y):
    """A shaded orange ball (48x48) lit from the upper left."""
    d = math.hypot(x - 24, y - 24)
    a = coverage(d - 22)
    if a <= 0:
        return (0, 0, 0, 0)
    light = max(0.0, 1.0 - math.hypot(x - 17, y - 16) / 30.0)
    r = 0.85 + 0.15 * light
    g = 0.38 + 0.5 * light * light
    b = 0.1 + 0.6 * light ** 4
    return (r, g, b, a)


def star(x, y):
    """A five-pointed yellow star (40x40)."""
    cx, cy = 20, 21
    angle = math.atan2(y - cy, x - cx) + math.pi / 2
    sector = (angle % (2 * math.pi / 5)) / (2 * math.pi / 5)
    # Radius of the star outline in this direction: points at the sector edges.
    radius = 8 + 11 * abs(sector - 0.5) * 2
    d = math.hypot(x - cx, y - cy) - radius
    a = coverage(d)
    if a <= 0:
        return (0, 0, 0, 0)
    glow = 1.0 - min(1.0, math.hypot(x - cx, y - cy) / 19.0)
    return (1.0, 0.8 + 0.2 * glow, 0.15 + 0.5 * glow, a)


def ground(x, y):
    """A 64x64 tile of grass over earth that repeats across the floor."""
    wave = 10 + 3 * math.sin(x / 64 * 2 * math.pi * 2)
    if y < wave:
        shade = 0.85 + 0.15 * math.sin(x * 1.7) * math.sin(y * 2.3)
        return (0.28 * shade, 0.7 * shade, 0.25 * shade, 1.0)
    speck = (int(x * 7 + y * 13) % 11 == 0)
    base = 0.45 if not speck else 0.35
    return (base + 0.1, base * 0.7, base * 0.4, 1.0)


def save(relative, width, height, shade):
    path = os.path.join(ROOT, relative)
    write_png(path, width, height, canvas(width, height, shade))
    print("wrote", relative)


def main():
    save("samples/res/bunny.png", 26, 37, bunny)
    save("samples/res/ball.png", 48, 48, ball)
    save("samples/res/star.png", 40, 40, star)
    save("samples/res/ground.png", 64, 64, ground)
    save("samples/bunnymark/res/bunny.png", 26, 37, bunny)
    save("bench/love-bunnymark/bunny.png", 26, 37, bunny)


if __name__ == "__main__":
    main()
