"""Trees of the three sets (large trees, groves, bushes), several looks each:
assets/trees/<set>_<n>.png. A tree stands on its trunk's foot at the bottom middle of its picture."""

import math

from common import Job, Svg, mix, rng, shade

GREENS = [
    ("leaf_lit", "leaf", "leaf_dark"),
    ("#7fa843", "#5b8a2f", "#34561c"),
    ("#6c9a4a", "#4a7a36", "#2b4d22"),
    ("#8aa83c", "#66862c", "#3f5a1c"),
]


def crown(svg, r, cx, cy, rx, ry, n, greens, blob=(4.0, 7.0)):
    """A leafy crown of overlapping blobs, lit from the upper left."""
    lit, mid, dark = greens
    blobs = []
    for _ in range(n):
        a = r.uniform(0, 2 * math.pi)
        rr = r.uniform(0, 1) ** 0.6
        blobs.append((cx + rx * rr * math.cos(a), cy + ry * rr * math.sin(a), r.uniform(*blob)))
    blobs.sort(key=lambda b: b[1])
    for bx, by, s in blobs:
        svg.ellipse(bx + 0.8, by + 1.2, s, s * 0.8, dark)
    for bx, by, s in blobs:
        t = (by - (cy - ry)) / (2 * ry) * 0.7 + (bx - (cx - rx)) / (2 * rx) * 0.5
        svg.ellipse(bx, by, s, s * 0.78, mix(lit, mid, max(0.0, min(1.0, t))))
    for _ in range(n * 2):
        lx, ly = cx + r.uniform(-rx, rx) * 0.9, cy + r.uniform(-ry, ry) * 0.8
        svg.rect(lx, ly, 1, 1, shade(lit, 0.12) if ly < cy and lx < cx else dark)


def trunk(svg, x, bottom, top, width, fill="bark"):
    svg.polygon([(x - width / 2, bottom), (x - width * 0.3, top), (x + width * 0.3, top), (x + width / 2, bottom)],
                fill, shade(fill, -0.35), 0.4)
    svg.rect(x - width * 0.3, top, width * 0.25, bottom - top, shade(fill, 0.12), opacity=0.8)


def large(n):
    r = rng(1000 + n)
    kind = n % 6
    w, h = 44, 52
    svg = Svg(w, h)
    cx, foot = w / 2, h - 1
    greens = GREENS[n % len(GREENS)]
    if kind == 5:
        # sugar palm: a tall slim trunk and a fan of fronds
        top = 16
        trunk(svg, cx, foot, top, 3.2, "#7a6048")
        for k in range(17):
            a = math.pi * (0.95 + k * 1.1 / 16)
            length = 17 - abs(k - 8) * 0.6
            ex, ey = cx + length * math.cos(a), top + length * 0.75 * math.sin(a) + 6
            svg.path("M %.1f %.1f q %.1f %.1f %.1f %.1f" % (cx, top, (ex - cx) * 0.45, -7, ex - cx, ey - top),
                     None, greens[k % 3 if k % 3 < 2 else 1], 2.2)
        svg.circle(cx, 16, 2.2, "#6b4a2e")
        return svg
    trunk_top = {0: 30, 1: 32, 2: 30, 3: 32, 4: 31}[kind]
    trunk(svg, cx, foot, trunk_top - 6, 4.2 if kind != 3 else 3.4)
    # two branches into the crown
    svg.line((cx, trunk_top), (cx - 7, trunk_top - 9), "bark", 1.4)
    svg.line((cx, trunk_top), (cx + 8, trunk_top - 8), "bark", 1.4)
    if kind == 0:      # rain tree: a wide umbrella
        crown(svg, r, cx, 21, 15, 9, 32, greens)
    elif kind == 1:    # mango: dense and round
        crown(svg, r, cx, 22, 13, 12, 30, greens)
    elif kind == 2:    # tamarind: feathery, a little lopsided
        crown(svg, r, cx - 1, 21, 16, 11, 36, greens, (3.0, 5.5))
    elif kind == 3:    # teak: tall crown in two tiers
        crown(svg, r, cx, 27, 13, 7, 18, greens)
        crown(svg, r, cx + 1, 15, 11, 8, 18, greens)
    else:              # golden shower tree in flower
        crown(svg, r, cx, 22, 14, 11, 28, greens)
        for _ in range(22):
            fx, fy = cx + r.uniform(-13, 13), 22 + r.uniform(-6, 10)
            svg.rect(fx, fy, 1.2, 2.4, "#f2cf3a")
    return svg


def grove(n):
    r = rng(2000 + n)
    w, h = 40, 44
    svg = Svg(w, h)
    foot = h - 1
    greens = GREENS[(n + 1) % len(GREENS)]
    if n % 5 == 4:
        # a bamboo clump
        for k in range(13):
            x = 20 + r.uniform(-7, 7)
            top = r.uniform(3, 12)
            lean = (x - 20) * 0.9 + r.uniform(-2, 2)
            svg.path("M %.1f %.1f q %.1f %.1f %.1f %.1f" % (x, foot - r.uniform(0, 3), lean * 0.2, -15,
                                                            lean, top - foot), None, "#9aa84a", 1.1)
        for k in range(30):
            x, y = 20 + r.uniform(-15, 15), r.uniform(3, 26)
            svg.ellipse(x, y, 2.4, 0.9, greens[k % 2])
        return svg
    count = 2 + n % 2
    spots = [(13, foot - 3), (27, foot - 1), (20, foot - 6)][:count]
    spots.sort(key=lambda s: s[1])
    for x, f in spots:
        trunk(svg, x, f if f < foot else foot, f - 14, 2.4)
        crown(svg, r, x, f - 20, 9, 8, 14, greens, (3.0, 5.0))
    return svg


def bush(n):
    r = rng(3000 + n)
    w, h = 24, 22
    svg = Svg(w, h)
    greens = GREENS[(n + 2) % len(GREENS)]
    svg.rect(10.5, h - 4, 3, 3, "bark_shade")
    crown(svg, r, 12, 12, 8, 5, 12, greens, (3.0, 4.5))
    flowers = {1: "#e0559a", 3: "#f6f0e0", 4: "#e9873a"}.get(n % 5)
    if flowers:
        for _ in range(9):
            svg.rect(12 + r.uniform(-8, 7), 12 + r.uniform(-5, 4), 1.3, 1.3, flowers)
    return svg


SETS = {"tree_large": (large, 6), "tree_grove": (grove, 5), "tree_bush": (bush, 5)}


def jobs():
    out = []
    for name, (make, count) in SETS.items():
        for n in range(count):
            out.append(Job("trees/%s_%d.png" % (name, n), make(n)))
    return out
