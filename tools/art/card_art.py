"""Card pictures, 96 x 120, framed beside the words of the story, festival, event and request cards.

  assets/ui/era_art/<name>.png        era_start_2, era_start_3, era_rules_2, ordination, disrobe
  assets/ui/festival_art/<id>.png     one per festival of data/festivals.json and per sub-page `art`
  assets/ui/event_art/<id>.png        one per event of data/events.json
  assets/ui/request_art/<type>.png    one per request type the systems post

Each picture is a small painted scene: a sky for its hour (day, dusk, night or rain), the ground or
water, and the motifs of its subject (halls, monks, villagers, candles, water, fire...), in the
warm earthy palette of the map with the light from the upper left.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgpix import render_all  # noqa: E402

W, H = 96, 120
O = "#2E2433"
GOLD, GOLD_SHADE = "#E0BE6A", "#B8913F"
ROBE, ROBE_SHADE = "#E0892C", "#B5631C"
SKIN, SKIN_SHADE = "#C98F5F", "#A06B43"
HAIR = "#1F1A1E"
WALL, WALL_SHADE = "#F2EBDD", "#D8CDB8"
ROOF, ROOF_SHADE = "#B8583A", "#8A3E28"
WOOD, WOOD_SHADE = "#9A6B3E", "#6E4A2A"
WATER, WATER_SHADE = "#6FA8D6", "#3F78A8"
LEAF, LEAF_SHADE = "#7FBF6A", "#4F8A43"
FLAME, FLAME_CORE = "#E8662E", "#F6D36A"
SHIRTS = ["#5B7FA6", "#A6495B", "#6F9A55", "#C9A04A", "#7D5BA6", "#4F8A80"]

SKIES = {
    "day": ("#9CCBE8", "#E9F2EC"),
    "dusk": ("#E7A36A", "#F6DCA8"),
    "night": ("#22304F", "#51577A"),
    "rain": ("#7D8A96", "#B9C2C6"),
    "hot": ("#F0C27A", "#F8E8C0"),
}
GROUNDS = {"grass": ("#9DBE6A", "#7EA14F"), "dirt": ("#C9A678", "#A9865A"), "yard": ("#E4D3B0", "#C9B48C"),
           "water": (WATER, WATER_SHADE), "dry": ("#D6B27A", "#B38D55")}


def st(fill, w=1.0):
    return f'fill="{fill}" stroke="{O}" stroke-width="{w}" stroke-linejoin="round" stroke-linecap="round"'


def sky(kind):
    top, low = SKIES[kind]
    g = (f'<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{top}"/>'
         f'<stop offset="1" stop-color="{low}"/></linearGradient>')
    out = f'<defs>{g}</defs><rect x="0" y="0" width="{W}" height="{H}" fill="url(#sky)"/>'
    if kind == "night":
        out += "".join(f'<circle cx="{x}" cy="{y}" r="0.7" fill="#F4EFD8"/>' for x, y in
                       ((10, 12), (24, 22), (40, 8), (70, 16), (84, 30), (58, 26), (16, 38)))
    if kind == "rain":
        out += "".join(f'<path d="M{x},{y} l-3,8" stroke="#E6EEF2" stroke-width="0.8" opacity="0.8"/>'
                       for x in range(6, 96, 9) for y in (10, 34, 58))
    return out


def ground(kind, top=78):
    a, b = GROUNDS[kind]
    return (f'<path d="M0,{top} Q48,{top - 6} 96,{top} L96,120 L0,120 Z" fill="{a}"/>'
            f'<path d="M0,{top + 18} Q48,{top + 12} 96,{top + 18} L96,120 L0,120 Z" fill="{b}" opacity="0.6"/>')


def sun(x=76, y=20, r=8, color="#F6D36A"):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{color}" opacity="0.9"/>'


def moon(x=74, y=20, r=8):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="#F4EFD8"/><circle cx="{x + 3}" cy="{y - 2}" r="{r * 0.25}" fill="#E2DCC2"/>'


def hall(x, y, w, h, roof=ROOF, tiers=1, gold=True):
    """A sala or hall: posts and walls under a Thai roof; (x, y) the left of its floor."""
    out = f'<rect x="{x}" y="{y - h}" width="{w}" height="{h}" {st(WALL, 0.8)}/>'
    out += f'<rect x="{x + w * 0.62}" y="{y - h}" width="{w * 0.38}" height="{h}" fill="{WALL_SHADE}" opacity="0.7"/>'
    out += f'<rect x="{x + w * 0.4}" y="{y - h * 0.7}" width="{w * 0.2}" height="{h * 0.7}" {st(WOOD, 0.6)}/>'
    top = y - h
    for t in range(tiers):
        ry = top - 2 - t * 7
        inset = t * w * 0.12
        out += (f'<path d="M{x - 6 + inset},{ry + 4} L{x + w * 0.5},{ry - 12 + t * 2} L{x + w + 6 - inset},{ry + 4} Z" '
                f'{st(roof if t % 2 == 0 else ROOF_SHADE, 0.8)}/>')
    if gold:
        out += f'<path d="M{x - 6},{top + 2} q-3,-1 -3,-5" stroke="{GOLD}" stroke-width="1.4" fill="none"/>'
        out += f'<path d="M{x + w + 6},{top + 2} q3,-1 3,-5" stroke="{GOLD}" stroke-width="1.4" fill="none"/>'
        out += f'<path d="M{x + w * 0.5},{top - 12 - (tiers - 1) * 5} l0,-5" stroke="{GOLD}" stroke-width="1.4"/>'
    return out


def kuti(x, y, s=1.0):
    w, h = 18 * s, 11 * s
    return (f'<rect x="{x}" y="{y - h}" width="{w}" height="{h}" {st(WOOD, 0.7)}/>'
            f'<path d="M{x - 3 * s},{y - h + 1} L{x + w / 2},{y - h - 9 * s} L{x + w + 3 * s},{y - h + 1} Z" {st(ROOF, 0.7)}/>'
            f'<rect x="{x + w * 0.38}" y="{y - h * 0.65}" width="{w * 0.24}" height="{h * 0.65}" fill="{WOOD_SHADE}"/>')


def tree(x, y, s=1.0, color=LEAF):
    return (f'<rect x="{x - 1.5 * s}" y="{y - 14 * s}" width="{3 * s}" height="{14 * s}" {st(WOOD, 0.6)}/>'
            f'<circle cx="{x}" cy="{y - 20 * s}" r="{10 * s}" {st(color, 0.8)}/>'
            f'<circle cx="{x + 4 * s}" cy="{y - 17 * s}" r="{5 * s}" fill="{LEAF_SHADE}" opacity="0.5"/>')


def monk(x, y, s=1.0, robe=ROBE, bowl=False):
    """A standing monk, feet at (x, y)."""
    out = (f'<path d="M{x - 6 * s},{y} Q{x - 7 * s},{y - 18 * s} {x},{y - 20 * s} Q{x + 7 * s},{y - 18 * s} {x + 6 * s},{y} Z" {st(robe, 0.8)}/>'
           f'<path d="M{x + 4 * s},{y - 18 * s} L{x - 3 * s},{y}" stroke="{ROBE_SHADE}" stroke-width="{1.4 * s}"/>'
           f'<circle cx="{x}" cy="{y - 24 * s}" r="{4.2 * s}" {st(SKIN, 0.8)}/>')
    if bowl:
        out += f'<path d="M{x - 4 * s},{y - 12 * s} a4,3 0 0 0 8,0 Z" {st("#3B2A1E", 0.6)}/>'
    return out


def person(x, y, s=1.0, shirt="#5B7FA6", sarong="#7A4E3A", kneel=False, hold=None):
    h = 14 * s if kneel else 20 * s
    out = (f'<path d="M{x - 5 * s},{y} L{x - 4 * s},{y - h * 0.5} L{x + 4 * s},{y - h * 0.5} L{x + 5 * s},{y} Z" {st(sarong, 0.7)}/>'
           f'<rect x="{x - 4.5 * s}" y="{y - h}" width="{9 * s}" height="{h * 0.52}" rx="{2 * s}" {st(shirt, 0.7)}/>'
           f'<circle cx="{x}" cy="{y - h - 4 * s}" r="{3.8 * s}" {st(SKIN, 0.7)}/>'
           f'<path d="M{x - 3.8 * s},{y - h - 4.5 * s} a3.8,3.8 0 0 1 7.6,0 Z" fill="{HAIR}"/>')
    if hold:
        out += hold(x + 6 * s, y - h * 0.75, s)
    return out


def crowd(y, n, s=0.8, x0=8, x1=88, kneel=False):
    out = ""
    for i in range(n):
        x = x0 + (x1 - x0) * (i + 0.5) / n
        out += person(x, y + (i % 2) * 3, s, SHIRTS[i % len(SHIRTS)], kneel=kneel)
    return out


def candle(x, y, s=1.0):
    return (f'<rect x="{x - 1.4 * s}" y="{y - 8 * s}" width="{2.8 * s}" height="{8 * s}" {st("#F4E9C8", 0.5)}/>'
            f'<path d="M{x},{y - 13 * s} q2.2,3 0,4.6 q-2.2,-1.6 0,-4.6 Z" fill="{FLAME_CORE}" stroke="{FLAME}" stroke-width="0.6"/>')


def flame(x, y, s=1.0):
    return (f'<path d="M{x},{y - 24 * s} Q{x + 10 * s},{y - 10 * s} {x + 6 * s},{y} L{x - 6 * s},{y} Q{x - 10 * s},{y - 10 * s} {x},{y - 24 * s} Z" '
            f'fill="{FLAME}" stroke="#9A3A1E" stroke-width="0.8"/>'
            f'<path d="M{x},{y - 13 * s} Q{x + 5 * s},{y - 5 * s} {x + 3 * s},{y} L{x - 3 * s},{y} Q{x - 5 * s},{y - 5 * s} {x},{y - 13 * s} Z" fill="{FLAME_CORE}"/>')


def krathong(x, y, s=1.0):
    return (f'<path d="M{x - 8 * s},{y} Q{x},{y + 5 * s} {x + 8 * s},{y} Z" {st(LEAF, 0.7)}/>'
            f'<path d="M{x - 6 * s},{y} L{x - 3 * s},{y - 5 * s} L{x},{y} L{x + 3 * s},{y - 5 * s} L{x + 6 * s},{y} Z" {st("#E89AB0", 0.6)}/>'
            + candle(x, y - 2 * s, 0.6 * s))


def stupa(x, y, s=1.0, fill="#E8D6A8"):
    return (f'<path d="M{x - 9 * s},{y} Q{x - 8 * s},{y - 10 * s} {x},{y - 22 * s} Q{x + 8 * s},{y - 10 * s} {x + 9 * s},{y} Z" {st(fill, 0.8)}/>'
            f'<path d="M{x},{y - 22 * s} l0,-7" stroke="{O}" stroke-width="0.7"/>'
            f'<path d="M{x},{y - 29 * s} l6,2 l-6,2 Z" fill="#C9513B"/>')


def bowl_water(x, y, s=1.0):
    return (f'<path d="M{x - 8 * s},{y - 6 * s} a8,6 0 0 0 16,0 Z" {st("#C9A04A", 0.8)}/>'
            f'<ellipse cx="{x}" cy="{y - 6 * s}" rx="{8 * s}" ry="{2 * s}" fill="{WATER}" stroke="{O}" stroke-width="0.6"/>'
            f'<path d="M{x - 3 * s},{y - 7 * s} q1,-5 4,-7" stroke="#F4E9C8" stroke-width="1" fill="none"/>')


def coins(x, y, n=3):
    return "".join(f'<ellipse cx="{x + i * 3}" cy="{y - i * 2.5}" rx="5" ry="2.2" {st(GOLD, 0.6)}/>' for i in range(n))


def robe_fold(x, y, s=1.0):
    return (f'<rect x="{x - 9 * s}" y="{y - 8 * s}" width="{18 * s}" height="{8 * s}" rx="1" {st(ROBE, 0.8)}/>'
            f'<path d="M{x - 9 * s},{y - 4 * s} L{x + 9 * s},{y - 4 * s}" stroke="{ROBE_SHADE}" stroke-width="0.8"/>'
            f'<rect x="{x - 10 * s}" y="{y}" width="{20 * s}" height="3" {st(GOLD, 0.6)}/>')


def rice(x, y, s=1.0):
    out = ""
    for i in range(5):
        dx = (i - 2) * 2.2 * s
        out += f'<path d="M{x + dx * 0.3},{y} Q{x + dx},{y - 10 * s} {x + dx * 2},{y - 18 * s}" stroke="#C9A04A" stroke-width="1.2" fill="none"/>'
        out += f'<ellipse cx="{x + dx * 2}" cy="{y - 18 * s}" rx="1.6" ry="3" fill="#E0BE6A" stroke="{O}" stroke-width="0.4"/>'
    return out + f'<path d="M{x - 4 * s},{y - 4 * s} L{x + 4 * s},{y - 4 * s}" stroke="#B5482F" stroke-width="1.6"/>'


def dog(x, y, s=1.0, coat="#C9A06A"):
    return (f'<ellipse cx="{x}" cy="{y - 6 * s}" rx="{8 * s}" ry="{4 * s}" {st(coat, 0.7)}/>'
            f'<circle cx="{x + 8 * s}" cy="{y - 10 * s}" r="{3.4 * s}" {st(coat, 0.7)}/>'
            f'<path d="M{x + 7 * s},{y - 13 * s} l1,-3 l2,3 Z" fill="{coat}" stroke="{O}" stroke-width="0.5"/>'
            f'<path d="M{x - 5 * s},{y - 3 * s} l0,3 M{x + 4 * s},{y - 3 * s} l0,3" stroke="{O}" stroke-width="1.2"/>'
            f'<path d="M{x - 8 * s},{y - 7 * s} q-4,-2 -5,-6" stroke="{coat}" stroke-width="1.6" fill="none"/>')


def bell(x, y, s=1.0):
    return (f'<rect x="{x - 10 * s}" y="{y - 34 * s}" width="{20 * s}" height="{34 * s}" fill="none" stroke="{WOOD}" stroke-width="2"/>'
            f'<path d="M{x - 13 * s},{y - 33 * s} L{x},{y - 44 * s} L{x + 13 * s},{y - 33 * s} Z" {st(ROOF, 0.8)}/>'
            f'<path d="M{x - 6 * s},{y - 14 * s} Q{x - 6 * s},{y - 28 * s} {x},{y - 28 * s} Q{x + 6 * s},{y - 28 * s} {x + 6 * s},{y - 14 * s} Z" {st(GOLD, 0.8)}/>')


def sema(x, y, s=1.0):
    return (f'<path d="M{x - 5 * s},{y} L{x - 5 * s},{y - 10 * s} Q{x},{y - 18 * s} {x + 5 * s},{y - 10 * s} L{x + 5 * s},{y} Z" {st("#D8CDB8", 0.8)}/>'
            f'<path d="M{x - 3 * s},{y - 8 * s} Q{x},{y - 12 * s} {x + 3 * s},{y - 8 * s}" stroke="{GOLD_SHADE}" stroke-width="0.8" fill="none"/>')


def buddha(x, y, s=1.0):
    return (f'<path d="M{x - 12 * s},{y} Q{x - 12 * s},{y - 14 * s} {x},{y - 16 * s} Q{x + 12 * s},{y - 14 * s} {x + 12 * s},{y} Z" {st(GOLD, 0.8)}/>'
            f'<circle cx="{x}" cy="{y - 21 * s}" r="{5 * s}" {st(GOLD, 0.8)}/>'
            f'<path d="M{x},{y - 26 * s} l0,-5" stroke="{GOLD_SHADE}" stroke-width="1.6"/>'
            f'<circle cx="{x}" cy="{y - 21 * s}" r="{9 * s}" fill="none" stroke="#F6D36A" stroke-width="0.8" opacity="0.8"/>')


def lantern(x, y, s=1.0, fill="#E8662E"):
    return (f'<path d="M{x},{y - 16 * s} l0,4" stroke="{O}" stroke-width="0.5"/>'
            f'<ellipse cx="{x}" cy="{y - 6 * s}" rx="{5 * s}" ry="{6.5 * s}" {st(fill, 0.6)}/>'
            f'<ellipse cx="{x}" cy="{y - 6 * s}" rx="{2 * s}" ry="{4 * s}" fill="{FLAME_CORE}" opacity="0.7"/>')


def radio(x, y):
    return (f'<rect x="{x - 14}" y="{y - 14}" width="28" height="14" rx="2" {st("#8C5A3C", 0.8)}/>'
            f'<circle cx="{x - 6}" cy="{y - 7}" r="4" fill="#3B2A1E"/><rect x="{x + 2}" y="{y - 11}" width="9" height="3" fill="{GOLD}"/>'
            f'<path d="M{x + 8},{y - 14} l8,-14" stroke="{O}" stroke-width="0.8"/>'
            + "".join(f'<path d="M{x + 14 + r},{y - 30 - r} a{r},{r} 0 0 1 {r},{r}" stroke="#F4E9C8" stroke-width="0.9" fill="none"/>' for r in (3, 6)))


def bus(x, y):
    return (f'<rect x="{x - 22}" y="{y - 16}" width="44" height="14" rx="3" {st("#C9513B", 0.8)}/>'
            + "".join(f'<rect x="{x - 19 + i * 9}" y="{y - 14}" width="7" height="5" fill="#CFE3EE"/>' for i in range(5))
            + f'<circle cx="{x - 13}" cy="{y - 1}" r="3" fill="{O}"/><circle cx="{x + 13}" cy="{y - 1}" r="3" fill="{O}"/>')


def thief(x, y):
    return person(x, y, 0.9, "#3B3440", "#2E2433") + f'<rect x="{x - 4}" y="{y - 24.5}" width="8" height="2.4" fill="{O}"/>' \
        + f'<path d="M{x + 6},{y - 14} q6,-2 8,4 q-6,4 -8,-4 Z" {st("#9A6B3E", 0.6)}/>'


def wind(y):
    return "".join(f'<path d="M{x},{y + i * 9} q10,-5 20,0 t20,0" stroke="#F8E8C0" stroke-width="1.2" fill="none" opacity="0.85"/>'
                   for i, x in enumerate((6, 30, 14)))


def cracks(y):
    return "".join(f'<path d="M{x},{y + 4} l5,6 l-3,6 l6,8" stroke="#8A6A3E" stroke-width="0.9" fill="none"/>' for x in (12, 40, 66))


def flood_water(y):
    return (f'<rect x="0" y="{y}" width="96" height="{120 - y}" fill="{WATER}" opacity="0.85"/>'
            + "".join(f'<path d="M{x},{y + 6 + r * 10} q5,-3 10,0 t10,0" stroke="#CFE3EE" stroke-width="1" fill="none"/>'
                      for x in (4, 34, 64) for r in range(3)))


def fallen_tree(y):
    return (f'<path d="M12,{y} L80,{y - 14} L82,{y - 9} L14,{y + 5} Z" {st(WOOD, 0.8)}/>'
            f'<circle cx="80" cy="{y - 20}" r="12" {st(LEAF, 0.8)}/><circle cx="70" cy="{y - 14}" r="8" {st(LEAF_SHADE, 0.7)}/>')


def broom(x, y, s, ):
    return f'<path d="M{x},{y} l6,-16" stroke="{WOOD}" stroke-width="1.4"/><path d="M{x - 3},{y + 1} l6,0 l-1,4 l-4,0 Z" fill="#C9A04A"/>'


def umbrella(x, y, s=1.0):
    """A monk's klot, the umbrella tent of a wandering monk."""
    return (f'<path d="M{x - 16 * s},{y - 28 * s} Q{x},{y - 44 * s} {x + 16 * s},{y - 28 * s} Z" {st("#EDE3CC", 0.8)}/>'
            f'<path d="M{x},{y - 40 * s} L{x},{y}" stroke="{WOOD}" stroke-width="1.2"/>'
            f'<path d="M{x - 15 * s},{y - 28 * s} L{x - 14 * s},{y} M{x + 15 * s},{y - 28 * s} L{x + 14 * s},{y}" stroke="#F2EBDD" stroke-width="0.6" opacity="0.8"/>')


def page(sky_kind, ground_kind, *parts, ground_top=78):
    return sky(sky_kind) + ground(ground_kind, ground_top) + "".join(parts)


def doc(body):
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">{body}</svg>'


# ----------------------------------------------------------------------------------------------
# the pictures

ERA = {
    "era_start_2": page("day", "yard", sun(), hall(22, 82, 52, 22, tiers=2), crowd(108, 5, 0.8)),
    "era_start_3": page("dusk", "yard", sun(72, 22, 9, "#F6B36A"), hall(18, 84, 60, 26, tiers=3),
                        sema(10, 100, 0.9), sema(86, 100, 0.9), monk(48, 112, 0.8)),
    "era_rules_2": page("day", "grass", sun(), kuti(8, 84), kuti(66, 88), tree(48, 80, 0.9),
                        crowd(110, 3, 0.75, 16, 80), f'<path d="M20,60 q28,-16 56,0" stroke="{GOLD}" stroke-width="1.4" fill="none" stroke-dasharray="3 3"/>'),
    "ordination": page("day", "yard", hall(20, 74, 56, 22, tiers=2), monk(30, 110, 0.9), monk(48, 110, 0.9, "#F0A040"),
                       person(66, 110, 0.85, "#F4EFE2", "#F4EFE2")),
    "disrobe": page("dusk", "dirt", hall(26, 70, 44, 18), monk(34, 108, 0.85),
                    person(62, 110, 0.9, "#F4EFE2", "#7A4E3A"), robe_fold(62, 84, 0.7)),
}

FESTIVAL = {
    "songkran": page("hot", "yard", sun(), stupa(24, 100, 0.9), stupa(70, 104, 0.8), bowl_water(48, 112), crowd(86, 2, 0.7, 36, 60)),
    "songkran_water": page("hot", "yard", sun(), monk(28, 104, 0.9), person(62, 108, 0.95, "#5B7FA6", hold=lambda x, y, s: bowl_water(x + 3, y + 4, 0.5))),
    "songkran_sand": page("hot", "yard", sun(), stupa(30, 104, 1.1), stupa(68, 100, 0.8), person(52, 114, 0.7, "#6F9A55", kneel=True)),
    "visakha_bucha": page("night", "yard", moon(), hall(24, 76, 48, 20, tiers=2), candle(20, 110), candle(36, 112), candle(52, 110), candle(68, 112), candle(82, 110)),
    "asalha_bucha": page("night", "yard", moon(20, 20), buddha(48, 80, 1.1), candle(28, 104), candle(68, 104), crowd(118, 4, 0.7, 10, 86, kneel=True)),
    "khao_phansa": page("rain", "dirt", candle(48, 100, 3.2), crowd(116, 4, 0.7)),
    "ok_phansa": page("day", "dirt", sun(), monk(22, 104, 0.8, bowl=True), monk(42, 104, 0.8, bowl=True), monk(62, 104, 0.8, bowl=True), person(82, 112, 0.75, "#A6495B", kneel=True)),
    "kathin": page("day", "grass", sun(), robe_fold(48, 86, 1.2), crowd(114, 4, 0.75)),
    "loi_krathong": page("night", "water", moon(), krathong(26, 96), krathong(52, 104, 1.1), krathong(76, 94, 0.9), ground_top=74),
    "loi_krathong_lanterns": page("night", "yard", moon(20, 18), lantern(30, 50), lantern(50, 40, 1.2), lantern(70, 54), hall(26, 100, 44, 16)),
    "makha_bucha": page("night", "yard", moon(), monk(30, 98, 0.8), monk(48, 96, 0.8), monk(66, 98, 0.8), candle(20, 116), candle(48, 118), candle(76, 116)),
}

EVENT = {
    "money_rumour": page("day", "dirt", person(30, 106, 0.9, "#A6495B"), person(58, 108, 0.9, "#5B7FA6"), coins(40, 80),
                         f'<text x="72" y="64" font-size="16" fill="{O}">?</text>'),
    "new_rice": page("day", "grass", sun(), rice(34, 104), rice(60, 106, 0.9), person(80, 110, 0.75, "#6F9A55")),
    "town_donor": page("day", "dirt", bus(48, 78), person(30, 112, 0.85, "#F4EFE2", "#3B3440"), coins(62, 106)),
    "hot_wind": page("hot", "dry", sun(74, 18, 11, "#F6B36A"), wind(34), kuti(30, 96), tree(74, 100, 0.8, "#B8BE6A")),
    "pilgrims_pass": page("dusk", "dirt", person(24, 106, 0.8, "#F4EFE2"), person(44, 108, 0.8, "#F4EFE2"), person(64, 106, 0.8, "#F4EFE2"), hall(60, 70, 30, 14)),
    "leaking_roof": page("rain", "dirt", hall(22, 96, 52, 26), f'<path d="M46,72 l0,10 M52,74 l0,10" stroke="{WATER_SHADE}" stroke-width="1.6"/>'),
    "planting_blessing": page("day", "grass", sun(), monk(28, 104, 0.85), rice(60, 108, 0.8), person(78, 110, 0.75, "#C9A04A", kneel=True)),
    "village_fair": page("dusk", "dirt", lantern(20, 40), lantern(48, 34), lantern(76, 40), crowd(110, 5, 0.75)),
    "cold_night": page("night", "dirt", moon(), kuti(20, 98), person(64, 108, 0.9, "#7D5BA6"), f'<path d="M54,86 l20,0 l-2,10 l-16,0 Z" fill="#C9A06A" stroke="{O}" stroke-width="0.6"/>'),
    "city_merit_group": page("day", "dirt", bus(48, 76), crowd(112, 4, 0.75)),
    "radio_sermon": page("day", "yard", radio(40, 104), monk(72, 108, 0.85)),
    "flood": page("rain", "grass", hall(26, 78, 44, 20), flood_water(88)),
    "fire": page("night", "dirt", hall(22, 96, 50, 24, roof="#6E4A2A", gold=False), flame(38, 74, 0.9), flame(58, 70, 1.1)),
    "drought": page("hot", "dry", sun(70, 20, 12, "#F6B36A"), cracks(84), tree(28, 96, 0.8, "#B8A86A")),
    "storm_tree": page("rain", "grass", fallen_tree(104), kuti(14, 90, 0.9)),
    "stray_dogs": page("day", "yard", dog(28, 108), dog(62, 112, 0.9, "#8C6A4A"), dog(46, 96, 0.7, "#E4D3B0")),
    "thief": page("night", "dirt", moon(), kuti(56, 96), thief(30, 110)),
    "temple_cleanup_day": page("day", "yard", sun(), person(28, 108, 0.85, "#6F9A55", hold=lambda x, y, s: broom(x, y + 12, s)),
                               person(60, 110, 0.85, "#C9A04A", hold=lambda x, y, s: broom(x, y + 12, s)), hall(40, 78, 40, 16)),
    "thudong_monk": page("dusk", "grass", umbrella(56, 104), monk(30, 110, 0.9), tree(84, 90, 0.8)),
    "guest_monk": page("day", "yard", hall(34, 80, 50, 20), monk(22, 110, 0.85, "#C98A3C"), monk(44, 110, 0.85)),
    "buddha_image": page("day", "yard", buddha(48, 92, 1.3), crowd(118, 4, 0.7, 10, 86, kneel=True)),
}

REQUEST = {
    "transfer": page("day", "dirt", monk(40, 108, 0.95), umbrella(70, 108, 0.7)),
    "monk_leave": page("dusk", "dirt", monk(60, 108, 0.9), kuti(10, 92, 0.9)),
    "funeral": page("dusk", "yard", hall(24, 82, 48, 22), candle(30, 110), candle(66, 110), person(48, 112, 0.8, "#2E2433", "#2E2433")),
    "pha_pa": page("day", "grass", tree(48, 104, 1.1), robe_fold(48, 94, 0.6), crowd(116, 3, 0.7, 16, 80)),
    "kathin": page("day", "grass", sun(), robe_fold(48, 90, 1.1), crowd(114, 4, 0.75)),
    "season_pha_pa": page("day", "grass", tree(30, 104), robe_fold(30, 92, 0.6), tree(72, 100, 0.8)),
    "ordination": page("day", "yard", hall(28, 76, 40, 18), person(40, 110, 0.9, "#F4EFE2", "#F4EFE2"), monk(64, 110, 0.9)),
    "upajjhaya_appoint": page("day", "yard", monk(48, 108, 1.1), robe_fold(48, 60, 0.6)),
    "temple_boy": page("day", "yard", person(36, 110, 0.75, "#F4EFE2"), monk(64, 110, 0.95)),
    "ubosot_pha_pa": page("day", "yard", hall(24, 80, 48, 22, tiers=2), robe_fold(48, 104, 0.8)),
    "bodhi_sapling": page("day", "grass", sun(), tree(48, 104, 0.7, "#8FCB6A"), person(70, 112, 0.8, "#6F9A55", kneel=True)),
    "consecration": page("day", "yard", hall(22, 80, 52, 24, tiers=3), sema(12, 108), sema(84, 108)),
}

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def ids(path, key, field="id"):
    with open(os.path.join(REPO, "data", path), encoding="utf-8") as f:
        d = json.load(f)
    return [e[field] for e in d[key] if isinstance(e, dict) and field in e]


def picture_jobs():
    events = ids("events.json", "events")
    missing = [e for e in events if e not in EVENT]
    if missing:
        raise RuntimeError("no picture drawn for events: " + ", ".join(missing))
    with open(os.path.join(REPO, "data", "festivals.json"), encoding="utf-8") as f:
        fest = json.load(f)["festivals"]
    wanted = [e["id"] for e in fest] + [p["art"] for e in fest for p in e.get("pages", []) if p.get("art")]
    missing = [f for f in wanted if f not in FESTIVAL]
    if missing:
        raise RuntimeError("no picture drawn for festivals: " + ", ".join(missing))
    out = []
    for folder, table in (("era_art", ERA), ("festival_art", FESTIVAL), ("event_art", EVENT), ("request_art", REQUEST)):
        for name, body in table.items():
            out.append((doc(body), f"ui/{folder}/{name}.png", W, H, False))
    return out


def generate(out_root, check=False):
    return render_all(picture_jobs(), out_root)


if __name__ == "__main__":
    print(len(generate(sys.argv[1])))
