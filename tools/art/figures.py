"""Figures: the people and dogs who walk the temple grounds, and the monks' portraits.

For each art name it writes under assets/characters/:
  <art>_<dir>.png            standing picture, dir = south and the four diagonals
  <art>_walk_<dir>.png       walking sheet, a row of square frames, one per diagonal
  <art>_run_<dir>.png        running sheet (the village child)
  <art>_sweep_<dir>.png      sweeping (loops), <art>_wai_<dir>.png paying respect (plays once)
  <art>_sit_<dir>.png        seated in a hall, for those who sit
  (the art names include "naga", the candidate in his white robe, and "upajjhaya", the elder
  preceptor of an ordination)
  temple_dog.png, temple_dog_puppy.png   the dog pictures, facing right
  monk_middle_south.png, monk_old_south.png   portraits of older monks, drawn like a south picture
and, through tutor.py, the tutor's faces under assets/ui/characters/ and assets/ui/portraits/.
Every frame is a square of FRAME pixels with the feet on the same row, so frames line up.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgpix import Pen, svg_doc, render_all, OUTLINE  # noqa: E402
import tutor  # noqa: E402

FRAME = 32
GROUND = 30.0          # lower edge of the soles
CX = 16.0
DIAGONALS = ["south-east", "north-west", "south-west", "north-east"]
# facing name -> (view, mirror): "F" three-quarter front, "B" three-quarter back
VIEWS = {"south": ("S", 1), "south-east": ("F", 1), "south-west": ("F", -1),
         "north-east": ("B", 1), "north-west": ("B", -1)}

SKIN = ("#C98F5F", "#A06B43", "#DDA677")
SKIN_OLD = ("#B9845A", "#93663F", "#CC9A6E")
HAIR = "#1F1A1E"
HAIR_GREY = "#B8B2AA"
EYE = "#231A1C"

ROBE_YOUNG = ("#E0892C", "#B5631C", "#F3AA52")
ROBE_MIDDLE = ("#C8752A", "#9A551C", "#DE9446")
ROBE_OLD = ("#A8612C", "#7D4520", "#C17C42")
ROBE_LUANG_TA = ("#9C5A2A", "#723F1D", "#B8773F")
ROBE_PRECEPTOR = ("#8E4F26", "#683A1B", "#AA6A3A")
# the candidate's white robe before ordination
ROBE_NAGA = ("#F4F1EA", "#CFC9BC", "#FFFFFF")

BROOM_STICK = "#7A5A34"
BROOM_HEAD = ("#CDB46C", "#A48A48", "#E2CD8A")
STAFF = "#6B4A2A"

# Each look: height (top of head to soles, px), head radius, shoulder and hip half widths,
# the garments, skin, hair, stoop (forward lean of the head and shoulders, px) and extras.
LOOKS = {
    "monk_young": dict(h=18.0, hr=2.95, sw=3.0, hw=3.0, kind="robe", robe=ROBE_YOUNG, skin=SKIN, hair="shaved", stoop=0.0),
    "monk_middle": dict(h=18.0, hr=2.95, sw=3.2, hw=3.4, kind="robe", robe=ROBE_MIDDLE, skin=SKIN, hair="shaved", stoop=0.3),
    "monk_old": dict(h=17.0, hr=2.95, sw=3.0, hw=3.2, kind="robe", robe=ROBE_OLD, skin=SKIN_OLD, hair="shaved", stoop=1.0, brows="#E4DED4"),
    "luang_ta": dict(h=17.0, hr=2.95, sw=3.0, hw=3.3, kind="robe", robe=ROBE_LUANG_TA, skin=SKIN_OLD, hair="shaved", stoop=1.2, staff=True, brows="#E4DED4"),
    "naga": dict(h=18.0, hr=2.95, sw=3.0, hw=3.0, kind="robe", robe=ROBE_NAGA, skin=SKIN, hair="shaved", stoop=0.0),
    "upajjhaya": dict(h=17.0, hr=2.95, sw=3.1, hw=3.3, kind="robe", robe=ROBE_PRECEPTOR, skin=SKIN_OLD, hair="shaved", stoop=0.8,
                      brows="#E4DED4"),
    "temple_boy": dict(h=14.5, hr=2.95, sw=2.2, hw=2.2, kind="shorts", top=("#ECE6D6", "#C4BCA8", "#FAF7EE"),
                       bottom=("#3B3A4A", "#2A2935", "#4C4B5E"), skin=SKIN, hair="short", stoop=0.0),
    "villager_man": dict(h=18.0, hr=2.95, sw=3.0, hw=2.6, kind="pants", top=("#3F5080", "#2D3A60", "#5467A0"),
                         bottom=("#34323C", "#24232B", "#46444F"), sash=("#B84A3A", "#E8D8B0"), skin=SKIN, hair="short", stoop=0.0),
    "villager_woman": dict(h=17.0, hr=2.95, sw=2.6, hw=2.8, kind="skirt", top=("#E9D2B4", "#C7AA88", "#F6E6CE"),
                           bottom=("#7A2E3C", "#5A1F2B", "#93404E"), band="#C9A04A", skin=SKIN, hair="bun", stoop=0.0),
    "villager_elder": dict(h=16.0, hr=2.95, sw=2.8, hw=3.0, kind="skirt", top=("#F1EEE6", "#C9C3B6", "#FFFFFF"),
                           bottom=("#E6E1D6", "#BDB6A8", "#F7F4EE"), band=None, sabai=("#FBFAF6", "#D8D2C6"),
                           skin=SKIN_OLD, hair="grey_bun", stoop=1.0),
    "villager_youth": dict(h=17.0, hr=2.95, sw=2.8, hw=2.5, kind="pants", top=("#5E8F5A", "#456C42", "#78AA72"),
                           bottom=("#3C4A68", "#2C374F", "#4E5E80"), skin=SKIN, hair="short", stoop=0.0),
    "village_child": dict(h=13.0, hr=2.7, sw=2.0, hw=2.0, kind="shorts", top=("#C9513B", "#9C3B2B", "#E06E55"),
                          bottom=("#3F4660", "#2D3247", "#525A78"), skin=SKIN, hair="bangs", stoop=0.0),
}

# those who take a seat in a hall (visitors, elders keeping the precepts, monks at a rite); the
# boys and the children never sit in one
SITTERS = {"monk_young", "luang_ta", "villager_man", "villager_woman", "villager_elder", "villager_youth"}

HUMANS = ["monk_young", "luang_ta", "temple_boy", "villager_man", "villager_woman",
          "villager_elder", "villager_youth", "village_child", "naga", "upajjhaya"]


def landmarks(L, bob=0.0, crouch=0.0):
    h = L["h"] - crouch
    top = round(GROUND - h - bob)
    hr = L["hr"]
    head_cy = top + hr
    shoulder = round(head_cy + hr * 0.9) + 0.5
    body = GROUND - 1.0 - shoulder
    waist = round(shoulder + body * (0.40 if L["kind"] != "robe" else 0.42))
    return dict(top=top, head_cy=head_cy, shoulder=shoulder, waist=waist,
                hip=waist + 0.5, hem=GROUND - 1.5 - bob * 0.0, knee=waist + (GROUND - waist) * 0.5)


# ----------------------------------------------------------------------------------------------
# head


def draw_head(p, L, view, hx, hy, bow=0.0):
    hr = L["hr"]
    skin = L["skin"]
    hy = hy + round(bow)
    hx = round(hx * 2) / 2
    p.part("ell", hx, hy, hr, hr, fill=skin[0], shade=skin[1], light=skin[2], split=0.66, lsplit=0.2)
    hair = L["hair"]
    top = hy - hr
    if hair == "shaved":
        # the light catching the crown of the shaved head
        p.pixel(hx - 1.5, top + 0.5, skin[2], 2, 1)
    elif hair in ("short", "bangs", "bun", "grey_bun"):
        col = HAIR_GREY if hair == "grey_bun" else HAIR
        if view == "B":
            p.part("ell", hx, hy - 0.6, hr + 0.05, hr - 0.4, fill=col, rim=False)
            p.part("rect", hx - hr, hy - 0.6, 2 * hr, 2.0, fill=col, rim=False)
        elif view == "S":
            p.part("ell", hx, hy - 1.4, hr + 0.05, 1.7, fill=col, rim=False)
            p.part("rect", hx - hr, hy - 1.5, 1.0, 2.5, fill=col, rim=False)
            p.part("rect", hx + hr - 1.0, hy - 1.5, 1.0, 2.5, fill=col, rim=False)
            if hair == "bangs":
                p.part("rect", hx - hr + 1, hy - 1.2, 2 * hr - 2, 1.0, fill=col, rim=False)
        else:
            p.part("ell", hx - 0.3, hy - 1.4, hr - 0.1, 1.7, fill=col, rim=False)
            p.part("rect", hx - hr, hy - 1.5, 2.2, 3.0, fill=col, rim=False)
            if hair == "bangs":
                p.part("rect", hx - 1, hy - 1.2, 3.0, 1.0, fill=col, rim=False)
        if hair in ("bun", "grey_bun"):
            if view == "S":
                p.part("ell", hx, top - 0.6, 1.45, 1.2, fill=col, rim_w=2.0)
            elif view == "F":
                p.part("ell", hx - hr + 0.4, top + 0.6, 1.45, 1.45, fill=col, rim_w=2.0)
            else:
                p.part("ell", hx - 0.5, top + 0.4, 1.45, 1.45, fill=col, rim_w=2.0)
    # face: whole-pixel eyes
    ey = hy
    brows = L.get("brows")
    if view == "S":
        p.pixel(hx - 2, ey, EYE)
        p.pixel(hx + 1, ey, EYE)
        if brows:   # the white brows of an old man, over the outer corners of the eyes
            p.pixel(hx - 3, ey - 1, brows)
            p.pixel(hx + 2, ey - 1, brows)
    elif view == "F":
        p.pixel(hx, ey, EYE)
        p.pixel(hx + 2, ey, EYE)
        if brows:
            p.pixel(hx + 3, ey - 1, brows)
        p.pixel(hx - 2, ey + 1, skin[1])   # ear
    else:
        p.pixel(hx + 2, ey + 1, skin[1])   # ear seen from behind


# ----------------------------------------------------------------------------------------------
# garments


def robe_body(p, L, view, lm, lean, hem_f=0.0, hem_b=0.0, both_covered=False):
    """Monk's robe from the shoulders to the ankles; its upper part over the left shoulder."""
    robe = L["robe"]
    sw = L["sw"] * (1.0 if view == "S" else 0.95)
    hw = L["hw"] * (1.0 if view == "S" else 0.97) + 0.3
    s, w, hem = lm["shoulder"], lm["waist"], lm["hem"]
    ls = lean  # shoulders lean forward
    pts = [(-sw + ls + 0.4, s - 0.4), (sw + ls - 0.4, s - 0.4), (sw + ls + 0.2, s + 1.0), (hw * 0.98 + lean * 0.4, w),
           (hw + hem_f, hem), (-hw + hem_b, hem), (-hw * 0.98 + lean * 0.4, w), (-sw + ls - 0.2, s + 1.0)]
    p.part("poly", pts, fill=robe[0], shade=robe[1], light=robe[2], split=0.6)
    # the lower robe (sabong) showing under the upper one
    p.part("poly", [(-hw + hem_b + 0.05, hem - 1.6), (hw + hem_f - 0.05, hem - 1.6), (hw + hem_f, hem), (-hw + hem_b, hem)],
           fill=robe[1], rim=False)
    # the fold of the upper robe across the chest, from the left shoulder down to the right hip
    if view != "B":
        a = (sw + ls - 0.6, s - 0.2) if view == "S" else (sw * 0.6 + ls, s - 0.2)
        b = (-hw * 0.8 + lean * 0.4, w + 1.6)
        p.pixline(a, b, robe[1])
        if not both_covered:
            # bare right shoulder
            p.part("path", [("M", -sw + ls + 0.3, s - 0.4), ("L", -sw + ls + 2.2, s - 0.4), ("L", -sw + ls + 0.3, s + 2.2), ("Z",)],
                   fill=L["skin"][0], rim=False)
    else:
        p.pixline((-sw + ls + 0.5, s + 0.5), (sw * 0.5 + ls, w + 2.5), robe[1])


def clothes_body(p, L, view, lm, lean, legs):
    """Villagers and boys: a shirt, and shorts, trousers or a tube skirt (pha sin)."""
    top, bottom = L["top"], L["bottom"]
    sw = L["sw"] * (1.0 if view == "S" else 0.95)
    hw = L["hw"] * (1.0 if view == "S" else 0.95)
    s, w, hip, hem = lm["shoulder"], lm["waist"], lm["hip"], lm["hem"]
    kind = L["kind"]
    # legs first (trousers and shorts)
    if kind in ("pants", "shorts"):
        for (hx, fx, fy) in legs:
            if kind == "pants":
                p.line([(hx, hip), (fx, fy - 1.0)], bottom[0], 1.9, rim_w=1.9)
            else:
                knee_y = hip + (fy - hip) * 0.45
                kx = hx + (fx - hx) * 0.45
                p.line([(hx, hip), (kx, knee_y)], bottom[0], 2.0, rim_w=1.9)
                p.line([(kx, knee_y + 0.6), (fx, fy - 0.9)], L["skin"][0], 1.3, rim_w=1.9)
        # seat of the trousers
        p.part("poly", [(-hw + lean * 0.3, w), (hw + lean * 0.3, w), (hw * 0.95, hip + 1.3), (-hw * 0.95, hip + 1.3)],
               fill=bottom[0], shade=bottom[1], rim=True)
    else:  # skirt to the ankles
        fx = max([lx for (_, lx, _) in legs] + [0])
        bx = min([lx for (_, lx, _) in legs] + [0])
        p.part("poly", [(-hw + lean * 0.3, w), (hw + lean * 0.3, w), (hw + 0.2 + max(0, fx) * 0.2, hem),
                        (-hw - 0.2 + min(0, bx) * 0.2, hem)], fill=bottom[0], shade=bottom[1], light=bottom[2])
        if L.get("band"):
            p.part("poly", [(-hw - 0.2 + min(0, bx) * 0.2, hem - 1.3), (hw + 0.2 + max(0, fx) * 0.2, hem - 1.3),
                            (hw + 0.2 + max(0, fx) * 0.2, hem - 0.5), (-hw - 0.2 + min(0, bx) * 0.2, hem - 0.5)],
                   fill=L["band"], rim=False)
            p.line([(-hw + 0.2, w + 2.2), (hw + 0.2, w + 2.2)], bottom[1], 0.5, rim=False)
    # shirt
    shirt_low = w + (1.2 if kind != "skirt" else 0.4)
    p.part("poly", [(-sw + lean + 0.4, s - 0.4), (sw + lean - 0.4, s - 0.4), (sw + lean + 0.1, s + 1.0), (hw + lean * 0.5, shirt_low),
                    (-hw + lean * 0.5, shirt_low), (-sw + lean - 0.1, s + 1.0)], fill=top[0], shade=top[1], light=top[2])
    if L.get("sash"):
        red, pale = L["sash"]
        p.part("poly", [(-hw + lean * 0.5 - 0.1, w - 0.2), (hw + lean * 0.5 + 0.1, w - 0.2), (hw + lean * 0.5 + 0.1, w + 1.1),
                        (-hw + lean * 0.5 - 0.1, w + 1.1)], fill=red, rim=False)
        x = -hw + 0.6
        while x < hw - 0.3:
            p.part("rect", x + lean * 0.5, w + 0.15, 0.55, 0.55, fill=pale, rim=False)
            x += 1.3
    if L.get("sabai"):
        c, sh = L["sabai"]
        if view != "B":
            p.line([(sw * 0.7 + lean, s - 0.3), (-hw * 0.7 + lean * 0.5, shirt_low - 0.3)], c, 1.3, rim=False)
            p.line([(sw * 0.7 + lean + 0.4, s + 0.1), (-hw * 0.7 + lean * 0.5 + 0.4, shirt_low + 0.1)], sh, 0.4, rim=False)
        else:
            p.line([(-sw * 0.7 + lean, s - 0.3), (hw * 0.7 + lean * 0.5, shirt_low - 0.3)], c, 1.3, rim=False)
    if view == "S" and kind != "skirt":
        p.part("path", [("M", -0.9, s - 0.4), ("L", 0, s + 0.7), ("L", 0.9, s - 0.4)], fill=L["skin"][0], rim=False)


def draw_feet(p, L, feet):
    for (fx, fy) in feet:
        p.part("ell", fx, fy - 0.45, 0.95, 0.6, fill=L["skin"][1], rim_w=1.4)


def arm(p, L, sx, sy, hx, hy, color, ex=None, ey=None, inline=False):
    """An arm from the shoulder (through the elbow) to the hand; `inline` outlines it where it
    lies over the body, so the near arm of a turned figure reads."""
    pts = [(sx, sy)]
    if ex is not None:
        pts.append((ex, ey))
    pts.append((hx, hy))
    if inline:
        # on whole pixel columns, with a dark line between the arm and the body
        def snap(x):
            return (math.floor(p.X(x)) + 0.5 - p.cx - p.dx) / p.m
        pts = [(snap(x), y) for x, y in pts]
        hx = pts[-1][0]
        p.line(pts, OUTLINE, 2.2, rim=False)
    p.line(pts, color, 1.0, rim_w=1.8)
    p.pixel(hx - 0.5, hy - 0.5, L["skin"][0])


def arm_colours(L, near):
    """Colour of the near arm (the figure's right arm in front views) and the far arm."""
    if L["kind"] == "robe":
        return L["skin"][0] if near else L["robe"][1]
    return L["top"][1] if not near else L["top"][0]


# ----------------------------------------------------------------------------------------------
# poses


def ground_shadow(p, cx, cy, rx, ry=1.2):
    """A soft shadow on the ground, a little to the lower right (the light is upper left), under
    everything else and never below the soles' row."""
    p.rims.insert(0, f'<ellipse cx="{p.X(cx):.2f}" cy="{cy:.2f}" rx="{rx}" ry="{ry}" fill="#000000" opacity="0.22"/>')


def human(p, L, view, pose, t, name):
    """Draws one frame: pose is stand, walk, run, sweep, wai or sit; t is the frame number."""
    ground_shadow(p, 0.8 * p.m, GROUND - 0.2, 5.0 if pose != "sit" else 6.0)
    stride, bob, lean, swing = 0.0, 0.0, L["stoop"], 0.0
    if pose == "walk":
        phase = [1.0, 0.0, -1.0, 0.0][t % 4]
        stride = 2.0 * phase
        bob = 1.0 if t % 2 == 1 else 0.0
        swing = -phase
    elif pose == "run":
        phase = [1.0, 0.0, -1.0, 0.0][t % 4]
        stride = 2.4 * phase
        bob = 1.0 if t % 2 == 1 else 0.0
        swing = -phase
        lean += 0.8
    elif pose == "sweep":
        lean += 1.0
    if pose == "sit":
        return seated(p, L, view, name)
    crouch = 0.6 if pose == "sweep" else 0.0
    lm = landmarks(L, bob=bob, crouch=crouch)
    dy_dir = 0.5 if view == "F" else -0.5
    if view == "S":
        feet = [(-1.2, GROUND), (1.2, GROUND)]
        legs = [(-1.0, -1.2, GROUND), (1.0, 1.2, GROUND)]
    else:
        # the near foot (on the -x side of the body) and the far foot, moving along the diagonal
        fa = (-0.6 + stride, GROUND + dy_dir * stride * 0.5 - (0.25 if dy_dir < 0 else 0))
        fb = (0.6 - stride, GROUND - dy_dir * stride * 0.5 - 0.5)
        if pose == "run" and t % 2 == 1:
            fa = (fa[0] + 0.6, fa[1] - 1.2)
        feet = [fb, fa] if view == "F" else [fa, fb]
        legs = [(-0.6, fa[0], fa[1]), (0.6, fb[0], fb[1])]
        if view == "F":
            legs = [legs[1], legs[0]]
    hy = lm["head_cy"] + (lean * 0.5)
    if view == "S":
        lean = 0.0    # a stoop seen from the front only lowers the head
    hx = lean * 1.1 + (0.5 if view == "F" else (0.3 if view == "B" else 0.0))
    sw = L["sw"] * (1.0 if view == "S" else 0.95)
    s = lm["shoulder"]
    hand_y = lm["waist"] + 2.6

    staff = L.get("staff") and pose in ("stand", "walk")
    broom = pose == "sweep"
    wai = pose == "wai"
    bow = 0.0

    # ---------------- things behind the body
    if view == "S":
        pass
    else:
        # far arm
        if wai:
            if view == "B":
                arm(p, L, sw * 0.9 + lean, s + 0.6, sw + 0.9 + lean, s + 3.0, arm_colours(L, False))
        elif broom:
            pass
        else:
            arm(p, L, sw * 0.8 + lean, s + 0.6, sw * 0.8 + lean * 0.6 - swing * 0.9, hand_y, arm_colours(L, False))
    if broom and view == "B":
        draw_broom(p, L, view, lm, t, lean)
    if staff and view == "B":
        draw_staff(p, L, view, lm, lean, stride)

    if L["kind"] == "robe":
        # the feet peep out under the hem, the one stepping toward the viewer in front of it
        draw_feet(p, L, feet)
        robe_body(p, L, view, lm, lean, hem_f=max(0, stride) * 0.6 if view != "S" else 0, hem_b=min(0, stride) * 0.6 if view != "S" else 0)
        if view == "F" and stride != 0:
            draw_feet(p, L, [max(feet, key=lambda f: f[1])])
    elif L["kind"] == "skirt":
        draw_feet(p, L, feet)
        clothes_body(p, L, view, lm, lean, legs)
        if view == "F" and stride != 0:
            draw_feet(p, L, [max(feet, key=lambda f: f[1])])
    else:
        draw_feet(p, L, feet)
        clothes_body(p, L, view, lm, lean, legs)

    if wai:
        bow = [0.0, 0.4, 1.0][min(t, 2)]
    draw_head(p, L, view, hx + bow * 0.6 * (0 if view == "S" else 1), hy, bow=bow)

    # ---------------- arms in front
    if view == "S":
        if wai:
            ly = [hand_y - 1.5, s + 2.8, s + 2.4][min(t, 2)]
            arm(p, L, -sw + 0.2, s + 0.6, -0.5, ly, arm_colours(L, True), -sw - 0.2, ly + 1.2)
            arm(p, L, sw - 0.2, s + 0.6, 0.5, ly, arm_colours(L, False), sw + 0.2, ly + 1.2)
            p.part("ell", 0, ly - 0.4, 0.8, 1.3, fill=L["skin"][0], rim_w=1.2)
        else:
            arm(p, L, -sw - 0.5, s + 1.0, -sw - 0.5, hand_y, arm_colours(L, True))
            arm(p, L, sw + 0.5, s + 1.0, sw + 0.5, hand_y, arm_colours(L, False))
            if staff:
                draw_staff(p, L, view, lm, lean, stride)
    else:
        if wai:
            ly = [hand_y - 1.8, s + 2.8, s + 2.3][min(t, 2)]
            hxw = sw * 0.9 + lean + 1.0 + (bow * 0.6)
            if view == "F":
                arm(p, L, -sw * 0.8 + lean, s + 0.6, hxw - 0.6, ly, arm_colours(L, True), -sw * 0.5 + lean, ly + 1.6)
                p.part("ell", hxw, ly - 0.5, 0.8, 1.3, fill=L["skin"][0], rim_w=1.2)
            else:
                arm(p, L, -sw * 0.85 + lean, s + 0.6, -sw * 0.2 + lean, ly + 0.6, arm_colours(L, True), -sw - 0.6 + lean, ly + 1.0)
        elif broom:
            if view == "F":
                draw_broom(p, L, view, lm, t, lean)
            bx = sw * 0.5 + lean
            arm(p, L, -sw * 0.8 + lean, s + 0.6, bx + 0.8, s + 3.2, arm_colours(L, True), -sw * 0.5 + lean, s + 2.5)
            arm(p, L, sw * 0.6 + lean, s + 0.8, bx + 1.6, s + 5.2, arm_colours(L, False))
        else:
            arm(p, L, -sw + lean + 0.45, s + 0.8, -sw + lean * 0.6 + swing * 1.2 + 0.45, hand_y, arm_colours(L, True), inline=True)
            if staff and view == "F":
                draw_staff(p, L, view, lm, lean, stride)


def draw_staff(p, L, view, lm, lean, stride):
    # a wooden staff held on the far side, on whole pixel columns
    if view == "S":
        x = L["sw"] + 1.5
        p.line([(x, lm["shoulder"] - 1.0), (x, GROUND - 0.2)], STAFF, 1.0, rim_w=1.2)
    else:
        x = math.floor(L["sw"] * 0.95 + lean + 1.4 + stride * 0.3) + 0.5
        p.line([(x, lm["shoulder"] - 1.0), (x, GROUND - (0.3 if view == "F" else 1.0))], STAFF, 1.0, rim_w=1.2)


def draw_broom(p, L, view, lm, t, lean):
    """A long-handled broom of grass, its head swept from side to side in front of the feet."""
    off = [-1.6, 0.0, 1.6, 0.0][t % 4]
    if view == "F":
        base = (4.8 + lean * 0.5 + off * 0.5, GROUND + 0.2 - off * 0.5)
    else:
        base = (4.6 + lean * 0.5 + off * 0.5, GROUND - 2.0 - off * 0.5)
    top = (L["sw"] * 0.3 + lean, lm["shoulder"] + 1.2)
    p.line([top, (base[0] - 0.6, base[1] - 2.2)], BROOM_STICK, 0.8, rim_w=1.2)
    bx, by = base
    p.part("poly", [(bx - 1.2, by - 2.6), (bx - 0.1, by - 2.8), (bx + 1.9, by - 0.2), (bx - 2.2, by + 0.1)],
           fill=BROOM_HEAD[0], shade=BROOM_HEAD[1], light=BROOM_HEAD[2], rim_w=1.4)


def seated(p, L, view, name):
    """Seated on the floor of a hall: monks cross-legged, lay people with the legs folded aside,
    hands together in respect."""
    sit_h = L["h"] * 0.72
    lm = landmarks(L, crouch=L["h"] - sit_h)
    top_c = L["top"] if L["kind"] != "robe" else L["robe"]
    low_c = L["bottom"] if L["kind"] != "robe" else L["robe"]
    sw = L["sw"] * 0.86
    s = lm["shoulder"]
    seat_y = GROUND - 1.2
    lean = L["stoop"] * 0.6
    if L["kind"] == "robe":
        # crossed legs, a wide low shape
        p.part("ell", 0.3, GROUND - 1.5, 4.6, 1.7, fill=low_c[1], shade=low_c[1], light=low_c[0])
    else:
        # legs folded to one side, the feet peeping out behind
        p.part("ell", -1.4, GROUND - 1.4, 4.6, 1.6, fill=low_c[0], shade=low_c[1], light=low_c[2])
        p.part("ell", -5.4, GROUND - 0.9, 0.9, 0.6, fill=L["skin"][1], rim_w=1.3)
    body = [(-sw + lean + 0.4, s - 0.4), (sw + lean - 0.4, s - 0.4), (sw + lean + 0.2, s + 1.0), (sw + 0.4, seat_y - 0.6),
            (-sw - 0.4, seat_y - 0.6), (-sw + lean - 0.2, s + 1.0)]
    p.part("poly", body, fill=top_c[0], shade=top_c[1], light=top_c[2])
    if L["kind"] == "robe" and view != "B":
        p.pixline((sw * 0.6 + lean, s - 0.2), (-sw * 0.8, seat_y - 1.2), L["robe"][1])
        p.part("path", [("M", -sw + lean + 0.3, s - 0.4), ("L", -sw + lean + 2.0, s - 0.4), ("L", -sw + lean + 0.3, s + 2.0), ("Z",)],
               fill=L["skin"][0], rim=False)
    if L.get("sabai") and view != "B":
        p.line([(sw * 0.7 + lean, s - 0.3), (-sw * 0.8, seat_y - 1.0)], L["sabai"][0], 1.2, rim=False)
    if L.get("sash"):
        p.line([(-sw - 0.2, seat_y - 1.0), (sw + 0.3, seat_y - 1.0)], L["sash"][0], 0.9, rim=False)
    hx = lean * 1.1 + (0.5 if view == "F" else 0.3)
    draw_head(p, L, view, hx, lm["head_cy"] + lean * 0.5, bow=0.3)
    ly = s + 2.6
    if view == "F":
        arm(p, L, -sw * 0.8 + lean, s + 0.6, sw * 0.9 + lean + 0.4, ly, arm_colours(L, True), -sw * 0.4 + lean, ly + 1.8)
        p.part("ell", sw * 0.9 + lean + 1.0, ly - 0.4, 0.75, 1.25, fill=L["skin"][0], rim_w=1.2)
    else:
        arm(p, L, -sw * 0.85 + lean, s + 0.6, -sw * 0.2 + lean, ly + 0.8, arm_colours(L, True), -sw - 0.6 + lean, ly + 1.2)


# ----------------------------------------------------------------------------------------------
# dogs


DOG = dict(body=("#B07A45", "#7E5230", "#CB9762"), snout="#D9B98C", nose="#2A1E1C")
PUPPY = dict(body=("#C99A62", "#9A6E40", "#DDB582"), snout="#E8D0A8", nose="#2A1E1C")


def dog_side(p, C, t, puppy, back=False, stand_y=None):
    """A dog seen from the side, facing +x; t is the walk frame (None when standing)."""
    g = stand_y if stand_y is not None else GROUND
    k = 0.64 if puppy else 0.86
    body, snout, nose = C["body"], C["snout"], C["nose"]
    ground_shadow(p, 0.6 * p.m, g - 0.6, 5.2 * k + 0.6, 1.0)
    leg_h = 2.6 * k + (0.2 if puppy else 0)
    by = g - leg_h - 1.8 * k
    bl = 4.2 * k
    step = [1.0, 0.0, -1.0, 0.0][t % 4] if t is not None else 0.0
    lift = 0.6 if (t is not None and t % 2 == 1) else 0.0
    by -= lift * 0.5
    # far legs
    for lx, ph in ((-bl + 1.2, -1), (bl - 1.0, 1)):
        x = lx - 0.4 + step * 0.8 * ph
        p.line([(lx - 0.3, by + 0.5), (x - 0.3, g - 0.5)], body[1], 1.1 * k + 0.2, rim_w=1.4)
    # tail curled over the back
    tx = -bl + 0.3
    p.line([(tx, by - 0.4), (tx - 1.2 * k, by - 2.0 * k), (tx - 0.2, by - 3.2 * k), (tx + 0.9 * k, by - 2.6 * k)], body[0], 1.2 * k + 0.2, rim_w=1.5)
    p.part("ell", 0, by, bl, 1.8 * k, fill=body[0], shade=body[1], light=body[2], split=0.7)
    # belly
    p.part("ell", 0.2, by + 1.0 * k, bl * 0.7, 0.7 * k, fill=snout, rim=False)
    # near legs
    for lx, ph in ((-bl + 1.6, 1), (bl - 1.4, -1)):
        x = lx + step * 0.8 * ph
        p.line([(lx, by + 0.5), (x, g - 0.5)], body[0], 1.15 * k + 0.2, rim_w=1.4)
        p.part("ell", x + 0.25, g - 0.4, 0.6, 0.35, fill=body[1], rim=False)
    # head
    hx, hy = bl + 0.6 * k, by - 2.2 * k
    p.line([(bl - 1.0, by - 0.2), (hx - 0.4, hy + 0.8)], body[0], 2.2 * k, rim_w=1.6)
    p.part("ell", hx, hy, 1.9 * k, 1.7 * k, fill=body[0], shade=body[1], light=body[2], split=0.75)
    p.part("ell", hx + 1.7 * k, hy + 0.5 * k, 1.2 * k, 0.8 * k, fill=snout, rim_w=1.3)
    p.part("ell", hx + 2.7 * k, hy + 0.2 * k, 0.45, 0.4, fill=nose, rim=False)
    # ears, pricked
    p.part("poly", [(hx - 1.2 * k, hy - 0.9 * k), (hx - 0.9 * k, hy - 3.0 * k), (hx + 0.2 * k, hy - 1.3 * k)], fill=body[1], rim_w=1.3)
    if not back:
        p.part("rect", hx + 0.4 * k, hy - 0.5 * k, 0.8, 0.8, fill=nose, rim=False)


def dog_front(p, C, puppy, stand_y=None):
    g = stand_y if stand_y is not None else GROUND
    k = 0.64 if puppy else 0.86
    body, snout, nose = C["body"], C["snout"], C["nose"]
    by = g - 3.2 * k
    for lx in (-1.3 * k, 1.3 * k):
        p.line([(lx, by), (lx, g - 0.5)], body[0], 1.2 * k + 0.2, rim_w=1.4)
    p.part("ell", 0, by - 0.8 * k, 2.4 * k, 2.4 * k, fill=body[0], shade=body[1], light=body[2])
    p.part("ell", 0, by - 0.2 * k, 1.3 * k, 1.6 * k, fill=snout, rim=False)
    hy = by - 4.0 * k
    for ex in (-1, 1):
        p.part("poly", [(ex * 0.8 * k, hy - 1.0 * k), (ex * 1.7 * k, hy - 3.2 * k), (ex * 2.0 * k, hy - 0.6 * k)], fill=body[1], rim_w=1.3)
    p.part("ell", 0, hy, 2.1 * k, 1.9 * k, fill=body[0], shade=body[1], light=body[2])
    p.part("ell", 0, hy + 1.1 * k, 1.1 * k, 0.8 * k, fill=snout, rim=False)
    p.part("ell", 0, hy + 0.8 * k, 0.45, 0.35, fill=nose, rim=False)
    for ex in (-0.9 * k, 0.9 * k):
        p.part("rect", ex - 0.35, hy - 0.55 * k, 0.75, 0.75, fill=nose, rim=False)


# ----------------------------------------------------------------------------------------------
# pictures


def frame_svg(draw, size=FRAME, mirror=1, cx=CX):
    p = Pen(cx=cx, mirror=mirror)
    draw(p)
    return svg_doc(size, size, p.body(), p.defs_text())


def sheet_svg(draws, size=FRAME, mirror=1, cx=CX):
    parts, defs = [], []
    for i, draw in enumerate(draws):
        p = Pen(cx=cx + i * size, mirror=mirror)
        p._n = i * 1000
        draw(p)
        parts.append(p.body())
        defs.append(p.defs_text())
    return svg_doc(size * len(draws), size, "".join(parts), "".join(defs))


def human_jobs(name, look=None):
    L = LOOKS[look or name]
    jobs = []
    rel = "characters/" + name
    for direction, (view, m) in VIEWS.items():
        jobs.append((frame_svg(lambda p, v=view: human(p, L, v, "stand", 0, name), mirror=m), f"{rel}_{direction}.png", FRAME, FRAME))
    moves = [("walk", 4)]
    if name == "village_child":
        moves.append(("run", 4))
    for kind, n in moves + [("sweep", 4), ("wai", 3)]:
        for direction in DIAGONALS:
            view, m = VIEWS[direction]
            draws = [lambda p, v=view, t=t, k=kind: human(p, L, v, k, t, name) for t in range(n)]
            jobs.append((sheet_svg(draws, mirror=m), f"{rel}_{kind}_{direction}.png", FRAME * n, FRAME))
    for direction in DIAGONALS if name in SITTERS else []:
        view, m = VIEWS[direction]
        jobs.append((frame_svg(lambda p, v=view: human(p, L, v, "sit", 0, name), mirror=m), f"{rel}_sit_{direction}.png", FRAME, FRAME))
    return jobs


DOG_FRAME = 16
DOG_GROUND = 14.6


def dog_jobs(name, C, puppy):
    jobs = []
    rel = "characters/" + name
    # the single picture the dog draws itself with, facing right
    w, h = 16, 13
    jobs.append((frame_svg(lambda p: dog_side(p, C, None, puppy, stand_y=h - 1.4), size=w, cx=w / 2 - 0.5).replace(
        f'height="{w}" viewBox="0 0 {w} {w}"', f'height="{h}" viewBox="0 0 {w} {h}"'), f"{rel}.png", w, h))
    for direction, (view, m) in VIEWS.items():
        # a dog is drawn side on; facing the viewer it shows its side turned a little to the right
        d = lambda p, v=view: dog_side(p, C, None, puppy, back=(v == "B"), stand_y=DOG_GROUND)
        jobs.append((frame_svg(d, size=DOG_FRAME, mirror=m, cx=DOG_FRAME / 2 - 0.5), f"{rel}_{direction}.png", DOG_FRAME, DOG_FRAME))
    for direction in DIAGONALS:
        view, m = VIEWS[direction]
        draws = [lambda p, t=t, v=view: dog_side(p, C, t, puppy, back=(v == "B"), stand_y=DOG_GROUND) for t in range(4)]
        jobs.append((sheet_svg(draws, size=DOG_FRAME, mirror=m, cx=DOG_FRAME / 2 - 0.5), f"{rel}_walk_{direction}.png", DOG_FRAME * 4, DOG_FRAME))
    return jobs


def portrait_jobs():
    jobs = []
    for look in ("monk_middle", "monk_old"):
        L = LOOKS[look]
        jobs.append((frame_svg(lambda p, L=L: human(p, L, "S", "stand", 0, look)), f"characters/{look}_south.png", FRAME, FRAME))
    return jobs


def all_jobs():
    jobs = []
    for name in HUMANS:
        jobs += human_jobs(name)
    jobs += dog_jobs("temple_dog", DOG, False)
    jobs += dog_jobs("temple_dog_puppy", PUPPY, True)
    jobs += portrait_jobs()
    return jobs


def generate(out_root, check=False):
    """Writes every figure picture and the tutor's pictures under out_root/assets and
    out_root/assets/hd; returns the files written."""
    return render_all(all_jobs() + tutor.picture_jobs(), out_root)


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    files = generate(root)
    print(f"{len(files)} files")
