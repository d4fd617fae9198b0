#pragma once
// EventBus: the game's one application-wide channel. Systems announce facts on it (past tense),
// interface parts announce the player's wishes (`_requested`), and `_changed` carries a new state
// to the interface. Nobody who announces knows who listens. Besides the announcements it offers
// only `notify`, the way a notice for the player is posted with its category.

#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "services/building_event.hpp"

namespace jv {

class Building;
class MonkFigure;
class Villager;

class EventBus : public Node {
public:
    // The building announcements carry a BuildingEvent: listeners above buildings/ may take a
    // `Building*`, the services and the map read its `info` and `map` interfaces.
    using BuildingSignal = Signal<BuildingEvent>;

    static constexpr const char* BOOK_FESTIVAL = "festival";
    static constexpr const char* BOOK_EVENT = "event";
    static constexpr const char* BOOK_REQUEST = "request";
    static constexpr const char* BOOK_MONK = "monk";
    static constexpr const char* BOOK_BUILD = "build";
    static constexpr const char* BOOK_FIRST = "first";
    static constexpr const char* BOOK_OTHER = "other";
    // The notice book's filters, in this order.
    static const std::vector<String> BOOK_CATEGORIES;

    EventBus();
    ~EventBus() override;

    // While set, notify posts nothing (the save node sets it during a load).
    bool quiet = false;
    // The category of the notice being announced; "other" outside an announcement.
    String notice_category = BOOK_OTHER;

    // Posts a notice for the player: `notification_posted(text)` with `notice_category` set to the
    // category while it runs.
    void notify(const String& text, const String& category = BOOK_OTHER);

    // ---- data, time and saved games ----
    Signal<> data_reloaded;
    Signal<int> hour_passed;                  // hour
    Signal<int> day_passed;                   // day
    Signal<int> month_passed;                 // month
    Signal<int> year_passed;                  // year
    Signal<bool> wan_phra_changed;            // active
    Signal<int> speed_changed;                // speed_index
    Signal<const String&> festival_day_began; // festival_id
    Signal<const String&> game_setting_changed;  // key
    Signal<> game_loaded;

    // ---- resources ----
    Signal<const String&, double> resource_changed;  // id, value
    Signal<double> funds_flow_changed;                // net_per_day
    Signal<double> faith_flow_changed;                // per_day
    Signal<> debt_rumour_started;

    // ---- eras, quests and the year ----
    Signal<int, const Array&, bool> era_progress_changed;            // era, goals, all_met
    Signal<int, const String&, int> era_petition_changed;            // era, state, days_left
    Signal<> era_petition_card_requested;
    Signal<> era_petition_sent;
    Signal<const Dictionary&> era_completed;                         // summary
    Signal<int> era_changed;                                         // era
    Signal<> era_next_requested;
    Signal<const String&, const String&> era_heading_changed;        // title, tip
    Signal<int, int> era_chapter_changed;                            // era, chapter
    Signal<const Dictionary&> building_unlocks_changed;              // conditions
    Signal<const Dictionary&> year_ended;                            // summary
    Signal<const String&> milestone;                                 // kind
    Signal<const Dictionary&, int, int> quest_changed;               // quest, have, need
    Signal<const Dictionary&> quest_started;                         // quest
    Signal<const Dictionary&> quest_completed;                       // quest
    Signal<const Dictionary&> quest_set_aside;                       // quest
    Signal<> quest_repeat_requested;
    Signal<int> villages_era_changed;                                // era

    // ---- buildings, roads and the map ----
    BuildingSignal building_placed;
    BuildingSignal building_removed;
    BuildingSignal building_moving;
    BuildingSignal building_moved;
    BuildingSignal building_completed;
    BuildingSignal building_upgrade_started;
    BuildingSignal building_upgraded;
    Signal<BuildingEvent, int> building_stage_started;   // building, stage
    Signal<BuildingEvent, int> building_stage_done;      // building, stage
    BuildingSignal building_fully_built;
    BuildingSignal building_progressed;
    BuildingSignal building_visited;
    BuildingSignal building_dirty_changed;
    Signal<const Array&> build_queue_changed;         // projects
    Signal<int64_t, int> build_priority_requested;    // instance_id, delta
    Signal<const Array&, const Array&> roads_changed; // added, removed
    Signal<> walkability_changed;
    Signal<const Array&> forest_cleared;              // cells
    Signal<> temple_founded;
    Signal<Vec2i> camp_placed;                        // cell
    Signal<> calm_changed;
    Signal<double> calm_average_changed;              // value

    // ---- tools, overlays and windows ----
    Signal<const String&> build_tool_requested;       // tool
    Signal<const String&> build_tool_changed;         // tool
    Signal<const String&> build_tray_changed;         // zone
    Signal<> calm_overlay_toggle_requested;
    Signal<bool> calm_overlay_visibility_changed;     // visible
    Signal<const String&> overlay_mode_changed;       // mode
    Signal<> icon_legend_toggle_requested;
    Signal<bool> icon_legend_visibility_changed;      // visible
    Signal<Vec2i> camera_focus_requested;             // cell
    Signal<const String&> ui_opened;                  // what
    Signal<> tutorial_requested;
    Signal<> tutorial_part1_done;
    Signal<MonkFigure*> monk_sheet_requested;         // figure

    // ---- villages and visitors ----
    Signal<Villager*> villager_left;                                      // villager
    Signal<const String&, double, double> villager_donated;               // village_id, funds, faith
    Signal<const String&, double> bodhi_wai_made;                         // village_id, faith
    Signal<const String&, const String&> villager_need_unmet;             // village_id, need
    Signal<const String&, const String&, Vec2> villager_need_met;         // village_id, need, at
    Signal<const String&> sanghathan_offered;                             // village_id
    Signal<Vec2, double, double> merit_made;                              // at, funds, faith
    Signal<const String&> village_changed;                                // village_id
    Signal<> villages_changed;
    Signal<const Dictionary&> faith_ledger_changed;                       // yesterday
    Signal<int, int> visitor_stats_changed;                               // today, on_map
    Signal<> visitors_planned;

    // ---- food and the alms round ----
    Signal<const String&, double> food_offered;        // village_id, share
    Signal<double> food_received;                      // portions
    // food_today, need, last_ratio, stores, last_leftover
    Signal<double, double, double, double, double> food_changed;
    Signal<MonkFigure*, Vec2i> alms_set_out;                       // monk, village_cell
    Signal<MonkFigure*, const String&> alms_received;              // monk, village_id
    Signal<MonkFigure*, const String&, double> alms_returned;      // monk, village_id, food
    Signal<const Array&, int, int> alms_plan_changed;              // villages, monks, staying
    Signal<const String&, int> alms_count_requested;               // village_id, count

    // ---- monks, temple boys and requests ----
    Signal<const Dictionary&> monks_changed;                 // summary
    Signal<int> monks_ordained;                              // n
    Signal<MonkFigure*, const String&> monk_duty_requested;  // figure, duty
    Signal<const Array&> boys_changed;                       // boys
    Signal<const String&, int> boy_request_status_changed;   // status, free_beds
    Signal<int, const String&> boy_job_requested;            // boy_id, job
    Signal<const String&, int> transfer_status_changed;      // status, free_kutis
    Signal<const Array&> requests_changed;                   // requests
    Signal<int, const String&> request_answered;             // request_id, option_id

    // ---- notices and the book ----
    Signal<const String&> notification_posted;               // text (category in notice_category)
    Signal<const String&, const String&> book_written;       // text, category

    // ---- festivals and rites ----
    Signal<const String&, int, const Array&> festival_checklist_changed;  // festival_id, days, items
    Signal<const String&> festival_card_requested;                        // festival_id
    Signal<const String&, Vec2i> festival_scene_changed;                  // kind, cell
    Signal<int, int, bool> rains_monks_changed;                           // count, required, in_rains
    Signal<const String&> kathin_accepted;                                // village_id
    Signal<> consecration_done;
    Signal<const String&, const String&, const Array&> ordination_done;   // title, body, lines

    // ---- events and weather ----
    Signal<const String&, const Dictionary&> event_begun;                   // event_id, context
    Signal<const String&, const Dictionary&> event_started;                 // event_id, context
    Signal<const String&> event_choice_made;                                // choice_id
    Signal<const String&, const String&, const Dictionary&> event_chosen;   // event_id, choice_id, context
    Signal<const String&, const String&> event_resolved;                    // event_id, result
    Signal<bool> rain_changed;                                              // raining

    // ---- developer panel ----
    Signal<int> debug_spawn_villagers_requested;  // count
    Signal<> debug_add_monk_requested;
    Signal<> debug_offer_transfer_requested;
    Signal<> debug_offer_funeral_requested;
    Signal<> debug_offer_boy_requested;
    Signal<> debug_unlock_all_requested;
    Signal<> debug_next_era_requested;
    Signal<> debug_event_requested;
};

}  // namespace jv
