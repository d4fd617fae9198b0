/*
 * Draws random numbers from four 64-bit words: set_seed() fills them from one seed, next_u64()
 * steps them, and the other draws build on that. randomize() takes its seed from the shared source
 * sequence while one is set, otherwise from the random device mixed with the clock.
 */
#include "engine/core/rng.hpp"

#include <chrono>
#include <cmath>
#include <random>

namespace jv {

static uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

static inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

namespace {
bool g_seeded = false;
uint64_t g_seed_state = 0;
}  // namespace

void Rng::set_seed_source(uint64_t seed) {
    g_seeded = true;
    g_seed_state = seed;
}

void Rng::clear_seed_source() { g_seeded = false; }

bool Rng::has_seed_source() { return g_seeded; }

Rng::Rng() { randomize(); }

void Rng::set_seed(uint64_t seed) {
    _seed = seed;
    uint64_t x = seed;
    for (auto& s : _s) s = splitmix64(x);
}

void Rng::randomize() {
    if (g_seeded) {
        // This also advances the shared state, so the next generator gets a different seed.
        set_seed(splitmix64(g_seed_state));
        return;
    }
    std::random_device rd;
    uint64_t s = (uint64_t(rd()) << 32) ^ rd();
    s ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    set_seed(s);
}

uint64_t Rng::next_u64() {
    const uint64_t result = rotl(_s[1] * 5, 7) * 9;
    const uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = rotl(_s[3], 45);
    return result;
}

// The shift keeps 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53.
double Rng::randf() { return double(next_u64() >> 11) * 0x1.0p-53; }

double Rng::randf_range(double from, double to) { return from + (to - from) * randf(); }

int64_t Rng::randi_range(int64_t from, int64_t to) {
    if (from > to) std::swap(from, to);
    // Unsigned arithmetic avoids signed overflow on wide ranges and wraps to 0 for the full one.
    // For 1 to 6 the span is 6, and the loop below redraws the top 4 of the 2^64 values.
    uint64_t span = uint64_t(to) - uint64_t(from) + 1;
    if (span == 0) return int64_t(next_u64());  // the whole 64-bit range
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = next_u64();
    while (r >= limit);
    return int64_t(uint64_t(from) + r % span);
}

double Rng::randfn(double mean, double deviation) {
    // Box-Muller.
    double u1 = randf();
    double u2 = randf();
    // randf() can return 0, whose logarithm is minus infinity.
    if (u1 < 1e-300) u1 = 1e-300;
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}

int64_t Rng::pick_index(size_t size) { return size == 0 ? -1 : randi_range(0, int64_t(size) - 1); }

}  // namespace jv
