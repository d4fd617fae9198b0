"""Temple buildings: finished pictures, level 2, back sides, construction sites and ubosot stages.

Every picture is (w + d) * 16 pixels wide for its footprint (w, d) and stands on a base that covers
the whole footprint, so its lowest opaque pixels follow the footprint's lower edges. The front
picture shows the door on the lower-left face (the footprint's far-y side); the back picture the
same building from behind, without the door.
"""

import json
import os

from common import HALF_H, Iso, Job, Svg, chofa, footprint_width, iso_box, mix, rng, shade

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


# ---------------------------------------------------------------------------------------------
# Parts


def base_pad(svg, iso, fill="stone", h=2):
    """A low plinth over the whole footprint: the picture's feet."""
    iso_box(svg, iso, 0, 0, iso.w, iso.d, 0, h, shade(fill, 0.1), shade(fill, -0.05), shade(fill, -0.3))


def earth_pad(svg, iso, h=1):
    iso_box(svg, iso, 0, 0, iso.w, iso.d, 0, h, "dirt_lit", "dirt", "dirt_shade")


def wall_box(svg, iso, x, y, w, d, z0, h, fill="wall", trim=None):
    iso_box(svg, iso, x, y, w, d, z0, h, shade(fill, 0.08), fill, shade(fill, -0.2), outline=None)
    if trim:
        # a band under the eaves and one along the foot
        svg.polyline(iso.pts((x, y + d, z0 + h - 1), (x + w, y + d, z0 + h - 1), (x + w, y, z0 + h - 1)), trim, 1.0)
        svg.polyline(iso.pts((x, y + d, z0 + 0.5), (x + w, y + d, z0 + 0.5), (x + w, y, z0 + 0.5)),
                     shade(trim, -0.2), 0.8)


def face_y(iso, y, x0, x1, z0, z1):
    """A quad on the plane grid-y = y (the lower-left face family)."""
    return iso.pts((x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1))


def face_x(iso, x, y0, y1, z0, z1):
    """A quad on the plane grid-x = x (the lower-right face family)."""
    return iso.pts((x, y0, z0), (x, y1, z0), (x, y1, z1), (x, y0, z1))


def door_y(svg, iso, y, xc, z0, width, height, fill="red"):
    """A door on a lower-left face, centred at grid x = xc."""
    svg.polygon(face_y(iso, y, xc - width / 2, xc + width / 2, z0, z0 + height), fill, "wood_dark", 0.4)
    svg.polygon(face_y(iso, y, xc - width / 2 + 0.04, xc - 0.01, z0 + 0.5, z0 + height - 1), shade(fill, 0.12))


def window_y(svg, iso, y, xc, z0, width, height, fill="wood_dark"):
    svg.polygon(face_y(iso, y, xc - width / 2, xc + width / 2, z0, z0 + height), fill)
    svg.polygon(face_y(iso, y, xc - width / 2, xc + width / 2, z0 + height, z0 + height + 0.8), "gold_shade")


def window_x(svg, iso, x, yc, z0, width, height, fill="wood_dark"):
    svg.polygon(face_x(iso, x, yc - width / 2, yc + width / 2, z0, z0 + height), fill)
    svg.polygon(face_x(iso, x, yc - width / 2, yc + width / 2, z0 + height, z0 + height + 0.8), "gold_shade")


def post(svg, iso, gx, gy, z0, h, fill="wood", width=1.2):
    x, y = iso.p(gx, gy, z0)
    svg.rect(x - width / 2, y - h, width / 2, h, shade(fill, 0.1))
    svg.rect(x, y - h, width / 2, h, shade(fill, -0.25))


def gable_roof(svg, iso, x, y, w, d, z0, rise, along_y, o=0.15, roof="roof", pediment="wall",
               trim="gold", finials=True, pediment_front=True):
    """A steep gabled roof with its ridge along grid y (gables at the near-left and far-right ends)
    or along x. Eaves at z0; overhang o cells. Draws back faces first."""
    lit, mid, dark = shade(roof, 0.14), roof, shade(roof, -0.28)
    edge = shade(roof, -0.45)
    if along_y:
        xm = x + w / 2
        ya, yb = y - o, y + d + o
        ra, rb = (xm, ya, z0 + rise), (xm, yb, z0 + rise)
        # far slope (faces -x, upper left): barely visible
        svg.polygon(iso.pts((x - o, ya, z0), (x - o, yb, z0), rb, ra), mid, edge, 0.4)
        # near slope (faces +x, lower right)
        svg.polygon(iso.pts((x + w + o, ya, z0), (x + w + o, yb, z0), rb, ra), dark, edge, 0.4)
        # front gable at y + d (faces lower left)
        tri = iso.pts((x, y + d, z0), (x + w, y + d, z0), (xm, y + d, z0 + rise - 1))
        svg.polygon(tri, pediment, shade(pediment, -0.3), 0.3)
        if pediment_front and trim:
            inner = iso.pts((x + w * 0.22, y + d, z0 + 1), (x + w * 0.78, y + d, z0 + 1), (xm, y + d, z0 + rise * 0.7))
            svg.polygon(inner, shade(trim, -0.1), None)
        # barge boards along the front gable
        svg.polyline(iso.pts((x - o, yb, z0), rb, (x + w + o, yb, z0)), trim or edge, 1.1)
        # ridge line
        svg.line(iso.p(*ra), iso.p(*rb), shade(roof, 0.3), 0.8)
        if finials:
            fx, fy = iso.p(*rb)
            chofa(svg, (fx, fy), 4.0, trim or "gold")
            bx, by = iso.p(*ra)
            chofa(svg, (bx, by), 3.0, trim or "gold", flip=True)
            # the eave-end hooks (hang hong)
            for end in ((x - o, yb, z0), (x + w + o, yb, z0)):
                ex, ey = iso.p(*end)
                svg.path("M %.2f %.2f q 0.2 -1.6 1.2 -2.2" % (ex, ey), None, trim or edge, 0.7)
    else:
        ym = y + d / 2
        xa, xb = x - o, x + w + o
        ra, rb = (xa, ym, z0 + rise), (xb, ym, z0 + rise)
        svg.polygon(iso.pts((xa, y - o, z0), (xb, y - o, z0), rb, ra), mid, edge, 0.4)
        svg.polygon(iso.pts((xa, y + d + o, z0), (xb, y + d + o, z0), rb, ra), lit, edge, 0.4)
        tri = iso.pts((x + w, y, z0), (x + w, y + d, z0), (x + w, ym, z0 + rise - 1))
        svg.polygon(tri, pediment, shade(pediment, -0.3), 0.3)
        if trim:
            inner = iso.pts((x + w, y + d * 0.22, z0 + 1), (x + w, y + d * 0.78, z0 + 1), (x + w, ym, z0 + rise * 0.7))
            svg.polygon(inner, shade(trim, -0.2), None)
        svg.polyline(iso.pts((xb, y - o, z0), rb, (xb, y + d + o, z0)), trim or edge, 1.1)
        svg.line(iso.p(*ra), iso.p(*rb), shade(roof, 0.3), 0.8)
        if finials:
            fx, fy = iso.p(*rb)
            chofa(svg, (fx, fy), 4.0, trim or "gold")
            bx, by = iso.p(*ra)
            chofa(svg, (bx, by), 3.0, trim or "gold", flip=True)
    return ra, rb


def skirt_roof(svg, iso, x, y, w, d, z0, rise, o=0.18, roof="roof"):
    """A lower, flatter roof tier around a hall: a hip ring from the eaves up to an inner line."""
    lit, dark = shade(roof, 0.1), shade(roof, -0.3)
    edge = shade(roof, -0.45)
    i = min(w, d) * 0.22
    x0, y0, x1, y1 = x - o, y - o, x + w + o, y + d + o
    z1 = z0 + rise
    svg.polygon(iso.pts((x0, y0, z0), (x0, y1, z0), (x0 + i, y1 - i, z1), (x0 + i, y0 + i, z1)), roof, edge, 0.3)
    svg.polygon(iso.pts((x0, y0, z0), (x1, y0, z0), (x1 - i, y0 + i, z1), (x0 + i, y0 + i, z1)), roof, edge, 0.3)
    svg.polygon(iso.pts((x1, y0, z0), (x1, y1, z0), (x1 - i, y1 - i, z1), (x1 - i, y0 + i, z1)), dark, edge, 0.4)
    svg.polygon(iso.pts((x0, y1, z0), (x1, y1, z0), (x1 - i, y1 - i, z1), (x0 + i, y1 - i, z1)), lit, edge, 0.4)
    return (x0 + i, y0 + i, x1 - i, y1 - i, z1)


def hip_roof(svg, iso, x, y, w, d, z0, rise, o=0.15, roof="roof", peak=False):
    lit, dark = shade(roof, 0.12), shade(roof, -0.3)
    edge = shade(roof, -0.45)
    x0, y0, x1, y1 = x - o, y - o, x + w + o, y + d + o
    if peak or abs(w - d) < 1e-6:
        a = b = ((x0 + x1) / 2, (y0 + y1) / 2, z0 + rise)
    elif w > d:
        m = (y0 + y1) / 2
        a, b = (x0 + (y1 - y0) / 2, m, z0 + rise), (x1 - (y1 - y0) / 2, m, z0 + rise)
    else:
        m = (x0 + x1) / 2
        a, b = (m, y0 + (x1 - x0) / 2, z0 + rise), (m, y1 - (x1 - x0) / 2, z0 + rise)
    svg.polygon(iso.pts((x0, y0, z0), (x0, y1, z0), b if w < d else a, a), roof, edge, 0.3)
    svg.polygon(iso.pts((x0, y0, z0), (x1, y0, z0), b, a), roof, edge, 0.3)
    svg.polygon(iso.pts((x1, y0, z0), (x1, y1, z0), b, b if w >= d else a), dark, edge, 0.4)
    svg.polygon(iso.pts((x0, y1, z0), (x1, y1, z0), b, a), lit, edge, 0.4)
    return a, b


def steps_y(svg, iso, y, xc, z_top, width=0.3):
    """Front steps cut into the plinth's lower-left face, within the footprint."""
    svg.polygon(face_y(iso, y, xc - width / 2, xc + width / 2, 0, z_top), "stone_lit", "stone_shade", 0.3)
    z = 1.0
    while z < z_top:
        svg.line(iso.p(xc - width / 2, y, z), iso.p(xc + width / 2, y, z), "stone_shade", 0.5)
        z += 1.5


# ---------------------------------------------------------------------------------------------
# Buildings. Each function draws one building for the footprint (w, d) on `svg` through `iso`.


def kuti(svg, iso, level, front):
    w, d = iso.w, iso.d
    earth_pad(svg, iso)
    m = 0.16
    z_floor = 6
    for gx, gy in ((m, m), (w - m, m), (m, d - m), (w - m, d - m)):
        post(svg, iso, gx, gy, 1, z_floor, "wood_dark")
    # floor platform
    iso_box(svg, iso, m - 0.04, m - 0.04, w - 2 * m + 0.08, d - 2 * m + 0.08, z_floor, 1.5,
            "wood_lit", "wood", "wood_shade")
    wall = "wall" if level >= 2 else "wood_lit"
    wall_box(svg, iso, m + 0.05, m + 0.05, w - 2 * m - 0.1, d - 2 * m - 0.1, z_floor + 1.5, 9, wall)
    # plank lines on a wooden hut
    if level < 2:
        for k in range(1, 4):
            z = z_floor + 1.5 + k * 2.2
            svg.polyline(iso.pts((m + 0.05, d - m - 0.05, z), (w - m - 0.05, d - m - 0.05, z),
                                 (w - m - 0.05, m + 0.05, z)), "wood_shade", 0.35)
    cx = w / 2
    if front:
        door_y(svg, iso, d - m - 0.05, cx - 0.1 * w, z_floor + 1.5, 0.26 * w, 7, "wood_dark" if level < 2 else "red")
        # ladder steps down to the ground
        for k in range(3):
            z = z_floor - 2 * k
            iso_box(svg, iso, cx - 0.26 * w, d - m + 0.05 + 0.07 * k, 0.26 * w, 0.06, z - 0.6, 0.6,
                    "wood_lit", "wood", "wood_shade")
        window_x(svg, iso, w - m - 0.05, d / 2, z_floor + 5, 0.25 * d, 3)
    else:
        window_y(svg, iso, d - m - 0.05, cx, z_floor + 5, 0.28 * w, 3)
        window_x(svg, iso, w - m - 0.05, d / 2, z_floor + 5, 0.25 * d, 3)
    z_roof = z_floor + 10.5
    gable_roof(svg, iso, m + 0.05, m + 0.05, w - 2 * m - 0.1, d - 2 * m - 0.1, z_roof, 9, along_y=False,
               o=0.12, roof="roof" if level >= 2 else "wood_shade", pediment="wood_lit",
               trim="gold" if level >= 2 else None, finials=level >= 2)


def kuti_row(svg, iso, level, front):
    w, d = iso.w, iso.d
    earth_pad(svg, iso)
    m = 0.14
    z_floor = 5
    n = w
    for k in range(n + 1):
        gx = m + (w - 2 * m) * k / n
        post(svg, iso, gx, d - m, 1, z_floor, "wood_dark")
        post(svg, iso, gx, m, 1, z_floor, "wood_dark")
    iso_box(svg, iso, m - 0.04, m - 0.04, w - 2 * m + 0.08, d - 2 * m + 0.08, z_floor, 1.5,
            "wood_lit", "wood", "wood_shade")
    wall = "wall" if level >= 2 else "wood_lit"
    wall_box(svg, iso, m + 0.05, m + 0.05, w - 2 * m - 0.1, d - 2 * m - 0.1, z_floor + 1.5, 9, wall)
    for k in range(n):
        cx = m + (w - 2 * m) * (k + 0.5) / n
        if front:
            door_y(svg, iso, d - m - 0.05, cx - 0.15, z_floor + 1.5, 0.3, 7, "wood_dark" if level < 2 else "red")
            window_y(svg, iso, d - m - 0.05, cx + 0.22, z_floor + 5, 0.18, 3)
        else:
            window_y(svg, iso, d - m - 0.05, cx, z_floor + 5, 0.26, 3)
        if k < n - 1:
            xk = m + (w - 2 * m) * (k + 1) / n
            svg.line(iso.p(xk, d - m - 0.05, z_floor + 1.5), iso.p(xk, d - m - 0.05, z_floor + 10.5),
                     "wood_shade", 0.5)
    window_x(svg, iso, w - m - 0.05, d / 2, z_floor + 5, 0.3 * d, 3)
    gable_roof(svg, iso, m + 0.05, m + 0.05, w - 2 * m - 0.1, d - 2 * m - 0.1, z_floor + 10.5, 8, along_y=False,
               o=0.12, roof="roof" if level >= 2 else "wood_shade", pediment="wood_lit",
               trim="gold" if level >= 2 else None, finials=level >= 2)


def sala_open(svg, iso, level, front, tiers=2, height=12, rise=14):
    """An open pavilion: plinth, columns, tiered roof."""
    w, d = iso.w, iso.d
    z_pl = 3
    base_pad(svg, iso, "stone", z_pl)
    m = 0.16
    cols = max(2, w + 1)
    # floor
    svg.polygon(iso.pts((m, m, z_pl), (w - m, m, z_pl), (w - m, d - m, z_pl), (m, d - m, z_pl)), "wood_lit")
    # back columns, benches, then front columns
    for k in range(cols):
        gx = m + (w - 2 * m) * k / (cols - 1)
        post(svg, iso, gx, m, z_pl, height, "wall", 1.4)
    for k in range(1, cols - 1):
        gy = m + (d - 2 * m) * k / (cols - 1)
        post(svg, iso, m, gy, z_pl, height, "wall", 1.4)
    # the low railing
    iso_box(svg, iso, m, d - m - 0.06, w - 2 * m, 0.06, z_pl, 2.5, "wood_lit", "wood", "wood_shade")
    iso_box(svg, iso, w - m - 0.06, m, 0.06, d - 2 * m, z_pl, 2.5, "wood_lit", "wood", "wood_shade")
    if front:
        iso_box(svg, iso, w / 2 - 0.25, d - m - 0.08, 0.5, 0.12, z_pl, 2.8, "wood_lit", "wood_lit", "wood_lit")
        steps_y(svg, iso, d, w / 2, z_pl, 0.5)
    for k in range(cols):
        gx = m + (w - 2 * m) * k / (cols - 1)
        post(svg, iso, gx, d - m, z_pl, height, "wall", 1.4)
    for k in range(1, cols - 1):
        gy = m + (d - 2 * m) * k / (cols - 1)
        post(svg, iso, w - m, gy, z_pl, height, "wall", 1.4)
    z = z_pl + height
    trim = "gold" if level >= 2 else "roof_lit"
    svg.polyline(iso.pts((m, d - m, z), (w - m, d - m, z), (w - m, m, z)), "wood_shade", 1.2)
    if tiers >= 2:
        ix0, iy0, ix1, iy1, zt = skirt_roof(svg, iso, m, m, w - 2 * m, d - 2 * m, z, 4, o=0.12)
        gable_roof(svg, iso, ix0, iy0, ix1 - ix0, iy1 - iy0, zt - 1, rise, along_y=True, o=0.1, trim=trim,
                   finials=True)
    else:
        gable_roof(svg, iso, m, m, w - 2 * m, d - 2 * m, z, rise, along_y=True, o=0.1, trim=trim, finials=True)


def sala_small(svg, iso, level, front):
    sala_open(svg, iso, level, front, tiers=2 if level >= 2 else 1, height=11, rise=13)


def sala_rai(svg, iso, level, front):
    sala_open(svg, iso, level, front, tiers=1, height=10, rise=10)


def hall(svg, iso, level, front, wall_h, rise, tiers, z_pl=4, gold=True, windows=3, along_y=True,
         wall="wall", roof="roof"):
    """A walled hall on a plinth with a tiered roof."""
    w, d = iso.w, iso.d
    base_pad(svg, iso, "stone", z_pl)
    m = 0.18
    x0, y0, x1, y1 = m, m, w - m, d - m
    wall_box(svg, iso, x0, y0, x1 - x0, y1 - y0, z_pl, wall_h, wall, "gold" if gold else "wall_dark")
    # windows on both visible faces
    nx = max(1, int(round((x1 - x0) * windows / 2)))
    ny = max(1, int(round((y1 - y0) * windows / 2)))
    for k in range(nx):
        xc = x0 + (x1 - x0) * (k + 0.5) / nx
        if front and k == nx // 2:
            continue
        window_y(svg, iso, y1, xc, z_pl + wall_h * 0.35, min(0.28, (x1 - x0) / nx * 0.4), wall_h * 0.4)
    for k in range(ny):
        yc = y0 + (y1 - y0) * (k + 0.5) / ny
        window_x(svg, iso, x1, yc, z_pl + wall_h * 0.35, min(0.28, (y1 - y0) / ny * 0.4), wall_h * 0.4)
    if front:
        door_y(svg, iso, y1, (x0 + x1) / 2, z_pl, min(0.5, (x1 - x0) * 0.22), wall_h * 0.72)
        steps_y(svg, iso, d, (x0 + x1) / 2, z_pl, min(0.6, (x1 - x0) * 0.25))
    z = z_pl + wall_h
    trim = "gold" if gold else "roof_lit"
    # eave brackets on the corners
    for gx, gy in ((x0, y1), (x1, y1), (x1, y0)):
        post(svg, iso, gx, gy, z_pl, wall_h, "wall_lit" if gy == y1 and gx == x0 else "wall_shade", 1.2)
    if tiers >= 3:
        ax0, ay0, ax1, ay1, za = skirt_roof(svg, iso, x0, y0, x1 - x0, y1 - y0, z, 4, o=0.14, roof=roof)
        bx0, by0, bx1, by1, zb = skirt_roof(svg, iso, ax0 + 0.05, ay0 + 0.05, ax1 - ax0 - 0.1, ay1 - ay0 - 0.1,
                                            za + 2, 4, o=0.0, roof="roof_green" if gold else roof)
        gable_roof(svg, iso, bx0, by0, bx1 - bx0, by1 - by0, zb - 1, rise, along_y=along_y, o=0.08, trim=trim,
                   roof=roof)
    elif tiers == 2:
        ax0, ay0, ax1, ay1, za = skirt_roof(svg, iso, x0, y0, x1 - x0, y1 - y0, z, 4, o=0.14, roof=roof)
        gable_roof(svg, iso, ax0, ay0, ax1 - ax0, ay1 - ay0, za - 1, rise, along_y=along_y, o=0.08, trim=trim,
                   roof=roof)
    else:
        gable_roof(svg, iso, x0, y0, x1 - x0, y1 - y0, z, rise, along_y=along_y, o=0.14, trim=trim, roof=roof,
                   finials=gold)


def sala_kanparian(svg, iso, level, front):
    hall(svg, iso, level, front, wall_h=16, rise=22, tiers=3 if level >= 2 else 2, z_pl=5)


def sala_suat(svg, iso, level, front):
    hall(svg, iso, level, front, wall_h=13, rise=16, tiers=2 if level >= 2 else 1, z_pl=4, gold=level >= 2)


def ubosot(svg, iso, level, front, stage=3):
    w, d = iso.w, iso.d
    z_pl = 6
    base_pad(svg, iso, "stone", z_pl)
    # a low wall ring (kamphaeng kaeo) on the plinth edge
    m = 0.3
    x0, y0, x1, y1 = m, m, w - m, d - m
    wall_h = 20
    if stage == 1:
        # foundations and the first courses of the walls, a pile of bricks
        wall_box(svg, iso, x0, y0, x1 - x0, y1 - y0, z_pl, 5, "wall")
        svg.polygon(iso.pts((x0 + 0.15, y0 + 0.15, z_pl + 5), (x1 - 0.15, y0 + 0.15, z_pl + 5),
                            (x1 - 0.15, y1 - 0.15, z_pl + 5), (x0 + 0.15, y1 - 0.15, z_pl + 5)), "stone_shade")
        for k in range(5):
            gy = y0 + (y1 - y0) * (k + 0.5) / 5
            iso_box(svg, iso, x1 - 0.2, gy - 0.1, 0.2, 0.2, z_pl + 5, 6 + (k % 2) * 4, "wall_lit", "wall",
                    "wall_shade")
        scaffold(svg, iso, x0, y0, x1 - x0, y1 - y0, z_pl, 16)
        return
    if stage == 2:
        wall_box(svg, iso, x0, y0, x1 - x0, y1 - y0, z_pl, wall_h, "wall")
        for k in range(3):
            yc = y0 + (y1 - y0) * (k + 0.5) / 3
            window_x(svg, iso, x1, yc, z_pl + 7, 0.35, 8)
        if front:
            door_y(svg, iso, y1, (x0 + x1) / 2, z_pl, 0.6, 14, "wood")
        # roof timbers without tiles
        z = z_pl + wall_h
        xm = (x0 + x1) / 2
        for k in range(6):
            gy = y0 + (y1 - y0) * k / 5
            svg.polyline(iso.pts((x0, gy, z), (xm, gy, z + 22), (x1, gy, z)), "wood", 1.0)
        svg.line(iso.p(xm, y0, z + 22), iso.p(xm, y1, z + 22), "wood_dark", 1.0)
        scaffold(svg, iso, x0, y0, x1 - x0, y1 - y0, z_pl, wall_h + 6)
        return
    wall_box(svg, iso, x0, y0, x1 - x0, y1 - y0, z_pl, wall_h, "wall", "gold")
    for k in range(3):
        yc = y0 + (y1 - y0) * (k + 0.5) / 3
        window_x(svg, iso, x1, yc, z_pl + 7, 0.35, 8, "red_shade")
    if front:
        door_y(svg, iso, y1, (x0 + x1) / 2, z_pl, 0.6, 14)
        steps_y(svg, iso, d, (x0 + x1) / 2, z_pl, 0.7)
    else:
        window_y(svg, iso, y1, (x0 + x1) / 2, z_pl + 7, 0.4, 8, "red_shade")
    for gx, gy in ((x0, y1), (x1, y1), (x1, y0)):
        post(svg, iso, gx, gy, z_pl, wall_h, "wall_lit", 1.6)
    z = z_pl + wall_h
    ax0, ay0, ax1, ay1, za = skirt_roof(svg, iso, x0, y0, x1 - x0, y1 - y0, z, 5, o=0.2)
    bx0, by0, bx1, by1, zb = skirt_roof(svg, iso, ax0 + 0.05, ay0 + 0.05, ax1 - ax0 - 0.1, ay1 - ay0 - 0.1, za + 2,
                                        5, o=0.0, roof="roof_green")
    gable_roof(svg, iso, bx0, by0, bx1 - bx0, by1 - by0, zb - 1, 26, along_y=True, o=0.1, trim="gold")


def scaffold(svg, iso, x, y, w, d, z0, h):
    """Bamboo poles and rails around a rising building."""
    bamboo = "#b9a35a"
    for gx, gy in ((x - 0.08, y + d + 0.08), (x + w + 0.08, y + d + 0.08), (x + w + 0.08, y - 0.08),
                   (x + w / 2, y + d + 0.08), (x + w + 0.08, y + d / 2)):
        post(svg, iso, gx, gy, z0, h, bamboo, 1.0)
    for frac in (0.45, 0.9):
        zr = z0 + h * frac
        svg.polyline(iso.pts((x - 0.08, y + d + 0.08, zr), (x + w + 0.08, y + d + 0.08, zr),
                             (x + w + 0.08, y - 0.08, zr)), bamboo, 0.8)


def kitchen(svg, iso, level, front):
    w, d = iso.w, iso.d
    base_pad(svg, iso, "stone", 2)
    m = 0.18
    x0, y0, x1, y1 = m, m, w - m, d - m
    wall = "wall" if level >= 2 else "wood_lit"
    wall_box(svg, iso, x0, y0, x1 - x0, y1 - y0, 2, 11, wall)
    if level < 2:
        for k in range(1, 5):
            z = 2 + k * 2.2
            svg.polyline(iso.pts((x0, y1, z), (x1, y1, z), (x1, y0, z)), "wood_shade", 0.35)
    if front:
        door_y(svg, iso, y1, x0 + (x1 - x0) * 0.3, 2, 0.4, 8, "wood_dark")
        window_y(svg, iso, y1, x0 + (x1 - x0) * 0.72, 6, 0.4, 3)
    else:
        window_y(svg, iso, y1, (x0 + x1) / 2, 6, 0.5, 3)
    window_x(svg, iso, x1, (y0 + y1) / 2, 6, 0.5, 3)
    # firewood stack against the right wall
    for k in range(3):
        iso_box(svg, iso, x1 + 0.02, y1 - 0.55 + k * 0.0, 0.12, 0.45, 2 + k * 1.5, 1.5, "wood_lit", "wood",
                "wood_shade")
    z = 13
    gable_roof(svg, iso, x0, y0, x1 - x0, y1 - y0, z, 12, along_y=False, o=0.14,
               roof="roof" if level >= 2 else "roof_shade", pediment="wood_lit", trim=None, finials=False)
    # a chimney with a wisp of smoke
    cx, cy = iso.p(x1 - 0.45, (y0 + y1) / 2, z + 9)
    svg.rect(cx - 1.5, cy - 3, 3, 5, "stone_shade")
    svg.path("M %.1f %.1f q -2 -3 0 -5 q 2 -2 0 -4" % (cx, cy - 3), None, "#d8d2c8", 1.0, opacity=0.7)


def restroom(svg, iso, level, front):
    w, d = iso.w, iso.d
    base_pad(svg, iso, "stone", 2)
    m = 0.2
    x0, y0, x1, y1 = m, m, w - m, d - m
    wall_box(svg, iso, x0, y0, x1 - x0, y1 - y0, 2, 11, "wall", "wall_dark")
    if front:
        door_y(svg, iso, y1, (x0 + x1) / 2, 2, 0.28, 8, "#5f7d8c")
    else:
        window_y(svg, iso, y1, (x0 + x1) / 2, 9, 0.3, 2)
    window_x(svg, iso, x1, (y0 + y1) / 2, 9, 0.3, 2)
    if level >= 2:
        # a water jar by the door
        jx, jy = iso.p(x0 + 0.05, y1 + 0.1, 2)
        svg.ellipse(jx + 1, jy - 3, 2.4, 3, "#7a4a2a", "wood_dark", 0.3)
        svg.ellipse(jx + 1, jy - 5.6, 1.6, 0.6, "water_dark")
    hip_roof(svg, iso, x0, y0, x1 - x0, y1 - y0, 13, 6, o=0.1, roof="roof" if level >= 2 else "stone_shade")


def temple_boys_house(svg, iso, level, front):
    w, d = iso.w, iso.d
    earth_pad(svg, iso)
    m = 0.15
    z_floor = 4
    for gx in (m, w / 2, w - m):
        post(svg, iso, gx, d - m, 1, z_floor, "wood_dark")
        post(svg, iso, gx, m, 1, z_floor, "wood_dark")
    iso_box(svg, iso, m - 0.04, m - 0.04, w - 2 * m + 0.08, d - 2 * m + 0.08, z_floor, 1.5, "wood_lit", "wood",
            "wood_shade")
    x0, y0, x1, y1 = m + 0.05, m + 0.05, w - m - 0.05, d - m - 0.05
    # an open veranda on the left third
    xv = x0 + (x1 - x0) * 0.32
    wall_box(svg, iso, xv, y0, x1 - xv, y1 - y0, z_floor + 1.5, 10, "wall" if level >= 2 else "wood_lit")
    post(svg, iso, x0, y1, z_floor + 1.5, 10, "wood")
    if front:
        door_y(svg, iso, y1, xv + 0.3, z_floor + 1.5, 0.3, 7.5, "wood_dark")
        window_y(svg, iso, y1, x1 - 0.35, z_floor + 5.5, 0.3, 3)
    else:
        window_y(svg, iso, y1, (xv + x1) / 2, z_floor + 5.5, 0.4, 3)
    window_x(svg, iso, x1, (y0 + y1) / 2, z_floor + 5.5, 0.3, 3)
    # a sleeping mat and a bucket on the veranda
    svg.polygon(iso.pts((x0 + 0.1, y1 - 0.5, z_floor + 1.6), (xv - 0.05, y1 - 0.5, z_floor + 1.6),
                        (xv - 0.05, y1 - 0.1, z_floor + 1.6), (x0 + 0.1, y1 - 0.1, z_floor + 1.6)), "#c9a86a")
    gable_roof(svg, iso, x0, y0, x1 - x0, y1 - y0, z_floor + 11.5, 10, along_y=False, o=0.12,
               roof="roof" if level >= 2 else "wood_shade", pediment="wood_lit", trim=None, finials=False)


def well(svg, iso, level, front):
    w, d = iso.w, iso.d
    earth_pad(svg, iso)
    cx, cy = iso.p(w / 2, d / 2, 1)
    # stone ring
    rx, ry = 7.5, 3.8
    svg.path("M %.1f %.1f a %.1f %.1f 0 0 0 %.1f 0 v -5 a %.1f %.1f 0 0 1 %.1f 0 z"
             % (cx - rx, cy, rx, ry, 2 * rx, rx, ry, -2 * rx), "stone", "stone_dark", 0.4)
    svg.rect(cx - rx, cy - 5, rx, 5, "stone_lit", opacity=0.5)
    svg.ellipse(cx, cy - 5, rx, ry, "stone_lit", "stone_dark", 0.4)
    svg.ellipse(cx, cy - 5, rx - 1.6, ry - 1.0, "water_dark")
    # two posts and a small roof, a rope and a bucket
    for side in (-1, 1):
        svg.rect(cx + side * (rx - 0.5) - 0.6, cy - 17, 1.2, 13, "wood_shade" if side > 0 else "wood")
    svg.line((cx - rx + 0.5, cy - 14), (cx + rx - 0.5, cy - 14), "wood_dark", 1.0)
    svg.line((cx, cy - 14), (cx, cy - 9), "#d8c89a", 0.5)
    svg.rect(cx - 1.2, cy - 9, 2.4, 2, "wood")
    roof = "roof" if level >= 2 else "wood_shade"
    svg.polygon([(cx - rx - 2.5, cy - 15), (cx, cy - 22), (cx + 2, cy - 21), (cx - rx + 0.5, cy - 14.5)],
                shade(roof, 0.1), shade(roof, -0.45), 0.4)
    svg.polygon([(cx, cy - 22), (cx + rx + 2.5, cy - 15), (cx + rx - 0.5, cy - 14), (cx + 2, cy - 21)],
                shade(roof, -0.28), shade(roof, -0.45), 0.4)
    if level >= 2:
        svg.path("M %.1f %.1f q 0.3 -2 1.5 -2.5" % (cx, cy - 22), None, "gold", 0.8)


def bell_tower(svg, iso, level, front):
    w, d = iso.w, iso.d
    base_pad(svg, iso, "stone", 3)
    m = 0.2
    # a whitewashed base storey
    wall_box(svg, iso, m, m, w - 2 * m, d - 2 * m, 3, 10, "wall", "gold" if level >= 2 else "wall_dark")
    if front:
        svg.polygon(face_y(iso, d - m, 0.38, 0.62, 3, 10), "wall_dark")
    # four posts carrying the belfry, the bell hanging between them
    z = 13
    ph = 19
    for gx, gy in ((m + 0.05, m + 0.05), (w - m - 0.05, m + 0.05)):
        post(svg, iso, gx, gy, z, ph, "wood", 1.4)
    bx, by = iso.p(w / 2, d / 2, z + ph - 3)
    svg.line((bx, by - 2), (bx, by + 1), "wood_dark", 0.9)
    svg.path("M %.1f %.1f q 0 -5.5 4 -5.5 q 4 0 4 5.5 l 1.2 3 h -10.4 z" % (bx - 4, by + 6.5), "bronze",
             "bronze_shade", 0.5)
    svg.rect(bx - 3.4, by + 2, 2.4, 6, "bronze_lit", opacity=0.8)
    svg.line((bx - 5, by + 9.5), (bx + 5, by + 9.5), "bronze_shade", 0.8)
    for gx, gy in ((m + 0.05, d - m - 0.05), (w - m - 0.05, d - m - 0.05)):
        post(svg, iso, gx, gy, z, ph, "wood", 1.4)
    svg.polyline(iso.pts((m, d - m, z + 3), (w - m, d - m, z + 3), (w - m, m, z + 3)), "wood_lit", 1.0)
    hip_roof(svg, iso, m - 0.05, m - 0.05, w - 2 * m + 0.1, d - 2 * m + 0.1, z + ph, 6, o=0.1, peak=True)
    px, py = iso.p(w / 2, d / 2, z + ph + 6)
    svg.polygon([(px - 2.4, py + 1.5), (px, py - 9), (px + 2.4, py + 1.5)], "roof_lit", "roof_dark", 0.4)
    svg.line((px, py - 9), (px, py - 13), "gold" if level >= 2 else "roof_dark", 0.9)


def temple_gate(svg, iso, level, front, ya=None, pad=True):
    w, d = iso.w, iso.d
    if pad:
        earth_pad(svg, iso)
    # two whitewashed pillars across the cell's x axis, an arch with a pointed crown
    ya = d / 2 if ya is None else ya
    for gx in (0.18, 0.82):
        iso_box(svg, iso, gx - 0.1, ya - 0.12, 0.2, 0.24, 1, 18, "wall_lit", "wall", "wall_shade")
        iso_box(svg, iso, gx - 0.13, ya - 0.15, 0.26, 0.3, 19, 2, "gold_lit", "gold", "gold_shade")
    # the lintel and crown
    iso_box(svg, iso, 0.06, ya - 0.12, 0.88, 0.24, 21, 3, "wall_lit", "wall", "wall_shade")
    iso_box(svg, iso, 0.04, ya - 0.14, 0.92, 0.28, 24, 1.5, "roof_lit", "roof", "roof_shade")
    cx, cy = iso.p(0.5, ya + 0.12, 25.5)
    svg.polygon([(cx - 9, cy + 1), (cx, cy - 13), (cx + 9, cy + 1)], "wall_lit", "wall_dark", 0.4)
    svg.polygon([(cx - 6, cy), (cx, cy - 9), (cx + 6, cy)], "gold", "gold_shade", 0.3)
    svg.line((cx, cy - 13), (cx, cy - 17), "gold", 1.0)
    svg.circle(cx, cy - 3.5, 1.3, "red")


def lotus_pond(svg, iso, level, front):
    w, d = iso.w, iso.d
    # a stone rim a little above the ground, the water inside it
    iso_box(svg, iso, 0, 0, w, d, 0, 2.5, "stone_lit", "stone", "stone_shade")
    i = 0.16
    svg.polygon(iso.pts((i, i, 2.5), (w - i, i, 2.5), (w - i, d - i, 2.5), (i, d - i, 2.5)), "water_shade")
    svg.polygon(iso.pts((i + 0.1, i + 0.1, 2.5), (w - i, i + 0.1, 2.5), (w - i, d - i, 2.5), (i + 0.1, d - i, 2.5)),
                "water")
    r = rng(71)
    for _ in range(9):
        gx, gy = r.uniform(0.4, w - 0.4), r.uniform(0.4, d - 0.4)
        px, py = iso.p(gx, gy, 2.5)
        svg.line((px - 3, py), (px + 3, py), "water_lit", 0.6, opacity=0.7)
    for k in range(12):
        gx, gy = r.uniform(0.35, w - 0.35), r.uniform(0.35, d - 0.35)
        px, py = iso.p(gx, gy, 2.5)
        s = r.uniform(2.0, 3.2)
        svg.path("M %.1f %.1f m %.1f 0 a %.1f %.1f 0 1 1 -0.8 -%.1f l -%.1f %.1f z"
                 % (px, py, s, s, s * 0.5, s * 0.5, s - 0.8, s * 0.5), "pad", "leaf_shade", 0.3)
        if k % 3 == 0:
            svg.polygon([(px - 1.6, py - 1), (px, py - 4.5), (px + 1.6, py - 1), (px, py - 0.2)], "lotus",
                        "#c4607e", 0.3)
            svg.polygon([(px - 0.6, py - 1.5), (px, py - 3.6), (px + 0.6, py - 1.5)], "lotus_lit")


def temple_yard(svg, iso, level, front):
    w, d = iso.w, iso.d
    iso_box(svg, iso, 0, 0, w, d, 0, 1, "#d8cdb3", "#c2b697", "#a89c7e")
    # paving stones
    n = 4
    for k in range(1, n):
        f = k / n
        svg.line(iso.p(f * w, 0, 1), iso.p(f * w, d, 1), "#b3a686", 0.5)
        svg.line(iso.p(0, f * d, 1), iso.p(w, f * d, 1), "#b3a686", 0.5)


def bodhi_tree(svg, iso, level, front):
    w, d = iso.w, iso.d
    # a raised round bed with a whitewashed ring, the trunk and a wide heart-leaf crown
    iso_box(svg, iso, 0, 0, w, d, 0, 1, "grass_lit", "grass", "grass_shade")
    cx, cy = iso.p(w / 2, d / 2, 1)
    rx, ry = 21, 10.5
    svg.path("M %.1f %.1f a %.1f %.1f 0 0 0 %.1f 0 v -3 a %.1f %.1f 0 0 1 %.1f 0 z"
             % (cx - rx, cy, rx, ry, 2 * rx, rx, ry, -2 * rx), "wall", "wall_dark", 0.4)
    svg.ellipse(cx, cy - 3, rx, ry, "wall_lit", "wall_dark", 0.4)
    svg.ellipse(cx, cy - 3, rx - 2, ry - 1.5, "dirt")
    # saffron cloth round the trunk
    svg.path("M %.1f %.1f c 0 -10 -2 -18 -1 -26 l 6 0 c 1 8 -1 16 1 26 z" % (cx - 3, cy - 3), "bark", "bark_shade",
             0.5)
    svg.path("M %.1f %.1f c 1 -14 0 -20 2 -26 l 2 0 c -1 8 0 16 0 26 z" % (cx - 2, cy - 3), shade("bark", 0.15))
    svg.rect(cx - 3.5, cy - 13, 7.5, 2.2, "saffron", "saffron_shade", 0.3)
    for bx, by, ex, ey in ((cx, cy - 26, cx - 14, cy - 38), (cx + 1, cy - 26, cx + 15, cy - 37),
                           (cx, cy - 28, cx + 2, cy - 44)):
        svg.line((bx, by), (ex, ey), "bark", 1.6)
    r = rng(301)
    blobs = []
    for _ in range(26):
        a = r.uniform(0, 6.283)
        rr = r.uniform(0, 1) ** 0.6
        bx = cx + 1 + 24 * rr * __import__("math").cos(a)
        by = cy - 44 + 11 * rr * __import__("math").sin(a)
        blobs.append((bx, by, r.uniform(5.5, 8.5)))
    blobs.sort(key=lambda b: b[1])
    for bx, by, s in blobs:
        svg.ellipse(bx + 1, by + 1.5, s, s * 0.8, "leaf_dark")
    for bx, by, s in blobs:
        t = (by - (cy - 56)) / 24 + (bx - cx) / 60
        svg.ellipse(bx, by, s, s * 0.78, mix("leaf_lit", "leaf_shade", max(0.0, min(1.0, t))))
    for _ in range(40):
        lx, ly = cx + r.uniform(-26, 24), cy - 44 + r.uniform(-11, 8)
        svg.rect(lx, ly, 1.2, 1.2, "leaf_lit" if ly < cy - 46 else "leaf_shade")


def village_house(variant):
    def draw(svg, iso, level, front):
        w, d = iso.w, iso.d
        earth_pad(svg, iso)
        r = rng(500 + variant)
        m = 0.35
        z_floor = 7 if variant == 1 else 5
        x0, y0, x1, y1 = m, m, w - m, d - m
        if variant == 2:
            x1 = w - m - 0.25
        for gx in (x0, (x0 + x1) / 2, x1):
            for gy in (y0, y1):
                post(svg, iso, gx, gy, 1, z_floor, "wood_dark")
        iso_box(svg, iso, x0 - 0.04, y0 - 0.04, x1 - x0 + 0.08, y1 - y0 + 0.08, z_floor, 1.5, "wood_lit", "wood",
                "wood_shade")
        wall_box(svg, iso, x0 + 0.05, y0 + 0.05, x1 - x0 - 0.1, y1 - y0 - 0.1, z_floor + 1.5, 11, "wood")
        for k in range(1, 5):
            z = z_floor + 1.5 + k * 2.2
            svg.polyline(iso.pts((x0 + 0.05, y1 - 0.05, z), (x1 - 0.05, y1 - 0.05, z), (x1 - 0.05, y0 + 0.05, z)),
                         "wood_shade", 0.35)
        door_y(svg, iso, y1 - 0.05, x0 + 0.5, z_floor + 1.5, 0.35, 8, "wood_dark")
        window_y(svg, iso, y1 - 0.05, x1 - 0.5, z_floor + 6, 0.35, 3)
        window_x(svg, iso, x1 - 0.05, (y0 + y1) / 2, z_floor + 6, 0.4, 3)
        # a ladder, a water jar, a clay pot
        for k in range(3):
            iso_box(svg, iso, x0 + 0.35, y1 + 0.05 + 0.08 * k, 0.3, 0.07, z_floor - 2 * k - 0.6, 0.6, "wood_lit",
                    "wood", "wood_shade")
        jx, jy = iso.p(x1 + 0.15, y1 + 0.15, 1)
        svg.ellipse(jx, jy - 3, 2.6, 3.2, "#7a4a2a", "wood_dark", 0.3)
        roof = "roof" if variant == 1 else "#8f8a7c"
        gable_roof(svg, iso, x0 + 0.05, y0 + 0.05, x1 - x0 - 0.1, y1 - y0 - 0.1, z_floor + 12.5, 12,
                   along_y=variant == 2, o=0.14, roof=roof, pediment="wood_lit", trim=None, finials=False)
        if variant == 2:
            # a banana plant beside the house
            bx, by = iso.p(w - 0.25, d / 2 + 0.3, 1)
            svg.line((bx, by), (bx, by - 12), "leaf_shade", 1.4)
            for a, b in ((-6, -16), (6, -17), (-4, -20), (5, -21)):
                svg.path("M %.1f %.1f q %.1f %.1f %.1f %.1f" % (bx, by - 11, a * 0.5, b * 0.2 - 2, a, b + 11),
                         None, "leaf_lit", 1.6)
        del r
    return draw


SITE_FRAMES = 4


def site(svg, iso, height, fill="wall", frame=None):
    """A construction site: a stone footing over the footprint, posts and beams rising, a scaffold
    and stacked material. With a frame number, the moving parts of the work animation: a plank
    hoisted on a rope and dust off the brick stack."""
    w, d = iso.w, iso.d
    base_pad(svg, iso, "stone", 2)
    m = 0.2
    x0, y0, x1, y1 = m, m, w - m, d - m
    h = max(8, height * 0.55)
    # the first courses of wall on the far sides
    iso_box(svg, iso, x0, y0, x1 - x0, 0.12, 2, h * 0.4, shade(fill, 0.05), fill, shade(fill, -0.2))
    iso_box(svg, iso, x0, y0, 0.12, y1 - y0, 2, h * 0.4, shade(fill, 0.05), fill, shade(fill, -0.2))
    cols = max(2, w + 1)
    rows = max(2, d + 1)
    for k in range(cols):
        gx = x0 + (x1 - x0) * k / (cols - 1)
        post(svg, iso, gx, y0, 2, h, "wood", 1.2)
    for k in range(1, rows):
        gy = y0 + (y1 - y0) * k / (rows - 1)
        post(svg, iso, x0, gy, 2, h, "wood", 1.2)
    svg.polyline(iso.pts((x0, y1, 2 + h), (x0, y0, 2 + h), (x1, y0, 2 + h)), "wood_shade", 1.0)
    # stacked bricks and planks inside
    iso_box(svg, iso, x0 + 0.25, y0 + 0.25, min(0.5, w * 0.3), min(0.35, d * 0.3), 2, 3, "#c9704a", "#b25e3b",
            "#8e4629")
    iso_box(svg, iso, x1 - 0.7, y1 - 0.5, 0.55, 0.2, 2, 1.2, "wood_lit", "wood", "wood_shade")
    iso_box(svg, iso, x1 - 0.7, y1 - 0.5, 0.55, 0.2, 3.2, 1.2, "wood_lit", "wood", "wood_shade")
    for k in range(cols):
        gx = x0 + (x1 - x0) * k / (cols - 1)
        post(svg, iso, gx, y1, 2, h, "wood", 1.2)
    for k in range(1, rows - 1):
        gy = y0 + (y1 - y0) * k / (rows - 1)
        post(svg, iso, x1, gy, 2, h, "wood", 1.2)
    svg.polyline(iso.pts((x0, y1, 2 + h), (x1, y1, 2 + h), (x1, y0, 2 + h)), "wood_lit", 1.0)
    scaffold(svg, iso, x0, y0, x1 - x0, y1 - y0, 2, h + 4)
    if frame is not None:
        # a rope from the top rail at the front corner, the plank going up and coming down again
        lift = (0.0, 0.5, 1.0, 0.5)[frame % SITE_FRAMES]
        tx, ty = iso.p(x1, y1, 2 + h + 3)
        bx, by = iso.p(x1 - 0.35, y1 + 0.05, 3 + h * lift)
        svg.line((tx, ty), (bx + 2, by - 1.5), "#d8c89a", 0.5)
        svg.polygon([(bx - 3, by), (bx + 4, by - 3), (bx + 4, by - 1.8), (bx - 3, by + 1.2)], "wood_lit",
                    "wood_dark", 0.3)
        if frame % 2 == 1:
            dx, dy = iso.p(x0 + 0.4, y0 + 0.4, 6)
            for k, (ox, oy, r) in enumerate(((0, 0, 1.6), (2.2, -1.5, 1.2), (-1.8, -1.2, 1.0))):
                svg.circle(dx + ox + frame * 0.6, dy + oy - frame * 1.2, r * 1.4, "#e6d8c4", opacity=0.85 - 0.2 * k)


def sapling(svg, iso, size):
    """A tree's site: a young tree tied to a stake in a ring of turned earth."""
    earth_pad(svg, iso)
    cx, cy = iso.p(iso.w / 2, iso.d / 2, 1)
    svg.ellipse(cx, cy, 6 * size, 3 * size, "dirt_shade")
    svg.line((cx + 2, cy), (cx + 2, cy - 10 * size), "wood_lit", 0.8)
    svg.line((cx, cy), (cx, cy - 8 * size), "bark", 1.0)
    for dx, dy in ((-3, -8), (3, -9), (0, -11), (-2, -6), (2, -6)):
        svg.ellipse(cx + dx * size, cy + dy * size, 2.2 * size, 1.4 * size, "leaf_lit", "leaf_shade", 0.3)


# ---------------------------------------------------------------------------------------------
# The catalogue: id -> (drawing, picture height above the footprint, has a back side, site look)

BUILDINGS = {
    "temple_gate": (temple_gate, 46, False),
    "kuti": (kuti, 34, True),
    "kuti_row": (kuti_row, 30, True),
    "sala_small": (sala_small, 40, False),
    "sala_kanparian": (sala_kanparian, 62, True),
    "sala_suat": (sala_suat, 44, True),
    "sala_rai": (sala_rai, 32, False),
    "kitchen": (kitchen, 36, True),
    "restroom": (restroom, 24, True),
    "well": (well, 26, False),
    "temple_boys_house": (temple_boys_house, 30, True),
    "lotus_pond": (lotus_pond, 6, False),
    "temple_yard": (temple_yard, 2, False),
    "bodhi_tree": (bodhi_tree, 66, False),
    "bell_tower": (bell_tower, 54, False),
    "ubosot": (ubosot, 70, True),
}

TREE_SITES = {"tree_large": 1.3, "tree_grove": 1.1, "tree_bush": 0.8}

VILLAGE_HOUSES = {"village_house_1": (village_house(1), 2, 2, 38), "village_house_2": (village_house(2), 2, 2, 36)}


def load_buildings():
    with open(os.path.join(ROOT, "data", "buildings.json")) as f:
        return {b["id"]: b for b in json.load(f)["buildings"]}


def picture(w, d, above):
    """An Svg and Iso for a footprint with `above` pixels of building over the diamond."""
    height = (w + d) * HALF_H + above
    return Svg(footprint_width(w, d), height), Iso(w, d, height)


def jobs():
    defs = load_buildings()
    out = []
    for bid, spec in sorted(defs.items()):
        size = spec.get("size", [1, 1])
        w, d = int(size[0]), int(size[1])
        if bid in TREE_SITES:
            svg, iso = picture(w, d, 16)
            sapling(svg, iso, TREE_SITES[bid])
            out.append(Job("buildings/%s_lv1_build.png" % bid, svg))
            continue
        if bid not in BUILDINGS:
            raise ValueError("no drawing for building id %s" % bid)
        draw, above, has_back = BUILDINGS[bid]
        levels = [1] + ([2] if int(spec.get("upgrade_levels", 1)) >= 2 else [])
        for level in levels:
            for front in ([True, False] if has_back else [True]):
                svg, iso = picture(w, d, above)
                draw(svg, iso, level, front)
                name = "%s_lv%d%s" % (bid, level, "" if front else "_back")
                out.append(Job("buildings/%s.png" % name, svg))
        svg, iso = picture(w, d, above)
        if bid == "temple_yard":
            earth_pad(svg, iso)
            r = rng(12)
            for _ in range(5):
                gx, gy = r.uniform(0.2, 0.7), r.uniform(0.2, 0.7)
                iso_box(svg, iso, gx, gy, 0.22, 0.22, 1, 0.8, "#d8cdb3", "#c2b697", "#a89c7e")
        elif bid == "lotus_pond":
            iso_box(svg, iso, 0, 0, w, d, 0, 1, "dirt_lit", "dirt", "dirt_shade")
            i = 0.2
            svg.polygon(iso.pts((i, i, 1), (w - i, i, 1), (w - i, d - i, 1), (i, d - i, 1)), "dirt_dark")
            iso_box(svg, iso, 0.1, 0.1, 0.5, 0.3, 1, 2, "stone_lit", "stone", "stone_shade")
        elif bid == "bodhi_tree":
            iso_box(svg, iso, 0, 0, w, d, 0, 1, "dirt_lit", "dirt", "dirt_shade")
            sub = Iso(w, d, iso.height)
            sapling(svg, sub, 1.6)
        else:
            site(svg, iso, above - (w + d) * 2, "wall")
            # the work animation: a row of frames of the picture's size
            sheet = Svg(svg.width * SITE_FRAMES, svg.height)
            for f in range(SITE_FRAMES):
                one, one_iso = picture(w, d, above)
                site(one, one_iso, above - (w + d) * 2, "wall", f)
                sheet.group(one, transform="translate(%d 0)" % (f * svg.width))
            out.append(Job("buildings/%s_lv1_build_anim.png" % bid, sheet))
        out.append(Job("buildings/%s_lv1_build.png" % bid, svg))
        if bid == "ubosot":
            for stage in (1, 2):
                svg, iso = picture(w, d, above)
                ubosot(svg, iso, 1, True, stage)
                out.append(Job("buildings/ubosot_stage%d.png" % stage, svg))
    # The gate the road map puts up on a gate's outward edge: no earth pad, the arch standing on
    # the cell's +y edge (the middle of its lowest row is where the edge meets the ground).
    svg, iso = picture(1, 1, BUILDINGS["temple_gate"][1])
    temple_gate(svg, iso, 1, True, ya=0.86, pad=False)
    out.append(Job("buildings/temple_gate.png", svg))
    for name, (draw, w, d, above) in VILLAGE_HOUSES.items():
        svg, iso = picture(w, d, above)
        draw(svg, iso, 1, True)
        out.append(Job("buildings/%s.png" % name, svg))
    return out
