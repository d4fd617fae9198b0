/*
 * Keeps one process-wide record of names behind a mutex. The set spots repeats and the vector
 * keeps the order of first sight; note() and reset() change both under one lock, so they hold the
 * same names.
 */
#include "engine/render/art_fallbacks.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace jv {

namespace {

struct State {
    std::mutex mutex;
    std::unordered_set<std::string> names;
    std::vector<std::string> order;
};

// Built on first use, so a call made while other statics are being initialised finds it ready.
State& state() {
    static State s;
    return s;
}

}  // namespace

void ArtFallbacks::note(const std::string& missing_picture) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.names.insert(missing_picture).second) s.order.push_back(missing_picture);
}

int ArtFallbacks::count() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return int(s.order.size());
}

bool ArtFallbacks::has(const std::string& missing_picture) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.names.count(missing_picture) > 0;
}

std::vector<std::string> ArtFallbacks::things() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.order;
}

void ArtFallbacks::reset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.names.clear();
    s.order.clear();
}

}  // namespace jv
