/*
 * Mixes voices of interleaved stereo floats through a tree of buses into one output buffer. mix()
 * first applies the queued commands, then works in blocks: each active voice is read from memory
 * or from a stream feed and added to its bus, and the buses are folded into their parents down to
 * bus 0, which is clamped and written out. Peaks and positions are published through atomics, and
 * voices that run out are reported as events.
 */
#include "engine/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/stream_feed.hpp"

namespace jv {

AudioMixer::AudioMixer() {
    for (auto& p : _peaks) p.store(0.0f, std::memory_order_relaxed);
    for (auto& p : _positions) p.store(0, std::memory_order_relaxed);
    // Bus 0 is the root. It has no parent, and BUS_PARENT refuses to give it one.
    _buses[0].used = true;
    _buses[0].parent = -1;
}

// The value is that of the last block mixed, not a held maximum. It can exceed 1, since clamping
// happens only at the output.
float AudioMixer::bus_peak(int bus) const {
    if (bus < 0 || bus >= MAX_BUSES) return 0.0f;
    return _peaks[bus].load(std::memory_order_relaxed);
}

int64_t AudioMixer::voice_position(int voice) const {
    if (voice < 0 || voice >= MAX_VOICES) return 0;
    return _positions[voice].load(std::memory_order_relaxed);
}

void AudioMixer::_apply_commands() {
    MixCommand c;
    uint64_t last = 0;
    while (_commands.pop(c)) {
        last = c.seq;
        // A command with a bad index is skipped, but its number still counts as applied.
        const bool voice_ok = c.voice >= 0 && c.voice < MAX_VOICES;
        const bool bus_ok = c.bus >= 0 && c.bus < MAX_BUSES;
        switch (c.type) {
            case MixCommand::PLAY: {
                if (!voice_ok) break;
                Voice& v = _voices[c.voice];
                v.active = true;
                v.paused = false;
                v.loop = c.flag;
                v.generation = c.generation;
                v.data = c.data;
                v.frames = c.frames;
                v.feed = c.feed;
                v.pos = c.start;
                // A start past the end wraps in a loop (250 in 100 frames gives 50). Otherwise it
                // becomes the end, and the voice finishes at its first read without a sound.
                if (v.frames > 0 && v.pos >= v.frames && !v.feed) v.pos = v.loop ? v.pos % v.frames : v.frames;
                v.bus = bus_ok ? c.bus : 0;
                v.gain = c.value;
                // The current gain starts at the target, so a new sound does not ramp from the
                // gain of the slot's previous one.
                v.gain_now = c.value;
                _positions[c.voice].store(v.pos, std::memory_order_relaxed);
                break;
            }
            // Unlike _finish, this pushes no event: only a voice that runs out by itself is
            // reported.
            case MixCommand::STOP:
                if (voice_ok) {
                    _voices[c.voice].active = false;
                    _voices[c.voice].data = nullptr;
                    _voices[c.voice].feed = nullptr;
                }
                break;
            case MixCommand::VOICE_GAIN:
                if (voice_ok) _voices[c.voice].gain = c.value;
                break;
            case MixCommand::VOICE_BUS:
                if (voice_ok && bus_ok) _voices[c.voice].bus = c.bus;
                break;
            case MixCommand::VOICE_LOOP:
                if (voice_ok) {
                    _voices[c.voice].loop = c.flag;
                    // The voice only wraps its position count for a stream, so the feed has to be
                    // told about looping as well.
                    if (_voices[c.voice].feed) _voices[c.voice].feed->set_loop(c.flag);
                }
                break;
            case MixCommand::VOICE_PAUSE:
                if (voice_ok) _voices[c.voice].paused = c.flag;
                break;
            case MixCommand::BUS_GAIN:
                if (bus_ok) {
                    _buses[c.bus].gain = c.value;
                    _buses_dirty = true;
                }
                break;
            case MixCommand::BUS_PARENT:
                // A parent must have the lower index: bus 3 may go under 0, 1 or 2. This rules out
                // cycles, and both the gain pass below and the folding in _mix_block rely on it.
                if (bus_ok && c.bus > 0 && c.parent >= 0 && c.parent < c.bus) {
                    _buses[c.bus].parent = c.parent;
                    _buses[c.bus].used = true;
                    _bus_count = std::max(_bus_count, int(c.bus) + 1);
                    _buses_dirty = true;
                }
                break;
        }
    }
    // Release order: a thread that reads this number with acquire order knows the queue has been
    // worked through to that command, including a STOP that let go of its data.
    if (last) _applied.store(last, std::memory_order_release);
    if (_buses_dirty) {
        // Parents come before their children, so one pass in index order settles the chain.
        for (int b = 0; b < _bus_count; ++b) {
            Bus& bus = _buses[b];
            float up = bus.parent >= 0 ? _buses[bus.parent].effective : 1.0f;
            // With 0.5 on bus 0 and 0.8 on its child, the child's effective gain is 0.4. It serves
            // the peaks only; the sound gets each bus's own gain while folding.
            bus.effective = bus.gain * up;
        }
        _buses_dirty = false;
    }
}

void AudioMixer::_finish(int index) {
    Voice& v = _voices[index];
    v.active = false;
    v.data = nullptr;
    v.feed = nullptr;
    // The generation comes from the PLAY command, so the receiver can tell this sound from a later
    // one in the same slot.
    _events.push(MixEvent{int16_t(index), v.generation});
}

// Returns the frames written, which may be fewer than asked. The rest of dst is left untouched, so
// the caller must mix only that many. ended means that nothing more will come, while a short read
// without it is a stream that ran dry.
size_t AudioMixer::_read_voice(Voice& v, float* dst, size_t frames, bool may_block, bool& ended) {
    ended = false;
    size_t done = 0;
    if (v.feed) {
        StreamFeed* f = v.feed;
        while (done < frames) {
            const bool over = f->ended();  // read before the count: data written before the flag
            size_t got = f->read(dst + done * 2, frames - done);
            done += got;
            v.pos += int64_t(got);
            if (v.loop && f->length_frames() > 0 && v.pos >= f->length_frames()) v.pos %= f->length_frames();
            if (done == frames) break;
            if (over && f->available_frames() == 0) {
                ended = true;
                break;
            }
            if (may_block) {
                // Decode on the spot (the worker may have just filled the ring meanwhile).
                f->fill();
                if (f->available_frames() > 0 || f->ended()) continue;
            }
            break;  // ran dry: silence for the rest, pick up where it left next block
        }
        return done;
    }
    if (!v.data || v.frames <= 0) {
        ended = true;
        return 0;
    }
    while (done < frames) {
        if (v.pos >= v.frames) {
            if (!v.loop) {
                ended = true;
                break;
            }
            v.pos = 0;
        }
        // A loop may take several copies: at position 90 of 100 with 32 frames wanted, it copies
        // 10, wraps to 0 and copies 22.
        size_t n = size_t(std::min<int64_t>(int64_t(frames - done), v.frames - v.pos));
        std::memcpy(dst + done * 2, v.data + v.pos * 2, n * 2 * sizeof(float));
        done += n;
        v.pos += int64_t(n);
    }
    // A sound that stops exactly at the block's edge is reported now, not one block later.
    if (!v.loop && v.pos >= v.frames) ended = true;
    return done;
}

// frames must be from 1 to BLOCK, as mix() ensures; zero would divide by zero below.
void AudioMixer::_mix_block(float* out, size_t frames, bool may_block) {
    const size_t n2 = frames * 2;
    for (int b = 0; b < _bus_count; ++b) std::memset(_bus_buf[b], 0, n2 * sizeof(float));

    const float inv = 1.0f / float(frames);
    for (int i = 0; i < MAX_VOICES; ++i) {
        Voice& v = _voices[i];
        if (!v.active || v.paused) continue;
        bool ended = false;
        size_t got = _read_voice(v, _voice_buf, frames, may_block, ended);
        // Only buses below _bus_count are cleared and folded, so a voice on a higher one plays
        // through bus 0.
        float* bus = _bus_buf[(v.bus >= 0 && v.bus < _bus_count) ? v.bus : 0];
        // Gain changes are spread over the block to avoid clicks: from 0 to 1 in 4 frames gives 0,
        // 0.25, 0.5 and 0.75, and the next block starts at 1.
        const float g0 = v.gain_now, dg = (v.gain - v.gain_now) * inv;
        if (dg == 0.0f) {
            // A silent voice adds nothing but has still been read, so its position moves on.
            if (g0 != 0.0f)
                for (size_t k = 0; k < got * 2; ++k) bus[k] += _voice_buf[k] * g0;
        } else {
            for (size_t k = 0; k < got; ++k) {
                const float g = g0 + dg * float(k);
                bus[k * 2] += _voice_buf[k * 2] * g;
                bus[k * 2 + 1] += _voice_buf[k * 2 + 1] * g;
            }
        }
        v.gain_now = v.gain;
        _positions[i].store(v.pos, std::memory_order_relaxed);
        if (ended) _finish(i);
    }

    // Fold children into parents, deepest first (a child's index is above its parent's).
    for (int b = _bus_count - 1; b >= 0; --b) {
        Bus& bus = _buses[b];
        float* buf = _bus_buf[b];
        float peak = 0.0f;
        for (size_t k = 0; k < n2; ++k) peak = std::max(peak, std::fabs(buf[k]));
        _peaks[b].store(peak * bus.effective, std::memory_order_relaxed);
        const float g0 = bus.gain_now, dg = (bus.gain - bus.gain_now) * inv;
        float* dst = b > 0 ? _bus_buf[bus.parent >= 0 ? bus.parent : 0] : out;
        // Bus 0 overwrites out, so the caller need not clear it. Clamping only here keeps
        // headroom: two voices at 0.8 sum to 1.6, and a gain of 0.5 brings that to 0.8 unclipped.
        if (b == 0) {
            for (size_t k = 0; k < frames; ++k) {
                const float g = g0 + dg * float(k);
                dst[k * 2] = std::clamp(buf[k * 2] * g, -1.0f, 1.0f);
                dst[k * 2 + 1] = std::clamp(buf[k * 2 + 1] * g, -1.0f, 1.0f);
            }
        } else if (bus.used && (g0 != 0.0f || dg != 0.0f)) {
            for (size_t k = 0; k < frames; ++k) {
                const float g = g0 + dg * float(k);
                dst[k * 2] += buf[k * 2] * g;
                dst[k * 2 + 1] += buf[k * 2 + 1] * g;
            }
        }
        bus.gain_now = bus.gain;
    }
}

// Commands are taken once per call, so a change queued during the call waits for the next one.
// With may_block a dry stream is decoded on the calling thread; without it the gap stays silent.
void AudioMixer::mix(float* out, size_t frames, bool may_block) {
    _apply_commands();
    size_t done = 0;
    while (done < frames) {
        size_t n = std::min(frames - done, size_t(BLOCK));
        _mix_block(out + done * 2, n, may_block);
        done += n;
    }
    _mixed.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace jv
