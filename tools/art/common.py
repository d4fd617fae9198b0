"""Shared drawing framework for the game's generated art.

Every picture is an SVG written by code, rendered with rsvg-convert at 1x into assets/<path> and at
exactly twice the size into assets/hd/<path>. Generators never write into assets/ directly: they
render into a staging folder, and the driver (tools/art/generate) moves the finished files into
place only when every source rendered.

Standard library only. Randomness always comes from random.Random(seed) with a fixed seed, so the
same sources give the same pixels.
"""

import math
import os
import random
import struct
import subprocess
import tempfile
import zlib

# ---------------------------------------------------------------------------------------------
# Palette: warm earthy village colours. Light comes from the upper left: "lit" faces look west
# (toward the viewer's left), "shade" faces look east.

PALETTE = {
    # terracotta roof tiles
    "roof": "#b5532c", "roof_lit": "#cf6a3d", "roof_shade": "#8a3b1e", "roof_dark": "#6b2c17",
    # green-glazed roof band (second tier on halls)
    "roof_green": "#4f7a3a", "roof_green_lit": "#66944a", "roof_green_shade": "#3a5c2a",
    # whitewash
    "wall": "#e9e2d0", "wall_lit": "#f6f1e4", "wall_shade": "#c9bfa8", "wall_dark": "#a89d86",
    # gold trim
    "gold": "#d9a520", "gold_lit": "#f2c94c", "gold_shade": "#a87a12",
    # wood
    "wood": "#8a5a33", "wood_lit": "#a8703f", "wood_shade": "#6a4224", "wood_dark": "#4a2d17",
    # red lacquer (doors, shutters)
    "red": "#9c2a22", "red_lit": "#b8382c", "red_shade": "#74201a",
    # stone and plaster
    "stone": "#a9a295", "stone_lit": "#c4bdae", "stone_shade": "#837c70", "stone_dark": "#625c52",
    # ground
    "dirt": "#a47a4f", "dirt_lit": "#b98c5d", "dirt_shade": "#8a6540", "dirt_dark": "#6e5033",
    "road": "#b89a6e", "road_lit": "#c9ab7e", "road_shade": "#9c8058",
    "grass": "#6f9a3f", "grass_lit": "#86b04e", "grass_shade": "#557a2f", "grass_dark": "#3f5e22",
    "paddy": "#7fae3c", "paddy_lit": "#98c752", "paddy_shade": "#5e8a2a", "paddy_water": "#7d9c6a",
    "bund": "#9a7a50",
    "sand": "#e2cf9a", "sand_lit": "#f0e0b0", "sand_shade": "#c2ad78",
    # water
    "water": "#4f8fa8", "water_lit": "#7ab6c8", "water_shade": "#3b6f86", "water_dark": "#2c566a",
    # foliage
    "leaf": "#4c7f2e", "leaf_lit": "#6a9e3c", "leaf_shade": "#35601f", "leaf_dark": "#25461a",
    "bark": "#6b4a2e", "bark_shade": "#4e341f",
    # lotus
    "lotus": "#e98aa6", "lotus_lit": "#f6b5c8", "pad": "#5c9a40",
    # misc
    "saffron": "#e08a1e", "saffron_lit": "#f3a73b", "saffron_shade": "#b86a10",
    "flame": "#f2a63a", "flame_core": "#fde68a", "flame_red": "#d9481c",
    "bronze": "#a6782e", "bronze_lit": "#cf9d45", "bronze_shade": "#7a5520",
    "ink": "#2a1d14", "white": "#ffffff", "shadow": "#000000",
}


def color(name):
    """A palette colour by name, or the value itself when it is already a colour."""
    return PALETTE.get(name, name)


def mix(a, b, t):
    """Blend two "#rrggbb" colours (or palette names): t=0 gives a, t=1 gives b."""
    a, b = color(a), color(b)
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(int(round(x + (y - x) * t)) for x, y in zip(ca, cb))


def shade(c, t):
    """Darken (t < 0) or lighten (t > 0) a colour."""
    return mix(c, "#000000", -t) if t < 0 else mix(c, "#ffffff", t)


# ---------------------------------------------------------------------------------------------
# Isometry on the map's cell: 32 wide, 16 high. A footprint (w, d) is w cells along the grid's x
# axis (drawn toward the lower right) and d cells along its y axis (toward the lower left).

CELL_W = 32
CELL_H = 16
HALF_W = CELL_W // 2
HALF_H = CELL_H // 2


def footprint_width(w, d):
    """The width in pixels of a picture made for a (w, d) footprint."""
    return (w + d) * HALF_W


def diamond(w, d, top=(0.0, 0.0)):
    """The footprint's corners (top, right, bottom, left) with its top corner at `top`... where the
    picture's left edge is x = 0 when top is (d * 16, y)."""
    tx, ty = top
    return [(tx, ty), (tx + w * HALF_W, ty + w * HALF_H), (tx + (w - d) * HALF_W, ty + (w + d) * HALF_H),
            (tx - d * HALF_W, ty + d * HALF_H)]


class Iso:
    """Maps grid points (gx, gy, height in pixels) of a footprint to picture pixels.

    The footprint's lower corner lies on the picture's bottom edge, its left and right corners on
    the side edges, so a picture drawn through this lines up with the footprint exactly.
    """

    def __init__(self, w, d, height):
        self.w, self.d, self.height = w, d, height
        self.width = footprint_width(w, d)
        self.top = (d * HALF_W, height - (w + d) * HALF_H)

    def p(self, gx, gy, z=0.0):
        """Picture point of the grid point (gx, gy) lifted z pixels."""
        return (self.top[0] + (gx - gy) * HALF_W, self.top[1] + (gx + gy) * HALF_H - z)

    def pts(self, *grid_points):
        return [self.p(*g) for g in grid_points]

    def corners(self, z=0.0):
        return self.pts((0, 0, z), (self.w, 0, z), (self.w, self.d, z), (0, self.d, z))


# ---------------------------------------------------------------------------------------------
# SVG writing


def _fmt(v):
    s = "%.2f" % v
    return s.rstrip("0").rstrip(".") if "." in s else s


def points_attr(points):
    return " ".join("%s,%s" % (_fmt(x), _fmt(y)) for x, y in points)


class Svg:
    """A small SVG writer. Coordinates are in 1x picture pixels; the same source renders at 2x."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.parts = []
        self.defs = []

    def raw(self, text):
        self.parts.append(text)

    def _style(self, fill, stroke, stroke_width, opacity, extra):
        s = ' fill="%s"' % (color(fill) if fill else "none")
        if stroke:
            s += ' stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (color(stroke), _fmt(stroke_width))
        if opacity is not None and opacity < 1:
            s += ' opacity="%s"' % _fmt(opacity)
        if extra:
            s += " " + extra
        return s

    def polygon(self, points, fill, stroke=None, stroke_width=0.5, opacity=None, extra=""):
        self.parts.append('<polygon points="%s"%s/>' % (points_attr(points),
                                                        self._style(fill, stroke, stroke_width, opacity, extra)))

    def polyline(self, points, stroke, stroke_width=1.0, opacity=None, extra=""):
        self.parts.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%s" '
                          'stroke-linecap="round" stroke-linejoin="round"%s%s/>'
                          % (points_attr(points), color(stroke), _fmt(stroke_width),
                             ' opacity="%s"' % _fmt(opacity) if opacity is not None else "",
                             " " + extra if extra else ""))

    def line(self, a, b, stroke, stroke_width=1.0, opacity=None):
        self.polyline([a, b], stroke, stroke_width, opacity)

    def rect(self, x, y, w, h, fill, stroke=None, stroke_width=0.5, opacity=None, rx=0):
        self.parts.append('<rect x="%s" y="%s" width="%s" height="%s"%s%s/>'
                          % (_fmt(x), _fmt(y), _fmt(w), _fmt(h), ' rx="%s"' % _fmt(rx) if rx else "",
                             self._style(fill, stroke, stroke_width, opacity, "")))

    def ellipse(self, cx, cy, rx, ry, fill, stroke=None, stroke_width=0.5, opacity=None):
        self.parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"%s/>'
                          % (_fmt(cx), _fmt(cy), _fmt(rx), _fmt(ry),
                             self._style(fill, stroke, stroke_width, opacity, "")))

    def circle(self, cx, cy, r, fill, stroke=None, stroke_width=0.5, opacity=None):
        self.ellipse(cx, cy, r, r, fill, stroke, stroke_width, opacity)

    def path(self, d, fill, stroke=None, stroke_width=0.5, opacity=None, extra=""):
        self.parts.append('<path d="%s"%s/>' % (d, self._style(fill, stroke, stroke_width, opacity, extra)))

    def group(self, inner_svg, transform="", opacity=None):
        """Embeds another Svg's parts (same coordinates unless `transform` says otherwise)."""
        attrs = (' transform="%s"' % transform if transform else "") + \
                (' opacity="%s"' % _fmt(opacity) if opacity is not None else "")
        self.parts.append("<g%s>%s</g>" % (attrs, "".join(inner_svg.parts)))
        self.defs.extend(inner_svg.defs)

    def text(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
                '%s%s</svg>\n' % (self.width, self.height, self.width, self.height,
                                  "<defs>%s</defs>" % "".join(self.defs) if self.defs else "",
                                  "".join(self.parts)))


# ---------------------------------------------------------------------------------------------
# Isometric shapes


def iso_box(svg, iso, x, y, w, d, z0, h, top, left=None, right=None, outline=None):
    """A box on grid rectangle (x, y, w, d) from height z0 to z0 + h. The west-facing face (the
    picture's lower left) is lit, the south-east-facing face (lower right) shaded."""
    left = left or shade(top, -0.12)
    right = right or shade(top, -0.3)
    z1 = z0 + h
    # lower-left face: along the rectangle's y = y + d edge
    svg.polygon(iso.pts((x, y + d, z0), (x + w, y + d, z0), (x + w, y + d, z1), (x, y + d, z1)), left, outline)
    # lower-right face: along the x = x + w edge
    svg.polygon(iso.pts((x + w, y, z0), (x + w, y + d, z0), (x + w, y + d, z1), (x + w, y, z1)), right, outline)
    svg.polygon(iso.pts((x, y, z1), (x + w, y, z1), (x + w, y + d, z1), (x, y + d, z1)), top, outline)


def iso_cylinder(svg, iso, gx, gy, z0, h, r, fill, lit=None, dark=None):
    """An upright cylinder (a post, a trunk) of radius r pixels at grid point (gx, gy)."""
    cx, cy = iso.p(gx, gy, z0)
    lit = lit or shade(fill, 0.15)
    dark = dark or shade(fill, -0.3)
    svg.rect(cx - r, cy - h, r, h, lit)
    svg.rect(cx, cy - h, r, h, dark)
    svg.ellipse(cx, cy - h, r, r * 0.5, fill)


def hip_roof(svg, iso, x, y, w, d, z0, rise, overhang=0.25, ridge_frac=0.35,
             lit="roof_lit", shade_c="roof_shade", top=None, outline="roof_dark"):
    """A hipped roof over grid rectangle (x, y, w, d), eaves at z0, ridge `rise` pixels higher.
    The ridge runs along the longer side."""
    o = overhang
    x0, y0, x1, y1 = x - o, y - o, x + w + o, y + d + o
    if w >= d:
        m = (y0 + y1) / 2
        inset = (x1 - x0) * ridge_frac / 2 if w > d else (x1 - x0) / 2
        inset = min(inset, (y1 - y0) / 2) if w > d else inset
        ra, rb = (x0 + inset, m, z0 + rise), (x1 - inset, m, z0 + rise)
        front = [(x0, y1, z0), (x1, y1, z0), rb, ra]         # lower-left slope
        side = [(x1, y0, z0), (x1, y1, z0), rb]              # lower-right hip
        svg.polygon(iso.pts(*front), lit, outline, 0.4)
        svg.polygon(iso.pts(*side), shade_c, outline, 0.4)
    else:
        m = (x0 + x1) / 2
        inset = (y1 - y0) * ridge_frac / 2
        inset = min(inset, (x1 - x0) / 2)
        ra, rb = (m, y0 + inset, z0 + rise), (m, y1 - inset, z0 + rise)
        side = [(x0, y1, z0), (x1, y1, z0), rb]              # lower-left hip
        front = [(x1, y0, z0), (x1, y1, z0), rb, ra]         # lower-right slope
        svg.polygon(iso.pts(*side), lit, outline, 0.4)
        svg.polygon(iso.pts(*front), shade_c, outline, 0.4)
    return ra, rb


def gable_roof(svg, iso, x, y, w, d, z0, rise, overhang=0.2, along_x=True,
               lit="roof_lit", shade_c="roof_shade", gable="wall", outline="roof_dark"):
    """A gabled roof over grid rectangle (x, y, w, d) with its ridge along x (or along y). Returns
    the two ridge ends (grid points with height) for finials."""
    o = overhang
    if along_x:
        m = y + d / 2
        ra, rb = (x - o, m, z0 + rise), (x + w + o, m, z0 + rise)
        # gable triangle at the x + w end (faces lower right)
        svg.polygon(iso.pts((x + w, y, z0), (x + w, y + d, z0), (x + w, m, z0 + rise)), gable)
        svg.polygon(iso.pts((x - o, y + d + o, z0 - 1), (x + w + o, y + d + o, z0 - 1), rb, ra), lit, outline, 0.4)
        # the far slope's edge shows past the gable
        svg.polygon(iso.pts((x + w + o, y - o, z0 - 1), (x + w + o, m, z0 + rise), (x + w + o, y + d + o, z0 - 1),
                            (x + w + o * 0.3, y + d + o, z0)), shade_c, outline, 0.3, opacity=0.0)
        svg.polyline(iso.pts((x + w + o, y - o, z0 - 1), rb, (x + w + o, y + d + o, z0 - 1)), outline, 1.2)
    else:
        m = x + w / 2
        ra, rb = (m, y - o, z0 + rise), (m, y + d + o, z0 + rise)
        svg.polygon(iso.pts((x, y + d, z0), (x + w, y + d, z0), (m, y + d, z0 + rise)), gable)
        svg.polygon(iso.pts((x + w + o, y - o, z0 - 1), (x + w + o, y + d + o, z0 - 1), rb, ra), shade_c, outline, 0.4)
        svg.polyline(iso.pts((x - o, y + d + o, z0 - 1), rb, (x + w + o, y + d + o, z0 - 1)), outline, 1.2)
    return ra, rb


def chofa(svg, at, size=4.0, fill="gold", flip=False):
    """A chofa finial: the slender upswept bird's-head horn at a ridge end (picture point `at`)."""
    x, y = at
    s = -1 if flip else 1
    d = "M %s %s q %s %s %s %s q %s %s %s %s z" % (
        _fmt(x), _fmt(y), _fmt(s * size * 0.1), _fmt(-size * 0.9), _fmt(s * size * 0.7), _fmt(-size * 1.1),
        _fmt(-s * size * 0.25), _fmt(size * 0.3), _fmt(-s * size * 0.45), _fmt(size * 1.1))
    svg.path(d, fill, "gold_shade", 0.3)


def ground_shadow(svg, iso, x, y, w, d, spread=0.15, opacity=0.22):
    """A soft shadow on the ground to the lower right of a grid rectangle (light from upper left)."""
    s = spread
    svg.polygon(iso.pts((x + s, y + s, 0), (x + w + s * 2, y + s, 0), (x + w + s * 2, y + d + s * 2, 0),
                        (x + s, y + d + s * 2, 0)), "shadow", opacity=opacity)


# ---------------------------------------------------------------------------------------------
# PNG reading and writing (8-bit RGBA / RGB), enough for checking and masking rsvg's output.


def read_png(path):
    """(width, height, rows) with rows a list of bytearrays of RGBA pixels."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError("%s: unsupported PNG layout" % path)
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        ftype = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if bpp == 3:
            line = bytearray(b"".join(bytes(line[k:k + 3]) + b"\xff" for k in range(0, stride, 3)))
        rows.append(line)
    return w, h, rows


def write_png(path, w, h, rows):
    """Writes RGBA rows as a PNG (to `path` directly: callers write into staging folders)."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def in_diamond(column, row):
    """The game's tile diamond on a 32 x 16 cell (rows 7 and 8 keep columns 1 to 30)."""
    if row < 0 or row >= CELL_H:
        return False
    r = row if row <= 7 else 15 - row
    return 15 - 2 * r <= column <= 16 + 2 * r


def in_field_diamond(column, row, w, h):
    """Whether a pixel lies on a (w, h) cell field whose picture is (w + h) * 16 wide: the union of
    its cells' diamonds."""
    for gx in range(w):
        for gy in range(h):
            cx = h * HALF_W + (gx - gy) * HALF_W - HALF_W
            cy = (gx + gy) * HALF_H
            if in_diamond(column - cx, row - cy):
                return True
    return False


# ---------------------------------------------------------------------------------------------
# Rendering


class RenderError(Exception):
    pass


class Job:
    """One picture: an SVG source rendered at 1x and 2x under the same relative path.

    `post(w, h, rows, scale)` may rewrite the pixels after rendering (for example to cut a tile to
    the exact diamond); it returns the new rows.
    """

    def __init__(self, rel_path, svg, post=None):
        if not rel_path.endswith(".png") or rel_path.startswith("/") or ".." in rel_path.split("/"):
            raise RenderError("bad output path %s" % rel_path)
        self.rel_path, self.svg, self.post = rel_path, svg, post


def render_svg(svg_text, out_png, width, height):
    """Renders SVG text to a PNG of exactly width x height through a temp file, then renames."""
    d = os.path.dirname(out_png)
    os.makedirs(d, exist_ok=True)
    fd, src = tempfile.mkstemp(suffix=".svg", dir=d)
    with os.fdopen(fd, "w") as f:
        f.write(svg_text)
    tmp = out_png + ".tmp"
    try:
        r = subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png", "-o", tmp, src],
                           capture_output=True, text=True)
        if r.returncode != 0 or not os.path.exists(tmp) or os.path.getsize(tmp) == 0:
            raise RenderError(r.stderr.strip() or "rsvg-convert failed")
        os.replace(tmp, out_png)
    finally:
        os.unlink(src)
        if os.path.exists(tmp):
            os.unlink(tmp)


def render_job(job, root):
    """Renders a job into root/assets/<path> and root/assets/hd/<path>."""
    for scale, base in ((1, "assets"), (2, os.path.join("assets", "hd"))):
        out = os.path.join(root, base, job.rel_path)
        w, h = job.svg.width * scale, job.svg.height * scale
        try:
            render_svg(job.svg.text(), out, w, h)
            if job.post:
                pw, ph, rows = read_png(out)
                rows = job.post(pw, ph, rows, scale)
                tmp = out + ".tmp"
                write_png(tmp, pw, ph, rows)
                os.replace(tmp, out)
        except (RenderError, ValueError, OSError) as e:
            raise RenderError("%s (%dx): %s" % (job.rel_path, scale, e))


def rng(seed):
    """The generators' only source of randomness."""
    return random.Random(seed)


def jitter(r, amount):
    return (r.random() * 2 - 1) * amount


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
