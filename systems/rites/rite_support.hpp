#pragma once
// The small questions every rite asks as it runs: whether a node it holds is still in the world,
// and the clock's day, hour count and day length (safe with no clock, as in some tests).

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/text/translation_server.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"

namespace jv::rite {

// In the tree and not about to be freed.
inline bool live(const Node* n) { return n && n->is_inside_tree() && !n->is_queued_for_deletion(); }

// The clock's day count (0 without a clock).
inline int today() {
    const GameClock* c = game_clock();
    return c ? c->total_days : 0;
}

// Hours since the game began (0 without a clock).
inline double now() {
    const GameClock* c = game_clock();
    return c ? c->absolute_hours() : 0.0;
}

// Hours in a day, at least 1 (24 without a clock).
inline int hours_per_day() {
    const GameClock* c = game_clock();
    return c ? std::max(c->hours_per_day(), 1) : 24;
}

// A text with its {placeholders} filled.
inline String fill(const String& text, const std::vector<std::pair<String, Variant>>& values) {
    return TranslationServer::format(text, values);
}

}  // namespace jv::rite
