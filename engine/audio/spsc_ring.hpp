#pragma once
// SpscRing<T>: a fixed-size ring for one producer thread and one consumer thread. Neither side
// allocates, locks or waits; a full ring refuses a push and an empty one refuses a pop. The capacity
// is fixed at construction (rounded up to a power of two).

#include <atomic>
#include <cstddef>
#include <vector>

namespace jv {

template <class T>
class SpscRing {
public:
    explicit SpscRing(size_t capacity = 1024) {
        size_t cap = 1;
        while (cap < capacity) cap <<= 1;
        _buf.resize(cap);
        _mask = cap - 1;
    }
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    size_t capacity() const { return _buf.size(); }

    // Producer side.
    bool push(const T& value) {
        const size_t w = _write.load(std::memory_order_relaxed);
        const size_t r = _read.load(std::memory_order_acquire);
        if (w - r >= _buf.size()) return false;
        _buf[w & _mask] = value;
        _write.store(w + 1, std::memory_order_release);
        return true;
    }
    size_t free_space() const {
        return _buf.size() - (_write.load(std::memory_order_relaxed) - _read.load(std::memory_order_acquire));
    }
    // Copies up to `n` items; returns how many fitted.
    size_t push_many(const T* items, size_t n) {
        const size_t w = _write.load(std::memory_order_relaxed);
        const size_t r = _read.load(std::memory_order_acquire);
        const size_t room = _buf.size() - (w - r);
        if (n > room) n = room;
        for (size_t i = 0; i < n; ++i) _buf[(w + i) & _mask] = items[i];
        _write.store(w + n, std::memory_order_release);
        return n;
    }

    // Consumer side.
    bool pop(T& out) {
        const size_t r = _read.load(std::memory_order_relaxed);
        const size_t w = _write.load(std::memory_order_acquire);
        if (r == w) return false;
        out = _buf[r & _mask];
        _read.store(r + 1, std::memory_order_release);
        return true;
    }
    size_t available() const {
        return _write.load(std::memory_order_acquire) - _read.load(std::memory_order_relaxed);
    }
    // Copies up to `n` items out; returns how many there were.
    size_t pop_many(T* out, size_t n) {
        const size_t r = _read.load(std::memory_order_relaxed);
        const size_t w = _write.load(std::memory_order_acquire);
        if (n > w - r) n = w - r;
        for (size_t i = 0; i < n; ++i) out[i] = _buf[(r + i) & _mask];
        _read.store(r + n, std::memory_order_release);
        return n;
    }
    // Drops everything queued (consumer side).
    void clear() { _read.store(_write.load(std::memory_order_acquire), std::memory_order_release); }

private:
    std::vector<T> _buf;
    size_t _mask = 0;
    alignas(64) std::atomic<size_t> _write{0};
    alignas(64) std::atomic<size_t> _read{0};
};

}  // namespace jv
