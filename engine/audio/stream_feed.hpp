#pragma once
// StreamFeed: the hand-over between the streaming worker, which decodes a file ahead into a ring of
// stereo frames, and the mixer, which reads them. One feed per playing streamed voice. The mixer's
// side never locks; `fill` (the worker, or the null device on the main thread) takes the decoder's
// lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/audio/sound_decoder.hpp"
#include "engine/audio/spsc_ring.hpp"

namespace jv {

class StreamFeed {
public:
    // `ahead_frames` of decoded sound are kept ready.
    StreamFeed(std::string path, int rate, int64_t start_frame, bool loop, size_t ahead_frames);

    // ---- decoding side ----
    // Decodes until the ring is full or the file ends (looping back to the start when looping).
    // Returns true when it did any work.
    bool fill();
    bool failed() const { return _failed.load(std::memory_order_acquire); }

    // ---- mixer side (lock-free) ----
    size_t available_frames() const { return _ring.available() / 2; }
    size_t read(float* out, size_t frames) { return _ring.pop_many(out, frames * 2) / 2; }
    // Nothing more will come: the file ended (not looping) or could not be read.
    bool ended() const { return _ended.load(std::memory_order_acquire); }
    void set_loop(bool loop) { _loop.store(loop, std::memory_order_release); }
    int64_t length_frames() const { return _length.load(std::memory_order_acquire); }

    // The owner let go; the worker drops the feed.
    void release() { _released.store(true, std::memory_order_release); }
    bool released() const { return _released.load(std::memory_order_acquire); }

    const std::string& path() const { return _path; }

private:
    std::string _path;
    int _rate;
    int64_t _start;
    SpscRing<float> _ring;
    std::mutex _decode_mutex;
    SoundDecoder _decoder;
    bool _opened = false;
    std::atomic<bool> _loop;
    std::atomic<bool> _ended{false};
    std::atomic<bool> _failed{false};
    std::atomic<bool> _released{false};
    std::atomic<int64_t> _length{0};
};

}  // namespace jv
