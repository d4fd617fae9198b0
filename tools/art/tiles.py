"""Ground tiles: flat cell diamonds of 32 x 16, cut exactly to the game's tile diamond."""

from common import CELL_H, CELL_W, Job, Svg, in_diamond, rng, shade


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


def speckled(base, dots, seed, count=26, size=(1.0, 1.6)):
    """A plain diamond of `base` with `count` small marks in the colours `dots`."""
    svg = Svg(CELL_W, CELL_H)
    svg.polygon([(16, -1), (33, 8), (16, 17), (-1, 8)], base)
    r = rng(seed)
    for _ in range(count):
        x, y = r.uniform(2, 30), r.uniform(1, 15)
        s = r.uniform(*size)
        svg.rect(x, y, s, s * 0.6, r.choice(dots))
    return svg


def jobs():
    return [
        Job("tiles/dirt.png", speckled("dirt", ["dirt_lit", "dirt_shade", "dirt_dark"], 11), diamond_mask),
    ]
