"""Ambience layers: loops of birds, insects, frogs, rain, work and crowds, made periodic. Every
event is placed round the loop (one that runs past the end comes in again at the start), every
slow swell turns a whole number of times per loop, and filters and reverb run over the loop as it
repeats, so the last sample leads into the first as any two neighbours do: there is no seam."""

import math

import dsp
from dsp import RATE, TWO_PI, add, ching, drum, frames, gong, mallet, noise, pluck, sweep, sox, sox_loop, wood


def lfo(n, rng, depth, slowest=1, fastest=4, count=3):
    """A slow swell around 1 that comes back to where it began after n samples."""
    waves = [(rng.randint(slowest, fastest), rng.uniform(0, TWO_PI)) for _ in range(count)]
    out = []
    for i in range(n):
        v = sum(math.sin(TWO_PI * c * i / n + p) for c, p in waves) / count
        out.append(1.0 + depth * v)
    return out


def bed(n, rng, *effects):
    return sox_loop(noise(n, rng), *effects)


def spans(n, rng, on, off):
    """A periodic gate: stretches of sound (`on` seconds, a range) with pauses (`off`), softly edged."""
    env = [0.0] * n
    t = rng.uniform(0, off[1])
    total = n / RATE
    while t < total:
        length = rng.uniform(*on)
        m = frames(length)
        edge = frames(min(1.5, length / 3))
        start = frames(t)
        for i in range(m):
            g = min(1.0, i / edge, (m - 1 - i) / edge)
            j = (start + i) % n
            env[j] = max(env[j], g)
        t += length + rng.uniform(*off)
    return env


# ---- animal voices ----------------------------------------------------------------------------

def koel(rng):
    # The koel's rising "ko-el", each call a little higher.
    out = []
    base = rng.uniform(640, 720)
    for k in range(rng.randint(3, 5)):
        f = base * (1.0 + 0.07 * k)
        call = dsp.silence(0.9)
        add(call, sweep(0.16, f, f * 1.06, 0.02, 0.05, harmonics=((1, 1.0), (2, 0.12))), 0.0)
        add(call, sweep(0.34, f * 1.06, f * 1.45, 0.03, 0.12, curve=0.6, harmonics=((1, 1.0), (2, 0.1))), 0.2)
        out += call
    return out


def bulbul(rng):
    # A bubbling phrase of four to seven quick notes.
    out = []
    for _ in range(rng.randint(4, 7)):
        f = rng.uniform(1300, 2600)
        d = rng.uniform(0.05, 0.12)
        out += sweep(d, f, f * rng.uniform(0.8, 1.3), 0.008, 0.02, vibrato=(rng.uniform(20, 40), 0.03))
        out += [0.0] * frames(rng.uniform(0.02, 0.07))
    return out


def sparrow(rng):
    out = []
    for _ in range(rng.randint(2, 5)):
        f = rng.uniform(3600, 5600)
        out += sweep(rng.uniform(0.035, 0.07), f, f * rng.uniform(0.7, 0.9), 0.004, 0.015)
        out += [0.0] * frames(rng.uniform(0.04, 0.12))
    return out


def dove(rng):
    # The spotted dove's soft rolling "croo-croo-crooo".
    out = []
    for d, f in [(0.25, 470), (0.3, 455), (0.55, 430)]:
        out += sweep(d, f, f * 0.93, 0.04, 0.1, vibrato=(28, 0.02), harmonics=((1, 1.0), (2, 0.2)))
        out += [0.0] * frames(0.12)
    return out


def cricket_chirp(freq, pulses):
    out = []
    p = frames(0.014)
    w = TWO_PI * freq / RATE
    for k in range(pulses):
        out += [math.sin(w * i) * math.sin(math.pi * i / p) ** 2 for i in range(p)]
        if k < pulses - 1:
            out += [0.0] * frames(0.012)
    return out


def gecko(rng):
    # The tokay gecko across the yard: a wind-up rattle, then "tuk-kae" five or six times, fading.
    harm = tuple((h, 0.8 / h) for h in range(1, 7))
    out = sweep(0.35, 180, 260, 0.05, 0.05, vibrato=(45, 0.15), harmonics=harm)
    out += [0.0] * frames(0.25)
    for k in range(rng.randint(5, 6)):
        g = 1.0 - 0.1 * k
        out += [v * g for v in sweep(0.09, 330, 420, 0.01, 0.03, vibrato=(40, 0.05), harmonics=harm)]
        out += [0.0] * frames(0.05)
        out += [v * g for v in sweep(0.24, 380, 300, 0.02, 0.1, vibrato=(38, 0.06), harmonics=harm)]
        out += [0.0] * frames(rng.uniform(0.45, 0.6))
    return out


def croak(rng, f):
    # A small frog's "op-op-op".
    out = []
    for _ in range(rng.randint(2, 4)):
        out += sweep(0.05, f, f * 0.9, 0.004, 0.02, harmonics=((1, 1.0), (2, 0.5), (3, 0.25)))
        out += [0.0] * frames(0.05)
    return out


def groan(rng):
    # A bullfrog's two-part groan, rough with a fast flutter.
    f = rng.uniform(130, 160)
    harm = tuple((h, 1.0 / h) for h in range(1, 8))
    out = sweep(0.42, f, f * 1.25, 0.05, 0.08, vibrato=(24, 0.06), harmonics=harm)
    out += [0.0] * frames(0.06)
    out += sweep(0.38, f * 1.2, f * 0.9, 0.04, 0.12, vibrato=(22, 0.06), harmonics=harm)
    return out


def voices(n, rng, count, low=95, high=240, talk=(0.8, 3.2), pause=(0.3, 2.0)):
    """Many people talking at once: each a pitched buzz shaped into syllables and phrases, in
    three groups coloured by different vowels."""
    groups = [[0.0] * n for _ in range(3)]
    for v in range(count):
        dst = groups[v % 3]
        f0 = rng.uniform(low, high)
        t = rng.uniform(0, 2)
        total = n / RATE
        ph = 0.0
        while t < total:
            length = rng.uniform(*talk)
            m = frames(length)
            start = frames(t)
            f = f0
            syl = frames(rng.uniform(0.12, 0.24))
            amp = rng.uniform(0.4, 1.0)
            for i in range(m):
                if i % syl == 0:
                    amp = rng.uniform(0.3, 1.0)
                    f = f0 * rng.uniform(0.85, 1.2)
                ph = (ph + f / RATE) % 1.0
                s = math.sin(math.pi * (i % syl) / syl)
                g = min(1.0, i / 2400, (m - 1 - i) / 2400)
                dst[(start + i) % n] += (2.0 * ph - 1.0) * amp * s * s * g
            t += length + rng.uniform(*pause)
    colours = [("bandpass", 700, "1q", "bandpass", 1200, "0.7q"), ("bandpass", 500, "1q", "bandpass", 1800, "1q"),
               ("bandpass", 350, "1q", "bandpass", 2300, "1.2q")]
    out = [0.0] * n
    for g, colour in zip(groups, colours):
        for i, v in enumerate(sox_loop(g, *colour)):
            out[i] += v
    return out


def klong_yao(n, rng, bpm, gain=1.0):
    """Long drums, ching and a gong in a procession rhythm, as many bars as fill the loop."""
    out = [0.0] * n
    beat = 60.0 / bpm
    bars = int(round(n / RATE / (beat * 4)))
    patterns = ["B.TP.TPT", "B.TP.TTP", "B.TPB.PT", "BBTP.T.P"]
    strokes = {"B": (78, 0.45, 0.2, 1.0), "T": (118, 0.3, 0.3, 0.75), "P": (230, 0.07, 0.9, 0.6)}
    for bar in range(bars):
        pattern = patterns[bar % 4] if bar % 8 < 7 else "BPBPTTPP"
        for drummer in range(3):
            for i, c in enumerate(pattern):
                if c not in strokes:
                    continue
                f, decay, slap, level = strokes[c]
                at = (bar * 8 + i) * beat / 2 + rng.uniform(-0.008, 0.008)
                hit = drum(f * rng.uniform(0.96, 1.04), decay * 3, rng, slap=slap, glide=0.3, decay=decay)
                add(out, hit, at, gain * level * rng.uniform(0.75, 1.0) / 2, wrap=True)
        for b in range(4):
            at = (bar * 4 + b) * beat
            add(out, ching(0.8, closed=(b % 2 == 1)), at, gain * 0.18, wrap=True)
        add(out, gong(150, 2.2, 0.9), bar * 4 * beat, gain * 0.35, wrap=True)
    return out


# ---- the layers -------------------------------------------------------------------------------

def birds_morning(rng):
    n = frames(32)
    x = scaled(bed(n, rng, "highpass", 150, "lowpass", 1200), 0.05)
    for at in (2.5, 17.0):
        add(x, koel(rng), at + rng.uniform(0, 2), 0.35, wrap=True)
    for _ in range(14):
        add(x, bulbul(rng), rng.uniform(0, 32), rng.uniform(0.25, 0.5), wrap=True)
    for _ in range(26):
        add(x, sparrow(rng), rng.uniform(0, 32), rng.uniform(0.1, 0.3), wrap=True)
    for at in (9.0, 25.5):
        add(x, dove(rng), at, 0.3, wrap=True)
    return sox_loop(x, "lowpass", 9000, "reverb", 40, 60, 80)


def insects_day(rng):
    n = frames(32)
    x = [v * 0.25 for v in bed(n, rng, "bandpass", 3400, "1q")]
    x = dsp.multiply(x, lfo(n, rng, 0.3))
    for k in range(3):
        band = bed(n, rng, "bandpass", rng.uniform(4800, 6500), "4q")
        rate = rng.randint(90, 180)
        gate = spans(n, rng, (7.0, 13.0), (3.0, 8.0))
        for i in range(n):
            pulse = 0.5 + 0.5 * math.sin(TWO_PI * rate * i / RATE)
            x[i] += band[i] * pulse * pulse * gate[i] * (0.9 - 0.2 * k)
    for _ in range(3):
        add(x, bulbul(rng), rng.uniform(0, 32), 0.05, wrap=True)
    return sox_loop(x, "highpass", 1500, "lowpass", 9000, "reverb", 30, 50, 80)


def crickets(n, rng, count=4):
    x = [v * 0.05 for v in bed(n, rng, "lowpass", 300)]
    chorus = bed(n, rng, "bandpass", 4600, "6q")
    for i in range(n):
        p = 0.5 + 0.5 * math.sin(TWO_PI * 28 * i / RATE)
        x[i] += chorus[i] * p * 0.15
    for _ in range(count):
        f = rng.uniform(3900, 5200)
        chirp = cricket_chirp(f, rng.randint(3, 4))
        gap = rng.uniform(0.45, 0.9)
        level = rng.uniform(0.25, 0.6)
        gate = spans(n, rng, (8.0, 20.0), (1.0, 4.0))
        t = rng.uniform(0, gap)
        while t < n / RATE:
            g = gate[frames(t) % n]
            if g > 0:
                add(x, chirp, t, level * g, wrap=True)
            t += gap * rng.uniform(0.97, 1.03)
    return x


def crickets_night(rng):
    n = frames(32)
    x = crickets(n, rng, 5)
    add(x, dsp.sox(gecko(rng), "bandpass", 900, "0.5q"), rng.uniform(12, 18), 0.3, wrap=True)
    return sox_loop(x, "lowpass", 8000, "reverb", 40, 50, 90)


def rain_sound(n, rng, drops_per_second=80):
    hiss = bed(n, rng, "highpass", 300, "lowpass", 7000)
    body = bed(n, rng, "lowpass", 500)
    swell = lfo(n, rng, 0.15)
    x = [(h + 0.8 * b) * s * 0.5 for h, b, s in zip(hiss, body, swell)]
    for _ in range(int(drops_per_second * n / RATE)):
        f = rng.uniform(2000, 7000)
        d = dsp.partials(0.01, [(f, 1.0, rng.uniform(0.002, 0.006), 0.0)], attack=0.0003)
        add(x, d, rng.uniform(0, n / RATE), rng.uniform(0.02, 0.12), wrap=True)
    for _ in range(int(3 * n / RATE)):
        f = rng.uniform(1200, 3400)
        d = dsp.partials(0.08, [(f, 1.0, 0.025, 0.0), (f * 1.5, 0.3, 0.01, 0.0)], attack=0.0005)
        add(x, d, rng.uniform(0, n / RATE), rng.uniform(0.03, 0.09), wrap=True)
    return x


def rain(rng):
    n = frames(24)
    return sox_loop(rain_sound(n, rng), "lowpass", 9000, "reverb", 20, 50, 60)


def frogs_rain(rng):
    n = frames(32)
    x = scaled(rain_sound(n, rng, 30), 0.35)
    for _ in range(4):
        f = rng.uniform(520, 900)
        gap = rng.uniform(0.6, 1.4)
        gate = spans(n, rng, (5.0, 12.0), (2.0, 6.0))
        t = rng.uniform(0, 1)
        level = rng.uniform(0.2, 0.45)
        while t < 32:
            g = gate[frames(t) % n]
            if g > 0:
                add(x, croak(rng, f), t, level * g, wrap=True)
            t += gap * rng.uniform(0.9, 1.1)
    for _ in range(5):
        add(x, groan(rng), rng.uniform(0, 32), rng.uniform(0.15, 0.3), wrap=True)
    return sox_loop(x, "lowpass", 6000, "reverb", 40, 50, 80)


def construction(rng):
    n = frames(32)
    x = scaled(bed(n, rng, "lowpass", 400), 0.06)
    t = rng.uniform(0, 2)
    while t < 32:
        f = rng.uniform(480, 760)
        gap = rng.uniform(0.42, 0.56)
        for k in range(rng.randint(4, 9)):
            add(x, wood(f * rng.uniform(0.97, 1.03), 0.3, rng, hollow=0.9, decay=0.045), t, rng.uniform(0.2, 0.35),
                wrap=True)
            t += gap * rng.uniform(0.92, 1.08)
        t += rng.uniform(1.5, 4.0)
    for start in (rng.uniform(3, 8), rng.uniform(18, 24)):
        m = frames(rng.uniform(3.5, 6.0))
        saw = sox(noise(m, rng), "bandpass", rng.uniform(2200, 3000), "2q")
        stroke = rng.uniform(0.42, 0.5)
        for i in range(m):
            s = abs(math.sin(math.pi * i / (stroke * RATE)))
            saw[i] *= s ** 1.5 * min(1.0, i / 4800, (m - 1 - i) / 4800)
        add(x, saw, start, 0.35, wrap=True)
    for _ in range(6):
        at = rng.uniform(0, 32)
        for k in range(3):
            add(x, wood(1300, 0.12, rng, hollow=0.4, decay=0.02), at + k * 0.22, 0.3, wrap=True)
    return sox_loop(x, "highpass", 80, "lowpass", 8000, "reverb", 30, 50, 70)


def festival_crowd(rng):
    n = frames(32)
    x = voices(n, rng, 16)
    add(x, scaled(klong_yao(n, rng, 120), 0.25), 0.0)
    return sox_loop(x, "lowpass", 5000, "reverb", 50, 50, 100)


def fire(rng):
    n = frames(24)
    roar = bed(n, rng, "lowpass", 250, "lowpass", 250)
    hiss = bed(n, rng, "bandpass", 1500, "0.5q")
    s1, s2 = lfo(n, rng, 0.35, 1, 6), lfo(n, rng, 0.4, 2, 9)
    x = [r * a * 1.2 + h * b * 0.12 for r, h, a, b in zip(roar, hiss, s1, s2)]
    crackle = [0.0] * n
    for _ in range(int(30 * 24)):
        m = frames(rng.uniform(0.001, 0.004))
        amp = min(6.0, rng.paretovariate(2.2)) * 0.08
        burst = [v * math.exp(-5.0 * i / m) for i, v in enumerate(noise(m, rng))]
        add(crackle, burst, rng.uniform(0, 24), amp, wrap=True)
    for _ in range(int(1.2 * 24)):
        add(crackle, drum(rng.uniform(300, 600), 0.05, rng, slap=1.0, glide=0.2, decay=0.01),
            rng.uniform(0, 24), 0.4, wrap=True)
    crackle = sox_loop(crackle, "highpass", 900)
    for i in range(n):
        x[i] += crackle[i]
    return sox_loop(x, "reverb", 15, 50, 50)


def flood(rng):
    n = frames(24)
    low = bed(n, rng, "bandpass", 600, "0.6q")
    high = bed(n, rng, "bandpass", 1800, "1q")
    rush = bed(n, rng, "lowpass", 200)
    a, b = lfo(n, rng, 0.4, 3, 12), lfo(n, rng, 0.5, 5, 16)
    x = [l * p + h * q * 0.5 + r * 0.8 for l, h, r, p, q in zip(low, high, rush, a, b)]
    for _ in range(int(6 * 24)):
        f = rng.uniform(250, 900)
        d = rng.uniform(0.02, 0.06)
        bubble = sweep(d, f, f * rng.uniform(1.4, 1.9), 0.003, d / 2)
        add(x, bubble, rng.uniform(0, 24), rng.uniform(0.05, 0.15), wrap=True)
    return sox_loop(x, "lowpass", 7000, "reverb", 30, 50, 80)


def naga_drums(rng):
    n = frames(32)
    x = klong_yao(n, rng, 120)
    add(x, scaled(voices(n, rng, 8), 0.12), 0.0)
    return sox_loop(x, "highpass", 45, "reverb", 40, 50, 90)


VOWELS = {"a": (700, 1150, 2600), "o": (500, 850, 2500), "u": (340, 700, 2400), "e": (450, 1900, 2550),
          "i": (300, 2200, 2950)}


def chanting(rng):
    # Monks chanting in unison: a reciting tone with a step up now and then and a fall at the close
    # of each line, syllables of changing vowels, a breath between lines.
    n = frames(36)
    tone = rng.uniform(118, 126)
    syllables = []  # (start, length, pitch factor, vowel)
    t = 0.5
    while True:
        count = rng.randint(10, 20)
        length = count * 0.3 + 0.3
        if t + length > 36 - 0.8:
            break
        for k in range(count):
            d = rng.uniform(0.23, 0.3)
            factor = 0.89 if k >= count - 2 else (1.12 if rng.random() < 0.15 else 1.0)
            vowel = rng.choice("aaooueeiau")
            syllables.append((t, d * (1.8 if k == count - 1 else 1.0), factor, vowel))
            t += d
        t += 0.3 + rng.uniform(0.7, 1.1)
    pitch = [0.0] * n
    env = [0.0] * n
    weights = {v: [0.0] * n for v in VOWELS}
    for start, d, factor, vowel in syllables:
        a, m = frames(start), frames(d)
        for i in range(m):
            u = i / m
            pitch[a + i] = tone * factor
            env[a + i] = min(1.0, u / 0.12) * (0.65 + 0.35 * math.sin(math.pi * u))
            weights[vowel][a + i] = 1.0
    # Smooth the steps: glides in pitch, consonant-like dips, vowels that flow into each other.
    pitch = dsp.one_pole_lowpass(pitch, 18)
    env = dsp.one_pole_lowpass(env, 30)
    for v in VOWELS:
        weights[v] = dsp.one_pole_lowpass(weights[v], 25)
    source = [0.0] * n
    for k, (ratio, level) in enumerate([(1.0, 1.0), (1.006, 0.9), (0.994, 0.9), (1.011, 0.7), (0.5, 0.5),
                                        (0.989, 0.7)]):
        ph = rng.random()
        drift = rng.uniform(4.5, 5.5)
        for i in range(n):
            f = pitch[i] * ratio * (1.0 + 0.004 * math.sin(TWO_PI * drift * i / RATE + k))
            if f <= 0:
                continue
            ph = (ph + f / RATE) % 1.0
            source[i] += (2.0 * ph - 1.0) * level
    source = [s * e for s, e in zip(source, env)]
    out = [0.0] * n
    for v, (f1, f2, f3) in VOWELS.items():
        banks = [sox_loop(source, "bandpass", f1, "4q"), sox_loop(source, "bandpass", f2, "6q"),
                 sox_loop(source, "bandpass", f3, "8q")]
        w = weights[v]
        for i in range(n):
            if w[i] > 1e-4:
                out[i] += w[i] * (banks[0][i] + 0.5 * banks[1][i] + 0.25 * banks[2][i])
    return sox_loop(out, "lowpass", 4000, "reverb", 60, 50, 100)


def night_fair(rng):
    n = frames(32)
    x = voices(n, rng, 10)
    # A loudspeaker across the field playing a tune on a ranat, over a plucked bass.
    melody = [0.0] * n
    scale = [392.0, 440.0, 523.3, 587.3, 659.3, 784.0, 880.0]
    beat = 0.5
    d = 3
    for k in range(int(32 / beat / 2) * 2):
        d = max(0, min(len(scale) - 1, d + rng.choice([-1, 1, -2, 2, 0])))
        add(melody, mallet(scale[d], 0.5), k * beat / 2, 0.5, wrap=True)
        if k % 4 == 0:
            add(melody, pluck(scale[d] / 4, 0.6, rng, 0.4, 0.997), k * beat / 2, 0.6, wrap=True)
    melody = sox_loop(melody, "bandpass", 1200, "0.5q", "reverb", 60, 50, 100)
    add(x, melody, 0.0, 0.6)
    add(x, scaled(crickets(n, rng, 3), 0.5), 0.0)
    return sox_loop(x, "lowpass", 6000, "reverb", 40, 50, 100)


def scaled(x, gain):
    return [v * gain for v in x]


MAKERS = {
    "ambient/birds_morning": birds_morning, "ambient/insects_day": insects_day,
    "ambient/crickets_night": crickets_night, "ambient/frogs_rain": frogs_rain, "ambient/rain": rain,
    "ambient/construction": construction, "ambient/festival_crowd": festival_crowd, "ambient/fire": fire,
    "ambient/flood": flood, "ambient/naga_drums": naga_drums, "ambient/chanting": chanting,
    "ambient/night_fair": night_fair,
}
