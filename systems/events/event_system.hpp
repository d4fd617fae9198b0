#pragma once
// EventSystem: the node "EventSystem" of the world scene that brings the temple its random events
// and crises. Once a day, at the settings' hour, it may start one crisis or one random event whose
// conditions hold; other systems start named events at any moment (the money rumour when the
// temple stays in debt, the era-two story). An open event carries a context (its village, a second
// village, perhaps a building, a duration), has applied its immediate effects and waits for the
// player's choice; only one event is open at a time, and it closes only through an enabled choice.
//
// The context is one shared dictionary: `event_begun`, `event_started` and `event_chosen` of one
// event carry the same object, so a key a listener sets is seen when the choice is applied. It
// holds plain values only: the building is its object id (0 for none).
//
// Listens: hour_passed (the roll), day_passed (end of the money rumour), debt_rumour_started,
// event_choice_made, debug_event_requested, data_reloaded; announces: event_begun, event_started,
// event_chosen, book_written, event_resolved.

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class VillageManager;

class EventSystem : public Node {
public:
    static constexpr const char* NODE_NAME = "EventSystem";
    static constexpr const char* RANDOM = "random";
    static constexpr const char* CRISIS = "crisis";
    static constexpr const char* MONEY_RUMOUR = "money_rumour";
    // The choice added when an event offers none that may be taken.
    static constexpr const char* CLOSE_CHOICE = "ok";

    // The daily roll's settings, checked.
    struct Settings {
        int hour = 8;
        int min_gap_days = 5;
        int cooldown_days = 30;
        int crisis_earliest_day = 0;
        int crisis_max_per_year = 1;
        double crisis_chance_per_day = 0.0;
        double crisis_later_factor = 1.0;
        double random_chance_per_day = 0.0;
        int quiet_days_around_festival = 1;
        bool quiet_in_kathin_season = true;
        double help_faith_often = 70.0;
    };

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String village_manager_path = "../VillageManager";
    String era_goals_path = "../EraGoals";
    String monk_manager_path = "../MonkManager";
    String temple_boys_path = "../TempleBoys";
    String festival_path = "../FestivalSystem";
    String ordination_path = "../Ordination";
    String cleanliness_path = "../Cleanliness";
    String food_path = "../FoodSystem";

    EventSystem();
    ~EventSystem() override;

    // ---- state (saved but for `current`) ----
    // Empty, or {"id", "context"} of the open event.
    Dictionary current;
    // {"id", "kind", "day", "choice"} per started event, in order.
    Array history;
    int _last_day = -1000;
    Dictionary _last_seen;       // event id -> day of its last start
    Dictionary _crises_by_year;  // year (int) -> crises started
    Rng rng;

    // ---- the run's own rules (a scripted run sets them) ----
    // Merged over the data's settings.
    Dictionary extra_settings;
    // When not empty, the roll picks only among these ids.
    std::vector<String> only;
    // Takes the first enabled choice as soon as an event opens (long runs without a player).
    bool auto_first = false;
    void set_extra_settings(const Dictionary& settings, const std::vector<String>& only_ids);
    const Settings& settings() const { return _settings; }

    // ---- operations ----
    String roll();
    bool is_quiet_day() const;
    bool can_happen(const Dictionary& entry) const;
    bool requirement_met(const String& name) const;
    bool start(const String& event_id, const Dictionary& given = Dictionary());
    void choose(const String& choice_id);
    String fill(const String& text, const Dictionary& context) const;
    // The choice records of the entry against the context: {"id", "label", "enabled", "needs",
    // "effects", "parts"}; a closing "ok" choice is added when no record may be taken.
    Array choices_for(const Dictionary& entry, const Dictionary& context = Dictionary()) const;
    // The effect dictionary with the faith numbers the villages would really see now.
    Dictionary shown_effects(const Dictionary& effects, const Dictionary& context) const;
    // The building the context names, or none (also when it has been freed).
    Building* context_building(const Dictionary& context) const;
    // A fire target: the first usable kitchen, else a finished building drawn at random (no
    // temple yard, pond or tree); none when there is no such building.
    Building* fire_target();

    // ---- saving ----
    // {"history", "_last_day", "_last_seen", "_crises_by_year"}.
    Dictionary snapshot() const;
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

private:
    void _read_settings();
    int _today() const;
    int _year() const;
    int _era() const;
    int _crises_this_year() const;
    Dictionary _make_context(const Dictionary& entry);
    String _pick(const String& kind);
    void _rumour_started();
    void _day_passed();
    void _debug_next();
    void _apply(const Dictionary& effects, const Dictionary& context, const String& source);
    BuildingRegistry* _registry() const;
    VillageManager* _villages() const;

    Settings _settings;
    size_t _debug_index = 0;
    std::vector<Connection> _links;
};

}  // namespace jv
