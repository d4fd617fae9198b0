#pragma once
// BuildingEvent: what the bus's building announcements carry: the building itself, for the folders
// that know the class (buildings/ and above; a listener may simply take `Building*`), and the same
// building as the small interfaces the lower folders read: `BuildingInfo` for the services and
// `MapBuilding` (world/map_building.hpp) for the map model. It is made from a `Building*` where the
// class is known, that is on the announcer's side.

#include <cstddef>

namespace jv {

class Building;
class BuildingInfo;
class MapBuilding;

struct BuildingEvent {
    Building* building = nullptr;
    const BuildingInfo* info = nullptr;
    MapBuilding* map = nullptr;

    BuildingEvent(std::nullptr_t = nullptr) {}
    template <class B>
    BuildingEvent(B* b) : building(b), info(b), map(b) {}

    operator Building*() const { return building; }
};

}  // namespace jv
