"""The front end's pictures.

  assets/ui/title/title.png            640 x 360, the title screen's picture: a temple on a rise at
                                       dusk, paddy fields and the river below, hills behind
  assets/ui/brand/quillmere_logo.png   256 x 256, the makers' mark: a quill over an ink circle
  assets/ui/maps/beta.png              176 x 88, the map card of Riverside Fields: the land seen
                                       from above, the main road, the river to the east, scrub
                                       and marsh
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgpix import render_all  # noqa: E402


def title():
    w, h = 640, 360
    hills = "".join(
        f'<path d="M0 {y} Q {x1} {y - a} {x2} {y} T 640 {y} V 360 H 0 Z" fill="{c}"/>'
        for y, a, x1, x2, c in ((190, 60, 140, 300, "#6F6A8C"), (215, 45, 220, 420, "#56606E"), (240, 30, 100, 260, "#4C6A3C")))
    fields = "".join(
        f'<path d="M{x} 360 L{x + 40} 262 L{x + 90} 262 L{x + 70} 360 Z" fill="{c}" opacity="0.9"/>'
        for x, c in ((-40, "#7E9A44"), (40, "#8DA84C"), (120, "#7A9440"), (200, "#93AE52")))
    temple = (
        '<g transform="translate(392 150)">'
        '<rect x="-10" y="62" width="150" height="12" fill="#E9DCC4"/>'
        '<rect x="6" y="40" width="118" height="24" fill="#F3E9D6"/>'
        '<rect x="14" y="44" width="10" height="20" fill="#7A3A22"/><rect x="40" y="44" width="10" height="20" fill="#7A3A22"/>'
        '<rect x="80" y="44" width="10" height="20" fill="#7A3A22"/><rect x="106" y="44" width="10" height="20" fill="#7A3A22"/>'
        '<path d="M-6 42 L22 14 L108 14 L136 42 Z" fill="#A8412A"/>'
        '<path d="M18 16 L44 -10 L86 -10 L112 16 Z" fill="#C0532F"/>'
        '<path d="M40 -8 L65 -30 L90 -8 Z" fill="#D0643A"/>'
        '<path d="M65 -30 L65 -44" stroke="#E8B84A" stroke-width="3"/>'
        '<path d="M-6 42 Q -14 34 -10 26" stroke="#E8B84A" stroke-width="3" fill="none"/>'
        '<path d="M136 42 Q 144 34 140 26" stroke="#E8B84A" stroke-width="3" fill="none"/>'
        '</g>'
        '<g transform="translate(560 120)"><path d="M0 110 L10 20 L20 110 Z" fill="#EFE3CC"/>'
        '<path d="M4 60 L16 60 L14 40 L6 40 Z" fill="#E8B84A"/></g>')
    trees = "".join(
        f'<g transform="translate({x} {y})"><rect x="-2" y="0" width="4" height="16" fill="#4A3322"/>'
        f'<circle cx="0" cy="-4" r="{r}" fill="#3E5F2E"/><circle cx="-{r // 2}" cy="-{r // 2}" r="{r // 2 + 2}" fill="#4F7436"/></g>'
        for x, y, r in ((350, 206, 14), (560, 214, 16), (610, 222, 12), (300, 226, 10)))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#3E3D6B"/><stop offset="0.55" stop-color="#C9795A"/>'
            '<stop offset="1" stop-color="#F2C27A"/></linearGradient></defs>'
            f'<rect width="{w}" height="{h}" fill="url(#sky)"/>'
            '<circle cx="150" cy="120" r="26" fill="#F8E2A8" opacity="0.9"/>'
            f'{hills}'
            '<path d="M330 250 Q 420 200 640 215 V 360 H 300 Z" fill="#5E7A3A"/>'
            f'{fields}'
            '<path d="M470 360 Q 520 300 640 290 V 330 Q 560 330 540 360 Z" fill="#4D7C9A"/>'
            '<path d="M0 300 Q 200 280 330 250" stroke="#B48A5A" stroke-width="8" fill="none"/>'
            f'{temple}{trees}</svg>')


def quillmere():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
            '<circle cx="128" cy="128" r="92" fill="none" stroke="#3B2A1E" stroke-width="10"/>'
            '<circle cx="128" cy="128" r="74" fill="#C8742E"/>'
            '<path d="M176 60 C 120 80 96 130 88 196 L 96 198 C 110 140 140 100 176 60 Z" fill="#F4ECDC"/>'
            '<path d="M176 60 C 150 100 124 140 100 190" stroke="#3B2A1E" stroke-width="4" fill="none"/>'
            '<path d="M84 200 L 92 214 L 98 200 Z" fill="#3B2A1E"/></svg>')


def beta_map():
    w, h = 176, 88
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<rect width="{w}" height="{h}" fill="#7E9A48"/>'
            '<ellipse cx="40" cy="24" rx="30" ry="14" fill="#55803E"/><ellipse cx="70" cy="18" rx="18" ry="9" fill="#4B7436"/>'
            '<ellipse cx="110" cy="66" rx="22" ry="10" fill="#6E8C6A"/><ellipse cx="104" cy="64" rx="10" ry="4" fill="#5D8AA0"/>'
            '<path d="M140 0 C 130 30 150 50 140 88 L 156 88 C 166 50 146 30 156 0 Z" fill="#4D7C9A"/>'
            '<path d="M0 70 L 176 70" stroke="#B48A5A" stroke-width="5"/>'
            '<path d="M44 70 L 44 36" stroke="#B48A5A" stroke-width="3"/>'
            '<rect x="20" y="44" width="12" height="10" fill="#A8412A"/><rect x="60" y="48" width="10" height="8" fill="#A8412A"/>'
            '<rect x="120" y="30" width="10" height="8" fill="#A8412A"/>'
            '<g fill="#93AE52"><rect x="6" y="74" width="24" height="10"/><rect x="34" y="74" width="24" height="10"/></g></svg>')


def jobs():
    return [(title(), "ui/title/title.png", 640, 360, False),
            (quillmere(), "ui/brand/quillmere_logo.png", 256, 256, False),
            (beta_map(), "ui/maps/beta.png", 176, 88, False)]


def generate(out_root, check=False):
    return render_all(jobs(), out_root)
