#pragma once
// EraGoals: the node "EraGoals" of the world scene that holds the game's progression: the current
// era and its chapter, the era's goals and how far each is met, the story flags that other systems
// set and read, which buildings are open for building, and how an era ends (a petition granted
// after some days, or a day of celebration).
//
// Everything is recomputed by `refresh()` on a fixed set of triggers and announced on the bus:
// building_unlocks_changed, era_heading_changed, era_progress_changed and era_petition_changed
// at every refresh, in that order; era_changed, era_chapter_changed, era_completed and book lines
// when they happen. The goal panel, the build dock and the era cards only listen.
//
// The era settings come from the balance section "era_goals" (one entry per era, "1", "2", ...),
// the building rules from "unlocks", the celebration's texts from the era-two story data. They are
// read once at start and again on a data reload; what is malformed is logged and skipped there.
//
// Listens: hour_passed, day_passed, building_completed/upgraded/stage_done (refresh at once),
// building_placed/removed and monks_changed (refresh at the end of the frame), monks_ordained,
// era_petition_sent, era_next_requested, debug_unlock_all_requested, debug_next_era_requested,
// data_reloaded.

#include <optional>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "services/era_source.hpp"

namespace jv {

class BuildingRegistry;

class EraGoals : public Node, public EraSource {
public:
    static constexpr const char* NODE_NAME = "EraGoals";
    static constexpr const char* PETITION = "petition";
    static constexpr const char* CELEBRATION = "celebration";
    static constexpr int DEFAULT_PETITION_WAIT_DAYS = 5;
    static constexpr int DEFAULT_CELEBRATION_WAIT_DAYS = 1;
    static constexpr int DEFAULT_CELEBRATION_END_HOUR = 18;

    // Where the building registry is, from this node.
    String registry_path = "../Entities/Buildings";

    EraGoals();
    ~EraGoals() override;

    // ---- the saved state ----
    int era = 1;
    // Counted from 1; one past the last chapter once every chapter is done.
    int chapter = 1;
    // The clock's day count on which the current era began.
    int era_started_day = 0;
    // The era-ready notice was posted in this era.
    bool announced = false;
    // The day the petition (or the celebration) was sent; -1 for none.
    int petition_day = -1;
    // The era is complete.
    bool granted = false;
    // Monks counted as keeping the rains retreat in this era.
    int rains_count = 0;
    // Story flags that are set (flag name -> true); never cleared.
    Dictionary flags;
    // Buildings opened by an unlock rule (building id -> true); never cleared.
    Dictionary _unlocked;

    int current_era() const override { return era; }

    // ---- goals and chapters ----
    // The current chapter's goals while in a chapter, else the era's: records {"key", "label",
    // "name", "note", "have", "need", "met"}. Building the era's list also counts the monks of the
    // rains.
    Array goals();
    bool in_chapter() const;
    // Not in a chapter, the era has goals, and all are met.
    bool is_ready();
    // The localised name of chapter n of the current era ("" when it has none).
    String chapter_name(int n = -1) const;
    String heading() const;
    String heading_tip() const;
    // Buildings at level 2 or more.
    int upgraded_count() const;

    // ---- flags and unlocks ----
    void set_flag(const String& flag);
    bool has_flag(const String& flag) const { return flags.get_bool(flag); }
    // False when the building's "era" is above the current era; when the current era's rules name
    // the building, true only once it has been opened; otherwise true.
    bool is_unlocked(const String& building_id) const;
    // What still keeps the building shut ("" when open).
    String unlock_condition(const String& building_id) const;

    // ---- the cycle ----
    // Chapters, unlocks, then the heading, progress, ready notice and petition state announced.
    void refresh();
    // Moves to era n (at least 1): petition, chapter and rains count start again, the day is noted,
    // `era_changed(n)` announced and a refresh follows. The current era again does nothing.
    void set_era(int n);

    // ---- the era's end ----
    // The current era ends by a celebration day rather than a petition (panel and node agree).
    bool ends_by_celebration() const;
    // "granted", "waiting", "ready" or "".
    String petition_state();
    int petition_days_left() const;
    // Days between sending and the grant (or the celebration day).
    int petition_wait() const;
    void send_petition();
    // After the grant, on to the next era; else nothing.
    void next_era();
    bool celebration_today() const;
    // The share of the day's expected visitors the era brings: raised on a celebration day.
    double visitor_factor() const;
    // {"era", "days", "monks", "buildings", "villages"} and from era 2 "ordained" and "stars".
    Dictionary summary() const;
    // The celebration's story text in the current language ("" when missing, logged once).
    String story_text(const String& field) const;

    // ---- saving ----
    // The nine fields by name.
    Dictionary snapshot() const;
    // The saved era first (announced, so the listeners of an era change act), then the fields.
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

    // ---- the settings as read ----
    struct Count {
        String id;
        int n = 0;
    };
    struct Chapter {
        std::vector<Count> faith_village, placed, stages, buildings;
        std::optional<int> upgrades, side_gates, ordinations;
        std::vector<String> flags;
        bool has_goals() const;
    };
    struct Era {
        std::vector<Chapter> chapters;  // up to the first empty record
        std::optional<int> monks, monks_in_rains, faith, faith_each_village, renown, stars, ordinations;
        std::vector<Count> buildings;
        bool ordination_counts_rains = false;
        bool by_celebration = false;
        int wait_days = DEFAULT_CELEBRATION_WAIT_DAYS;
        int end_hour = DEFAULT_CELEBRATION_END_HOUR;
        double visitors = 1.0;
        bool has_goals() const;
    };
    struct Rule {
        String id;
        int building_era = 1;
        std::optional<int> faith, monks, chapter;
        String flag;
    };
    // Reads the settings again from the data (at start and on a reload).
    void read_settings();
    const Era& era_settings(int n) const;
    const std::vector<Rule>& rules(int n) const;

private:
    // Completes the chapters that are met; the goals of the chapter it stops in (empty when the
    // era has no chapter left).
    Array _advance_chapters();
    void _check_unlocks();
    bool _rule_reached(const Rule& rule) const;
    void _goal(Array& out, const String& key, const String& text_key, int have, int need,
               const String& note = {}, std::optional<bool> met = {}) const;
    void _chapter_goals(Array& out, const Chapter& c) const;
    void _era_goals(Array& out);
    void _count_rains();
    void _on_day();
    void _on_hour(int hour);
    void _on_ordained();
    void _notify(const String& text, const char* category) const;
    BuildingRegistry* _registry() const;
    Node* _sibling(const char* name) const;
    int _monks() const;
    double _faith() const;

    struct ConditionsKey {
        int era = 0, chapter = 0, monks = 0;
        long faith = 0;
        size_t flags = 0, unlocked = 0;
        int restores = 0;
        String locale;
        bool operator==(const ConditionsKey&) const = default;
    };
    ConditionsKey _conditions_key;
    mutable std::vector<Dictionary> _goal_cache;
    Dictionary _conditions;
    bool _conditions_made = false;
    int _restores = 0;

    int _petition_wait_days = DEFAULT_PETITION_WAIT_DAYS;
    std::vector<std::pair<int, Era>> _eras;
    std::vector<std::pair<int, std::vector<Rule>>> _rules;
    std::vector<Connection> _links;
    // A refresh is waiting for the end of the frame: later triggers of the same frame join it.
    bool _refresh_queued = false;
    void _refresh_later();
};

}  // namespace jv
