#pragma once
// The one shape every saved system shares: a section of the save file under its own key, written by
// the system and given back to it at its place in the loading order. The save node finds the
// implementers in the group "saved_sections" under the world's root, so a system absent from the
// world writes nothing and is given nothing.
//
// Buildings and monks are never written as themselves: a link is the index into the save's
// building list (the registry's children in order) or into the roster. `SaveLinks` turns one into
// the other, both ways; an index outside the lists, or a building that could not be put back, gives
// none.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class Building;
struct Monk;

struct SaveLinks {
    // When saving, the registry's buildings in child order; when loading, the restored list in the
    // saved order, null where a building could not be put back.
    std::vector<Building*> buildings;
    // The roster in order (saved, or restored).
    std::vector<std::shared_ptr<Monk>> monks;

    // The index of `building` in `buildings`, -1 when it is not there (or null).
    int building_index(const Building* building) const;
    // The building at `index`, null when out of range or skipped.
    Building* building_at(int64_t index) const;
    // The index of `monk` on the roster, -1 when he is not on it (or null).
    int monk_index(const Monk* monk) const;
    // The monk at `index`, null when out of range.
    std::shared_ptr<Monk> monk_at(int64_t index) const;
};

class SavedSection {
public:
    static constexpr const char* GROUP = "saved_sections";

    virtual ~SavedSection() = default;

    // The section's key in the save file ("Quests", "YearBook", ...).
    virtual String section_key() const = 0;
    // The steps of the loading order at which the section is given back (a section given back twice,
    // as the year book is, lists both); `restore_section` runs once at each.
    virtual std::vector<int> restore_steps() const = 0;
    // The section as plain values (deep copies: the save never shares a list with the system).
    virtual Variant save_section(const SaveLinks& links) const = 0;
    // Gives the section back; `saved` is nil when the file has no such section (an older save), and
    // the system then takes its defaults.
    virtual void restore_section(const Variant& saved, const SaveLinks& links) = 0;
    // Step 2 of loading, before anything comes back: a system that would act on the rebuilding
    // world (the quests offering things) goes quiet until its section arrives.
    virtual void load_begins() {}
};

}  // namespace jv
