#!/usr/bin/env python3
"""Writes a small bitmap font for the label benchmark: a BMFont text
description (font.fnt) and its page image (font.png), 95 printable ASCII
characters in 10 x 18 cells. The glyphs are plain patterns: the benchmark
measures drawing, not lettering. Standard library only.

    make-bitmap-font.py OUT_DIR
"""
import os
import struct
import sys
import zlib

CELL_W, CELL_H, ADVANCE, LINE = 10, 18, 10, 18
COLUMNS = 16
FIRST, LAST = 32, 126


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    count = LAST - FIRST + 1
    rows_of_cells = (count + COLUMNS - 1) // COLUMNS
    width, height = 256, 128
    assert COLUMNS * CELL_W <= width and rows_of_cells * CELL_H <= height
    pixels = [[0] * (width * 4) for _ in range(height)]
    lines = [
        'info face="Labelmark" size=16 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=0,0',
        "common lineHeight=%d base=14 scaleW=%d scaleH=%d pages=1 packed=0" % (LINE, width, height),
        'page id=0 file="font.png"',
        "chars count=%d" % count,
    ]
    for index, code in enumerate(range(FIRST, LAST + 1)):
        x0 = (index % COLUMNS) * CELL_W
        y0 = (index // COLUMNS) * CELL_H
        if code != 32:
            for y in range(3, CELL_H - 3):
                for x in range(1, CELL_W - 2):
                    # A pattern of the code's bits: every glyph differs.
                    if (code >> ((x + y) % 7)) & 1 or y in (3, CELL_H - 4):
                        p = pixels[y0 + y]
                        p[(x0 + x) * 4:(x0 + x) * 4 + 4] = [255, 255, 255, 255]
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                     % (code, x0, y0, CELL_W, CELL_H, ADVANCE))
    with open(os.path.join(out, "font.png"), "wb") as f:
        f.write(png(width, height, pixels))
    with open(os.path.join(out, "font.fnt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
