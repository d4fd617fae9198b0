"""Interface pictures: resource icons, building and tool symbols, and activity icons.

  assets/ui/icons/<kind>.png      16 x 16, full colour (funds, faith, food, monks, calm, wan_phra,
                                  request, warning, villagers, boys, renown, built, village,
                                  temple, book)
  assets/ui/symbols/<name>.png    16 x 16, one per building id and the dock's tools; drawn pale
                                  with dark lines, since the interface lays its soft brown tint over them
  assets/ui/activity/<name>.png   14 x 14, a round badge above a figure's head or on a roof; the
                                  complaints ("need_...") on a reddish badge
  assets/ui/festival/<id>.png     16 x 16, one per festival of data/festivals.json, beside its name
                                  in the calendar
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgpix import render_all  # noqa: E402

O = "#2E2433"
GOLD, GOLD_SHADE, GOLD_LIGHT = "#E0BE6A", "#B8913F", "#F2DA98"
LOTUS, LOTUS_SHADE = "#E89AB0", "#C46A86"
LEAF, LEAF_SHADE = "#7FBF6A", "#4F8A43"
BOWL, RICE = "#6B4F2E", "#F4EFE2"
ROBE, ROBE_SHADE = "#E0892C", "#B5631C"
SKIN, SKIN_SHADE = "#C98F5F", "#A06B43"
HAIR = "#1F1A1E"
RED, RED_LIGHT = "#B5482F", "#E07A5F"
WATER, WATER_SHADE = "#6FA8D6", "#3F78A8"
WOOD, WOOD_SHADE = "#9A6B3E", "#6E4A2A"
ROOF, ROOF_SHADE = "#B8583A", "#8A3E28"
WALL = "#F2EBDD"
CREAM = "#F7EEDB"

# pale symbol colours (a tint is laid over them)
S_FILL, S_SHADE, S_LINE = "#FFFDF8", "#D5CBB8", "#3E3028"


def doc(size, body, view=None):
    v = view or f"0 0 {size} {size}"
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="{v}">{body}</svg>'


def st(fill, w=1.0, line=O):
    return f'fill="{fill}" stroke="{line}" stroke-width="{w}" stroke-linejoin="round" stroke-linecap="round"'


# ----------------------------------------------------------------------------------------------
# resource icons, 16 x 16

def monk_bust(cx=8, top=1.5, k=1.0, robe=ROBE, shade=ROBE_SHADE):
    r = 2.8 * k
    hy = top + r
    return (f'<path d="M{cx - 5.6 * k},{15.5} Q{cx - 5.6 * k},{hy + r + 1.2 * k} {cx},{hy + r + 0.6 * k} '
            f'Q{cx + 5.6 * k},{hy + r + 1.2 * k} {cx + 5.6 * k},15.5 Z" {st(robe)}/>'
            f'<path d="M{cx + 3.5 * k},{hy + r + 1.4 * k} L{cx - 3.2 * k},15.3" stroke="{shade}" stroke-width="{1.2 * k}" fill="none"/>'
            f'<path d="M{cx - 5.1 * k},{hy + r + 2.4 * k} L{cx - 2.6 * k},{hy + r + 1.0 * k} L{cx - 3.6 * k},{hy + r + 4.4 * k} Z" fill="{SKIN}"/>'
            f'<circle cx="{cx}" cy="{hy}" r="{r}" {st(SKIN)}/>'
            f'<path d="M{cx + 1.2 * k},{hy - r + 0.9 * k} A{r - 0.8},{r - 0.8} 0 0 1 {cx + r - 0.7},{hy + 0.6}" stroke="{SKIN_SHADE}" stroke-width="{0.9 * k}" fill="none"/>')


def person_bust(cx, top, k, shirt, hair=HAIR, skin=SKIN, shade=None):
    r = 2.6 * k
    hy = top + r
    body = (f'<path d="M{cx - 5 * k},15.5 Q{cx - 5 * k},{hy + r + 1.2 * k} {cx},{hy + r + 0.5 * k} '
            f'Q{cx + 5 * k},{hy + r + 1.2 * k} {cx + 5 * k},15.5 Z" {st(shirt)}/>')
    head = f'<circle cx="{cx}" cy="{hy}" r="{r}" {st(skin)}/>'
    hr = (f'<path d="M{cx - r},{hy + 0.2} A{r},{r} 0 0 1 {cx + r},{hy + 0.2} Q{cx + r * 0.3},{hy - r * 0.55} {cx - r},{hy + 0.2} Z" '
          f'fill="{hair}" stroke="{O}" stroke-width="0.8" stroke-linejoin="round"/>')
    return body + head + hr


ICONS = {
    "funds": (f'<circle cx="8" cy="8" r="7" {st(GOLD)}/>'
              f'<path d="M3.6,10.4 A5.2,5.2 0 0 0 12.6,10.2" fill="none" stroke="{GOLD_SHADE}" stroke-width="1.4"/>'
              f'<path d="M4.3,5.6 A4.6,4.6 0 0 1 8,3.4" fill="none" stroke="{GOLD_LIGHT}" stroke-width="1.2"/>'
              f'<rect x="6.3" y="6.3" width="3.4" height="3.4" fill="{O}"/>'),
    "faith": (f'<path d="M1,12 L8,15 L15,12 L8,11 Z" {st(LEAF)}/>'
              f'<path d="M8,1.2 L12.6,7.2 L11,12 L5,12 L3.4,7.2 Z" {st(LOTUS)}/>'
              f'<path d="M8,3.6 L8,11.6" stroke="{LOTUS_SHADE}" stroke-width="1.1"/>'
              f'<path d="M10.6,6.6 L10,11.6" stroke="{LOTUS_SHADE}" stroke-width="0.9"/>'),
    "food": (f'<circle cx="8" cy="7.2" r="5" {st(RICE)}/>'
             f'<path d="M1,8 L15,8 A7,6.5 0 0 1 1,8 Z" {st(BOWL)}/>'
             f'<path d="M3.2,10.2 Q8,12.6 12.8,10.2" fill="none" stroke="#8C6A42" stroke-width="1"/>'),
    "monks": monk_bust(),
    "calm": (f'<circle cx="8" cy="7.5" r="6.5" fill="#BFE0D6" stroke="#4F8A80" stroke-width="1"/>'
             f'<path d="M2.2,14.6 Q8,10.4 13.8,14.6 Z" {st(ROBE)}/>'
             f'<path d="M5,10.4 Q8,8.4 11,10.4 L11.6,13 Q8,11.6 4.4,13 Z" {st(ROBE)}/>'
             f'<circle cx="8" cy="6.4" r="2.4" {st(SKIN)}/>'
             f'<path d="M6.6,6.6 L7.4,6.6 M8.6,6.6 L9.4,6.6" stroke="{O}" stroke-width="0.7"/>'),
    "wan_phra": (f'<circle cx="8" cy="8" r="6.6" fill="#FBF0C8"/>'
                 f'<path d="M8,1.4 A6.6,6.6 0 0 1 8,14.6 A3,6.6 0 0 0 8,1.4 Z" fill="#7E809C"/>'
                 f'<circle cx="8" cy="8" r="6.6" fill="none" stroke="{O}" stroke-width="1"/>'
                 f'<circle cx="5" cy="6" r="1" fill="#E6D8A8"/><circle cx="6.2" cy="10.4" r="0.8" fill="#E6D8A8"/>'),
    "request": (f'<rect x="1.5" y="3.5" width="13" height="9.5" rx="1" {st(WALL)}/>'
                f'<path d="M1.8,4 L8,9 L14.2,4" fill="none" stroke="{O}" stroke-width="1"/>'
                f'<circle cx="8" cy="9.2" r="2" {st(RED)}/>'),
    "warning": (f'<path d="M8,1.4 L15,14.2 L1,14.2 Z" {st("#F2C14E")}/>'
                f'<path d="M8,5.4 L8,10" stroke="{O}" stroke-width="1.8" stroke-linecap="round"/>'
                f'<circle cx="8" cy="12.2" r="1" fill="{O}"/>'),
    "villagers": (person_bust(10.5, 1.2, 0.85, "#6E9CC2") + person_bust(5.8, 3.4, 0.9, "#C9513B")),
    "boys": (person_bust(8, 2.6, 0.95, "#F2EEE4") +
             f'<path d="M6.6,11.2 L8,12.8 L9.4,11.2" fill="none" stroke="#9C9484" stroke-width="0.8"/>'),
    "renown": (f'<path d="M8,1 L10,5.8 L15,6.1 L11.1,9.3 L12.4,14.4 L8,11.6 L3.6,14.4 L4.9,9.3 L1,6.1 L6,5.8 Z" {st(GOLD)}/>'
               f'<path d="M8,3.6 L9.2,6.8 L8,10.2 Z" fill="{GOLD_LIGHT}"/>'),
    "built": (f'<path d="M3,8 L3,14.5 L13,14.5 L13,8 Z" {st(WALL)}/>'
              f'<path d="M0.8,8.6 L8,2.4 L15.2,8.6 Z" {st(ROOF)}/>'
              f'<path d="M8,2.4 L8,0.8" stroke="{GOLD_SHADE}" stroke-width="1.2"/>'
              f'<rect x="6.6" y="10.4" width="2.8" height="4.1" {st(WOOD_SHADE, 0.8)}/>'),
    "village": (f'<path d="M3,7.5 L3,11.5 L12,11.5 L12,7.5 Z" {st(WOOD)}/>'
                f'<path d="M4,11.5 L4,15 M11,11.5 L11,15 M7.5,11.5 L7.5,15" stroke="{O}" stroke-width="1.2"/>'
                f'<path d="M1,8 L7.5,2.5 L14,8 Z" {st("#C8A467")}/>'
                f'<path d="M1,8 L3,6.3 M14,8 L12,6.3" stroke="{O}" stroke-width="0.8"/>'
                f'<rect x="6" y="8.4" width="3" height="3.1" {st(WOOD_SHADE, 0.7)}/>'),
    "temple": (f'<path d="M2.5,9.5 L2.5,14.5 L13.5,14.5 L13.5,9.5 Z" {st(WALL)}/>'
               f'<path d="M0.8,10 L4,6.4 L12,6.4 L15.2,10 Z" {st(ROOF)}/>'
               f'<path d="M3,6.6 L5.4,3.4 L10.6,3.4 L13,6.6 Z" {st(ROOF_SHADE)}/>'
               f'<path d="M8,3.4 L8,0.8" stroke="{GOLD_SHADE}" stroke-width="1.3"/>'
               f'<path d="M0.8,10 L0.2,8.6 M15.2,10 L15.8,8.6" stroke="{GOLD}" stroke-width="0.9"/>'
               f'<rect x="6.6" y="11" width="2.8" height="3.5" {st(WOOD_SHADE, 0.8)}/>'),
    "book": (f'<path d="M1.5,3.5 Q5,2.4 8,4 L8,14 Q5,12.6 1.5,13.6 Z" {st(CREAM)}/>'
             f'<path d="M14.5,3.5 Q11,2.4 8,4 L8,14 Q11,12.6 14.5,13.6 Z" {st(CREAM)}/>'
             f'<path d="M3.4,6.2 L6.4,6.6 M3.4,8.4 L6.4,8.8 M9.6,6.6 L12.6,6.2 M9.6,8.8 L12.6,8.4" '
             f'stroke="{WOOD_SHADE}" stroke-width="0.7"/>'
             f'<path d="M10.6,3 L10.6,7.4 L11.6,6.6 L12.6,7.4 L12.6,2.8" {st(RED, 0.6)}/>'),
}


# ----------------------------------------------------------------------------------------------
# symbols, 16 x 16, pale

def s(fill=S_FILL, w=1.0):
    return st(fill, w, S_LINE)


def thai_roof(x0, x1, y_eave, y_ridge, tiers=1, finial=True):
    """A steep Thai gable seen from the front, with its curling finials (chofa)."""
    mid = (x0 + x1) / 2
    out = []
    for t in range(tiers):
        inset = t * (x1 - x0) * 0.16
        ye = y_eave - t * 2.2
        out.append(f'<path d="M{x0 + inset},{ye} L{mid},{y_ridge - t * 1.2} L{x1 - inset},{ye} Z" {s(S_SHADE if t == 0 else S_FILL)}/>')
    if finial:
        top = y_ridge - (tiers - 1) * 1.2
        out.append(f'<path d="M{mid},{top} L{mid - 0.6},{top - 1.8}" stroke="{S_LINE}" stroke-width="1" fill="none" stroke-linecap="round"/>')
        out.append(f'<path d="M{x0},{y_eave} L{x0 - 0.8},{y_eave - 1.4} M{x1},{y_eave} L{x1 + 0.8},{y_eave - 1.4}" stroke="{S_LINE}" stroke-width="1" stroke-linecap="round"/>')
    return "".join(out)


def tree(cx, cy, r, trunk=2.5):
    return (f'<path d="M{cx},{cy + r * 0.6} L{cx},{cy + r + trunk}" stroke="{S_LINE}" stroke-width="1.6" stroke-linecap="round"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{r}" {s()}/>'
            f'<path d="M{cx + r * 0.2},{cy + r * 0.75} A{r * 0.8},{r * 0.8} 0 0 0 {cx + r * 0.8},{cy + r * 0.1}" fill="none" stroke="{S_SHADE}" stroke-width="1.2"/>')


def hut(x, y, w, h):
    """A raised hut with a gable roof: x, y the top-left of its wall."""
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" {s()}/>'
            f'<path d="M{x + 1},{y + h} L{x + 1},{y + h + 1.8} M{x + w - 1},{y + h} L{x + w - 1},{y + h + 1.8}" stroke="{S_LINE}" stroke-width="1"/>'
            f'<path d="M{x - 1.2},{y + 0.4} L{x + w / 2},{y - h * 0.75} L{x + w + 1.2},{y + 0.4} Z" {s(S_SHADE)}/>'
            f'<rect x="{x + w / 2 - 0.9}" y="{y + h * 0.35}" width="1.8" height="{h * 0.65}" fill="{S_LINE}"/>')


SYMBOLS = {
    "temple_gate": (f'<path d="M2.5,15 L2.5,7 M13.5,15 L13.5,7" stroke="{S_LINE}" stroke-width="3" stroke-linecap="square"/>'
                    f'<path d="M2.5,15 L2.5,7 M13.5,15 L13.5,7" stroke="{S_FILL}" stroke-width="1.2"/>'
                    f'<path d="M1.5,7.5 L8,1 L14.5,7.5 Z" {s(S_SHADE)}/>'
                    f'<path d="M4.5,15 L4.5,10 Q8,6.5 11.5,10 L11.5,15" fill="none" stroke="{S_LINE}" stroke-width="1"/>'
                    f'<path d="M8,1 L8,-0.5" stroke="{S_LINE}" stroke-width="1"/>'),
    "kuti": hut(4, 7, 8, 5.5),
    "kuti_row": hut(0.8, 8, 4.2, 4) + hut(5.9, 8, 4.2, 4) + hut(11, 8, 4.2, 4),
    "sala_small": (thai_roof(1, 15, 8, 2.5) +
                   f'<path d="M3,8 L3,13.5 M8,8 L8,13.5 M13,8 L13,13.5" stroke="{S_LINE}" stroke-width="1.2"/>'
                   f'<rect x="1" y="13.2" width="14" height="2" {s()}/>'),
    "sala_kanparian": (thai_roof(0.8, 15.2, 7.5, 1.8, tiers=2) +
                       f'<rect x="2" y="7.5" width="12" height="7.5" {s()}/>'
                       f'<path d="M4.5,9.5 L4.5,12.5 M8,9.5 L8,12.5 M11.5,9.5 L11.5,12.5" stroke="{S_LINE}" stroke-width="1.4"/>'),
    "sala_suat": (thai_roof(1, 15, 7.5, 2.5) +
                  f'<path d="M2.5,7.5 L2.5,14 M13.5,7.5 L13.5,14" stroke="{S_LINE}" stroke-width="1.2"/>'
                  f'<path d="M6.5,14 L6.6,11.2 Q8,9.6 9.4,11.2 L9.5,14 Z M8,9.9 L8,8.8" {s(S_SHADE)}/>'
                  f'<rect x="1" y="14" width="14" height="1.5" {s()}/>'),
    "sala_rai": (f'<path d="M2,7 L8,3.5 L14,7 Z" {s(S_SHADE)}/>'
                 f'<path d="M3.5,7 L3.5,13.5 M12.5,7 L12.5,13.5" stroke="{S_LINE}" stroke-width="1.2"/>'
                 f'<rect x="5" y="11" width="6" height="1.6" {s()}/>'
                 f'<path d="M6,12.6 L6,14 M10,12.6 L10,14" stroke="{S_LINE}" stroke-width="0.9"/>'
                 f'<path d="M1.5,14.5 L14.5,14.5" stroke="{S_LINE}" stroke-width="1"/>'),
    "kitchen": (f'<path d="M3,7 L13,7 L12,13 Q8,14.6 4,13 Z" {s()}/>'
                f'<rect x="2" y="6" width="12" height="1.6" rx="0.6" {s(S_SHADE)}/>'
                f'<path d="M5.5,4.6 Q4.6,3.4 5.6,2.2 M8,4.6 Q7.1,3.2 8.1,1.4 M10.5,4.6 Q9.6,3.4 10.6,2.2" fill="none" stroke="{S_LINE}" stroke-width="0.9"/>'
                f'<path d="M4,15 L6,13.6 M12,15 L10,13.6 M8,15.2 L8,14" stroke="{S_LINE}" stroke-width="1"/>'),
    "restroom": (f'<rect x="3" y="4" width="10" height="11" {s()}/>'
                 f'<path d="M2,4.4 L8,1.4 L14,4.4 Z" {s(S_SHADE)}/>'
                 f'<rect x="5.5" y="7" width="5" height="8" {s(S_SHADE, 0.9)}/>'
                 f'<path d="M8,8.4 Q6.8,10.2 8,11 Q9.2,10.2 8,8.4 Z" fill="{S_LINE}"/>'),
    "well": (f'<path d="M3,1.8 L8,0.5 L13,1.8 L13,3 L3,3 Z" {s(S_SHADE)}/>'
             f'<path d="M4,3 L4,10 M12,3 L12,10" stroke="{S_LINE}" stroke-width="1.2"/>'
             f'<path d="M8,3 L8,6" stroke="{S_LINE}" stroke-width="0.8"/>'
             f'<path d="M6.8,6 L9.2,6 L9,8 L7,8 Z" {s(S_SHADE, 0.8)}/>'
             f'<ellipse cx="8" cy="10.5" rx="6" ry="1.8" {s(S_SHADE)}/>'
             f'<path d="M2,10.5 L2,13.5 Q8,16.6 14,13.5 L14,10.5 Q8,13.4 2,10.5 Z" {s()}/>'),
    "temple_boys_house": (hut(2.5, 7, 11, 6) +
                          f'<circle cx="4.8" cy="9.6" r="1.3" fill="{S_LINE}"/><circle cx="11.2" cy="9.6" r="1.3" fill="{S_LINE}"/>'),
    "lotus_pond": (f'<path d="M1,13 Q4.5,11.6 8,13 Q11.5,14.4 15,13" fill="none" stroke="{S_LINE}" stroke-width="1"/>'
                   f'<path d="M2.5,15.2 Q5.2,14 8,15.2 Q10.8,16.4 13.5,15.2" fill="none" stroke="{S_LINE}" stroke-width="0.9"/>'
                   f'<path d="M8,2 Q10.6,5.4 8,10.8 Q5.4,5.4 8,2 Z" {s()}/>'
                   f'<path d="M8,10.8 Q3,9.6 2.4,5.2 Q6,6 8,10.8 Z" {s(S_SHADE)}/>'
                   f'<path d="M8,10.8 Q13,9.6 13.6,5.2 Q10,6 8,10.8 Z" {s(S_SHADE)}/>'),
    "temple_yard": (f'<path d="M8,3 L15,8 L8,13 L1,8 Z" {s()}/>'
                    f'<path d="M4.5,5.5 L11.5,10.5 M11.5,5.5 L4.5,10.5" stroke="{S_LINE}" stroke-width="0.8"/>'
                    f'<path d="M1,8 L1,9.5 L8,14.5 L15,9.5 L15,8 L8,13 Z" {s(S_SHADE)}/>'),
    "bodhi_tree": (f'<path d="M8,15 L8,12" stroke="{S_LINE}" stroke-width="1.4" stroke-linecap="round"/>'
                   f'<path d="M8,12 C3,9 0.6,5.6 3,3 C5,1 7.2,2.2 8,3.8 C8.8,2.2 11,1 13,3 C15.4,5.6 13,9 8,12 Z" {s()}/>'
                   f'<path d="M8,12 L8,4.5 M8,8 L5.2,5.6 M8,8 L10.8,5.6 M8,10 L5.6,8.6 M8,10 L10.4,8.6" fill="none" stroke="{S_SHADE}" stroke-width="0.9"/>'),
    "bell_tower": (thai_roof(2, 14, 5.5, 1) +
                   f'<path d="M3.5,5.5 L3.5,15 M12.5,5.5 L12.5,15" stroke="{S_LINE}" stroke-width="1.3"/>'
                   f'<path d="M5.6,12 Q5.6,7.4 8,7.2 Q10.4,7.4 10.4,12 Z" {s(S_SHADE)}/>'
                   f'<path d="M5,12 L11,12" stroke="{S_LINE}" stroke-width="1.1"/>'
                   f'<circle cx="8" cy="12.8" r="0.8" fill="{S_LINE}"/>'),
    "ubosot": (thai_roof(0.5, 15.5, 8, 1.2, tiers=3) +
               f'<rect x="2.5" y="8" width="11" height="6" {s()}/>'
               f'<path d="M6.8,14 L6.8,10.2 Q8,9 9.2,10.2 L9.2,14" {s(S_SHADE, 0.9)}/>'
               f'<rect x="1" y="14" width="14" height="1.6" {s(S_SHADE)}/>'),
    "tree_large": tree(8, 6.2, 5.4, 3.6),
    "tree_grove": tree(4.2, 8, 3.4, 3) + tree(11.8, 8, 3.4, 3) + tree(8, 5.2, 3.6, 5),
    "tree_bush": (f'<path d="M1.5,13.5 Q1,8.5 5,8.6 Q6,5 9.5,6.4 Q14.6,6.4 14.5,13.5 Z" {s()}/>'
                  f'<path d="M9,13 Q12.8,12.6 13.2,9.6" fill="none" stroke="{S_SHADE}" stroke-width="1.2"/>'
                  f'<path d="M1,14 L15,14" stroke="{S_LINE}" stroke-width="1"/>'),
    "upgrade": (f'<circle cx="8" cy="8" r="6.8" {s(S_SHADE)}/>'
                f'<path d="M8,3 L12.5,8 L9.8,8 L9.8,12.8 L6.2,12.8 L6.2,8 L3.5,8 Z" {s()}/>'),
    "sema": (f'<path d="M8,1 Q12.5,5 12,10 L12.5,12 L3.5,12 L4,10 Q3.5,5 8,1 Z" {s()}/>'
             f'<path d="M8,3.6 L8,10.4 M5.8,7 L10.2,7" stroke="{S_SHADE}" stroke-width="1"/>'
             f'<rect x="2" y="12" width="12" height="2.8" {s(S_SHADE)}/>'),
    "gate": (f'<rect x="1.5" y="4" width="3" height="11" {s()}/><rect x="11.5" y="4" width="3" height="11" {s()}/>'
             f'<path d="M1,4 L3,2 L5,4 Z M11,4 L13,2 L15,4 Z" {s(S_SHADE)}/>'
             f'<path d="M4.5,9 L11.5,9 M4.5,12 L11.5,12 M6.8,9 L6.8,15 M9.2,9 L9.2,15" stroke="{S_LINE}" stroke-width="1"/>'),
    # the dock's tabs and tools
    "zone_sanghawas": (f'<path d="M2,9 L14,9 Q13.6,14.5 8,14.5 Q2.4,14.5 2,9 Z" {s()}/>'
                       f'<path d="M3,9 Q8,4 13,9 Z" {s(S_SHADE)}/>'
                       f'<path d="M8,5.4 L8,4" stroke="{S_LINE}" stroke-width="1.2" stroke-linecap="round"/>'),
    "zone_buddhawas": (f'<path d="M8,0.8 L8.8,5 Q11,6 11,8.4 L5,8.4 Q5,6 7.2,5 Z" {s()}/>'
                       f'<path d="M4,8.4 L12,8.4 L12.8,11 L3.2,11 Z" {s(S_SHADE)}/>'
                       f'<rect x="2" y="11" width="12" height="3.6" {s()}/>'),
    "zone_thoranee": (tree(5, 6.5, 3.6, 3) +
                      f'<path d="M0.8,14 L15.2,14" stroke="{S_LINE}" stroke-width="1.2"/>'
                      f'<path d="M10,14 L11.5,10 L13,14" {s(S_SHADE, 0.9)}/>'),
    "zone_any": "".join(f'<rect x="{x}" y="{y}" width="5.6" height="5.6" rx="1" {s(S_SHADE if (x + y) % 2 else S_FILL)}/>'
                        for x in (1.7, 8.7) for y in (1.7, 8.7)),
    "road": (f'<path d="M5.5,1 L1,15 L15,15 L10.5,1 Z" {s(S_SHADE)}/>'
             f'<path d="M8,2.5 L8,4.5 M8,7 L8,9.5 M8,12 L8,14.5" stroke="{S_LINE}" stroke-width="1.2"/>'),
    "demolish": (f'<path d="M3,13 L10,6" stroke="{S_LINE}" stroke-width="3" stroke-linecap="round"/>'
                 f'<path d="M3,13 L10,6" stroke="{S_FILL}" stroke-width="1.2" stroke-linecap="round"/>'
                 f'<path d="M6.5,3.2 Q10.6,1.6 14,6 Q11,4.6 9,6.6 Z" {s(S_SHADE)}/>'
                 f'<path d="M10.5,11 L13,13.5 M13,11 L10.5,13.5" stroke="{S_LINE}" stroke-width="1.2"/>'),
    "move": (f'<path d="M8,1 L10.6,4 L9,4 L9,7 L12,7 L12,5.4 L15,8 L12,10.6 L12,9 L9,9 L9,12 L10.6,12 L8,15 L5.4,12 L7,12 L7,9 '
             f'L4,9 L4,10.6 L1,8 L4,5.4 L4,7 L7,7 L7,4 L5.4,4 Z" {s()}/>'),
    "map": (f'<path d="M1.5,3.5 L5.5,2 L10.5,3.5 L14.5,2 L14.5,12.5 L10.5,14 L5.5,12.5 L1.5,14 Z" {s()}/>'
            f'<path d="M5.5,2 L5.5,12.5 M10.5,3.5 L10.5,14" stroke="{S_LINE}" stroke-width="0.9"/>'
            f'<path d="M5.5,2 L10.5,3.5 L10.5,14 L5.5,12.5 Z" fill="{S_SHADE}" stroke="{S_LINE}" stroke-width="0.9"/>'
            f'<path d="M3,9 Q6,6 8,8.6 Q10,11 13,6.5" fill="none" stroke="{S_LINE}" stroke-width="0.9" stroke-dasharray="1.2 1"/>'),
}


# ----------------------------------------------------------------------------------------------
# activity icons, 14 x 14 on a badge

def badge(inner, need=False):
    back, rim = ("#F6D7CC", RED) if need else (CREAM, O)
    return (f'<circle cx="7" cy="7" r="6.4" fill="{back}" stroke="{rim}" stroke-width="1"/>' + inner)


def k(fill, w=0.8):
    return st(fill, w)


BUCKET = (f'<path d="M4,5.6 L10,5.6 L9.2,11.2 L4.8,11.2 Z" {k("#F2C84B")}/>'
          f'<path d="M4.6,5.6 Q7,2.4 9.4,5.6" fill="none" stroke="{O}" stroke-width="0.8"/>'
          f'<path d="M5.6,5.4 L6.4,3.6 L7,5 L7.8,3.4 L8.4,5.4" fill="{ROBE}" stroke="{O}" stroke-width="0.6" stroke-linejoin="round"/>'
          f'<path d="M4.5,8 L9.5,8" stroke="{RED}" stroke-width="0.9"/>')
SEAT = (f'<path d="M2,8.4 L7,5.8 L12,8.4 L12,9.8 L7,12.4 L2,9.8 Z" {k("#B98A4E")}/>'
        f'<path d="M2,8.4 L7,5.8 L12,8.4 L7,11 Z" {k("#D9B272")}/>'
        f'<path d="M4.2,8.4 L7,7 L9.8,8.4 L7,9.8 Z" fill="none" stroke="#8E6A3A" stroke-width="0.6"/>')
JAR = (f'<path d="M4.2,6 Q3,8.4 4.6,11 L9.4,11 Q11,8.4 9.8,6 Z" {k("#8C5A3C")}/>'
       f'<rect x="4.4" y="4.8" width="5.2" height="1.4" rx="0.6" {k("#A86E4A")}/>'
       f'<path d="M8.6,3.2 L11.4,2.4" stroke="{O}" stroke-width="1"/><circle cx="8.2" cy="3.6" r="1" {k(WATER, 0.6)}/>')
BANG = f'<path d="M11.4,2.2 L11.4,5" stroke="{RED}" stroke-width="1.4" stroke-linecap="round"/><circle cx="11.4" cy="6.6" r="0.7" fill="{RED}"/>'


def small_monk(cx, cy):
    return (f'<path d="M{cx - 3.4},{cy + 4.6} Q{cx},{cy - 1} {cx + 3.4},{cy + 4.6} Z" {k(ROBE)}/>'
            f'<circle cx="{cx}" cy="{cy}" r="1.9" {k(SKIN)}/>')


ACTIVITIES = {
    "chant": (small_monk(5.2, 5.6) +
              f'<path d="M9,4.6 Q10.2,6 9,7.4 M10.6,3.6 Q12.4,6 10.6,8.4" fill="none" stroke="{O}" stroke-width="0.8" stroke-linecap="round"/>'),
    "study": (f'<path d="M7,5 Q4.6,3.6 2.4,4.4 L2.4,10.6 Q4.6,9.8 7,11.2 Q9.4,9.8 11.6,10.6 L11.6,4.4 Q9.4,3.6 7,5 Z" {k(WALL)}/>'
              f'<path d="M7,5 L7,11.2" stroke="{O}" stroke-width="0.8"/>'
              f'<path d="M3.6,6 L5.8,6.4 M3.6,7.6 L5.8,8 M8.2,6.4 L10.4,6 M8.2,8 L10.4,7.6" stroke="#9C8E78" stroke-width="0.6"/>'),
    "practice": (f'<path d="M2.6,11 Q7,7.6 11.4,11 Z" {k(ROBE)}/>'
                 f'<path d="M4.6,9.2 Q4.6,5.6 7,5.6 Q9.4,5.6 9.4,9.2 Z" {k(ROBE)}/>'
                 f'<circle cx="7" cy="4.2" r="1.9" {k(SKIN)}/>'),
    "receive": (f'<path d="M3,7.4 L11,7.4 Q10.6,11.4 7,11.4 Q3.4,11.4 3,7.4 Z" {k("#3A3038")}/>'
                f'<path d="M4,7.4 Q7,6 10,7.4" fill="{RICE}" stroke="{O}" stroke-width="0.6"/>'
                f'<circle cx="7" cy="3.6" r="1.1" {k(RICE, 0.6)}/><path d="M7,5 L7,6" stroke="{O}" stroke-width="0.6"/>'),
    "sermon": (f'<path d="M7,8 L7,12.4" stroke="{WOOD_SHADE}" stroke-width="1.2" stroke-linecap="round"/>'
               f'<ellipse cx="7" cy="5.4" rx="3.6" ry="3.2" {k(GOLD)}/>'
               f'<ellipse cx="7" cy="5.4" rx="2.1" ry="1.8" fill="none" stroke="{GOLD_SHADE}" stroke-width="0.7"/>'),
    "sweep": (f'<path d="M10.6,2.2 L6.4,8.4" stroke="{WOOD_SHADE}" stroke-width="1.1" stroke-linecap="round"/>'
              f'<path d="M5.2,7.4 L7.6,9 L5.4,12 L2.2,10 Z" {k("#CDB46C")}/>'
              f'<path d="M4.4,9.4 L3.6,11 M5.6,10 L5,11.6" stroke="#A48A48" stroke-width="0.5"/>'),
    "build": (f'<path d="M4,11 L9,6" stroke="{WOOD_SHADE}" stroke-width="1.4" stroke-linecap="round"/>'
              f'<path d="M6.6,3 L10.8,2.8 L12,5 L10.8,6 L9.6,5 L8.4,6.2 Z" {k("#8E8A94")}/>'),
    "supervise": (f'<path d="M1.8,7 Q7,1.8 12.2,7 Q7,12.2 1.8,7 Z" {k(WALL)}/>'
                  f'<circle cx="7" cy="7" r="2.2" {k("#5A4A3A", 0.6)}/><circle cx="6.4" cy="6.4" r="0.6" fill="#FFFFFF"/>'),
    "sleep": (f'<path d="M6.4,2.6 A4.4,4.4 0 1 0 11.4,8.6 A3.4,3.4 0 1 1 6.4,2.6 Z" {k("#F2E2A0")}/>'
              f'<path d="M9,3 L11,3 L9,5 L11,5" fill="none" stroke="{O}" stroke-width="0.7" stroke-linejoin="round"/>'),
    "alms": (f'<path d="M2.6,7.2 L11.4,7.2 Q11.2,11.6 7,11.6 Q2.8,11.6 2.6,7.2 Z" {k("#3A3038")}/>'
             f'<path d="M3.2,7.2 Q7,3.4 10.8,7.2 Z" {k("#4E4450")}/>'
             f'<circle cx="7" cy="4.6" r="0.8" fill="#8E8494"/>'
             f'<path d="M2.2,8.6 Q1.4,4 4.6,2.8 M11.8,8.6 Q12.6,4 9.4,2.8" fill="none" stroke="{ROBE}" stroke-width="0.9"/>'),
    "eat": (f'<path d="M2.6,7 L11.4,7 Q11,11.4 7,11.4 Q3,11.4 2.6,7 Z" {k(BOWL)}/>'
            f'<path d="M3.6,7 Q7,3.8 10.4,7 Z" {k(RICE, 0.6)}/>'
            f'<path d="M9.4,5.4 L12.2,2.4" stroke="#8E8A94" stroke-width="0.9" stroke-linecap="round"/>'),
    "offer": (f'<path d="M4.6,11.6 L9.4,11.6 L8.4,9.6 L5.6,9.6 Z" {k(GOLD_SHADE)}/>'
              f'<ellipse cx="7" cy="9.4" rx="4.6" ry="1.3" {k(GOLD)}/>'
              f'<circle cx="5.4" cy="7.4" r="1.5" {k("#E88A3A", 0.6)}/><circle cx="8.6" cy="7.4" r="1.5" {k("#8FBF5A", 0.6)}/>'
              f'<circle cx="7" cy="5.6" r="1.5" {k("#E8C04A", 0.6)}/>'),
    "gift": BUCKET,
    "restroom": JAR,
    "need_seat": SEAT + BANG,
    "need_restroom": JAR + BANG,
    "need_sanghathan": BUCKET + BANG,
    "water": (f'<path d="M7,2.2 Q10.6,6.6 10.6,8.4 A3.6,3.6 0 0 1 3.4,8.4 Q3.4,6.6 7,2.2 Z" {k(WATER)}/>'
              f'<path d="M5.2,8.4 Q5.2,9.8 6.4,10.4" fill="none" stroke="#E0F0FA" stroke-width="0.8"/>'),
    "merit": (f'<path d="M7,1.8 Q8.4,2.6 9.2,5.6 Q9.8,8.2 9.2,10 L9.6,12.4 L4.4,12.4 L4.8,10 Q4.2,8.2 4.8,5.6 Q5.6,2.6 7,1.8 Z" {k(SKIN)}/>'
              f'<path d="M7,2.4 L7,10.4" stroke="{SKIN_SHADE}" stroke-width="0.7"/>'
              f'<path d="M5,7.4 Q6,6.8 6.6,7.8 M9,7.4 Q8,6.8 7.4,7.8" fill="none" stroke="{SKIN_SHADE}" stroke-width="0.6"/>'
              f'<path d="M2.8,4.4 L1.8,3.6 M11.2,4.4 L12.2,3.6 M2.6,7.2 L1.4,7.2 M11.4,7.2 L12.6,7.2" stroke="{GOLD_SHADE}" stroke-width="0.8" stroke-linecap="round"/>'),
    "shelter": (f'<path d="M1.8,7.2 Q7,0.6 12.2,7.2 Q10.9,6.2 9.6,7.2 Q8.3,6.2 7,7.2 Q5.7,6.2 4.4,7.2 Q3.1,6.2 1.8,7.2 Z" {k("#C9513B")}/>'
                f'<path d="M7,7.2 L7,11 Q7,12.2 5.8,12 " fill="none" stroke="{O}" stroke-width="0.9" stroke-linecap="round"/>'
                f'<path d="M3,9 L2.6,10 M11,9 L10.6,10" stroke="{WATER_SHADE}" stroke-width="0.8" stroke-linecap="round"/>'),
    "play": (f'<circle cx="7" cy="7" r="4.2" {k("#D8B46A")}/>'
             f'<path d="M3.4,5 Q7,7.4 10.6,5 M3.4,9 Q7,6.6 10.6,9 M5,3.2 Q7.4,7 5,10.8 M9,3.2 Q6.6,7 9,10.8" fill="none" stroke="#8C6A3A" stroke-width="0.6"/>'),
    "show": (f'<path d="M7,1.8 L8.4,5.4 L12.2,5.6 L9.2,8 L10.2,11.8 L7,9.6 L3.8,11.8 L4.8,8 L1.8,5.6 L5.6,5.4 Z" {k("#E07A5F")}/>'
             f'<circle cx="7" cy="7" r="1.2" fill="{GOLD_LIGHT}"/>'),
    "take_home": (f'<path d="M4.8,3.8 Q7,1.4 9.2,3.8" fill="none" stroke="{O}" stroke-width="0.9"/>'
                  f'<rect x="4" y="3.8" width="6" height="2.4" rx="0.6" {k("#9BB8C8", 0.7)}/>'
                  f'<rect x="4" y="6.2" width="6" height="2.4" rx="0.6" {k("#B8CCD8", 0.7)}/>'
                  f'<rect x="4" y="8.6" width="6" height="2.6" rx="0.6" {k("#9BB8C8", 0.7)}/>'
                  f'<path d="M3.6,4.2 L3.6,11 M10.4,4.2 L10.4,11" stroke="{O}" stroke-width="0.6"/>'),
    "follow": (f'<path d="M7,6.6 Q9.8,6.6 10,9.6 Q10,11.4 8.4,11 Q7,10.6 5.6,11 Q4,11.4 4,9.6 Q4.2,6.6 7,6.6 Z" {k("#8C5A3C", 0.7)}/>'
               + "".join(f'<ellipse cx="{x}" cy="{y}" rx="1.15" ry="1.4" {k("#8C5A3C", 0.7)}/>'
                         for x, y in ((3, 5.8), (5.4, 3.4), (8.6, 3.4), (11, 5.8)))),
}

NEEDS = {"need_seat", "need_restroom", "need_sanghathan"}

# ----------------------------------------------------------------------------------------------
# festival icons, 16 x 16


def flame(cx, top, k=1.0):
    return (f'<path d="M{cx} {top} q{1.6 * k} {2.2 * k} 0 {3.4 * k} q{-1.6 * k} {-1.2 * k} 0 {-3.4 * k}z" '
            f'{st(GOLD_LIGHT, 0.7, RED)}/>')


def candle(cx, top, h, w=2.6):
    return (f'<rect x="{cx - w / 2}" y="{top}" width="{w}" height="{h}" rx="0.6" {st(GOLD, 0.8)}/>'
            + flame(cx, top - 3.6))


def lotus(cx, base, k=1.0):
    return (f'<path d="M{cx} {base} q{-5 * k} {-1 * k} {-5.5 * k} {-4.5 * k} q{3 * k} {0.2 * k} {5.5 * k} {4.5 * k}z" {st(LOTUS, 0.8)}/>'
            f'<path d="M{cx} {base} q{5 * k} {-1 * k} {5.5 * k} {-4.5 * k} q{-3 * k} {0.2 * k} {-5.5 * k} {4.5 * k}z" {st(LOTUS, 0.8)}/>'
            f'<path d="M{cx} {base} q{-2.6 * k} {-3 * k} 0 {-6.5 * k} q{2.6 * k} {3.5 * k} 0 {6.5 * k}z" {st(LOTUS_SHADE, 0.8)}/>')


def wheel(cx, cy, r):
    spokes = "".join(
        f'<line x1="{cx}" y1="{cy}" x2="{cx + r * c:.2f}" y2="{cy + r * s_:.2f}" stroke="{O}" stroke-width="0.8"/>'
        for c, s_ in ((1, 0), (0.707, 0.707), (0, 1), (-0.707, 0.707), (-1, 0), (-0.707, -0.707), (0, -1), (0.707, -0.707)))
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" {st(GOLD, 1.0)}/>' + spokes
            + f'<circle cx="{cx}" cy="{cy}" r="1.6" {st(GOLD_LIGHT, 0.8)}/>')


FESTIVALS = {
    # water poured from a silver bowl
    "songkran": (f'<path d="M2.5 8.5 h9 q-0.5 4 -4.5 4 q-4 0 -4.5 -4z" {st("#D8DDE4", 0.9)}/>'
                 f'<path d="M11 9 q3 1 2.5 5" fill="none" stroke="{WATER_SHADE}" stroke-width="1.2" stroke-linecap="round"/>'
                 f'<circle cx="4.5" cy="4.5" r="1.2" {st(WATER, 0.7)}/><circle cx="8" cy="3" r="1" {st(WATER, 0.7)}/>'
                 f'<circle cx="11" cy="5" r="1.1" {st(WATER, 0.7)}/>'),
    # a lotus with a candle: the Buddha's birth, awakening and passing
    "visakha_bucha": lotus(8, 14.5, 1.0) + candle(8, 4.5, 4.0, 2.0),
    # the wheel of the teaching
    "asalha_bucha": wheel(8, 8, 6.2),
    # the great rains candle
    "khao_phansa": (candle(8, 5.5, 9.0, 4.0)
                    + f'<path d="M6 8.5 h4 M6 11 h4" stroke="{GOLD_SHADE}" stroke-width="0.8"/>'),
    # a lamp lit at the end of the rains
    "ok_phansa": (f'<path d="M3 10 q5 4 10 0 z" {st(GOLD_SHADE, 0.9)}/>'
                  f'<path d="M3 10 h10" stroke="{O}" stroke-width="0.9"/>' + flame(8, 5.2, 1.3)
                  + f'<circle cx="13" cy="3.5" r="1.6" {st(CREAM, 0.7)}/>'),
    # a folded robe
    "kathin": (f'<path d="M2.5 6 l5.5 -3 l5.5 3 v6.5 l-5.5 2 l-5.5 -2z" {st(ROBE, 0.9)}/>'
               f'<path d="M2.5 6 l5.5 2.2 l5.5 -2.2 M8 8.2 v6.2" fill="none" stroke="{ROBE_SHADE}" stroke-width="0.9"/>'),
    # a banana-leaf float with a candle
    "loi_krathong": (f'<path d="M1.5 11 q6.5 4.5 13 0 z" {st(LEAF, 0.9)}/>'
                     f'<path d="M3.5 11 q1.5 -3 4.5 -3 q3 0 4.5 3z" {st(LOTUS, 0.8)}/>' + candle(8, 5, 3.0, 1.6)
                     + f'<path d="M1 14.5 q2 -1 4 0 q2 1 4 0 q2 -1 4 0" fill="none" stroke="{WATER}" stroke-width="0.9"/>'),
    # the full moon over three candles
    "makha_bucha": (f'<circle cx="8" cy="4.5" r="3.2" {st(CREAM, 0.8)}/>' + candle(4, 10, 4.5, 1.8)
                    + candle(8, 10.5, 4.0, 1.8) + candle(12, 10, 4.5, 1.8)),
}


def festival_ids(repo_root):
    with open(os.path.join(repo_root, "data", "festivals.json"), encoding="utf-8") as f:
        return [x["id"] for x in json.load(f).get("festivals", [])]


def building_ids(repo_root):
    path = os.path.join(repo_root, "data", "buildings.json")
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    items = data if isinstance(data, list) else data.get("buildings", [])
    return [b["id"] for b in items]


def picture_jobs(repo_root=None):
    out = []
    for name, body in ICONS.items():
        out.append((doc(16, body), f"ui/icons/{name}.png", 16, 16, False))
    names = list(SYMBOLS)
    if repo_root:
        missing = [i for i in building_ids(repo_root) if i not in SYMBOLS]
        if missing:
            raise RuntimeError("no symbol drawn for building ids: " + ", ".join(missing))
    for name in names:
        out.append((doc(16, SYMBOLS[name]), f"ui/symbols/{name}.png", 16, 16, False))
    for name, body in ACTIVITIES.items():
        out.append((doc(14, badge(body, need=name in NEEDS)), f"ui/activity/{name}.png", 14, 14, False))
    if repo_root:
        missing = [i for i in festival_ids(repo_root) if i not in FESTIVALS]
        if missing:
            raise RuntimeError("no icon drawn for festival ids: " + ", ".join(missing))
    for name, body in FESTIVALS.items():
        out.append((doc(16, body), f"ui/festival/{name}.png", 16, 16, False))
    return out


REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def generate(out_root, check=False):
    return render_all(picture_jobs(REPO), out_root)


if __name__ == "__main__":
    print(len(generate(sys.argv[1])))
