"""Small SVG drawing kit for the figure and interface pictures.

A `Pen` gathers shapes in picture pixels. Every x it is given is local to a centre line and
may be mirrored (a figure turned left is its right-facing drawing mirrored), while the light
stays on the upper left: each part is filled, then shaded on its right and lit on its left
through clip rectangles laid in picture space. Parts marked with an outline get a dark rim
drawn beneath all fills, so a figure has one clean outer outline.

`render` turns an SVG text into the 1x picture under assets/ and its twin at exactly twice the
size under assets/hd/, each written to a temporary file first and then renamed.
"""

import os
import subprocess

OUTLINE = "#2E2433"


def _f(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Pen:
    def __init__(self, cx=0.0, mirror=1, dy=0.0, dx=0.0):
        self.cx = cx
        self.m = mirror
        self.dy = dy          # vertical shift applied to every y (bobbing)
        self.dx = dx
        self.rims = []        # outline pass
        self.fills = []       # fill pass
        self.defs = []
        self._n = 0

    # ---- coordinates
    def X(self, x):
        return self.cx + self.m * x + self.dx

    def Y(self, y):
        return y + self.dy

    def _pts(self, pts):
        return " ".join(f"{_f(self.X(x))},{_f(self.Y(y))}" for x, y in pts)

    def _path(self, cmds):
        out = []
        for c in cmds:
            op, vals = c[0], c[1:]
            coords = []
            for i in range(0, len(vals), 2):
                coords.append(f"{_f(self.X(vals[i]))},{_f(self.Y(vals[i + 1]))}")
            out.append(op + " ".join(coords))
        return " ".join(out)

    def _clip(self, x0, x1):
        self._n += 1
        cid = f"c{self._n}"
        self.defs.append(
            f'<clipPath id="{cid}"><rect x="{_f(x0)}" y="-100" width="{_f(x1 - x0)}" height="300"/></clipPath>'
        )
        return cid

    # ---- shape texts in picture space
    def _shape(self, kind, args, style):
        if kind == "poly":
            return f'<polygon points="{self._pts(args[0])}" {style}/>'
        if kind == "path":
            return f'<path d="{self._path(args[0])}" {style}/>'
        if kind == "ell":
            x, y, rx, ry = args
            return f'<ellipse cx="{_f(self.X(x))}" cy="{_f(self.Y(y))}" rx="{_f(rx)}" ry="{_f(ry)}" {style}/>'
        if kind == "rect":
            x, y, w, h = args
            x0, x1 = sorted((self.X(x), self.X(x + w)))
            return f'<rect x="{_f(x0)}" y="{_f(self.Y(y))}" width="{_f(x1 - x0)}" height="{_f(h)}" {style}/>'
        raise ValueError(kind)

    def _bbox_x(self, kind, args):
        if kind == "poly":
            xs = [self.X(x) for x, _ in args[0]]
        elif kind == "path":
            xs = []
            for c in args[0]:
                xs += [self.X(v) for v in c[1:][0::2]]
        elif kind == "ell":
            xs = [self.X(args[0]) - args[2], self.X(args[0]) + args[2]]
        else:
            xs = [self.X(args[0]), self.X(args[0] + args[2])]
        return min(xs), max(xs)

    def part(self, kind, *args, fill, shade=None, light=None, rim=True, rim_w=2.0, split=0.62, lsplit=0.25):
        if rim:
            self.rims.append(self._shape(kind, args, f'fill="{OUTLINE}" stroke="{OUTLINE}" stroke-width="{_f(rim_w)}" stroke-linejoin="round"'))
        self.fills.append(self._shape(kind, args, f'fill="{fill}"'))
        x0, x1 = self._bbox_x(kind, args)
        w = x1 - x0
        if shade:
            cid = self._clip(x0 + split * w, x1 + 50)
            self.fills.append(f'<g clip-path="url(#{cid})">' + self._shape(kind, args, f'fill="{shade}"') + "</g>")
        if light:
            cid = self._clip(x0 - 50, x0 + lsplit * w)
            self.fills.append(f'<g clip-path="url(#{cid})">' + self._shape(kind, args, f'fill="{light}"') + "</g>")

    def line(self, pts, color, width, rim=True, rim_w=2.0, cap="round"):
        d = "M" + " L".join(f"{_f(self.X(x))},{_f(self.Y(y))}" for x, y in pts)
        if rim:
            self.rims.append(f'<path d="{d}" fill="none" stroke="{OUTLINE}" stroke-width="{_f(width + rim_w)}" stroke-linecap="{cap}" stroke-linejoin="round"/>')
        self.fills.append(f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{_f(width)}" stroke-linecap="{cap}" stroke-linejoin="round"/>')

    def pixel(self, x, y, color, w=1, h=1):
        """A block of whole pixels whose top-left corner is nearest the local point (x, y)."""
        a, b = sorted((self.X(x), self.X(x + w)))
        x0 = round(a)
        y0 = round(self.Y(y))
        self.fills.append(f'<rect x="{x0}" y="{y0}" width="{round(b - a)}" height="{h}" fill="{color}"/>')

    def pixline(self, a, b, color):
        """A one-pixel line of whole pixels between two local points."""
        x0, y0 = self.X(a[0]), self.Y(a[1])
        x1, y1 = self.X(b[0]), self.Y(b[1])
        n = max(1, int(round(max(abs(x1 - x0), abs(y1 - y0)))))
        seen = set()
        for i in range(n + 1):
            t = i / n
            c = (int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t))
            if c in seen:
                continue
            seen.add(c)
            self.fills.append(f'<rect x="{c[0]}" y="{c[1]}" width="1" height="1" fill="{color}"/>')

    def raw(self, text, rim=False):
        (self.rims if rim else self.fills).append(text)

    def body(self):
        return "".join(self.rims) + "".join(self.fills)

    def defs_text(self):
        return "".join(self.defs)


def svg_doc(w, h, content, defs=""):
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
        f"<defs>{defs}</defs>{content}</svg>"
    )


def _render_one(svg, path, w, h, crisp=False):
    if crisp:
        svg = svg.replace("<svg ", '<svg shape-rendering="crispEdges" ', 1)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".part"
    proc = subprocess.run(
        ["rsvg-convert", "-w", str(w), "-h", str(h), "-f", "png", "-o", tmp],
        input=svg.encode("utf-8"),
        capture_output=True,
    )
    if proc.returncode != 0 or not os.path.isfile(tmp):
        if os.path.exists(tmp):
            os.remove(tmp)
        raise RuntimeError(f"cannot render {path}: {proc.stderr.decode(errors='replace').strip()}")
    os.replace(tmp, path)


def render(svg, rel, out_root, w, h, crisp=True):
    """Writes assets/<rel> at w x h and assets/hd/<rel> at 2w x 2h; returns both paths. With `crisp`
    the 1x picture is drawn without smoothing, as pixel art; the 2x twin is always smoothed."""
    one = os.path.join(out_root, "assets", rel)
    two = os.path.join(out_root, "assets", "hd", rel)
    _render_one(svg, one, w, h, crisp=crisp)
    _render_one(svg, two, 2 * w, 2 * h)
    return [one, two]


def render_all(jobs, out_root, workers=8):
    """jobs: list of (svg, rel, w, h). Renders them in parallel; returns the files written in job order."""
    from concurrent.futures import ThreadPoolExecutor

    with ThreadPoolExecutor(max_workers=workers) as ex:
        results = list(ex.map(lambda j: render(j[0], j[1], out_root, j[2], j[3], *j[4:]), jobs))
    out = []
    for r in results:
        out += r
    return out
