"""Map props and markers: sema stone and its balls, sand stupa, krathong, flame, rains candle, pha pa
tree, klot and funeral wreath. Each stands where its map node expects its foot row."""

import math

from common import Job, Svg, rng, shade


def sema():
    """The standing boundary marker: a leaf-shaped stone on a lotus base."""
    svg = Svg(16, 24)
    svg.polygon([(3, 21), (13, 21), (14, 23), (2, 23)], "stone_shade", "stone_dark", 0.4)
    svg.path("M 4 21 q -1 -3 1 -4 h 6 q 2 1 1 4 z", "stone", "stone_dark", 0.4)
    svg.path("M 8 2 q 6 5 4.5 15 h -9 q -1.5 -10 4.5 -15 z", "stone_lit", "stone_dark", 0.5)
    svg.path("M 8 2 q 6 5 4.5 15 h -4.5 z", "stone", None)
    svg.path("M 8 6 q 2.5 4 2 9 h -4 q -0.5 -5 2 -9 z", None, "stone_shade", 0.5)
    svg.line((8, 2), (8, 0.6), "stone_dark", 0.8)
    return svg


def luk_nimit(gilded):
    """A stone ball waiting in its pit, plain or covered in gold leaf."""
    svg = Svg(12, 10)
    svg.ellipse(6, 8.2, 5.5, 1.6, "dirt_dark")
    base = "gold" if gilded else "stone"
    svg.circle(6, 5, 4, base, shade(base, -0.4), 0.5)
    svg.circle(4.8, 3.8, 1.6, shade(base, 0.35))
    if gilded:
        svg.rect(6.5, 5.5, 1.2, 1.2, "gold_lit")
        svg.rect(3.5, 6, 1, 1, "gold_shade")
    return svg


def sand_stupa():
    """A heap of sand shaped like a stupa with paper pennants on a pole. Its foot row is 26."""
    svg = Svg(32, 32)
    svg.ellipse(16, 26, 10, 3.5, "sand_shade")
    svg.path("M 7 26 q 9 -10 18 0 z", "sand", "sand_shade", 0.4)
    svg.path("M 10 22 q 6 -8 12 0 z", "sand_lit", "sand_shade", 0.4)
    svg.path("M 13 18 q 3 -7 6 0 z", "sand", "sand_shade", 0.4)
    svg.path("M 14.5 13 l 1.5 -5 l 1.5 5 z", "sand_lit", "sand_shade", 0.3)
    svg.line((16, 9), (16, 1), "wood", 0.8)
    for k, c in enumerate(("#e0559a", "#f2cf3a", "#4f8fd0", "#e9873a")):
        y = 2 + k * 1.6
        svg.polygon([(16.3, y), (21, y + 0.7), (16.3, y + 1.4)], c)
    svg.rect(9, 24.5, 1.5, 1, "#f6f0e0")
    svg.rect(22, 24.2, 1.2, 1, "#e0559a")
    return svg


def krathong():
    """A banana-leaf float with flowers, incense and a candle. Its waterline is about row 25."""
    svg = Svg(32, 32)
    svg.ellipse(16, 26.5, 10, 2.2, "water_lit", opacity=0.5)
    svg.path("M 7 24 q 9 6 18 0 l -1 -3 q -8 3 -16 0 z", "leaf", "leaf_dark", 0.4)
    for k in range(8):
        x = 8.5 + k * 2
        svg.polygon([(x, 21.5), (x + 1, 18.5), (x + 2, 21.5)], "leaf_lit", "leaf_shade", 0.3)
    svg.ellipse(16, 20, 6, 2, "leaf_shade")
    for x, y, c in ((12, 18.5, "#f6f0e0"), (15, 17.5, "#e98aa6"), (18, 18, "#f2cf3a"), (20, 19, "#f6f0e0"),
                    (13.5, 19.8, "#e9873a")):
        svg.circle(x, y, 1.4, c, shade(c, -0.3), 0.3)
    svg.rect(15.5, 12, 1.4, 6, "#f3ecd8")
    svg.ellipse(16.2, 10.6, 0.9, 1.6, "flame")
    svg.ellipse(16.2, 11, 0.45, 0.8, "flame_core")
    svg.line((19, 18), (20.5, 9), "#7a3a22", 0.5)
    svg.line((13, 18), (11.8, 10), "#7a3a22", 0.5)
    return svg


def flame():
    """One tongue of fire; the fire scene sets six of them over a burning building."""
    svg = Svg(12, 18)
    svg.path("M 6 17 q -6 -2 -4 -8 q 1 -3 3 -8 q 1 4 3 6 q 2 -2 1.5 -4 q 3 4 1.5 10 q -1 4 -5 4 z", "flame_red")
    svg.path("M 6 16.5 q -4 -2 -2.5 -6 q 1 -2 2 -5 q 1 3 2.5 5 q 1.5 4 -2 6 z", "flame")
    svg.path("M 6 16 q -2 -1.5 -1 -4 q 0.6 -1 1 -3 q 1 2 1.5 3.5 q 0.5 2.5 -1.5 3.5 z", "flame_core")
    return svg


def rains_candle():
    """The great rains-retreat candle, carved and set on a stand. Its foot is at row 29."""
    svg = Svg(32, 32)
    svg.ellipse(16, 29.5, 8, 2, "shadow", opacity=0.2)
    svg.path("M 9 29 l 1 -3 h 12 l 1 3 z", "wood", "wood_dark", 0.4)
    svg.rect(10, 24, 12, 2, "gold", "gold_shade", 0.3)
    svg.rect(12.5, 7, 7, 17, "#f0c75a", "gold_shade", 0.4)
    svg.rect(12.5, 7, 3, 17, "#f7da84")
    for y in range(9, 23, 3):
        svg.path("M 12.5 %d q 3.5 1.5 7 0" % y, None, "gold_shade", 0.5)
    svg.line((16, 7), (16, 5), "ink", 0.5)
    svg.ellipse(16, 3.6, 1.1, 2, "flame")
    svg.ellipse(16, 4, 0.5, 1, "flame_core")
    # garlands on the stand
    svg.circle(10.5, 26, 1.2, "#e98aa6")
    svg.circle(21.5, 26, 1.2, "#f6f0e0")
    return svg


def pha_pa_tree():
    """The forest-robe offering: a small tree hung with banknotes and a folded robe at its foot."""
    svg = Svg(24, 32)
    svg.path("M 6 31 l 2 -4 h 8 l 2 4 z", "#9c6a3a", "wood_dark", 0.4)
    svg.line((12, 27), (12, 6), "bark", 1.6)
    for a, b in ((-7, 10), (7, 11), (-6, 17), (6, 18), (-4, 23), (4, 23)):
        svg.line((12, b + 3), (12 + a, b), "bark", 0.9)
    r = rng(77)
    for _ in range(16):
        x, y = 12 + r.uniform(-9, 9), r.uniform(4, 24)
        svg.rect(x, y, 2.4, 1.4, r.choice(["#7fb26a", "#d8c170", "#c46b6b", "#7a9ed0"]), "ink", 0.15)
    svg.rect(7, 27.5, 10, 2, "saffron", "saffron_shade", 0.3)
    svg.line((12, 6), (12, 2), "gold", 0.8)
    return svg


def klot():
    """A wandering monk's klot: the great umbrella with its mosquito net hung to the ground, feet
    at (12, 31)."""
    svg = Svg(24, 32)
    svg.ellipse(12, 30.5, 10, 2.2, "shadow", opacity=0.2)
    svg.path("M 3 29.5 q 1 -10 1.5 -18 h 15 q 0.5 8 1.5 18 q -9 2 -18 0 z", "#f1efe6", "#b9b4a2", 0.4,
             opacity=0.85)
    svg.path("M 12 11.5 q 0.5 9 1 18.5 q 4 0 8 -0.5 q -1 -10 -1.5 -18 z", "#d9d5c6", opacity=0.8)
    for x in (6, 9, 15, 18):
        svg.line((x, 12), (x + (x - 12) * 0.1, 29.5), "#c9c4b2", 0.4)
    svg.path("M 1 11.5 q 11 -10 22 0 q -11 2 -22 0 z", "saffron", "saffron_shade", 0.5)
    svg.path("M 1 11.5 q 5 -6 11 -7 v 8 q -6 0 -11 -1 z", "saffron_lit")
    svg.line((12, 4.5), (12, 1), "wood_dark", 0.8)
    return svg


def funeral_wreath():
    """A round wreath of white and yellow flowers on a stand, its bottom row on the ground."""
    svg = Svg(16, 24)
    svg.line((4, 23.5), (8, 14), "wood", 0.9)
    svg.line((12, 23.5), (8, 14), "wood", 0.9)
    svg.line((8, 23.5), (8, 14), "wood_shade", 0.8)
    r = rng(91)
    for k in range(18):
        a = k * 2 * math.pi / 18
        x, y = 8 + 5.5 * math.cos(a), 9 + 5.5 * math.sin(a)
        svg.circle(x, y, 1.7, "#f6f0e0" if k % 3 else "#f2cf3a", "#c9c4b2", 0.2)
    svg.circle(8, 9, 3.2, "leaf_shade")
    svg.rect(6, 8, 4, 3, "#f6f0e0", "ink", 0.2)
    svg.rect(5, 15, 6, 1.2, "#2a2a2a")
    _ = r
    return svg


def jobs():
    return [
        Job("props/sema.png", sema()),
        Job("props/luk_nimit.png", luk_nimit(True)),
        Job("props/luk_nimit_plain.png", luk_nimit(False)),
        Job("props/sand_stupa.png", sand_stupa()),
        Job("props/krathong.png", krathong()),
        Job("props/flame.png", flame()),
        Job("props/rains_candle.png", rains_candle()),
        Job("props/pha_pa_tree.png", pha_pa_tree()),
        Job("decor/klot.png", klot()),
        Job("decor/funeral_wreath.png", funeral_wreath()),
    ]
