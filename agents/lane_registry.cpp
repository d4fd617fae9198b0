/*
 * Keeps the walkers of each cell in plain lists inside one function-local map, which add() and
 * remove() change and the other calls read. The pointers are not owned, so a walker has to be
 * taken off before it is destroyed.
 */
#include "agents/lane_registry.hpp"

#include <algorithm>

namespace jv {

std::unordered_map<Vec2i, LaneRegistry::List>& LaneRegistry::cells() {
    static std::unordered_map<Vec2i, List> map;
    return map;
}

void LaneRegistry::add(Vec2i cell, Agent* walker) {
    List& list = cells()[cell];
    if (std::find(list.begin(), list.end(), walker) == list.end()) list.push_back(walker);
}

void LaneRegistry::remove(Vec2i cell, Agent* walker) {
    auto it = cells().find(cell);
    if (it == cells().end()) return;
    List& list = it->second;
    auto at = std::find(list.begin(), list.end(), walker);
    if (at != list.end()) list.erase(at);
}

const LaneRegistry::List& LaneRegistry::walkers_at(Vec2i cell) {
    static const List none;
    // Looks with find() instead of [], so asking about an unused cell does not add a list for it.
    auto it = cells().find(cell);
    return it == cells().end() ? none : it->second;
}

int LaneRegistry::count() {
    size_t n = 0;
    for (const auto& [cell, list] : cells()) n += list.size();
    return int(n);
}

std::vector<std::pair<Vec2i, Agent*>> LaneRegistry::entries() {
    std::vector<std::pair<Vec2i, Agent*>> out;
    for (const auto& [cell, list] : cells())
        for (Agent* a : list) out.emplace_back(cell, a);
    return out;
}

}  // namespace jv
