"""Ground tiles (32 x 16 diamonds cut exactly to the game's tile diamond), paddy field pictures for
every field size of the village data, and the ground layer's tileable textures (64 x 64)."""

import json
import math
import os

from common import CELL_W, HALF_H, HALF_W, Job, Svg, in_diamond, mix, rng, shade

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

FIELD_MARGIN = 4   # a field picture reaches this far beyond the field's left and top corners
TEX = 64           # side of the tileable textures


def diamond_mask(w, h, rows, scale):
    """Keeps exactly the pixels of the cell diamond, fully opaque; clears the rest."""
    for y in range(h):
        row = rows[y]
        for x in range(w):
            if in_diamond(x // scale, y // scale):
                row[4 * x + 3] = 255
            else:
                row[4 * x:4 * x + 4] = b"\x00\x00\x00\x00"
    return rows


def opaque(w, h, rows, scale):
    """Tileable textures are fully opaque."""
    for row in rows:
        for x in range(w):
            row[4 * x + 3] = 255
    return rows


def tile(base, seed, marks):
    """A diamond of `base` with small marks: (count, colours, (min size, max size), aspect)."""
    svg = Svg(CELL_W, 2 * HALF_H)
    svg.polygon([(16, -1), (33, 8), (16, 17), (-1, 8)], base)
    r = rng(seed)
    for count, colours, size, aspect in marks:
        for _ in range(count):
            x, y = r.uniform(1, 30), r.uniform(0.5, 15)
            s = r.uniform(*size)
            svg.rect(x, y, s, s * aspect, r.choice(colours))
    return svg


def grass(seed, base):
    svg = tile(base, seed, [(20, ["grass_lit", "grass_shade"], (0.8, 1.3), 1.0),
                            (10, ["grass_dark"], (0.7, 1.0), 1.5)])
    r = rng(seed + 1)
    for _ in range(7):
        x, y = r.uniform(4, 28), r.uniform(3, 13)
        svg.polyline([(x - 0.8, y + 0.8), (x - 0.3, y - 1.2), (x + 0.2, y + 0.8), (x + 0.9, y - 1)],
                     "grass_lit", 0.5)
    return svg


def dirt_road():
    svg = tile("road", 21, [(24, ["road_lit", "road_shade"], (0.8, 1.4), 0.7),
                            (6, ["stone_lit", "stone"], (0.8, 1.2), 0.8)])
    # wheel ruts along the tile, lighter packed earth between them
    svg.line((6, 5), (22, 13), "road_shade", 0.8, opacity=0.7)
    svg.line((10, 3), (26, 11), "road_shade", 0.8, opacity=0.7)
    return svg


def paddy():
    svg = Svg(CELL_W, 2 * HALF_H)
    svg.polygon([(16, -1), (33, 8), (16, 17), (-1, 8)], "paddy_water")
    rice_rows(svg, 16, 0, 1, 1, rng(31))
    return svg


def rice_rows(svg, top_x, top_y, w, h, r):
    """Rows of rice plants across a (w, h) cell area whose top corner is at (top_x, top_y)."""
    for gy in range(h * 5):
        fy = (gy + 0.5) / 5
        for gx in range(w * 7):
            fx = (gx + 0.5) / 7
            x = top_x + (fx - fy) * HALF_W + r.uniform(-0.3, 0.3)
            y = top_y + (fx + fy) * HALF_H + r.uniform(-0.2, 0.2)
            svg.rect(x - 1.1, y - 1.8, 1.1, 2.2, "paddy_lit")
            svg.rect(x, y - 1.6, 1.1, 2.0, mix("paddy", "paddy_shade", r.random() * 0.7))


def paddy_field(w, h):
    """A whole paddy field picture: water and rice in each cell, raised earth dikes round the
    field and between its plots. Its top-left lies FIELD_MARGIN left of the field's left corner and
    above its top corner."""
    m = FIELD_MARGIN
    width, height = (w + h) * HALF_W + 2 * m, (w + h) * HALF_H + 2 * m
    svg = Svg(width, height)
    tx, ty = m + h * HALF_W, m

    def p(gx, gy, z=0.0):
        return (tx + (gx - gy) * HALF_W, ty + (gx + gy) * HALF_H - z)

    svg.polygon([p(0, 0), p(w, 0), p(w, h), p(0, h)], "paddy_water")
    r = rng(4000 + w * 31 + h)
    rice_rows(svg, tx, ty, w, h, r)
    # dikes between plots of about 3 by 2 cells, then round the edge
    dike, dike_lit = "bund", shade("bund", 0.18)
    for gx in range(3, w, 3):
        svg.line(p(gx, 0, 1), p(gx, h, 1), dike, 1.6)
        svg.line(p(gx, 0, 1.6), p(gx, h, 1.6), dike_lit, 0.6)
    for gy in range(2, h, 2):
        svg.line(p(0, gy, 1), p(w, gy, 1), dike, 1.6)
        svg.line(p(0, gy, 1.6), p(w, gy, 1.6), dike_lit, 0.6)
    edge = [p(0, 0, 1), p(w, 0, 1), p(w, h, 1), p(0, h, 1), p(0, 0, 1)]
    svg.polyline(edge, shade("bund", -0.25), 2.2)
    svg.polyline([(x, y - 0.8) for x, y in edge], dike_lit, 0.8)
    return svg, w, h


def field_mask(w, h):
    """Clears what lies outside the field diamond widened by the dike's reach (2 pixels)."""
    def post(pw, ph, rows, scale):
        m = FIELD_MARGIN
        # the field's own diamond in 1x pixels; allow the dike to stand 2 pixels proud of it
        cx, cy = m + h * HALF_W, m
        for y in range(ph):
            for x in range(pw):
                fx, fy = x / scale + 0.5 / scale - cx, y / scale + 0.5 / scale - cy
                gx = (fx / HALF_W + fy / HALF_H) / 2
                gy = (fy / HALF_H - fx / HALF_W) / 2
                slack = 2.5 / HALF_H / 2
                if not (-slack <= gx <= w + slack and -slack <= gy <= h + slack):
                    rows[y][4 * x:4 * x + 4] = b"\x00\x00\x00\x00"
        return rows
    return post


def texture(base, seed, marks, strokes=None):
    """A tileable texture: each mark is drawn again at the opposite edge when it crosses one."""
    svg = Svg(TEX, TEX)
    svg.rect(0, 0, TEX, TEX, base)
    r = rng(seed)
    for count, colours, size, aspect in marks:
        for _ in range(count):
            x, y = r.uniform(0, TEX), r.uniform(0, TEX)
            s = r.uniform(*size)
            c = r.choice(colours)
            for ox in (-TEX, 0, TEX):
                for oy in (-TEX, 0, TEX):
                    if -4 < x + ox < TEX + 4 and -4 < y + oy < TEX + 4:
                        svg.rect(x + ox, y + oy, s, s * aspect, c)
    if strokes:
        colour, count, length = strokes
        for _ in range(count):
            x, y = r.uniform(0, TEX), r.uniform(0, TEX)
            a = r.uniform(-0.4, 0.4) - math.pi / 2
            ex, ey = x + length * math.cos(a), y + length * math.sin(a)
            for ox in (-TEX, 0, TEX):
                for oy in (-TEX, 0, TEX):
                    if -6 < x + ox < TEX + 6 and -6 < y + oy < TEX + 6:
                        svg.line((x + ox, y + oy), (ex + ox, ey + oy), colour, 0.6)
    return svg


def water_texture():
    svg = texture("water", 61, [(40, ["water_shade"], (2, 5), 0.35), (30, ["water_lit"], (1.5, 4), 0.3)])
    return svg


def field_sizes():
    """Every paddy field size of the village data and of the maps' own village layouts."""
    def records_of(villages):
        return villages.values() if isinstance(villages, dict) else villages

    sources = []
    with open(os.path.join(ROOT, "data", "villages.json")) as f:
        data = json.load(f)
    sources.append(records_of(data.get("villages", data)))
    maps_dir = os.path.join(ROOT, "data", "maps")
    for name in sorted(os.listdir(maps_dir)) if os.path.isdir(maps_dir) else []:
        if name.endswith(".json"):
            with open(os.path.join(maps_dir, name)) as f:
                sources.append(records_of(json.load(f).get("villages", {})))
    sizes = set()
    for records in sources:
        for v in records:
            if not isinstance(v, dict):
                continue
            for field in v.get("paddy_fields", []):
                sizes.add((int(field[2]), int(field[3])))
    return sorted(sizes)


def jobs():
    out = [
        Job("tiles/dirt.png", tile("dirt", 11, [(22, ["dirt_lit", "dirt_shade"], (0.8, 1.5), 0.7),
                                                (6, ["dirt_dark", "stone"], (0.7, 1.1), 1.0)]), diamond_mask),
        Job("tiles/dirt_road.png", dirt_road(), diamond_mask),
        Job("tiles/grass_1.png", grass(41, "grass"), diamond_mask),
        Job("tiles/grass_2.png", grass(43, mix("grass", "grass_lit", 0.35)), diamond_mask),
        Job("tiles/paddy.png", paddy(), diamond_mask),
        Job("tiles/grass_tex_light.png", texture("grass_lit", 51, [(90, ["grass", "#93ba5a"], (0.8, 1.6), 1.0)],
                                                 ("grass", 40, 2.5)), opaque),
        Job("tiles/grass_tex_mid.png", texture("grass", 52, [(90, ["grass_lit", "grass_shade"], (0.8, 1.6), 1.0)],
                                               ("grass_shade", 40, 2.5)), opaque),
        Job("tiles/grass_tex_dark.png", texture("grass_shade", 53, [(90, ["grass", "grass_dark"], (0.8, 1.6), 1.0)],
                                                ("grass_dark", 40, 2.5)), opaque),
        Job("tiles/road_tex.png", texture("road", 54, [(110, ["road_lit", "road_shade"], (0.8, 1.8), 0.7),
                                                       (20, ["stone_lit", "stone"], (0.8, 1.4), 0.8)]), opaque),
        Job("tiles/water_tex.png", water_texture(), opaque),
    ]
    for w, h in field_sizes():
        svg, _, _ = paddy_field(w, h)
        out.append(Job("tiles/paddy_field_%dx%d.png" % (w, h), svg, field_mask(w, h)))
    return out

