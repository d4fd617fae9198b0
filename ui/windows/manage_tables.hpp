#pragma once
// The management window's three tables: the monks (duty pickers, a click opens the monk's sheet),
// the temple boys (one toggle per job) and the villages (faith, trend, chips and alms-round counts).
// Each gathers the values it shows (`content`, compared by the window's refresh) and fills the
// window's lines from the world (`fill`). Every choice is a request on the event bus.

#include <memory>
#include <string>

#include "engine/core/variant.hpp"
#include "engine/ui/control.hpp"

namespace jv {

class MonkManager;
class Node;
class PanelContainer;
class VBoxContainer;
class VillageManager;

class ManageTables {
public:
    static constexpr float FAITH_COLUMN = 58.0f;
    static constexpr float ALMS_COLUMN = 78.0f;
    static constexpr float SMALL_ICON = 12.0f;
    static constexpr float LESS_ALPHA = 0.45f;
    static constexpr float PICKER_WIDTH = 104.0f;
    static constexpr float STATE_WIDTH = 230.0f;
    // A table row: 4 inner margin, corner radius 2, transparent unless `back` is given; a ruled row
    // has a 1-wide top rule.
    static void row_style(PanelContainer* row, bool ruled, Color back = Color{0, 0, 0, 0});
    // The era of the world ("EraGoals"), 99 without one.
    static int era_of(const Node* world);
    // "duties.assign_from_era", default 1.
    static int duties_from_era();
    // The ids of a balance list ("duties.choices", "temple_boys.jobs"); empty and logged once when
    // missing or not a list.
    static std::vector<String> balance_ids(const char* section, const char* key);
};

class MonksTable {
public:
    static Array content(const MonkManager* monks);
    static void fill(VBoxContainer* lines, const MonkManager* monks, int era);
};

class BoysTable {
public:
    static Array content(const Array& boys, const String& status);
    static void fill(VBoxContainer* lines, const Array& boys, const String& status);
};

class VillagesTable {
public:
    static Array content(const Array& alms, int monks, int staying, const VillageManager* villages);
    static void fill(VBoxContainer* lines, const Array& alms, int staying, const VillageManager* villages);
};

}  // namespace jv
