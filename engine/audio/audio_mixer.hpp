#pragma once
// AudioMixer: the real-time half of the audio server. The main thread hands it commands through a
// lock-free ring; the mixing side (SDL's audio callback, or the main thread for the null device)
// applies them at the start of each block, mixes every voice into its bus, folds the buses up the
// tree to Master and hands back "finished" events through a second ring. Mixing never allocates,
// never locks and never waits: all buffers are made up front.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/audio/spsc_ring.hpp"

namespace jv {

class StreamFeed;

struct MixCommand {
    enum Type : uint8_t {
        PLAY,         // voice, generation, data/frames or feed, start, loop, bus, value (gain)
        STOP,         // voice
        VOICE_GAIN,   // voice, value
        VOICE_BUS,    // voice, bus
        VOICE_LOOP,   // voice, flag
        VOICE_PAUSE,  // voice, flag
        BUS_GAIN,     // bus, value (mute folded in)
        BUS_PARENT,   // bus, parent
    };
    Type type = STOP;
    bool flag = false;
    int16_t voice = 0;
    int16_t bus = 0;
    int16_t parent = 0;
    uint32_t generation = 0;
    float value = 0.0f;
    const float* data = nullptr;
    int64_t frames = 0;
    int64_t start = 0;
    StreamFeed* feed = nullptr;
    uint64_t seq = 0;
};

struct MixEvent {
    int16_t voice = 0;
    uint32_t generation = 0;
};

class AudioMixer {
public:
    static constexpr int MAX_VOICES = 128;
    static constexpr int MAX_BUSES = 32;
    static constexpr int BLOCK = 512;  // frames mixed per inner pass

    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // ---- control side (main thread) ----
    // False when the ring is full (the caller keeps the command and retries). The caller numbers
    // its commands (`seq`) in the order it pushes them.
    bool push(const MixCommand& cmd) { return _commands.push(cmd); }
    // Sequence number of the last command the mixing side applied.
    uint64_t applied_seq() const { return _applied.load(std::memory_order_acquire); }
    bool pop_event(MixEvent& out) { return _events.pop(out); }
    // Peak of the last mixed block as heard through the bus (after its own and its parents' gains).
    float bus_peak(int bus) const;
    // Frames played of a voice's current sound.
    int64_t voice_position(int voice) const;
    // Frames mixed since start.
    uint64_t frames_mixed() const { return _mixed.load(std::memory_order_relaxed); }

    // ---- mixing side ----
    // Writes `frames` interleaved stereo frames. `may_block` lets a streamed voice that ran dry
    // decode on the spot (the null device, on the main thread); the audio callback passes false.
    void mix(float* out, size_t frames, bool may_block);

private:
    struct Voice {
        bool active = false;
        bool paused = false;
        bool loop = false;
        uint32_t generation = 0;
        const float* data = nullptr;
        int64_t frames = 0;
        StreamFeed* feed = nullptr;
        int64_t pos = 0;
        int bus = 0;
        float gain = 1.0f;
        float gain_now = 1.0f;
    };
    struct Bus {
        int parent = -1;
        float gain = 1.0f;
        float gain_now = 1.0f;
        float effective = 1.0f;
        bool used = false;
    };

    void _apply_commands();
    void _mix_block(float* out, size_t frames, bool may_block);
    // Reads the voice's next frames into `dst`; returns frames read and sets `ended`.
    size_t _read_voice(Voice& v, float* dst, size_t frames, bool may_block, bool& ended);
    void _finish(int index);

    SpscRing<MixCommand> _commands{4096};
    SpscRing<MixEvent> _events{1024};
    std::atomic<uint64_t> _applied{0};
    std::atomic<uint64_t> _mixed{0};

    Voice _voices[MAX_VOICES];
    Bus _buses[MAX_BUSES];
    int _bus_count = 1;
    bool _buses_dirty = true;
    std::atomic<float> _peaks[MAX_BUSES];
    std::atomic<int64_t> _positions[MAX_VOICES];

    alignas(16) float _bus_buf[MAX_BUSES][BLOCK * 2];
    alignas(16) float _voice_buf[BLOCK * 2];
};

}  // namespace jv
