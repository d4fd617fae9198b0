#pragma once
// MapProps: puts one of the small map props on the map by its kind, for the scenario harness and the
// map picture tool (the systems that own props in play make their own). Kinds: "krathong",
// "sand_stupa", "sema" (looks "pit", "gilded", "sema"), "funeral", "pha_pa", "rains_candle",
// "klot". The funeral marker goes under "Entities", the rest under "Entities/Agents"; a pha pa tree
// or rains candle replaces the one there before.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class CanvasItem;
class Node;

class MapProps {
public:
    static const std::vector<String>& kinds();
    static const std::vector<String>& sema_looks();
    // The prop put at the cell under the world root, or null with `why` set ("unknown_kind",
    // "unknown_look", "off_map", "no_world").
    static CanvasItem* place(Node* world, const String& kind, Vec2i cell, const String& look, String* why = nullptr);
};

}  // namespace jv
