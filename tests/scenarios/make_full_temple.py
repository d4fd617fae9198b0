#!/usr/bin/env python3
"""Writes full_temple.json: the packaged map founded at a fixed gate, a grid of temple roads, about
150 finished buildings covering every buildable id (40 kutis among them) and 300 stand-in walkers,
half of them keeping lanes; then a year at the fastest speed. Run it again after changing the
layout: `python3 tests/scenarios/make_full_temple.py > tests/scenarios/full_temple.json`.

With `--save` it writes full_temple_save.json instead: the same temple saved into two slots on its
third day, played on, one slot damaged and refused, the other loaded back, each time with a round
trip through the store: `python3 tests/scenarios/make_full_temple.py --save >
tests/scenarios/full_temple_save.json`."""

import json
import math
import sys

X0, X1 = 14, 40          # the temple's columns (x 12 is a public road, 43 onwards the river)
ROAD_ROWS = [44, 39, 34, 29, 24]
ROAD_COLS = [14, 21, 28, 35, 40]
GATE = [20, 45]

def in_ellipse(x, y, cx, cy, rx, ry, grow=1.0):
    return ((x - cx) / (rx + grow)) ** 2 + ((y - cy) / (ry + grow)) ** 2 <= 1.0

BLOCKED = lambda x, y: in_ellipse(x, y, 22, 34, 2, 1.5) or in_ellipse(x, y, 34, 20, 3, 2)

roads = set()
for y in ROAD_ROWS:
    for x in range(X0, X1 + 1):
        roads.add((x, y))
for x in ROAD_COLS:
    for y in range(ROAD_ROWS[-1], ROAD_ROWS[0] + 1):
        roads.add((x, y))
roads = {c for c in roads if not BLOCKED(*c)}

# Every buildable id with its footprint and how many of it; kutis first so they find room.
WANT = [("kuti", (1, 1), 40), ("ubosot", (5, 3), 1), ("sala_kanparian", (3, 3), 1), ("kitchen", (2, 2), 1),
        ("bodhi_tree", (2, 2), 1), ("bell_tower", (1, 1), 1), ("kuti_row", (3, 1), 6), ("sala_small", (2, 2), 6),
        ("sala_suat", (2, 2), 2), ("temple_boys_house", (2, 1), 4), ("lotus_pond", (2, 2), 4),
        ("sala_rai", (1, 1), 12), ("restroom", (1, 1), 8), ("well", (1, 1), 8), ("temple_yard", (1, 1), 20),
        ("tree_large", (1, 1), 14), ("tree_grove", (1, 1), 10), ("tree_bush", (1, 1), 10)]

taken = set(roads)
placements = []

def fits(x, y, w, h):
    cells = [(x + dx, y + dy) for dx in range(w) for dy in range(h)]
    if any(c in taken or BLOCKED(*c) or not (X0 <= c[0] <= X1 and ROAD_ROWS[-1] <= c[1] <= ROAD_ROWS[0] - 1) for c in cells):
        return None
    touches = any((cx + sx, cy + sy) in roads for cx, cy in cells for sx, sy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
    return cells if touches else None

for bid, (w, h), count in WANT:
    for _ in range(count):
        spot = None
        for y in range(ROAD_ROWS[-1], ROAD_ROWS[0]):
            for x in range(X0, X1 + 1):
                cells = fits(x, y, w, h)
                if cells:
                    spot = (x, y, cells)
                    break
            if spot:
                break
        if not spot:
            raise SystemExit(f"no room for {bid}")
        x, y, cells = spot
        taken.update(cells)
        act = {"at": [0, 2], "do": "place", "id": bid, "cell": [x, y], "free": True, "instant": True}
        if bid == "ubosot":
            act["facing"] = 1  # lying across the rows: 5 cells along the road, 3 deep
        placements.append(act)

actions = [{"at": [0, 0], "do": "found", "cell": GATE},
           {"at": [0, 0], "do": "grant", "amount": 100000},
           {"at": [0, 1], "do": "road", "cells": [list(c) for c in sorted(roads, key=lambda c: (c[1], c[0]))]}]
actions += placements
actions += [{"at": [0, 3], "do": "walkers", "n": 300, "lane": 0.5},
            {"at": [0, 4], "do": "expect", "path": "log.errors", "op": "==", "value": 0},
            {"at": [0, 4], "do": "expect", "path": "walkers.count", "op": ">=", "value": 300}]
doc = {"_about": "The full temple: every buildable id finished, 40 kutis, a road grid and 300 walkers.",
       "map": "beta", "seed": 1, "days": 90, "speed": -1, "events": "first", "actions": actions}

if "--save" in sys.argv[1:]:
    # The first monk's camp on a free cell inside: a temple counts as founded once he has pitched it.
    camp = next([x, y] for y in range(ROAD_ROWS[0] - 1, ROAD_ROWS[-1], -1) for x in range(X0, X1 + 1)
                if (x, y) not in taken and not BLOCKED(x, y))
    actions[0]["camp"] = camp
    def at(day, hour, do, **fields):
        return dict({"at": [day, hour], "do": do}, **fields)
    def expect(day, hour, path, op, value):
        return at(day, hour, "expect", path=path, op=op, value=value)
    actions += [
        # Saved on the third day: two slots, each described as loadable.
        at(3, 10, "save", slot="1"),
        at(3, 10, "save", slot="2"),
        expect(3, 10, "save.slots.1.loadable", "==", True),
        expect(3, 10, "save.slots.1.format", "==", 2),
        expect(3, 10, "save.slots.1.monks", ">=", 1),
        expect(3, 10, "save.busy", "==", ""),
        # Every section comes back equal through the store's bytes.
        at(3, 11, "round_trip"),
        expect(3, 12, "walkers.count", ">=", 0),
        # A slot cut short is refused and the game goes on untouched.
        at(4, 8, "damage", slot="2", file="state"),
        at(4, 8, "load", slot="2"),
        expect(4, 8, "clock.days_run", "==", 4),
        expect(4, 8, "save.loading", "==", False),
        # The first slot comes back: the third day at ten, no autosave on the day of loading.
        at(4, 9, "load", slot="1"),
        expect(4, 10, "clock.days_run", "==", 4),
        at(4, 11, "round_trip"),
        expect(5, 0, "save.saved_day", ">=", 3),
        expect(5, 0, "save.loading", "==", False),
    ]
    doc = {"_about": "The full temple saved, played on, a damaged slot refused, loaded back and round-tripped.",
           "map": "beta", "seed": 1, "days": 6, "speed": -1, "events": "first", "actions": actions}
print(json.dumps(doc, indent=1))
