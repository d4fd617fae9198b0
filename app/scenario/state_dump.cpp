/*
 * Gathers the state of a scenario run into one nested dictionary, turns that into JSON text, and
 * looks up single values in it by dotted path. Making a dump lays down the clock, resources, map
 * and calm sections first, then passes the same dictionary through a chain of helpers that add
 * their own. The order of that chain matters, since the crisis helper extends the "scenes" section
 * which the event helper has just put in. Where a service or world system is absent, the sections
 * built here stay in place with zeros or empty values.
 */
#include "app/scenario/state_dump.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/scenario/progression_harness.hpp"
#include "app/scenario/save_harness.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/node.hpp"
#include "engine/io/json.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "agents/temple_dog.hpp"
#include "app/scenario/festival_harness.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/events/event_system.hpp"
#include "systems/rites/festival_system.hpp"
#include "systems/rites/merit_events.hpp"
#include "world/calm_map.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

// Keys written as text, as a JSON file has them.
Dictionary text_keys(const Dictionary& d) {
    // Only the top level is converted: text keys pass through as they are, other keys go through
    // to_string, and the values are handed on untouched.
    Dictionary out;
    for (const auto& [k, v] : d) out.set(k.is_string() ? k.as_string() : k.to_string(), v);
    return out;
}

// The festival readiness, the event engine and the merit-making processions.
void rites_and_events(Dictionary& d, const ScenarioRunner& run) {
    Node* world = run.world();
    Dictionary c = d.get_dict("clock");
    const GameClock* clock = game_clock();
    c.set("festival", clock ? clock->festival : String());
    c.set("festival_ready", clock ? clock->festival_ready : 0.0);
    Dictionary festival, events, merit;
    // Without a world or without the system the pointer is null and the block is skipped, but the
    // section still goes in below as an empty dictionary.
    if (const auto* f = world ? world->get<FestivalSystem>(FestivalSystem::NODE_NAME) : nullptr) {
        // Deep copies, so a dump that is kept while the run goes on does not change along with the
        // live system.
        festival.set("shown", f->_shown.duplicate(true));
        festival.set("today", f->_today.duplicate(true));
        festival.set("visitors", f->_visitors);
        festival.set("noticed", f->_noticed);
    }
    if (const auto* e = world ? world->get<EventSystem>(EventSystem::NODE_NAME) : nullptr) {
        events.set("open", e->current.get_string("id"));
        events.set("history", e->history.duplicate(true));
        events.set("last_day", e->_last_day);
        // Text keys let at() find these entries, as it searches a dictionary by text or by cell
        // and by nothing else.
        events.set("last_seen", text_keys(e->_last_seen));
        events.set("crises_by_year", text_keys(e->_crises_by_year));
    }
    if (const auto* m = world ? world->get<MeritEvents>(MeritEvents::NODE_NAME) : nullptr) {
        merit.set("offered", m->_offered);
        merit.set("rains_monks", m->rains_monks());
    }
    d.set("festival", festival);
    d.set("events", events);
    d.set("merit", merit);
}

// The people of events: kept and passing people, the dogs and the pending image hour. "crisis"
// is filled by the crisis scenes below.
void event_scenes(Dictionary& d, const ScenarioRunner& run) {
    Node* world = run.world();
    Dictionary scenes;
    Array dogs;
    if (const auto* s = world ? world->get<EventScenes>(EventScenes::NODE_NAME) : nullptr) {
        scenes.set("kept_people", s->kept_people());
        scenes.set("passing_people", s->passing_people());
        for (const WeakRef<TempleDog>& ref : s->dogs) {
            const TempleDog* dog = ref.get();
            // The list holds weak references: a dog may be freed already, or still exist but wait
            // for deletion. Both are skipped, so neither shows up in the dump.
            if (!dog || dog->is_queued_for_deletion()) continue;
            // "kept" needs a hangout and a dog that is not leaving, so a dog with no hangouts that
            // has not begun to leave has both "kept" and "leaving" false.
            dogs.push_back(Dictionary{{"name", dog->dog_name},
                                      {"puppy", dog->puppy},
                                      {"kept", !dog->hangouts.empty() && !dog->leaving()},
                                      {"leaving", dog->leaving()}});
        }
        scenes.set("image_at", s->image_at);
        scenes.set("klot", s->klot.valid());
    }
    // Set outside the block above, so the key is there with an empty list even when the scenes
    // node is not.
    scenes.set("dogs", dogs);
    scenes.set("crisis", Dictionary());
    d.set("scenes", scenes);
}

// The crises on the map under "scenes": what each holds ("crisis"), the cells closed to walkers and
// the buildings out of use.
void crisis_scenes(Dictionary& d, const ScenarioRunner& run) {
    Node* world = run.world();
    // Needs event_scenes to have run first: its section is taken out here, extended and set again
    // at the end.
    Dictionary scenes = d.get_dict("scenes");
    Dictionary crisis;
    const auto* c = world ? world->get<CrisisScenes>(CrisisScenes::NODE_NAME) : nullptr;
    if (c) {
        // The outermost ring is taken over all ringed cells, flooded or not, so it does not shrink
        // as the water goes down.
        int outer = 0;
        for (const auto& [cell, ring] : c->rings()) outer = std::max(outer, ring);
        int largest = 0;
        for (const Vec2i& cell : c->flood_cells) {
            auto it = c->rings().find(cell);
            // A flooded cell with no entry in rings() counts as ring 1.
            largest = std::max(largest, it == c->rings().end() ? 1 : it->second);
        }
        crisis.set("flood_cells", int64_t(c->flood_cells.size()));
        // With rings 1 to 3 and water left only in rings 1 and 2, outer is 3 and largest is 2,
        // which gives 1. With no flooded cells the subtraction would give the full ring count, so
        // that case is written as 0.
        crisis.set("flood_until", c->flood_until);
        // Rings the sandbags have drained: the outermost ring less the largest still under water.
        crisis.set("rings_drained", int64_t(c->flood_cells.empty() ? 0 : outer - largest));
        const Building* burning = c->burning.get();
        crisis.set("burning", burning ? burning->building_id() : String());
        crisis.set("fire_out_at", c->fire_out_at);
        const Building* tree = c->fallen_tree.get();
        crisis.set("fallen_tree", tree ? tree->building_id() : String());
        crisis.set("fallen_cell", c->fallen_cell);
        crisis.set("clear_at", c->clear_at);
        crisis.set("drought_until", c->drought_until);
        crisis.set("share_water", c->share_water);
        crisis.set("board", c->board_stands());
    }
    scenes.set("crisis", crisis);
    int64_t blocked = 0;
    if (const auto* p = world ? world->get<Pathfinding>("Pathfinding") : nullptr) {
        const Vec2i size = IsoGrid::map_size();
        // Each blocked cell adds 1 and each open one 0, so the sum is the number of blocked cells
        // on the whole map.
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) blocked += p->is_blocked({x, y});
    }
    scenes.set("blocked_cells", blocked);
    Array out_of_use;
    // An empty out_of_use() text means the building is in use; otherwise the text is written as
    // the reason.
    if (BuildingRegistry* reg = run.registry())
        for (Building* b : reg->buildings())
            if (!b->out_of_use().empty())
                out_of_use.push_back(Dictionary{{"id", b->building_id()}, {"reason", b->out_of_use()},
                                                {"repair_hours", b->repair_hours()}});
    scenes.set("out_of_use", out_of_use);
    scenes.set("out_of_use_count", int64_t(out_of_use.size()));
    d.set("scenes", scenes);
}

}  // namespace

Dictionary StateDump::make(const ScenarioRunner& run) {
    Dictionary d;
    const GameClock* clock = game_clock();
    Dictionary c;
    c.set("days_run", run.days_run());
    c.set("total_days", clock ? clock->total_days : 0);
    c.set("hour", clock ? clock->hour : 0);
    c.set("day_of_month", clock ? clock->day_of_month : 0);
    c.set("month", clock ? clock->month : 0);
    c.set("year", clock ? clock->year : 0);
    c.set("speed_index", clock ? clock->speed_index : 0);
    d.set("clock", c);
    d.set("resources", resources() ? resources()->snapshot() : Dictionary());
    d.set("terrain", terrain().snapshot());
    d.set("roads", run.roads() ? run.roads()->snapshot() : Dictionary());
    d.set("buildings", run.registry() ? run.registry()->snapshot() : Dictionary());
    Dictionary calm;
    Array kutis;
    // Without a calm map "average" is left out altogether, while "kutis" is still set as an empty
    // list.
    if (CalmMap* map = run.calm()) {
        calm.set("average", map->average);
        for (Building* k : map->kutis()) {
            Dictionary e;
            e.set("cell", k->anchor());
            e.set("calm", map->kuti_calm(*k));
            kutis.push_back(e);
        }
    }
    calm.set("kutis", kutis);
    d.set("calm", calm);
    Dictionary walkers;
    int count = 0;
    // Counts the direct children of the agents node whatever their type, with no test that they
    // are Agents.
    if (Node* agents = run.agents()) count = agents->child_count();
    walkers.set("count", count);
    d.set("walkers", walkers);
    d.set("modifiers", EventModifiers::snapshot());
    Dictionary log;
    log.set("errors", int64_t(run.log().errors().size()));
    log.set("warnings", int64_t(run.log().warnings().size()));
    d.set("log", log);
    // From here on each helper writes into the same dictionary; event_scenes has to stay ahead of
    // crisis_scenes.
    add_progression_dump(d, run);
    rites_and_events(d, run);
    event_scenes(d, run);
    crisis_scenes(d, run);
    add_festival_dump(d, run);
    add_save_dump(d, run);
    return d;
}

String StateDump::to_json(const Dictionary& dump) {
    JsonStyle style;
    style.indent = "  ";
    return json_stringify(dump, style) + "\n";
}

// Walks down one part at a time, with `here` as the value reached so far. "clock.total_days" takes
// "clock" from the dump, then "total_days" from that dictionary, and the loop ends once start has
// passed the end of the path.
Variant StateDump::at(const Dictionary& dump, const String& path) {
    Variant here = dump;
    size_t start = 0;
    // The test is <= so that the last part is handled even when it is empty: "clock." goes on to
    // look for an empty key, and so does an empty path, which does not return the whole dump.
    while (start <= path.size()) {
        // find gives npos when no dot is left, and min turns that into the end of the path.
        const size_t end = std::min(path.find('.', start), path.size());
        const String part = path.substr(start, end - start);
        if (here.is_dict()) {
            const Dictionary d = here.as_dict();
            // Cell keys are written "x,y", as the JSON form has them.
            int x = 0, y = 0;
            char tail = 0;
            // A text key wins over a cell. The %c catches trailing characters: "34,20" fills two
            // fields and is read as a cell, while "34,20x" fills three and is not.
            if (!d.has(part) && std::sscanf(part.c_str(), "%d,%d%c", &x, &y, &tail) == 2 && d.has(Vec2i(x, y))) {
                here = d.get(Vec2i(x, y));
            } else {
                if (!d.has(part)) return Variant();
                here = d.get(part);
            }
        } else if (here.is_array()) {
            char* stop = nullptr;
            const long i = part.empty() ? -1 : std::strtol(part.c_str(), &stop, 10);
            const Array a = here.as_array();
            // The empty part must be tested first, because strtol was not called for it and stop
            // is still null. "3" is read to its end and accepted; "3a" stops at the "a" and "-1"
            // is below zero, so both give nil.
            if (part.empty() || *stop != '\0' || i < 0 || size_t(i) >= a.size()) return Variant();
            here = a.at(size_t(i));
        } else {
            // Path parts are left over but the value is neither a dictionary nor a list, so there
            // is nothing to go down into.
            return Variant();
        }
        start = end + 1;
    }
    return here;
}

}  // namespace jv
