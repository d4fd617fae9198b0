#pragma once
// Quests: the node "Quests" of the world scene that leads the player through a chain of small tasks,
// one at a time (build something, raise a village's faith, set a monk's duty, keep the temple clean
// for a day, seat the holy-day visitors...). Once a day at the offer hour it offers the first quest
// of the data whose conditions hold; it checks the goal on every change that matters; a completed
// quest gives every village faith, tells the player, and the next comes no earlier than the next
// day. A quest that drags on is set aside and comes back later.
//
// The data is data/quests.json ("settings", "quests", "set_aside_line"). Reads the registry, the
// villages, the monks, the alms round and the era goals by path, its siblings "RoadMap",
// "Ordination" and "Consecration" by name (each optional).
// Listens: hour_passed, day_passed, tutorial_part1_done, era_changed, festival_day_began,
// villager_need_met, villager_need_unmet, and (one check at the end of the frame) building_placed,
// building_completed, building_upgraded, ordination_done, alms_plan_changed, monks_changed.
// Announces: quest_started, quest_changed, quest_completed, quest_set_aside.

#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class AlmsRound;
class BuildingRegistry;
class EraGoals;
class MonkManager;
class VillageManager;

class Quests : public Node, public SavedSection {
public:
    static constexpr const char* NODE_NAME = "Quests";
    // The goal types a quest may have.
    static constexpr const char* GOAL_TYPES[] = {"built",        "village_faith", "sala_seats",  "duty_set",
                                                 "side_gate",    "upgraded",      "ordained",    "alms_every_village",
                                                 "calm_good",    "wan_phra_seats", "clean_day",  "festival_ready"};

    String registry_path = "../Entities/Buildings";
    String village_manager_path = "../VillageManager";
    String monk_manager_path = "../MonkManager";
    String alms_round_path = "../AlmsRound";
    String era_goals_path = "../EraGoals";

    Quests();
    ~Quests() override;

    // ---- the data ----
    static Dictionary settings();
    static Array all_quests();
    // The first quest with the id, or an empty record.
    static Dictionary find(const String& id);
    // The settings' clean-day hours, checked: from <= to, both inside the day (else 6 and 20).
    static std::pair<int, int> clean_hours();

    // ---- the state ----
    Dictionary current;
    int started_day = -1;
    Array done_ids;
    Array set_aside_ids;
    Dictionary _back_after;  // id -> first day it may come back
    int next_day = 0;
    int festivals_seen = 0;
    bool needs_tutorial = true;
    bool _lessons_over = false;
    int _seats_met = 0, _seats_missed = 0;
    int last_seated = 0, last_came = 0;
    bool _clean_today = true;
    int _clean_checked = 0;
    bool active = true;

    // ---- questions ----
    std::pair<int, int> progress(const Dictionary& quest) const;
    bool goal_met(const Dictionary& quest) const;
    bool can_start(const Dictionary& quest) const;
    Dictionary next_quest() const;
    // A goal the quests know: a record with one of GOAL_TYPES.
    static bool has_known_goal(const Dictionary& quest);

    // ---- steps ----
    void offer();
    void check();
    void complete();
    void hourly(int hour);
    void daily();

    // ---- saving ----
    String section_key() const override { return NODE_NAME; }
    std::vector<int> restore_steps() const override { return {27}; }
    Variant save_section(const SaveLinks& links) const override;
    void restore_section(const Variant& saved, const SaveLinks& links) override;
    // Quiet while a saved game is put back: nothing offered until the section comes.
    void load_begins() override { active = false; }

    void enter_tree() override;
    void exit_tree() override;

private:
    BuildingRegistry* _registry() const;
    VillageManager* _villages() const;
    MonkManager* _monks() const;
    AlmsRound* _alms() const;
    EraGoals* _era_goals() const;
    int _era() const;
    int _today() const;
    bool _is_set_aside(const String& id) const;
    bool _is_done(const String& id) const;
    void _set_aside_step();
    void _emit();
    void _queue_check();
    void _festival_began();
    void _era_changed(int era);
    bool _temple_clean_now() const;
    bool _has_cleanable() const;

    std::vector<Connection> _links;
    bool _check_queued = false;
};

}  // namespace jv
