#pragma once
// Rng: one per simulation node, seeded at random unless a test seeds it (xoshiro256**).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace jv {

class Rng {
public:
    Rng();  // random seed
    explicit Rng(uint64_t seed) { set_seed(seed); }

    // Reproducible runs (scenarios, soak tests): while a source seed is set, every generator made
    // or randomized takes its seed from one sequence drawn from it, so the same seed and the same
    // order of creation give the same numbers everywhere. `clear_seed_source` goes back to random.
    static void set_seed_source(uint64_t seed);
    static void clear_seed_source();
    static bool has_seed_source();

    void set_seed(uint64_t seed);
    void randomize();
    uint64_t seed() const { return _seed; }

    uint64_t next_u64();
    uint32_t randi() { return uint32_t(next_u64() >> 32); }
    // [0, 1)
    double randf();
    // [from, to]
    double randf_range(double from, double to);
    // [from, to], either order
    int64_t randi_range(int64_t from, int64_t to);
    // Normal distribution.
    double randfn(double mean = 0.0, double deviation = 1.0);
    // A random index into a list of `size` items; -1 when empty.
    int64_t pick_index(size_t size);

    template <class T>
    const T* pick(const std::vector<T>& items) {
        int64_t i = pick_index(items.size());
        return i < 0 ? nullptr : &items[size_t(i)];
    }
    template <class C>
    void shuffle(C& items) {
        for (size_t i = items.size(); i > 1; --i) {
            size_t j = size_t(randi_range(0, int64_t(i) - 1));
            using std::swap;
            swap(items[i - 1], items[j]);
        }
    }

private:
    uint64_t _s[4] = {};
    uint64_t _seed = 0;
};

}  // namespace jv
