/*
 * Holds the table of actions a scenario file can name, the test of their fields and the functions
 * that carry them out. A step is looked up with find, its fields are tested with check, and then
 * the function in its Def runs against the live world. The functions rely on check having passed,
 * since they read their arguments without testing types again. They return an empty string when
 * done or a short reason word when refused; expect and round_trip report a mismatch through
 * run.fail instead. Other harness files add their own rows to the same table.
 */
#include "app/scenario/scenario_actions.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/scenario/festival_harness.hpp"
#include "app/scenario/progression_harness.hpp"
#include "app/scenario/save_harness.hpp"
#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "app/scenario/scenario_walker.hpp"
#include "app/scenario/state_dump.hpp"
#include "buildings/build_command.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/rng.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "systems/people/monk_manager.hpp"
#include "ui/tools/placement_controller.hpp"
#include "services/game_clock.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/events/event_system.hpp"
#include "world/iso_grid.hpp"
#include "world/map_props.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

using Field = ScenarioActions::Field;

// Accepts a cell value or a list of two whole numbers, so [3, 4] passes while [3] and [3, 4.5] do
// not. The bound of 1e9 keeps both numbers inside the range of a 32-bit integer.
bool is_cell(const Variant& v) {
    if (v.is_vec2i()) return true;
    if (!v.is_array()) return false;
    const Array a = v.as_array();
    return a.size() == 2 && a.at(0).is_whole() && a.at(1).is_whole() && std::abs(a.at(0).as_float()) < 1e9 &&
           std::abs(a.at(1).as_float()) < 1e9;
}

// Keeps the order of the file, which matters to a road. The entries are converted without a test,
// as check has already looked at each one.
std::vector<Vec2i> cells_of(const Dictionary& a, const char* key) {
    std::vector<Vec2i> out;
    for (const Variant& v : a.get_array(key)) out.push_back(v.as_cell());
    return out;
}


// Gives null for a missing registry as well as for an empty cell, so callers answer "no_building"
// to both. A building returned here also proves that the registry exists, which is why callers
// then use run.registry() without testing it.
Building* building_at(ScenarioRunner& run, const ScenarioAction& a, const char* key = "cell") {
    BuildingRegistry* reg = run.registry();
    return reg ? reg->building_at(a.args.get_cell(key)) : nullptr;
}

// ---- the map ----

String do_found(ScenarioRunner& run, const ScenarioAction& a) {
    RoadMap* roads = run.roads();
    if (!roads) return "no_road_map";
    // A gate already set means the temple has been founded, and that can happen once per world.
    if (roads->gate != RoadMap::NO_CELL) return "founded";
    // The plan is worked out first and carries its own reason when the cell will not do. Nothing
    // on the map changes until found is called with it.
    const RoadMap::FoundingPlan plan = roads->founding_plan(a.args.get_cell("cell"));
    if (!plan.ok) return plan.reason;
    if (!roads->found(plan)) return "refused";
    // The first monk pitches his camp inside, as the founding's second step does.
    if (a.args.has("camp")) {
        // The founding has already been made at this point, so a missing roster is reported with
        // the gate and grounds in place.
        MonkManager* monks = run.world()->get<MonkManager>("MonkManager");
        if (!monks) return "no_monk_roster";
        monks->place_camp(a.args.get_cell("camp"));
    }
    // The scripted founding stands in for the player's: the founding flow is not needed any more.
    if (Node* flow = run.world()->get_node("Founding")) flow->queue_free();
    return {};
}

String do_place(ScenarioRunner& run, const ScenarioAction& a) {
    BuildingRegistry* reg = run.registry();
    if (!reg) return "no_registry";
    const String id = a.args.get_string("id");
    const Vec2i cell = a.args.get_cell("cell");
    const int facing = int(a.args.get_int("facing", 0));
    const bool free = a.args.get_bool("free"), instant = a.args.get_bool("instant");
    PlaceCommand command(*reg, id, cell, facing, free, instant);
    // The check supplies a readable reason, while apply can only say yes or no. Asking in this
    // order keeps the plain "refused" for what the check did not foresee. The move, road and side
    // gate actions follow the same pattern.
    if (String why = command.check(); !why.empty()) return why;
    return command.apply() ? String() : String("refused");
}

String do_demolish(ScenarioRunner& run, const ScenarioAction& a) {
    Building* b = building_at(run, a);
    if (!b) return "no_building";
    if (!BuildingRegistry::can_demolish(*b)) return "cannot_demolish";
    run.registry()->demolish(b);
    return {};
}

String do_move(ScenarioRunner& run, const ScenarioAction& a) {
    Building* b = building_at(run, a);
    if (!b) return "no_building";
    const Vec2i to = a.args.get_cell("to");
    // A move that names no facing keeps the building's present one, unlike a placement, where it
    // defaults to 0.
    const int facing = int(a.args.get_int("facing", b->facing()));
    MoveCommand command(*run.registry(), b, to, facing);
    if (String why = command.check(); !why.empty()) return why;
    return command.apply() ? String() : String("refused");
}

String do_upgrade(ScenarioRunner& run, const ScenarioAction& a) {
    Building* b = building_at(run, a);
    if (!b) return "no_building";
    // The registry's reason is returned as it stands, and the upgrade is tried only when there is
    // none.
    if (String why = run.registry()->upgrade_check(*b); !why.empty()) return why;
    return run.registry()->upgrade(b) ? String() : String("refused");
}

String do_next_stage(ScenarioRunner& run, const ScenarioAction& a) {
    Building* b = building_at(run, a);
    if (!b) return "no_building";
    if (String why = run.registry()->stage_check(*b); !why.empty()) return why;
    return run.registry()->build_next_stage(b) ? String() : String("refused");
}

String do_road(ScenarioRunner& run, const ScenarioAction& a) {
    RoadMap* roads = run.roads();
    if (!roads) return "no_road_map";
    // The whole list goes into one command, so it is checked and applied as a unit and not cell by
    // cell.
    const std::unique_ptr<MapCommand> command = BuildCommand::road(*roads, cells_of(a.args, "cells"));
    if (String why = command->check(); !why.empty()) return why;
    return command->apply() ? String() : String("refused");
}

String do_side_gate(ScenarioRunner& run, const ScenarioAction& a) {
    RoadMap* roads = run.roads();
    if (!roads) return "no_road_map";
    const std::unique_ptr<MapCommand> command = BuildCommand::gate(*roads, a.args.get_cell("cell"));
    if (String why = command->check(); !why.empty()) return why;
    return command->apply() ? String() : String("refused");
}

// A player's drag with a tool of the placement controller, from one cell to another: a road from
// its start to its end, a box or rectangle between its corners, a move from the building to its new
// cell, a side gate or a building at the end cell. The hand is empty afterwards.
String do_tool(ScenarioRunner& run, const ScenarioAction& a) {
    auto* pc = run.world() ? run.world()->get<PlacementController>(PlacementController::NODE_NAME) : nullptr;
    EventBus* events = bus();
    if (!pc || !events) return "no_controller";
    const String tool = a.args.get_string("tool");
    // Without a start the drag begins and ends on the same cell: with "to" [4, 5] a rectangle
    // covers that one cell.
    const Vec2i from = a.args.has("from") ? a.args.get_cell("from") : a.args.get_cell("to");
    const Vec2i to = a.args.get_cell("to");
    // The request is sent only when the tool is not in hand yet, because asking for the tool
    // already held puts it down, as the last step here makes use of.
    if (pc->tool() != tool) events->build_tool_requested.emit(tool);
    // The controller may decline the request, so its own state is read back to see whether the
    // tool was taken up.
    if (pc->tool() != tool || tool.empty()) return "no_tool";
    const bool rect = tool == PlacementController::DEMOLISH || PlacementController::paints_rect(tool);
    if (rect) {
        pc->begin_rect(from);
        pc->end_rect(to);
    } else if (tool == PlacementController::ROAD || tool == PlacementController::MOVE) {
        // A road and a move take two clicks, the first fixing the start or the building and the
        // second the end or the new cell, so the order counts.
        pc->_apply_at(from);
        pc->_apply_at(to);
    } else {
        // Other tools act on a single cell, and "from" plays no part.
        pc->_apply_at(to);
    }
    // Asks for the held tool once more to put it down. If the clicks have already emptied the hand
    // this is skipped, as nothing is left to release. The result is empty whether or not the
    // clicks built anything, so a scenario has to look at the dump to know.
    if (!pc->tool().empty()) events->build_tool_requested.emit(pc->tool());
    return {};
}

String do_unroad(ScenarioRunner& run, const ScenarioAction& a) {
    RoadMap* roads = run.roads();
    if (!roads) return "no_road_map";
    return roads->remove(a.args.get_cell("cell")) ? String() : String("not_removable");
}

String do_clear(ScenarioRunner&, const ScenarioAction& a) {
    std::vector<Vec2i> forest;
    Terrain& ground = terrain();
    // Cells without forest are passed over and not paid for: of five cells with three wooded,
    // three are counted in the cost.
    for (const Vec2i& c : cells_of(a.args, "cells"))
        if (ground.is_forest(c)) forest.push_back(c);
    if (forest.empty()) return "no_forest";
    Resources* r = resources();
    // The funds are taken before any tree goes, so a temple that cannot pay keeps its forest. A
    // missing resources service gives the same reason.
    if (!r || !r->spend_funds(Terrain::clear_cost(int(forest.size())))) return "no_funds";
    ground.clear(forest);
    return {};
}

// Merit funds given to the temple (a scenario's stand-in for a season of donations).
String do_grant(ScenarioRunner&, const ScenarioAction& a) {
    Resources* r = resources();
    if (!r) return "no_resources";
    const double amount = a.args.get_float("amount");
    // Written as a negated comparison so that a value that is not a number is refused together
    // with zero and negatives.
    if (!(amount > 0.0)) return "not_positive";
    r->add_funds(amount);
    return {};
}

String do_builders(ScenarioRunner& run, const ScenarioAction& a) {
    if (!run.registry()) return "no_registry";
    run.registry()->set_builders(int(a.args.get_int("n")));
    return {};
}

String do_speed(ScenarioRunner&, const ScenarioAction& a) {
    GameClock* clock = game_clock();
    const int index = int(a.args.get_int("index"));
    // With four speeds the indices 1 to 3 are accepted. check can refuse an index below 1 when it
    // reads the file, but the upper end depends on the clock and is tested here.
    if (index < 1 || index >= int(clock->speeds().size())) return "no_such_speed";
    clock->set_speed_index(index);
    return {};
}

String do_walkers(ScenarioRunner& run, const ScenarioAction& a) {
    Node* agents = run.agents();
    Pathfinding* paths = run.paths();
    const std::vector<Vec2i>& cells = run.road_cells();
    if (!agents || !paths) return "no_world";
    if (cells.empty()) return "no_roads";
    const int n = int(a.args.get_int("n"));
    // The share of walkers that get a lane, half by default. With n = 4 and 0.5 the loop compares
    // 0.125, 0.375, 0.625 and 0.875 with it, so the first two get a lane and the last two stay at
    // 0.
    const double share = a.args.has("lane") ? std::clamp(a.args.get_float("lane"), 0.0, 1.0) : 0.5;
    // Seeded from the run and the action's place in the scenario, so a repeated run draws the same
    // numbers while two walkers actions in one scenario draw different ones.
    Rng rng(run.seed() * 7919 + uint64_t(a.index));
    for (int i = 0; i < n; ++i) {
        auto w = std::make_unique<ScenarioWalker>(&cells, rng.next_u64());
        w->pathfinding = paths;
        w->walk_speed = 4.0;
        // Every walker with a lane past the share keeps none.
        w->lane = (double(i) + 0.5) / double(n) < share ? rng.randf_range(Agent::LANE_MIN, Agent::LANE_MAX) : 0.0;
        w->set_grid_pos(Vec2(cells[size_t(rng.pick_index(cells.size()))]));
        // The tree takes over ownership, which empties w. The returned pointer is what can still
        // be used, and the walk begins once the walker is among the agents.
        ScenarioWalker* raw = agents->add_child(std::move(w));
        raw->walk_to(cells[size_t(rng.pick_index(cells.size()))]);
    }
    return {};
}

// ---- map props ----

// A prop of the given kind at the cell (a sema stone in its look), as the rites would put it.
String do_prop(ScenarioRunner& run, const ScenarioAction& a) {
    // Handed to the placing call to be filled with its reason. If it comes back empty the action
    // counts as done.
    String why;
    MapProps::place(run.world(), a.args.get_string("kind"), a.args.get_cell("cell"), a.args.get_string("look", ""), &why);
    return why;
}

// ---- for soak runs ----

String do_reload(ScenarioRunner&, const ScenarioAction&) { return data()->reload() ? String() : String("reload_failed"); }

// Picks out the walkers made by do_walkers by their type, looking at the direct children of the
// agents node. Other agents are left alone, and a missing node gives an empty list.
std::vector<ScenarioWalker*> stand_ins(ScenarioRunner& run) {
    std::vector<ScenarioWalker*> out;
    if (Node* agents = run.agents())
        for (Node* n : agents->children())
            if (auto* w = dynamic_cast<ScenarioWalker*>(n)) out.push_back(w);
    return out;
}

// Sends some walkers into finished buildings, as visitors going inside.
String do_enter(ScenarioRunner& run, const ScenarioAction& a) {
    std::vector<Building*> open;
    if (BuildingRegistry* reg = run.registry())
        for (Building* b : reg->buildings())
            if (b->is_complete()) open.push_back(b);
    const std::vector<ScenarioWalker*> walkers = stand_ins(run);
    if (open.empty() || walkers.empty()) return "nobody_or_nowhere";
    // The multiplier differs from those in do_walkers and do_free_walkers, which gives these
    // actions separate seeds for an ordinary run seed.
    Rng rng(run.seed() * 31 + uint64_t(a.index));
    // Walkers and buildings are drawn afresh each time, so one walker can be drawn twice and "n"
    // counts the orders given, not the walkers inside.
    for (int i = 0; i < a.args.get_int("n"); ++i)
        walkers[size_t(rng.pick_index(walkers.size()))]->go_inside(open[size_t(rng.pick_index(open.size()))]);
    return {};
}

// Frees some walkers at once, wherever they are (walking, standing or inside a building).
String do_free_walkers(ScenarioRunner& run, const ScenarioAction& a) {
    std::vector<ScenarioWalker*> walkers = stand_ins(run);
    if (walkers.empty()) return "nobody";
    Rng rng(run.seed() * 131 + uint64_t(a.index));
    // Shuffling and then taking from the front picks different walkers without repeating one, as
    // freeing the same walker twice would be an error.
    rng.shuffle(walkers);
    // The count is raised to at least 0 before the cast, since a negative number would turn into a
    // huge unsigned one, and is then cut to the walkers there are: 10 asked of 3 frees 3.
    const size_t n = std::min(walkers.size(), size_t(std::max<int64_t>(0, a.args.get_int("n"))));
    // Goes over the separate list from stand_ins, so removing children does not disturb the loop.
    for (size_t i = 0; i < n; ++i) run.agents()->remove_child(walkers[i]);
    return {};
}

String do_pause(ScenarioRunner& run, const ScenarioAction& a) {
    // Brought into 1 to 60 frames without complaint: 0 becomes 1 and 600 becomes 60.
    run.pause_for(int(std::clamp<int64_t>(a.args.get_int("frames"), 1, 60)));
    return {};
}

String do_round_trip(ScenarioRunner& run, const ScenarioAction& a) {
    // The round trip returns a description of what differed. That marks the run as failed with the
    // action's number, while the action itself still counts as carried out.
    if (String diff = run.round_trip(); !diff.empty()) run.fail("action " + std::to_string(a.index) + " (round_trip): " + diff);
    return {};
}

String do_dump(ScenarioRunner& run, const ScenarioAction& a) {
    run.write_output(a.args.get_string("file"), StateDump::to_json(run.dump()));
    return {};
}

String do_frame(ScenarioRunner& run, const ScenarioAction& a) {
    run.write_frame(a.args.get_string("file"));
    return {};
}

// Tells whether the found value meets the condition. For some mismatches it also writes a reason
// that the two values alone would not show, and otherwise leaves the reason empty.
bool compare(const Variant& have, const String& op, const Variant& want, String* why) {
    // "has": a text, or an entry of a list, contains the wanted text.
    if (op == "has") {
        // A wanted value that is not a text is turned into one first, since the search is for a
        // piece of text.
        const String part = want.is_string() ? want.as_string() : want.to_string();
        if (have.is_string()) return have.as_string().find(part) != String::npos;
        if (have.is_array())
            for (const Variant& e : have.as_array())
                if (e.is_string() && e.as_string().find(part) != String::npos) return true;
        *why = "no entry holds \"" + part + "\"";
        return false;
    }
    if (op == "==" || op == "!=") {
        bool same = have == want;
        // Numbers are compared by value, so a whole 3 in the dump equals 3.0 in the file.
        if (have.is_number() && want.is_number()) same = have.as_float() == want.as_float();
        // A cell in the dump against [x, y] in the file.
        if (have.is_vec2i() && is_cell(want)) same = have.as_vec2i() == want.as_cell();
        // One line serves both operators: with "!=" and different values it compares false with
        // false and gives true.
        return (op == "==") == same;
    }
    // The ordering operators need numbers on both sides. A missing path ends here too, as nothing
    // is not a number.
    if (!have.is_number() || !want.is_number()) {
        *why = "is not a number";
        return false;
    }
    const double x = have.as_float(), y = want.as_float();
    if (op == "<") return x < y;
    if (op == "<=") return x <= y;
    if (op == ">") return x > y;
    // What is left is ">=". check lets no operator through that is not listed in EXPECT_OPS, so no
    // other one reaches this line.
    return x >= y;
}

String do_expect(ScenarioRunner& run, const ScenarioAction& a) {
    const String path = a.args.get_string("path"), op = a.args.get_string("op");
    // The dump is built anew for this one look, so the value is that of the present moment and not
    // of an earlier dump.
    const Variant have = StateDump::at(run.dump(), path);
    const Variant want = a.args.get("value");
    String why;
    if (!compare(have, op, want, &why))
        run.fail("action " + std::to_string(a.index) + " (expect " + path + " " + op + " " + want.to_string() +
                 "): found " + (have.is_nil() ? String("nothing") : have.to_string()) + (why.empty() ? "" : " (" + why + ")"));
    return {};
}

// Used by check to test "op". An operator added here needs its own branch in compare, or it would
// be treated as ">=".
const std::vector<String> EXPECT_OPS{"==", "!=", "<", "<=", ">", ">=", "has"};

// ---- events ----

EventSystem* event_system(ScenarioRunner& run) {
    return run.world() ? run.world()->get<EventSystem>(EventSystem::NODE_NAME) : nullptr;
}

// Starts the named event now, whatever its conditions, as another system would.
String do_event_start(ScenarioRunner& run, const ScenarioAction& a) {
    EventSystem* events = event_system(run);
    if (!events) return "no_event_system";
    // One event at a time: an open one has to be answered before another can be started.
    if (!events->current.empty()) return "event_open";
    return events->start(a.args.get_string("id"), a.args.get_dict("given")) ? String() : String("no_such_event");
}

// The player's press on the event card: a choice by id, or by its place on the card.
String do_event_choose(ScenarioRunner& run, const ScenarioAction& a) {
    EventSystem* events = event_system(run);
    if (!events) return "no_event_system";
    if (events->current.empty()) return "no_event";
    String choice = a.args.get_string("choice");
    // The index counts from 0 in the order of the open event's choices, so 1 is the second. It is
    // translated to the choice's id here because the signal carries an id.
    if (a.args.has("index")) {
        const Array shown = events->current.get_dict("context").get_array("choices");
        const int64_t i = a.args.get_int("index");
        if (i < 0 || i >= int64_t(shown.size())) return "no_such_choice";
        choice = shown.at(size_t(i)).as_dict().get_string("id");
    }
    if (bus()) bus()->event_choice_made.emit(choice);
    // An accepted choice closes the event while the signal is being handled, so an event still
    // open afterwards means the choice was not taken.
    return events->current.empty() ? String() : String("refused");
}

// Rules of the daily roll for the rest of the run; `only` limits the roll to those ids.
String do_event_settings(ScenarioRunner& run, const ScenarioAction& a) {
    Dictionary settings;
    std::vector<String> only;
    for (const auto& [k, v] : a.args) {
        const String key = k.as_string(String());
        // The same keys that check passes over: the action's time, its name and notes starting
        // with an underscore. They must not end up among the rules.
        if (key == "at" || key == "do" || key.rfind('_', 0) == 0) continue;
        // Kept out of the settings because the runner takes the list of ids as a separate
        // argument. When the field is absent the list stays empty.
        if (key == "only") {
            for (const Variant& id : v.as_array()) only.push_back(id.as_string(String()));
            continue;
        }
        settings.set(key, v);
    }
    run.set_event_rules(settings, only);
    return {};
}

}  // namespace

// The table is built on the first call and not changed afterwards, so the pointers given out by
// find stay valid until the program ends.
const std::vector<ScenarioActions::Def>& ScenarioActions::all() {
    static const std::vector<Def> table = [] {
    // Each row lists the name, the fields with their type and whether they are required, and the
    // function. check works from these rows, so a field read by a function but not listed here
    // would be refused as unknown.
    std::vector<Def> core{
        {"found", {{"cell", Field::CELL, true}, {"camp", Field::CELL, false}}, do_found},
        {"place",
         {{"id", Field::STRING, true},
          {"cell", Field::CELL, true},
          {"facing", Field::INT, false},
          {"free", Field::BOOL, false},
          {"instant", Field::BOOL, false}},
         do_place},
        {"demolish", {{"cell", Field::CELL, true}}, do_demolish},
        {"move", {{"cell", Field::CELL, true}, {"to", Field::CELL, true}, {"facing", Field::INT, false}}, do_move},
        {"upgrade", {{"cell", Field::CELL, true}}, do_upgrade},
        {"next_stage", {{"cell", Field::CELL, true}}, do_next_stage},
        {"road", {{"cells", Field::CELLS, true}}, do_road},
        {"unroad", {{"cell", Field::CELL, true}}, do_unroad},
        {"side_gate", {{"cell", Field::CELL, true}}, do_side_gate},
        {"tool", {{"tool", Field::STRING, true}, {"from", Field::CELL, false}, {"to", Field::CELL, true}}, do_tool},
        {"clear", {{"cells", Field::CELLS, true}}, do_clear},
        {"builders", {{"n", Field::INT, true}}, do_builders},
        {"grant", {{"amount", Field::NUMBER, true}}, do_grant},
        {"speed", {{"index", Field::INT, true}}, do_speed},
        {"walkers", {{"n", Field::INT, true}, {"lane", Field::NUMBER, false}}, do_walkers},
        {"prop", {{"kind", Field::STRING, true}, {"cell", Field::CELL, true}, {"look", Field::STRING, false}}, do_prop},
        {"reload", {}, do_reload},
        {"enter", {{"n", Field::INT, true}}, do_enter},
        {"free_walkers", {{"n", Field::INT, true}}, do_free_walkers},
        {"pause", {{"frames", Field::INT, true}}, do_pause},
        {"round_trip", {}, do_round_trip},
        {"dump", {{"file", Field::STRING, true}}, do_dump},
        {"frame", {{"file", Field::STRING, true}}, do_frame},
        {"expect", {{"path", Field::STRING, true}, {"op", Field::STRING, true}, {"value", Field::ANY, true}}, do_expect},
        {"event_start", {{"id", Field::STRING, true}, {"given", Field::ANY, false}}, do_event_start},
        {"event_choose", {{"choice", Field::STRING, false}, {"index", Field::INT, false}}, do_event_choose},
        {"event_settings",
         {{"hour", Field::INT, false},
          {"min_gap_days", Field::INT, false},
          {"cooldown_days", Field::INT, false},
          {"crisis_earliest_day", Field::INT, false},
          {"crisis_max_per_year", Field::INT, false},
          {"crisis_chance_per_day", Field::NUMBER, false},
          {"crisis_later_factor", Field::NUMBER, false},
          {"random_chance_per_day", Field::NUMBER, false},
          {"quiet_days_around_festival", Field::INT, false},
          {"quiet_in_kathin_season", Field::BOOL, false},
          {"help_faith_often", Field::NUMBER, false},
          {"only", Field::ANY, false}},
         do_event_settings},
    };
    // Progression and requests: answering cards, the petition and the next era.
    for (Def& d : progression_actions()) core.push_back(std::move(d));
    // The festival-day scenes: a scene staged on any day, and a kathin accepted.
    for (Def& d : festival_actions()) core.push_back(std::move(d));
    // Saving and loading slots.
    for (Def& d : save_actions()) core.push_back(std::move(d));
    // The rows from the other files were appended after the core ones. Since find stops at the
    // first match, a core action would win over a later one of the same name.
    return core;
    }();
    return table;
}

const ScenarioActions::Def* ScenarioActions::find(const String& name) {
    for (const Def& d : all())
        if (d.name == name) return &d;
    // Null stands for a name that no row has, and callers have to test for it.
    return nullptr;
}

// Returns an empty string for a well-formed action or a message about the first thing wrong.
// Unknown fields are looked for first, then missing ones and wrong types, and last the rules tied
// to one action, which can therefore count on the types. It needs no world, so what depends on the
// game's state is left to the functions.
String ScenarioActions::check(const Def& def, const Dictionary& action) {
    for (const auto& [key, value] : action) {
        const String k = key.as_string(String());
        // Keys shared by all actions, and any key starting with an underscore, so "_note" can hold
        // a remark.
        if (k == "at" || k == "do" || k.rfind('_', 0) == 0) continue;
        bool known = false;
        for (const Arg& arg : def.args) known = known || k == arg.name;
        if (!known) return "unknown field \"" + k + "\"";
    }
    for (const Arg& arg : def.args) {
        if (!action.has(arg.name)) {
            if (arg.required) return "\"" + String(arg.name) + "\" is missing";
            continue;
        }
        const Variant& v = action.get(arg.name);
        const String field = "\"" + String(arg.name) + "\" ";
        switch (arg.type) {
            case Field::CELL:
                if (!is_cell(v)) return field + "must be a cell [x, y]";
                break;
            case Field::CELLS: {
                // An empty list is refused along with a value that is no list, so a road or clear
                // action has at least one cell to work on.
                if (!v.is_array() || v.as_array().size() == 0) return field + "must be a list of cells";
                for (const Variant& c : v.as_array())
                    if (!is_cell(c)) return field + "must be a list of cells";
                break;
            }
            case Field::INT:
                // The limit of a million either way lets the functions cast the value to int
                // without loss.
                if (!v.is_whole() || std::abs(v.as_float()) > 1e6) return field + "must be a whole number";
                break;
            case Field::NUMBER:
                // Infinity and values that are not numbers are kept out, as they would spoil later
                // sums and comparisons.
                if (!v.is_number() || !std::isfinite(v.as_float())) return field + "must be a number";
                break;
            case Field::STRING:
                if (!v.is_string()) return field + "must be a text";
                break;
            case Field::BOOL:
                if (!v.is_bool()) return field + "must be true or false";
                break;
            // Not looked at here. Where the kind matters, as for "given" and "only", the rules
            // further down test it by the action's name.
            case Field::ANY: break;
        }
    }
    if (def.name == "expect") {
        const String op = action.get_string("op");
        if (std::find(EXPECT_OPS.begin(), EXPECT_OPS.end(), op) == EXPECT_OPS.end())
            return "\"op\" must be one of == != < <= > >= has";
    }
    // A rule the table cannot express: each of the two fields is optional, but do_answer needs one
    // to find a card. Giving both is allowed.
    if (def.name == "answer" && !action.has("type") && !action.has("id")) return "\"type\" or \"id\" is needed";
    if (def.name == "walkers" && (action.get_int("n") < 0 || action.get_int("n") > 100000))
        return "\"n\" must be from 0 to 100000";
    if (def.name == "speed" && action.get_int("index") < 1) return "\"index\" must be 1 or more";
    // Equal answers mean both fields are there or neither is, and both cases are refused. Exactly
    // one gives true against false and passes.
    if (def.name == "event_choose" && action.has("choice") == action.has("index"))
        return "give either \"choice\" or \"index\"";
    if (def.name == "event_start" && action.has("given") && !action.get("given").is_dict())
        return "\"given\" must be an object";
    if (def.name == "event_settings" && action.has("only")) {
        if (!action.get("only").is_array()) return "\"only\" must be a list of event ids";
        // A list alone is not enough, since do_event_settings would turn an entry that is not a
        // text into an empty id.
        for (const Variant& id : action.get_array("only"))
            if (!id.is_string()) return "\"only\" must be a list of event ids";
    }
    // Goes by the field and not by the action's name, so a new action with a "file" field comes
    // under the same rule for names.
    if (action.has("file")) {
        if (String why = ScenarioFile::output_name_error(action.get_string("file")); !why.empty()) return why;
    }
    return {};
}

}  // namespace jv
