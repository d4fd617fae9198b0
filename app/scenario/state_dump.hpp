#pragma once
// StateDump: the state of a scenario run as one value with its keys in a fixed order: "clock",
// "resources", "terrain", "roads", "buildings" (the systems' own save records), "calm" (the
// average and each kuti's cell and calm), "walkers", "modifiers" and "log" (the counts of error
// and warning lines). The same file and seed give the same dump byte for byte.

#include "engine/core/variant.hpp"

namespace jv {

class ScenarioRunner;

class StateDump {
public:
    static Dictionary make(const ScenarioRunner& run);
    // Indented JSON with a final line break.
    static String to_json(const Dictionary& dump);
    // The value at a dotted path ("clock.total_days", "buildings.buildings.3.id"): dictionary keys
    // and list indices, cells written "x,y" ("terrain.34,20"); nil when the path leads nowhere.
    static Variant at(const Dictionary& dump, const String& path);
};

}  // namespace jv
