#!/usr/bin/env python3
"""Draws the small resource and count icons of the top bar (16 x 16, assets/ui/icons/<kind>.png).

    python3 tools/icon_art/make_icons.py [OUT_DIR]    (default assets/ui/icons)

Each icon is a few filled shapes with a dark outline, sampled 4 x 4 per pixel for soft edges.
Only the standard library is used (zlib for the PNG data).
"""
import math
import os
import struct
import sys
import zlib

SIZE = 16
SS = 4  # samples per pixel and axis

OUTLINE = (0x2E, 0x24, 0x33)


def hexc(s):
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def poly(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                c = not c
        return c
    return inside


def grown(shape_fn, d):
    """The shape widened by d pixels (for the outline), by sampling around the point."""
    offs = [(d * math.cos(a), d * math.sin(a)) for a in [i * math.pi / 4 for i in range(8)]]
    return lambda x, y: shape_fn(x, y) or any(shape_fn(x + ox, y + oy) for ox, oy in offs)


def render(layers):
    """layers: list of (shape, colour), drawn in order; each shape also gets an outline below."""
    px = [[(0, 0, 0, 0.0)] * SIZE for _ in range(SIZE)]
    stack = []
    for shape, colour in layers:
        stack.append((grown(shape, 0.9), OUTLINE))
    for shape, colour in layers:
        stack.append((shape, colour))
    for y in range(SIZE):
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    fx = x + (sx + 0.5) / SS
                    fy = y + (sy + 0.5) / SS
                    col = None
                    for shape, c in stack:
                        if shape(fx, fy):
                            col = c
                    if col:
                        acc[0] += col[0]
                        acc[1] += col[1]
                        acc[2] += col[2]
                        acc[3] += 1
            n = acc[3]
            if n:
                px[y][x] = (acc[0] / n, acc[1] / n, acc[2] / n, n / (SS * SS))
    return px


def write_png(path, px):
    raw = b""
    for row in px:
        raw += b"\x00" + b"".join(struct.pack("BBBB", int(r), int(g), int(b), int(round(a * 255))) for r, g, b, a in row)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


SKIN = hexc("E8C39E")
ROBE = hexc("D9822B")
ROBE_SHADE = hexc("B5651C")
WHITE = hexc("F4EFE2")
SHORTS = hexc("4F6A8A")
GREEN = hexc("6E9E4E")
BLUE = hexc("5F7FA8")
MOON = hexc("F2E3A0")
MOON_SHADE = hexc("D9C46E")
GOLD = hexc("E0BE6A")
LEAF = hexc("7FBF6A")
LEAF_SHADE = hexc("4E7D3A")


def figure(cx, top, scale, body, lower=None):
    head = circle(cx, top + 2.3 * scale, 2.2 * scale)
    w = 3.6 * scale
    torso = poly([(cx - w * 0.6, top + 4.8 * scale), (cx + w * 0.6, top + 4.8 * scale),
                  (cx + w, top + 11.5 * scale), (cx - w, top + 11.5 * scale)])
    parts = [(torso, body), (head, SKIN)]
    if lower:
        legs = poly([(cx - w * 0.8, top + 9 * scale), (cx + w * 0.8, top + 9 * scale),
                     (cx + w * 0.8, top + 11.5 * scale), (cx - w * 0.8, top + 11.5 * scale)])
        parts.insert(1, (legs, lower))
    return parts


ICONS = {
    # A monk in his saffron robe, the sash over one shoulder.
    "monks": figure(8, 1.5, 1.12, ROBE) + [(poly([(5.5, 7.2), (7.2, 6.6), (11.6, 14.3), (9.6, 14.3)]), ROBE_SHADE)],
    # A temple boy: white shirt, dark shorts.
    "boys": figure(8, 3.0, 1.0, WHITE, SHORTS),
    # Two villagers side by side.
    "villagers": figure(5.3, 3.5, 0.92, GREEN) + figure(10.9, 2.5, 0.95, BLUE),
    # The full moon of the holy day.
    "wan_phra": [(circle(8, 8, 6.0), MOON), (circle(6.2, 6.5, 1.3), MOON_SHADE), (circle(10.0, 10.2, 0.9), MOON_SHADE)],
    # A star.
    "renown": [(poly([(8 + 6.5 * math.cos(math.pi * (0.5 + 0.4 * i)) * (1 if i % 2 == 0 else 0.45),
                       8.6 - 6.5 * math.sin(math.pi * (0.5 + 0.4 * i)) * (1 if i % 2 == 0 else 0.45))
                      for i in range(10)]), GOLD)],
    # A leaf for calm.
    "calm": [(poly([(3, 13), (4, 7), (8, 3.5), (13, 3), (12.5, 8), (9, 12)]), LEAF),
             (poly([(3.5, 12.6), (11.6, 4.4), (12.0, 4.9), (4.0, 13.1)]), LEAF_SHADE)],
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "ui", "icons")
    os.makedirs(out, exist_ok=True)
    for kind, layers in ICONS.items():
        write_png(os.path.join(out, kind + ".png"), render(layers))
    print("icon_art: %d icons in %s" % (len(ICONS), os.path.normpath(out)))


if __name__ == "__main__":
    main()
