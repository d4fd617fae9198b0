#pragma once
// EraGoals: the node "EraGoals" of the world scene that holds the game's progression. For now it
// keeps the current era, the day it began and the story flags; an era change is announced with
// `era_changed`. Goals, chapters, unlocks and the era's end come with the rest of progression.

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "services/era_source.hpp"

namespace jv {

class EraGoals : public Node, public EraSource {
public:
    static constexpr const char* NODE_NAME = "EraGoals";

    EraGoals();
    ~EraGoals() override;

    int era = 1;
    // The clock's day count on which the current era began.
    int era_started_day = 0;
    // Story flags that are set (flag name -> true); never cleared.
    Dictionary flags;

    int current_era() const override { return era; }
    // Moves to era n (at least 1): the day count is noted and `era_changed(n)` announced. The
    // current era again does nothing.
    void set_era(int n);
    void set_flag(const String& flag);
    bool has_flag(const String& flag) const { return flags.get_bool(flag); }

    // Building ids opened by an unlock rule (kept across eras).
    Array _unlocked;
    // False when the building's "era" is above the current era; when the current era's "unlocks"
    // rules name the building, true only once it has been opened; otherwise true.
    bool is_unlocked(const String& building_id) const;
    // The share of the day's expected visitors the era brings; 1.0 on every ordinary day.
    double visitor_factor() const { return 1.0; }

    // {"era", "era_started_day", "flags"}.
    Dictionary snapshot() const;
    // Sets the saved era first (announced, so the villages of that era join), then the fields.
    void restore(const Dictionary& saved);
};

}  // namespace jv
