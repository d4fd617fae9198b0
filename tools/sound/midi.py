"""Standard MIDI File writer (format 1), enough for the music: notes, programs, controllers and
tempo, in ticks of PPQ per quarter note."""

import struct

PPQ = 480
DRUMS = 9  # the General MIDI percussion channel


def _vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name):
        self.name = name
        self.events = []  # (tick, order, bytes): note-offs sort before note-ons on the same tick

    def _at(self, tick, order, data):
        self.events.append((max(0, int(round(tick))), order, len(self.events), bytes(data)))

    def tempo(self, tick, bpm):
        us = int(round(60_000_000 / bpm))
        self._at(tick, 0, b"\xff\x51\x03" + us.to_bytes(3, "big"))

    def program(self, tick, channel, program):
        self._at(tick, 1, [0xC0 | channel, program & 0x7F])

    def control(self, tick, channel, controller, value):
        self._at(tick, 1, [0xB0 | channel, controller & 0x7F, max(0, min(127, int(value)))])

    def note(self, tick, length, channel, pitch, velocity):
        if not 0 <= pitch <= 127:
            raise ValueError(f"{self.name}: pitch {pitch} out of range")
        velocity = max(1, min(127, int(round(velocity))))
        self._at(tick, 3, [0x90 | channel, pitch, velocity])
        self._at(tick + max(1, length), 2, [0x80 | channel, pitch, 0])

    def marker(self, tick):
        """A silent event: the piece lasts at least until here (room for the last notes to ring)."""
        self._at(tick, 1, b"\xff\x06\x03end")

    def to_bytes(self):
        body = bytearray()
        name = self.name.encode("ascii")
        body += _vlq(0) + b"\xff\x03" + _vlq(len(name)) + name
        last = 0
        for tick, _, _, data in sorted(self.events):
            body += _vlq(tick - last) + data
            last = tick
        body += _vlq(0) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def smf(tracks):
    head = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    return head + b"".join(t.to_bytes() for t in tracks)
