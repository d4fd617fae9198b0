#pragma once
// BuildingInfo: what the services may know of a building they hear of on the bus: its definition
// id, and the object it is (to keep a weak hold on it). The building (buildings/) implements it, so
// the services never include it, in the way `FaithProvider` keeps them ignorant of villages.

#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class BuildingInfo {
public:
    virtual ~BuildingInfo() = default;
    virtual const String& building_id() const = 0;
    // The building as an object, for weak references.
    virtual Object& as_object() = 0;
    virtual const Object& as_object() const = 0;
};

}  // namespace jv
