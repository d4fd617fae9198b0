"""The music: six calm pieces written as MIDI by code, in the colours of a Thai pi phat ensemble as
the General MIDI bank has them: ranat (xylophone) running in octaves, khim (dulcimer) in tremolo
and broken figures, khlui (flute) in long ornamented lines, the ching keeping time, a hand drum
and gongs where the piece wants them.

Every piece walks a skeleton of structural notes, one per bar, on a five-note scale; the voices
fill the way from one structural note to the next, the way the ensemble's players elaborate the
same main melody, each in their own manner.
"""

import random

from midi import DRUMS, PPQ, Track, smf

PENTATONIC = [0, 2, 4, 7, 9]

# General MIDI programs (counted from 0) standing in for the ensemble.
XYLOPHONE, DULCIMER, FLUTE, SHAKUHACHI, VIBRAPHONE, TUBULAR_BELLS = 13, 15, 73, 77, 11, 14
# Percussion keys on the drum channel.
CHING, CHAP = 81, 80  # open and muted triangle: the ching rung and clapped shut
DRUM_OPEN, DRUM_LOW, DRUM_SLAP = 63, 64, 62  # congas for the thon and the klong
BIG_DRUM = 41

RANAT, RANAT_LOW, KHIM, KHLUI, KHONG, GONG = 0, 1, 2, 3, 4, 5


def pitch(root, degree):
    return root + 12 * (degree // 5) + PENTATONIC[degree % 5]


class Piece:
    def __init__(self, name, seed, bpm, root, beats=4):
        self.name = name
        self.rng = random.Random(seed)
        self.bpm = bpm
        self.root = root
        self.beats = beats
        self.conductor = Track("tempo")
        self.conductor.tempo(0, bpm)
        self.parts = {}
        self.skeleton = []

    def bar_tick(self, bar):
        return bar * self.beats * PPQ

    def part(self, key, name, channel, program, volume, pan, reverb=70):
        t = Track(name)
        if channel != DRUMS:
            t.program(0, channel, program)
        t.control(0, channel, 7, volume)
        t.control(0, channel, 10, pan)
        t.control(0, channel, 91, reverb)
        t.control(0, channel, 93, 10)
        self.parts[key] = (t, channel)
        return t

    # ---- the skeleton ----------------------------------------------------------------------

    def phrase(self, start, end, bars=4, low=2, high=9):
        """Structural degrees for a phrase: a walk of small steps that lands on `end`."""
        out, d = [], start
        for _ in range(bars - 1):
            step = self.rng.choice([-2, -1, -1, 1, 1, 2, 3, -3])
            d = min(high, max(low, d + step))
            out.append(d)
        out.append(end)
        return out

    def form(self, plan, phrases):
        """Lays the named phrases in order, e.g. "AABA", and closes on the tonic."""
        for key in plan:
            self.skeleton += phrases[key]
        self.skeleton.append(5)
        return self.skeleton

    def bars(self):
        return len(self.skeleton)

    def swell(self, bar, tick_in_bar):
        """Velocity shape of a four-bar phrase: it breathes in and out."""
        pos = ((bar % 4) * self.beats * PPQ + tick_in_bar) / (4 * self.beats * PPQ)
        return 1.0 - 0.18 * abs(pos - 0.55) * 2

    def note(self, key, tick, length, degree, octave, velocity):
        track, ch = self.parts[key]
        track.note(tick, length, ch, pitch(self.root, degree) + 12 * octave, velocity)

    # ---- the voices ------------------------------------------------------------------------

    def ranat(self, first, last, per_beat, velocity, octaves=True):
        """Running notes from each structural note to the next, in octaves as the ranat ek plays."""
        step = PPQ // per_beat
        figures = {}  # the same way between the same two notes is played the same way each time
        for bar in range(first, min(last, self.bars() - 1)):
            p = self.skeleton[bar - 1] if bar > 0 else self.skeleton[0]
            t = self.skeleton[bar]
            key = (p, t, per_beat)
            if key not in figures:
                figures[key] = self.figure(p, t, per_beat)
            for i, d in enumerate(figures[key]):
                tick = self.bar_tick(bar) + i * step
                accent = 1.0 if (i * step) % PPQ == 0 else 0.82
                v = velocity * accent * self.swell(bar, i * step) + self.rng.uniform(-5, 5)
                self.note(RANAT, tick, step, d, 1, v)
                if octaves:
                    self.note(RANAT_LOW, tick, step, d, 0, v * 0.7)

    # Small cells that lead into a goal note g, as the ranat player turns round the main melody.
    CELLS = {2: [(1, 0), (-1, 0), (0, 0), (2, 0), (-2, 0)],
             4: [(1, 0, -1, 0), (-1, 0, 1, 0), (2, 1, 2, 0), (0, 1, -1, 0), (-2, -1, 1, 0), (1, 2, 1, 0)]}

    def figure(self, p, t, per_beat):
        """One bar of running notes from structural note p to t: a goal for every beat on the
        way, each reached through a cell."""
        cells = self.CELLS.get(per_beat, [(0,) * per_beat])
        line = []
        for beat in range(1, self.beats + 1):
            goal = round(p + (t - p) * beat / self.beats)
            if beat == self.beats:
                goal = t
            cell = self.rng.choice(cells)
            line += [goal + c for c in cell]
        return line

    def khim(self, first, last, style, velocity):
        """The khim under the melody: "tremolo" on the structural note, or "broken" figures."""
        for bar in range(first, min(last, self.bars() - 1)):
            t = self.skeleton[bar]
            nxt = self.skeleton[bar + 1]
            base = self.bar_tick(bar)
            if style == "tremolo":
                step = PPQ // 4
                for i in range(self.beats * 4):
                    d = t if i < self.beats * 2 else nxt
                    v = velocity * (0.9 if i % 4 == 0 else 0.62) + self.rng.uniform(-4, 4)
                    self.note(KHIM, base + i * step, step, d, 0, v)
                    if i % 4 == 0:
                        self.note(KHIM, base + i * step, step * 2, d - 5, 0, v * 0.6)
            else:
                figure = [t - 5, t - 2, t, t - 2] if style == "broken" else [t - 5, t]
                step = PPQ * self.beats // (len(figure) * 2)
                for i in range(len(figure) * 2):
                    d = figure[i % len(figure)] if i < len(figure) else [nxt - 5, nxt - 2, nxt, nxt + 2][i % 4]
                    v = velocity * (1.0 if i % 2 == 0 else 0.75) + self.rng.uniform(-4, 4)
                    self.note(KHIM, base + i * step, step * 2, d, 0, v)

    def khlui(self, first, last, velocity, rest_every=4):
        """Long notes on the skeleton, each reached through a short grace note from above."""
        half = self.beats * PPQ // 2
        for bar in range(first, min(last, self.bars() - 1)):
            p = self.skeleton[bar - 1] if bar > 0 else self.skeleton[0]
            t = self.skeleton[bar]
            base = self.bar_tick(bar)
            breath = rest_every and bar % rest_every == rest_every - 1
            v = velocity * self.swell(bar, 0) + self.rng.uniform(-4, 4)
            mid = round((p + t) / 2) + self.rng.choice([0, 1, -1])
            grace = PPQ // 6
            self.note(KHLUI, base, grace, mid + 1, 1, v * 0.7)
            self.note(KHLUI, base + grace, half - 2 * grace, mid, 1, v)  # a flute sounds one note at a time
            hold = half - (PPQ // 2 if breath else PPQ // 8)
            self.note(KHLUI, base + half - grace, grace, t + 1, 1, v * 0.7)
            self.note(KHLUI, base + half, hold, t, 1, v * 1.05)

    def khong(self, first, last, velocity):
        """The gong circle on the structural notes, every other beat, in octaves."""
        for bar in range(first, min(last, self.bars() - 1)):
            p = self.skeleton[bar - 1] if bar > 0 else self.skeleton[0]
            t = self.skeleton[bar]
            base = self.bar_tick(bar)
            for i, d in enumerate([p, round((p + t) / 2), p + 1 if p < t else p - 1, t]):
                v = velocity + self.rng.uniform(-4, 4)
                self.note(KHONG, base + i * PPQ * self.beats // 4, PPQ, d, 0, v)
                self.note(KHONG, base + i * PPQ * self.beats // 4, PPQ, d - 5, 0, v * 0.6)

    def ching(self, first, last, velocity, every_beat=False):
        """Ching on the weak beats, chap on the strong: the ensemble's clock."""
        track, ch = self.parts["perc"]
        for bar in range(first, min(last, self.bars() - 1)):
            base = self.bar_tick(bar)
            for beat in range(self.beats):
                if not every_beat and beat % 2 == 0:
                    continue
                key = CHAP if beat == self.beats - 1 else CHING
                track.note(base + beat * PPQ, PPQ // 2, ch, key, velocity + self.rng.uniform(-3, 3))

    def drum(self, first, last, pattern, velocity):
        """A hand drum pattern over eighth notes: T open, L low, S slap, . rest."""
        keys = {"T": DRUM_OPEN, "L": DRUM_LOW, "S": DRUM_SLAP, "B": BIG_DRUM}
        track, ch = self.parts["perc"]
        step = PPQ * self.beats // len(pattern)
        for bar in range(first, min(last, self.bars() - 1)):
            for i, c in enumerate(pattern):
                if c in keys:
                    v = velocity * (1.0 if i == 0 else 0.8) + self.rng.uniform(-4, 4)
                    track.note(self.bar_tick(bar) + i * step, step, ch, keys[c], v)

    def gongs(self, every, velocity):
        """A low gong at the close of every `every` bars."""
        for bar in range(every, self.bars(), every):
            self.note(GONG, self.bar_tick(bar), PPQ * 4, 0, -1, velocity)

    def close(self, tail_seconds=4.0, voices=(RANAT, KHIM, KHLUI)):
        """The last bar: every voice on the tonic, then room for it to ring out."""
        last = self.bar_tick(self.bars() - 1)
        for key in voices:
            if key in self.parts:
                octave = 1 if key in (RANAT, KHLUI) else 0
                self.note(key, last, PPQ * self.beats, 5, octave, 72)
        seconds = (self.bars() * self.beats) * 60.0 / self.bpm
        self.conductor.marker(last + PPQ * self.beats + tail_seconds * self.bpm / 60.0 * PPQ)
        return seconds + tail_seconds

    def midi(self):
        return smf([self.conductor] + [t for t, _ in self.parts.values()])


def standard_parts(piece, flute=FLUTE, khong=False, gong=False, ranat_volume=96):
    piece.part(RANAT, "ranat", 0, XYLOPHONE, ranat_volume, 44)
    piece.part(RANAT_LOW, "ranat low", 1, XYLOPHONE, ranat_volume - 16, 40)
    piece.part(KHIM, "khim", 2, DULCIMER, 92, 86)
    piece.part(KHLUI, "khlui", 3, flute, 76, 64, reverb=85)
    piece.part("perc", "ching and drum", DRUMS, 0, 80, 70)
    if khong:
        piece.part(KHONG, "khong wong", 4, VIBRAPHONE, 70, 56)
    if gong:
        piece.part(GONG, "khong mong", 5, TUBULAR_BELLS, 70, 64, reverb=90)


def morning(seed):
    # Dawn: the khlui alone over a khim tremolo, then the ranat wakes softly.
    p = Piece("morning", seed, 66, 62)
    standard_parts(p)
    a = p.phrase(5, 5)
    b = p.phrase(7, 3)
    p.form("AABAABA", {"A": a, "B": b})
    p.khim(0, 99, "tremolo", 58)
    p.khlui(0, 99, 84)
    p.ranat(8, 24, 2, 62)
    p.ching(4, 99, 46)
    return p


def day(seed):
    # Midday: the ranat runs in octaves, the khim in broken figures, ching and a quiet drum.
    p = Piece("day", seed, 84, 55)
    standard_parts(p, khong=True)
    a = p.phrase(5, 5)
    b = p.phrase(8, 3)
    c = p.phrase(3, 7)
    p.form("AABACABA", {"A": a, "B": b, "C": c})
    p.ranat(0, 99, 2, 84)
    p.khim(0, 99, "broken", 62)
    p.khong(8, 99, 54)
    p.khlui(16, 28, 70)
    p.ching(0, 99, 52)
    p.drum(4, 99, "L..S.L..", 56)
    return p


def evening(seed):
    # Dusk: slower, the khim and the khlui in conversation, the ranat only in the middle.
    p = Piece("evening", seed, 60, 60)
    standard_parts(p)
    a = p.phrase(5, 5)
    b = p.phrase(7, 2)
    p.form("AABBA", {"A": a, "B": b})
    p.khim(0, 99, "broken", 60)
    p.khlui(2, 99, 80)
    p.ranat(8, 16, 2, 58)
    p.ching(0, 99, 40)
    return p


def night(seed):
    # Night: a lone shakuhachi-toned khlui over a soft khim, very slow, much space.
    p = Piece("night", seed, 50, 57)
    standard_parts(p, flute=SHAKUHACHI)
    a = p.phrase(5, 5, low=2, high=7)
    b = p.phrase(3, 2, low=1, high=6)
    p.form("ABAB", {"A": a, "B": b})
    p.khim(0, 99, "sparse", 52)
    p.khlui(0, 99, 70, rest_every=2)
    p.ching(0, 99, 30)
    return p


def festival(seed):
    # A temple fair: quick and bright, every voice and the drums.
    p = Piece("festival", seed, 108, 65)
    standard_parts(p, khong=True, gong=True)
    a = p.phrase(5, 5)
    b = p.phrase(8, 3)
    c = p.phrase(2, 5)
    p.form("AABACCABAA", {"A": a, "B": b, "C": c})
    p.ranat(0, 99, 2, 90)
    p.khim(0, 99, "tremolo", 60)
    p.khong(0, 99, 60)
    p.khlui(8, 24, 80)
    p.ching(0, 99, 62, every_beat=True)
    p.drum(0, 99, "L.SLT.SL", 72)
    p.gongs(4, 60)
    return p


def era2(seed):
    # A new age for the temple: broad and ceremonial, gongs at each phrase, all voices.
    p = Piece("era2", seed, 72, 63)
    standard_parts(p, khong=True, gong=True)
    a = p.phrase(5, 5)
    b = p.phrase(8, 7)
    c = p.phrase(6, 3)
    p.form("ABACAB", {"A": a, "B": b, "C": c})
    p.ranat(4, 99, 2, 82)
    p.khim(0, 99, "tremolo", 58)
    p.khong(0, 99, 58)
    p.khlui(0, 99, 82)
    p.ching(0, 99, 50)
    p.drum(8, 99, "B...S.L.", 64)
    p.gongs(4, 72)
    return p


PIECES = {"morning": morning, "day": day, "evening": evening, "night": night, "festival": festival, "era2": era2}
