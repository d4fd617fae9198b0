#pragma once
// Advisor: the node "Advisor" of the world scene that looks at three standing troubles once a day
// and, when one has lasted long enough, gives the player a hint as an ordinary notice: the monks'
// calm is disturbed ("calm"), the temple is in debt ("debt"), or a village has long gone without
// the alms round ("unserved_" + the village id, one per joined village). A hint waits its days in a
// row before it speaks, speaks only on a day its trouble holds, and then keeps quiet for the
// cooling-off days however long the trouble lasts.
//
// Settings: balance "advisor" "after_days", "unserved_after_days", "cooldown_days" and
// "village_faith" "fade_after_unserved_days" (all required: a hint whose setting is missing or not
// whole keeps silent, logged; a need below 1 day reads as 1, logged).
//
// Listens: day_passed. Saved as the section "Advisor" (`_streaks`, `_told`).

#include <optional>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class Advisor : public Node, public SavedSection {
public:
    static constexpr const char* NODE_NAME = "Advisor";
    static constexpr const char* CALM = "calm";
    static constexpr const char* DEBT = "debt";
    static constexpr const char* UNSERVED = "unserved_";

    // Where the neighbours are, from this node.
    String monk_manager_path = "../MonkManager";
    String village_manager_path = "../VillageManager";

    Advisor();
    ~Advisor() override;

    // ---- the saved state ----
    // hint key -> days in a row its trouble held.
    Dictionary _streaks;
    // hint key -> the day count on which it last spoke.
    Dictionary _told;

    // The daily look, in order: calm, debt, then each joined village.
    void check();

    // The settings as read; an empty one keeps its hints silent.
    struct Settings {
        std::optional<int> after_days, unserved_after_days, cooldown_days, fade_after_unserved_days;
    };
    // Reads the settings again (at start and on a data reload).
    void read_settings();
    const Settings& settings() const { return _settings; }

    // {"_streaks", "_told"}.
    Dictionary snapshot() const;
    // Keeps the whole values (a streak below 0 reads as 0); the rest is dropped, logged.
    void restore(const Variant& saved);

    String section_key() const override { return NODE_NAME; }
    std::vector<int> restore_steps() const override { return {13}; }
    Variant save_section(const SaveLinks&) const override { return snapshot(); }
    void restore_section(const Variant& saved, const SaveLinks&) override { restore(saved); }

    void enter_tree() override;
    void exit_tree() override;

private:
    // One hint's day: its streak moves on, and it speaks when due.
    void _hint(const String& key, bool holds, const std::optional<int>& need, const String& text);

    Settings _settings;
    std::vector<Connection> _links;
};

}  // namespace jv
