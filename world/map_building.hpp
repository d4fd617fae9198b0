#pragma once
// MapBuilding: what the map model (road map, calm map, pathfinding) reads of a building it hears of
// on the bus: the cells it covers and its entrance side, whether it is finished and needs a road,
// and its definition (whether it can be walked on, its calm effect). The building (buildings/)
// implements it and the bus's building announcements carry it (services/building_event.hpp), so
// world/ never includes buildings/.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "services/building_info.hpp"

namespace jv {

class MapBuilding : public BuildingInfo {
public:
    virtual Vec2i anchor() const = 0;
    virtual Vec2i size() const = 0;
    // Row by row from the anchor.
    virtual std::vector<Vec2i> cells() const = 0;
    // The step out of the entrance side.
    virtual Vec2i front_step() const = 0;
    virtual bool is_complete() const = 0;
    virtual bool needs_access() const = 0;
    virtual Dictionary definition() const = 0;
    virtual double upgrade_effect(const String& key) const = 0;
};

// A weak hold on a map building: null once the building is freed.
class MapBuildingRef {
public:
    MapBuildingRef() = default;
    explicit MapBuildingRef(MapBuilding* b) { reset(b); }
    void reset(MapBuilding* b = nullptr) {
        _ptr = b;
        _life.reset(b ? &b->as_object() : nullptr);
    }
    MapBuilding* get() const { return _life.valid() ? _ptr : nullptr; }
    bool valid() const { return get() != nullptr; }

private:
    ObjectRef _life;
    MapBuilding* _ptr = nullptr;
};

}  // namespace jv
