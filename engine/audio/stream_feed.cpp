/*
 * Decodes a sound file ahead of playback into a ring that the mixer drains. The file is opened on
 * the first fill, not at construction; later fills top the ring up until it is full or the sound
 * ends. Atomic flags carry end, failure, loop and release between the threads.
 */
#include "engine/audio/stream_feed.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace jv {

// The ring counts floats, two per frame: 3000 frames ahead ask for 6000 floats, which the ring
// rounds up to 8192.
StreamFeed::StreamFeed(std::string path, int rate, int64_t start_frame, bool loop, size_t ahead_frames)
    : _path(std::move(path)), _rate(rate), _start(start_frame), _ring(ahead_frames * 2), _loop(loop) {}

bool StreamFeed::fill() {
    std::lock_guard<std::mutex> lock(_decode_mutex);
    if (_ended.load(std::memory_order_relaxed) || _released.load(std::memory_order_relaxed)) return false;
    if (!_opened) {
        _opened = true;
        std::string err;
        if (!_decoder.open(_path, _rate, &err)) {
            log_error("Audio: cannot stream \"%s\": %s", _path.c_str(), err.c_str());
            _failed.store(true, std::memory_order_release);
            _ended.store(true, std::memory_order_release);
            return true;
        }
        _length.store(_decoder.length_frames(), std::memory_order_release);
        if (_start > 0) _decoder.seek(_start);
    }
    constexpr size_t kBlock = 1024;
    float buf[kBlock * 2];
    bool worked = false;
    bool restarted_empty = false;
    for (;;) {
        size_t room = _ring.free_space() / 2;
        if (room == 0) break;
        size_t want = std::min(room, kBlock);
        size_t got = _decoder.read(buf, want);
        if (got == 0) {
            if (_loop.load(std::memory_order_acquire) && !restarted_empty) {
                // Looping goes back to the beginning of the file, not to _start.
                _decoder.seek(0);
                restarted_empty = true;  // an empty file must not spin here
                continue;
            }
            _ended.store(true, std::memory_order_release);
            return true;
        }
        restarted_empty = false;
        _ring.push_many(buf, got * 2);
        worked = true;
    }
    return worked;
}

}  // namespace jv
