"""Small sound-making kit: mono float signals at the game's mixing rate, the few instruments the
cues and ambience are made of, and sox for the filtering that would be slow in Python.

A signal is a Python list of floats at RATE. Every random choice comes from a random.Random the
caller seeds, so the same source always gives the same samples.
"""

import math
import subprocess
from array import array

RATE = 48000
TWO_PI = 2.0 * math.pi


def frames(seconds):
    return int(round(seconds * RATE))


def silence(seconds):
    return [0.0] * frames(seconds)


def add(dst, src, at_seconds, gain=1.0, wrap=False):
    """Mixes src into dst from a time on; with wrap the part past the end comes round to the start
    (how the loops place their events, so a loop has no seam)."""
    start = frames(at_seconds)
    n = len(dst)
    if wrap:
        for i, v in enumerate(src):
            dst[(start + i) % n] += v * gain
        return
    end = min(n, start + len(src))
    for i in range(max(start, 0), end):
        dst[i] += src[i - start] * gain


def scale(x, gain):
    return [v * gain for v in x]


def mix(*signals):
    """Sums signals of any lengths; the result is as long as the longest."""
    n = max(len(s) for s in signals)
    out = [0.0] * n
    for s in signals:
        for i, v in enumerate(s):
            out[i] += v
    return out


def multiply(x, env):
    return [a * b for a, b in zip(x, env)]


def peak(x):
    return max((abs(v) for v in x), default=0.0)


def rms(x):
    if not x:
        return 0.0
    return math.sqrt(sum(v * v for v in x) / len(x))


def db(v):
    return 20.0 * math.log10(max(v, 1e-9))


def from_db(d):
    return 10.0 ** (d / 20.0)


def noise(n, rng):
    r = rng.random
    return [r() * 2.0 - 1.0 for _ in range(n)]


def envelope(n, attack, decay):
    """A strike: rises over `attack` seconds, then falls by e every `decay` seconds."""
    a = max(1, frames(attack))
    k = 1.0 / (decay * RATE)
    return [(i / a if i < a else 1.0) * math.exp(-max(0, i - a) * k) for i in range(n)]


def fade_edges(x, fade_in, fade_out):
    n = len(x)
    a, b = max(1, frames(fade_in)), max(1, frames(fade_out))
    out = list(x)
    for i in range(min(a, n)):
        out[i] *= math.sin(0.5 * math.pi * i / a) ** 2
    for i in range(min(b, n)):
        out[n - 1 - i] *= math.sin(0.5 * math.pi * i / b) ** 2
    return out


def one_pole_lowpass(x, cutoff):
    a = math.exp(-TWO_PI * cutoff / RATE)
    y, out = 0.0, []
    for v in x:
        y = v * (1.0 - a) + y * a
        out.append(y)
    return out


def partials(seconds, spec, attack=0.002):
    """A struck tone: spec is a list of (frequency, amplitude, decay seconds, phase)."""
    n = frames(seconds)
    out = [0.0] * n
    a = max(1, frames(attack))
    for f, amp, decay, phase in spec:
        if f >= RATE * 0.45:
            continue
        w = TWO_PI * f / RATE
        k = math.exp(-1.0 / (decay * RATE))
        g = amp
        sin = math.sin
        for i in range(n):
            out[i] += g * sin(w * i + phase)
            g *= k
            if g < 1e-6 * amp:
                break
    for i in range(min(a, n)):
        out[i] *= i / a
    return ring_out(out)


def ring_out(x, seconds=0.03):
    """Closes a struck sound that is still ringing at the end of its buffer without a click."""
    m = min(len(x) // 4, frames(seconds))
    n = len(x)
    for i in range(m):
        x[n - 1 - i] *= math.sin(0.5 * math.pi * i / m) ** 2
    return x


def sweep(seconds, f0, f1, attack, release, curve=1.0, vibrato=(0.0, 0.0), harmonics=((1, 1.0),)):
    """A sliding whistle (bird calls, frog groans): pitch from f0 to f1, shaped by `curve`, with an
    optional vibrato (rate Hz, depth as a frequency ratio) and harmonics (number, amplitude)."""
    n = frames(seconds)
    if n == 0:
        return []
    a, r = max(1, frames(attack)), max(1, frames(release))
    out = []
    ph = 0.0
    vr, vd = vibrato
    sin = math.sin
    for i in range(n):
        t = i / n
        f = f0 + (f1 - f0) * (t ** curve)
        if vd:
            f *= 1.0 + vd * sin(TWO_PI * vr * i / RATE)
        ph += TWO_PI * f / RATE
        v = 0.0
        for h, amp in harmonics:
            v += amp * sin(ph * h)
        g = min(1.0, i / a, (n - 1 - i) / r)
        out.append(v * g)
    return out


def pluck(freq, seconds, rng, brightness=0.5, decay=0.996):
    """A plucked or hammered string (Karplus-Strong): the khim's voice."""
    period = max(2, int(round(RATE / freq)))
    buf = [rng.random() * 2.0 - 1.0 for _ in range(period)]
    # A softer hammer: smooth the first burst.
    for _ in range(int(3 * (1.0 - brightness)) + 1):
        buf = [(buf[i] + buf[i - 1]) * 0.5 for i in range(period)]
    n = frames(seconds)
    out = []
    idx = 0
    prev = buf[-1]
    for _ in range(n):
        cur = buf[idx]
        nxt = (cur + prev) * 0.5 * decay
        prev = cur
        buf[idx] = nxt
        out.append(cur)
        idx = (idx + 1) % period
    return ring_out(out)


# ---- instruments ------------------------------------------------------------------------------

def wood(freq, seconds=0.25, rng=None, hollow=1.0, decay=0.05):
    """A knock on wood: the clapper, a mallet on a beam, a button's tick. `hollow` raises the
    body's ring against the click."""
    spec = [(freq, 1.0, decay * hollow, 0.0), (freq * 2.76, 0.45, decay * 0.5, 0.3),
            (freq * 5.4, 0.18, decay * 0.25, 0.7), (freq * 0.5, 0.25 * hollow, decay * 1.2, 0.0)]
    tone = partials(seconds, spec, attack=0.0008)
    if rng:
        click = noise(frames(0.006), rng)
        click = one_pole_lowpass(click, freq * 4)
        for i, v in enumerate(click):
            tone[i] += v * 0.6 * (1.0 - i / len(click))
    return tone


def mallet(freq, seconds=0.8, bright=1.0):
    """A hard-wood bar struck with a mallet: the ranat's voice."""
    spec = [(freq, 1.0, 0.28, 0.0), (freq * 3.93, 0.35 * bright, 0.06, 0.0),
            (freq * 9.2, 0.12 * bright, 0.02, 0.0), (freq * 2.0, 0.08, 0.15, 0.4)]
    return partials(seconds, spec, attack=0.001)


def bell(freq, seconds, strength=1.0):
    """A cast bronze bell: inharmonic partials, each a close pair that beats slowly, the hum
    ringing longest."""
    ratios = [(0.5, 0.55, 1.0), (1.0, 1.0, 0.6), (1.19, 0.45, 0.45), (1.5, 0.35, 0.35),
              (2.0, 0.5, 0.3), (2.52, 0.25, 0.2), (2.98, 0.2, 0.15), (4.1, 0.12, 0.08), (5.4, 0.08, 0.05)]
    spec = []
    for k, (r, amp, share) in enumerate(ratios):
        d = seconds * share
        amp *= strength
        spec.append((freq * r, amp, d, k * 0.7))
        spec.append((freq * r * 1.0021, amp * 0.6, d * 0.9, k * 1.3))
    return partials(seconds, spec, attack=0.003)


def gong(freq, seconds, strength=1.0):
    """A bossed gong (khong): a strong fundamental, a soft octave and a shimmer that swells."""
    spec = [(freq, 1.0 * strength, seconds * 0.45, 0.0), (freq * 1.003, 0.5 * strength, seconds * 0.4, 1.0),
            (freq * 2.0, 0.35, seconds * 0.25, 0.5), (freq * 2.92, 0.2, seconds * 0.15, 0.2),
            (freq * 4.17, 0.12, seconds * 0.1, 0.9), (freq * 5.8, 0.06, seconds * 0.06, 0.1)]
    return partials(seconds, spec, attack=0.012)


def drum(freq, seconds, rng, slap=0.3, glide=0.6, decay=None):
    """A skin drum: a low body that drops in pitch after the strike, and a short slap of noise."""
    n = frames(seconds)
    decay = decay or seconds * 0.3
    out = []
    ph = 0.0
    k = 1.0 / (decay * RATE)
    sin = math.sin
    exp = math.exp
    for i in range(n):
        f = freq * (1.0 + glide * exp(-i / (0.025 * RATE)))
        ph += TWO_PI * f / RATE
        out.append((sin(ph) + 0.3 * sin(2.0 * ph + 0.5) * exp(-i / (0.05 * RATE))) * exp(-i * k))
    if slap > 0:
        m = frames(0.03)
        burst = one_pole_lowpass(noise(m, rng), 2500)
        for i in range(min(m, n)):
            out[i] += burst[i] * slap * 3.0 * (1.0 - i / m) ** 2
    a = frames(0.001)
    for i in range(min(a, n)):
        out[i] *= i / a
    return ring_out(out)


def ching(seconds=1.2, closed=False, freq=2150.0):
    """The ching, a pair of small thick cymbals: open it rings, closed (chap) it is a short clack."""
    length = 0.12 if closed else seconds
    spec = [(freq, 1.0, length * 0.5, 0.0), (freq * 1.0042, 0.7, length * 0.45, 1.0),
            (freq * 1.62, 0.5, length * 0.3, 0.4), (freq * 2.41, 0.35, length * 0.2, 0.9),
            (freq * 3.37, 0.2, length * 0.12, 0.2), (freq * 0.71, 0.15, length * 0.2, 0.0)]
    return partials(max(length * 1.5, 0.15), spec, attack=0.0005)


# ---- sox --------------------------------------------------------------------------------------

def sox(x, *effects, channels=1):
    """Runs sox effects (bandpass, reverb, ...) over a signal and returns the result."""
    # sox clips at full scale: feed it the signal well below that and give the level back after.
    level = peak(x)
    headroom = 0.25 / level if level > 0 else 1.0
    data = array("f", [v * headroom for v in x]).tobytes()
    fmt = ["-t", "f32", "-r", str(RATE), "-c", str(channels)]
    cmd = ["sox", "-R", "-q", "-D", *fmt, "-", *fmt, "-", *[str(e) for e in effects]]
    done = subprocess.run(cmd, input=data, capture_output=True, check=False)
    if done.returncode != 0:
        raise RuntimeError("sox " + " ".join(str(e) for e in effects) + ": " + done.stderr.decode(errors="replace"))
    out = array("f")
    out.frombytes(done.stdout)
    return [v / headroom for v in out]


def sox_loop(x, *effects):
    """Runs effects over a loop as it sounds when repeated: over three rounds of it, keeping the
    middle one, so reverb and filters carry across the loop point and the seam stays whole."""
    n = len(x)
    y = sox(x + x + x, *effects)
    return y[n:2 * n]
