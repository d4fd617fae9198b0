"""Interface cues and one-shot effects: clicks and chimes, the temple's bell, drum and wooden
clapper, thunder and the temple dogs. Each maker takes a seeded random.Random and returns a mono
signal; the generator normalises and encodes it."""

import math

import dsp
from dsp import RATE, add, ching, drum, gong, mallet, noise, one_pole_lowpass, pluck, silence, wood

# The scale the chimes are tuned to (a five-note scale on D).
D5, E5, FS5, A5, B5, D6, E6, A6 = 587.3, 659.3, 740.0, 880.0, 987.8, 1174.7, 1318.5, 1760.0


def button(rng):
    # A light tick of a small wooden stick.
    x = silence(0.09)
    add(x, wood(1900, 0.08, rng, hollow=0.6, decay=0.012), 0.0)
    add(x, wood(950, 0.08, None, hollow=0.5, decay=0.01), 0.0, 0.3)
    return dsp.fade_edges(x, 0.0005, 0.02)


def denied(rng):
    # Two dull knocks, falling: no.
    x = silence(0.38)
    add(x, wood(300, 0.2, rng, hollow=1.2, decay=0.035), 0.0)
    add(x, wood(235, 0.22, rng, hollow=1.2, decay=0.04), 0.13, 0.9)
    return dsp.sox(dsp.fade_edges(x, 0.0005, 0.05), "lowpass", 2500)


def choice(rng):
    # Two notes of the ranat, rising: agreed.
    x = silence(0.7)
    add(x, mallet(A5, 0.6), 0.0, 0.8)
    add(x, mallet(D6, 0.55), 0.11, 1.0)
    return dsp.fade_edges(x, 0.0005, 0.1)


def notification(rng):
    # One soft ring of the ching.
    x = silence(1.3)
    add(x, ching(1.2, freq=2300), 0.0)
    return dsp.sox(dsp.fade_edges(x, 0.0005, 0.2), "lowpass", 7000)


def place(rng):
    # A post set into the ground: a soft thud with a wooden knock on top.
    x = silence(0.4)
    add(x, drum(85, 0.35, rng, slap=0.6, glide=0.4, decay=0.07), 0.0)
    add(x, wood(420, 0.2, rng, hollow=0.8, decay=0.03), 0.004, 0.5)
    return dsp.fade_edges(x, 0.0005, 0.06)


def build_done(rng):
    # A rising run on the ranat and a small bell: the building stands.
    x = silence(2.0)
    for i, f in enumerate([E5, FS5, A5, B5, D6]):
        add(x, mallet(f, 0.7), i * 0.09, 0.7 + 0.06 * i)
    add(x, dsp.bell(D6 * 2, 1.6, 0.5), 0.45, 0.35)
    return dsp.sox(dsp.fade_edges(x, 0.0005, 0.3), "reverb", 30, 50, 40, "gain", -3)


def era_done(rng):
    # A great gong, the temple bell over it and the ranat running up to the top.
    x = silence(5.0)
    add(x, gong(98, 4.8, 1.0), 0.0, 0.9)
    add(x, dsp.bell(392, 4.5, 0.8), 0.35, 0.45)
    for i, f in enumerate([D5, E5, FS5, A5, B5, D6, E6, A6 / 1.0]):
        add(x, mallet(f, 0.7), 0.6 + i * 0.1, 0.45)
    return dsp.sox(dsp.fade_edges(x, 0.001, 0.8), "reverb", 40, 50, 60, "gain", -3)


def rite_done(rng):
    # Three strokes of a gong, the way a rite is closed, each a little softer.
    x = silence(4.2)
    for i in range(3):
        add(x, gong(196 * (1.0 + 0.002 * i), 2.6, 1.0), i * 0.8, 1.0 - 0.15 * i)
    add(x, ching(1.2), 2.4, 0.25)
    return dsp.sox(dsp.fade_edges(x, 0.001, 0.6), "reverb", 35, 50, 50, "gain", -3)


def event_card(rng):
    # A khim figure: something happened in the village.
    x = silence(1.2)
    for i, f in enumerate([A5 / 2, D5, E5]):
        add(x, pluck(f, 1.0, rng, brightness=0.6, decay=0.9985), i * 0.12, 0.6)
    return dsp.sox(dsp.fade_edges(x, 0.0005, 0.3), "lowpass", 5000)


def crisis_card(rng):
    # Two strokes of the big drum under a dark, wavering gong.
    x = silence(2.4)
    add(x, drum(62, 1.2, rng, slap=0.5, glide=0.5, decay=0.35), 0.0)
    add(x, drum(58, 1.2, rng, slap=0.5, glide=0.5, decay=0.35), 0.28, 0.9)
    add(x, gong(104, 2.0, 0.8), 0.05, 0.5)
    add(x, gong(111, 2.0, 0.8), 0.05, 0.35)
    return dsp.sox(dsp.fade_edges(x, 0.001, 0.5), "reverb", 30, 50, 50, "gain", -3)


def drum_noon(rng):
    # The big temple drum at noon: slow strokes that quicken into a roll, then three to close.
    times, t, gap = [], 0.0, 0.9
    while gap > 0.09:
        times.append(t)
        t += gap
        gap *= 0.84
    roll_end = t
    times += [roll_end + 0.5, roll_end + 1.3, roll_end + 2.1]
    x = silence(roll_end + 3.8)
    for i, at in enumerate(times):
        strong = i == 0 or at > roll_end
        add(x, drum(58 + rng.uniform(-1, 1), 1.6, rng, slap=0.35, glide=0.35, decay=0.5),
            at, 1.0 if strong else 0.55 + 0.3 * rng.random())
    return dsp.sox(dsp.fade_edges(x, 0.001, 0.8), "reverb", 45, 50, 70, "gain", -3)


def bell(rng):
    # The bell tower: three strokes of the temple bell with its wooden striker, left to ring out.
    x = silence(9.5)
    for i in range(3):
        add(x, dsp.bell(196.0, 7.0, 1.0 - 0.1 * i), i * 2.6, 1.0 - 0.1 * i)
        add(x, wood(150, 0.3, rng, hollow=1.4, decay=0.05), i * 2.6, 0.35)
    return dsp.sox(dsp.fade_edges(x, 0.002, 1.5), "reverb", 40, 50, 80, "gain", -3)


def clapper(rng):
    # The wooden clapper (krao) calling to the alms round: slow knocks, then quick ones.
    x = silence(3.4)
    times = [0.0, 0.55, 1.1, 1.5, 1.8, 2.02, 2.2, 2.35, 2.48]
    for i, at in enumerate(times):
        add(x, wood(640 + rng.uniform(-8, 8), 0.35, rng, hollow=1.6, decay=0.06), at, 0.8 + 0.2 * rng.random())
    return dsp.sox(dsp.fade_edges(x, 0.0005, 0.4), "reverb", 35, 50, 50, "gain", -3)


def _thunder(rng, seconds, crack, distance, rolls):
    n = dsp.frames(seconds)
    # Rumble: low noise under an envelope of overlapping rolls.
    env = [0.0] * n
    for at, size, length in rolls:
        start, m = dsp.frames(at), dsp.frames(length)
        for i in range(m):
            if start + i < n:
                u = i / m
                env[start + i] += size * (u / 0.15 if u < 0.15 else math.exp(-(u - 0.15) * 3.5))
    rumble = dsp.sox(dsp.multiply(noise(n, rng), env), "lowpass", 180 * distance, "lowpass", 320 * distance,
                     "gain", 6)
    x = rumble
    if crack:
        c = dsp.sox(noise(dsp.frames(0.35), rng), "highpass", 300, "lowpass", 3000)
        c = dsp.multiply(c, dsp.envelope(len(c), 0.002, 0.08))
        add(x, c, 0.02, crack)
    return dsp.sox(dsp.fade_edges(x, 0.01, 1.0), "reverb", 60, 50, 100, "gain", -3)


def thunder_1(rng):
    # Close: a crack, then a heavy roll.
    return _thunder(rng, 6.0, 0.8, 1.4, [(0.0, 1.0, 1.6), (0.5, 0.7, 2.5), (1.8, 0.5, 3.5)])


def thunder_2(rng):
    # Far away: a long soft roll with no crack.
    return _thunder(rng, 7.0, 0.0, 0.8, [(0.0, 0.5, 2.0), (1.2, 0.8, 2.8), (2.6, 0.6, 3.5), (4.0, 0.4, 2.8)])


def thunder_3(rng):
    # Between: a dull crack and two rolls.
    return _thunder(rng, 5.0, 0.35, 1.1, [(0.0, 0.8, 1.5), (0.9, 0.9, 2.8)])


def _bark(rng, f0, seconds=0.2):
    # A bark: a pitched, harsh burst that falls, through the formants of a dog's mouth.
    n = dsp.frames(seconds)
    ph, out = 0.0, []
    for i in range(n):
        u = i / n
        f = f0 * (1.15 - 0.45 * u) * (1.0 + 0.04 * math.sin(i * 0.002))
        ph = (ph + f / RATE) % 1.0
        saw = 2.0 * ph - 1.0
        out.append(saw * (min(1.0, u / 0.04)) * (1.0 - u) ** 1.6)
    breath = dsp.multiply(noise(n, rng), dsp.envelope(n, 0.005, 0.05))
    for i in range(n):
        out[i] += breath[i] * 0.35
    a = dsp.sox(out, "bandpass", 900, "1.2q")
    b = dsp.sox(out, "bandpass", 1800, "2q")
    return [p + 0.5 * q for p, q in zip(a, b)]


def dog_bark_1(rng):
    # "Woof, woof": two barks of a temple dog.
    x = silence(1.1)
    add(x, _bark(rng, 420), 0.0)
    add(x, _bark(rng, 400, 0.22), 0.32, 0.9)
    return dsp.sox(dsp.fade_edges(x, 0.001, 0.3), "highpass", 200, "reverb", 30, 50, 60, "gain", -3)


def dog_bark_2(rng):
    # One bark, answered from further off.
    x = silence(1.4)
    add(x, _bark(rng, 380, 0.24), 0.0)
    far = dsp.sox(_bark(rng, 460, 0.18), "lowpass", 1800)
    add(x, far, 0.62, 0.4)
    return dsp.sox(dsp.fade_edges(x, 0.001, 0.3), "highpass", 200, "reverb", 40, 50, 70, "gain", -3)


MAKERS = {
    "ui/button": button, "ui/denied": denied, "ui/choice": choice, "ui/notification": notification,
    "sfx/place": place, "sfx/build_done": build_done, "sfx/era_done": era_done, "sfx/rite_done": rite_done,
    "sfx/event_card": event_card, "sfx/crisis_card": crisis_card, "sfx/drum_noon": drum_noon,
    "sfx/bell": bell, "sfx/clapper": clapper,
    "sfx/thunder_1": thunder_1, "sfx/thunder_2": thunder_2, "sfx/thunder_3": thunder_3,
    "sfx/dog_bark_1": dog_bark_1, "sfx/dog_bark_2": dog_bark_2,
}
