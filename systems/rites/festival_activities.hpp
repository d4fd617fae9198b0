#pragma once
// The festival-day scenes: on a festival's day the crowd gathers at its place and the kind's scene
// plays out (a candle procession round the hall, an alms line, sand stupas, krathongs...). Node
// "FestivalActivities", right after "FestivalSystem".
//
// What other parts read: the running scene (the calendar shows its kind and name), the goers on the
// map (no save while a crowd is out) and the kinds' settings.

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"

namespace jv {

class FestivalGoer;

class FestivalActivities : public Node {
public:
    static constexpr const char* NODE_NAME = "FestivalActivities";

    FestivalActivities();

    // The festival settings' "scene_kinds" entry of `kind` (with its localised "name_" fields), or
    // an empty record.
    static Dictionary kind_settings(const String& kind);

    // The running festival-day scene ({"kind", "name", ...}); empty when none runs.
    const Dictionary& scene() const { return _scene; }
    // The festival goers on the map, held weakly.
    const std::vector<WeakRef<FestivalGoer>>& goers() const { return _goers; }
    // How many of them still exist.
    int live_goers() const;

protected:
    Dictionary _scene;
    std::vector<WeakRef<FestivalGoer>> _goers;
};

}  // namespace jv
