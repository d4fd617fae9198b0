/*
 * Turns building and monk pointers into list indexes and back by linear search and bounds-checked
 * lookup, so a saved -1 comes back as null.
 */
#include "systems/save/saved_section.hpp"

#include <algorithm>

namespace jv {

int SaveLinks::building_index(const Building* building) const {
    // Without this, null would match the first building that could not be put back.
    if (!building) return -1;
    const auto it = std::find(buildings.begin(), buildings.end(), building);
    return it == buildings.end() ? -1 : int(it - buildings.begin());
}

Building* SaveLinks::building_at(int64_t index) const {
    return index >= 0 && index < int64_t(buildings.size()) ? buildings[size_t(index)] : nullptr;
}

int SaveLinks::monk_index(const Monk* monk) const {
    if (!monk) return -1;
    for (size_t i = 0; i < monks.size(); ++i)
        if (monks[i].get() == monk) return int(i);
    return -1;
}

std::shared_ptr<Monk> SaveLinks::monk_at(int64_t index) const {
    return index >= 0 && index < int64_t(monks.size()) ? monks[size_t(index)] : nullptr;
}

}  // namespace jv
