"""The tutor, Luang Ta: the old founding monk who guides the player.

  assets/ui/characters/luang_ta_<pose><frame>.png   128 x 160, poses calm and happy; frames
      "" (at rest), "_talk", "_talk2" (mouth open a little, more) and "_blink"
  assets/ui/portraits/luang_ta.png                   48 x 48, head and shoulders on a round back
The face lies in the square (40, 6)-(86, 52) of the large pictures, which the quest panel and
the story cards cut out as his face.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgpix import render_all  # noqa: E402

W, H = 128, 160
OUT = "#3A2A24"
SKIN = "#C99163"
SKIN_SHADE = "#A06D46"
SKIN_LIGHT = "#E2AE80"
SKIN_DEEP = "#83563A"
BROW = "#EDE8DF"
ROBE = "#B86A2C"
ROBE_SHADE = "#8C4C1F"
ROBE_DEEP = "#6E3A18"
ROBE_LIGHT = "#D4873F"
LIP = "#9A5A44"
MOUTH = "#5A2A26"
TEETH = "#F4EDE2"


def defs():
    return f"""
<radialGradient id="headg" cx="0.38" cy="0.32" r="0.75">
  <stop offset="0" stop-color="{SKIN_LIGHT}"/><stop offset="0.55" stop-color="{SKIN}"/><stop offset="1" stop-color="{SKIN_SHADE}"/>
</radialGradient>
<linearGradient id="robeg" x1="0" y1="0" x2="1" y2="0.3">
  <stop offset="0" stop-color="{ROBE_LIGHT}"/><stop offset="0.45" stop-color="{ROBE}"/><stop offset="1" stop-color="{ROBE_SHADE}"/>
</linearGradient>
<linearGradient id="armg" x1="0" y1="0" x2="1" y2="0">
  <stop offset="0" stop-color="{SKIN_LIGHT}"/><stop offset="0.6" stop-color="{SKIN}"/><stop offset="1" stop-color="{SKIN_SHADE}"/>
</linearGradient>
"""


def body():
    """Shoulders, robe and hands (the same in every pose)."""
    return f"""
<g stroke="{OUT}" stroke-width="2" stroke-linejoin="round">
  <!-- bare right shoulder and arm (on the viewer's left) -->
  <path d="M44,62 C32,63 24,72 22,88 L18,160 L42,160 L46,108 Z" fill="url(#armg)"/>
  <path d="M30,76 Q34,70 40,68" fill="none" stroke="{SKIN_SHADE}" stroke-width="1.2"/>
  <!-- neck -->
  <path d="M54,44 L54,58 Q63,63 73,58 L73,44 Z" fill="{SKIN_SHADE}"/>
  <!-- the robe over the left shoulder, across the chest -->
  <path d="M40,68 Q50,60 60,60 L73,56 Q94,58 102,70 Q110,84 110,110 L112,160 L32,160 L36,120 Q38,96 46,80 Z" fill="url(#robeg)"/>
</g>
<!-- the robe's edge from the left shoulder down to the right side, and its folds -->
<path d="M73,57 Q58,78 48,102 Q40,124 37,150" fill="none" stroke="{ROBE_DEEP}" stroke-width="2"/>
<path d="M75,60 Q62,80 53,102" fill="none" stroke="{ROBE_LIGHT}" stroke-width="1.5" opacity="0.8"/>
<path d="M88,66 Q94,92 92,124" fill="none" stroke="{ROBE_SHADE}" stroke-width="2"/>
<path d="M100,80 Q104,108 102,150" fill="none" stroke="{ROBE_SHADE}" stroke-width="2"/>
<path d="M66,94 Q72,116 68,138" fill="none" stroke="{ROBE_SHADE}" stroke-width="1.6" opacity="0.8"/>
<!-- hands resting one in the other in front -->
<g stroke="{OUT}" stroke-width="1.8" stroke-linejoin="round">
  <path d="M44,146 Q52,137 66,139 Q76,141 78,149 Q70,156 54,155 Q45,153 44,146 Z" fill="{SKIN}"/>
  <path d="M58,141 Q70,137 82,143 Q86,148 81,153 Q70,155 62,151 Z" fill="{SKIN_LIGHT}"/>
</g>
<path d="M64,146 Q72,145 79,148" fill="none" stroke="{SKIN_SHADE}" stroke-width="1.2"/>
<path d="M66,149.5 Q73,149 79,151" fill="none" stroke="{SKIN_SHADE}" stroke-width="1"/>
"""


def head(pose, frame):
    happy = pose == "happy"
    out = []
    # ears, then the head
    out.append(f"""
<g stroke="{OUT}" stroke-width="2">
  <ellipse cx="45" cy="32" rx="5" ry="8" fill="{SKIN}"/>
  <ellipse cx="81" cy="32" rx="5" ry="8" fill="{SKIN_SHADE}"/>
  <ellipse cx="63" cy="29" rx="18.5" ry="21" fill="url(#headg)"/>
</g>
<path d="M44,30 Q45,27 47,31" fill="none" stroke="{SKIN_DEEP}" stroke-width="1.2"/>
<path d="M82,30 Q81,27 79,31" fill="none" stroke="{SKIN_DEEP}" stroke-width="1.2"/>
<!-- light on the shaved crown, lines of the forehead -->
<ellipse cx="56" cy="15" rx="7" ry="4" fill="#F0C59A" opacity="0.55"/>
<path d="M53,20 Q63,17 73,20" fill="none" stroke="{SKIN_SHADE}" stroke-width="1.6" opacity="0.9"/>
<path d="M55,23.5 Q63,21.5 71,23.5" fill="none" stroke="{SKIN_SHADE}" stroke-width="1.4" opacity="0.7"/>
""")
    # brows: white and soft, a little higher when happy
    by = 26.5 if happy else 27.5
    out.append(f"""
<path d="M49,{by + 1} Q53,{by - 2} 59,{by}" fill="none" stroke="{BROW}" stroke-width="3.6" stroke-linecap="round"/>
<path d="M67,{by} Q73,{by - 2} 77,{by + 1}" fill="none" stroke="{BROW}" stroke-width="3.6" stroke-linecap="round"/>
<path d="M49,{by + 2.2} Q53,{by - 0.4} 59,{by + 1.4}" fill="none" stroke="#A89E92" stroke-width="1"/>
<path d="M67,{by + 1.4} Q73,{by - 0.4} 77,{by + 2.2}" fill="none" stroke="#A89E92" stroke-width="1"/>
""")
    # eyes
    ey = 32.5
    if frame == "_blink":
        for cx in (54.5, 71.5):
            out.append(f'<path d="M{cx - 4},{ey} Q{cx},{ey + 2.2} {cx + 4},{ey}" fill="none" stroke="{OUT}" stroke-width="2.4" stroke-linecap="round"/>')
    elif happy:
        for cx in (54.5, 71.5):
            out.append(f'<path d="M{cx - 4},{ey + 1} Q{cx},{ey - 3} {cx + 4},{ey + 1}" fill="none" stroke="{OUT}" stroke-width="2.6" stroke-linecap="round"/>')
            out.append(f'<path d="M{cx + 3.5},{ey + 2.5} L{cx + 6},{ey + 3.5}" stroke="{SKIN_SHADE}" stroke-width="1.6"/>')
    else:
        for cx in (54.5, 71.5):
            # kind, heavy lids over a dark eye looking down a little
            out.append(f'<ellipse cx="{cx}" cy="{ey + 0.7}" rx="3.5" ry="2.2" fill="#FBF4EA"/>')
            out.append(f'<circle cx="{cx + 0.4}" cy="{ey + 1.0}" r="2.0" fill="#3A2620"/>')
            out.append(f'<circle cx="{cx - 0.2}" cy="{ey + 0.4}" r="0.5" fill="#FFFFFF"/>')
            out.append(f'<path d="M{cx - 4},{ey + 0.4} Q{cx},{ey - 2.4} {cx + 4},{ey + 0.4} L{cx + 4},{ey - 0.4} Q{cx},{ey - 3.2} {cx - 4},{ey - 0.4} Z" fill="{SKIN_SHADE}"/>')
            out.append(f'<path d="M{cx - 4},{ey + 0.3} Q{cx},{ey - 2.2} {cx + 4},{ey + 0.3}" fill="none" stroke="{OUT}" stroke-width="2.2"/>')
            out.append(f'<path d="M{cx - 2.5},{ey + 3.4} Q{cx},{ey + 4.2} {cx + 2.5},{ey + 3.4}" fill="none" stroke="{SKIN_SHADE}" stroke-width="1.4"/>')
    # nose and cheeks
    out.append(f"""
<path d="M63,34 Q61.5,40 60,42 Q63,44.2 66.5,42.2" fill="none" stroke="{SKIN_DEEP}" stroke-width="2" stroke-linecap="round"/>
<ellipse cx="52" cy="{40 if happy else 41}" rx="4" ry="2.4" fill="#D98A6A" opacity="{0.55 if happy else 0.3}"/>
<ellipse cx="74" cy="{40 if happy else 41}" rx="4" ry="2.4" fill="#C27858" opacity="{0.55 if happy else 0.3}"/>
<path d="M55,41 Q53.5,45 55.5,48" fill="none" stroke="{SKIN_SHADE}" stroke-width="1.6"/>
<path d="M71,41 Q72.5,45 70.5,48" fill="none" stroke="{SKIN_SHADE}" stroke-width="1.6"/>
""")
    # mouth
    my = 46.2
    if frame in ("_talk", "_talk2"):
        oh = 1.6 if frame == "_talk" else 2.8
        wide = 4.2 if happy else 3.4
        out.append(f'<ellipse cx="63" cy="{my + 0.4}" rx="{wide}" ry="{oh}" fill="{MOUTH}" stroke="{LIP}" stroke-width="1"/>')
        if happy:
            out.append(f'<path d="M{63 - wide + 0.8},{my - oh + 0.9} L{63 + wide - 0.8},{my - oh + 0.9}" stroke="{TEETH}" stroke-width="1.1"/>')
    elif happy:
        out.append(f'<path d="M56,{my - 1.6} Q63,{my + 6.4} 70,{my - 1.6} Q63,{my + 0.6} 56,{my - 1.6} Z" fill="{MOUTH}" stroke="{OUT}" stroke-width="1.4"/>')
        out.append(f'<path d="M58,{my - 0.6} Q63,{my + 1.4} 68,{my - 0.6}" fill="none" stroke="{TEETH}" stroke-width="1.6"/>')
    else:
        out.append(f'<path d="M57,{my - 1.4} Q63,{my + 3.2} 69,{my - 1.4}" fill="none" stroke="{MOUTH}" stroke-width="2.1" stroke-linecap="round"/>')
    return "".join(out)


def picture(pose, frame):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
            f"<defs>{defs()}</defs>{body()}{head(pose, frame)}</svg>")


def portrait():
    # head and shoulders on a warm round back, for the round tutorial button
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="27 2 72 72">'
            f'<defs>{defs()}<clipPath id="disc"><circle cx="63" cy="38" r="35"/></clipPath></defs>'
            '<circle cx="63" cy="38" r="35" fill="#EAD7B0"/>'
            f'<g clip-path="url(#disc)">{body()}{head("happy", "")}</g>'
            '<circle cx="63" cy="38" r="34.2" fill="none" stroke="#8A6A48" stroke-width="1.6"/></svg>')


def picture_jobs():
    out = []
    for pose in ("calm", "happy"):
        for frame in ("", "_talk", "_talk2", "_blink"):
            out.append((picture(pose, frame), f"ui/characters/luang_ta_{pose}{frame}.png", W, H, False))
    out.append((portrait(), "ui/portraits/luang_ta.png", 48, 48, False))
    return out


def generate(out_root, check=False):
    return render_all(picture_jobs(), out_root)


if __name__ == "__main__":
    print(len(generate(sys.argv[1])))
