/*
 * Lets a scenario stage a festival scene or announce an accepted kathin, and records what came of
 * it. The actions reach the simulation through the world's FestivalActivities node and the event
 * bus. FestivalSceneLog listens on that bus for the whole run, while the dump reads the state of
 * the scenes at the moment it is taken and adds the log's list of changes.
 */
#include "app/scenario/festival_harness.hpp"

#include "agents/festival_goer.hpp"
#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/node.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/rites/festival_activities.hpp"
#include "world/door_props.hpp"
#include "world/krathong.hpp"
#include "world/sand_stupa.hpp"

namespace jv {

void FestivalSceneLog::attach(EventBus& b, const ScenarioRunner& run) {
    // Only the address is kept and the callback reads it at each change, so the run has to outlive
    // the connection. The callback also asks for the clock anew each time and writes hour 0 when
    // there is none.
    _run = &run;
    b.festival_scene_changed.connect(this, [this](const String& kind, Vec2i) {
        const GameClock* clock = game_clock();
        _changes.push_back(Dictionary{{"day", int64_t(_run ? _run->days_run() : 0)},
                                      {"hour", int64_t(clock ? clock->hour : 0)},
                                      {"kind", kind}});
    });
}

namespace {

using Field = ScenarioActions::Field;

FestivalActivities* scenes_of(const ScenarioRunner& run) {
    return run.world() ? run.world()->get<FestivalActivities>(FestivalActivities::NODE_NAME) : nullptr;
}

// An entry staged for today: gathered and begun at its hours as a festival's would be.
String do_festival_scene(ScenarioRunner& run, const ScenarioAction& a) {
    FestivalActivities* scenes = scenes_of(run);
    if (!scenes) return "no_festival_scenes";
    Dictionary entry;
    entry.set("kind", a.args.get_string("kind"));
    // An hour the action does not give leaves no key in the entry, so a missing hour stays
    // distinct from hour 0.
    for (const char* key : {"gather_hour", "hour"})
        if (a.args.has(key)) entry.set(key, a.args.get_int(key));
    scenes->stage_today(entry);
    return {};
}

String do_kathin(ScenarioRunner&, const ScenarioAction& a) {
    bus()->kathin_accepted.emit(a.args.get_string("village"));
    return {};
}

}  // namespace

std::vector<ScenarioActions::Def> festival_actions() {
    return {
        {"festival_scene",
         {{"kind", Field::STRING, true}, {"gather_hour", Field::INT, false}, {"hour", Field::INT, false}},
         do_festival_scene},
        {"kathin", {{"village", Field::STRING, false}}, do_kathin},
    };
}

void add_festival_dump(Dictionary& d, const ScenarioRunner& run) {
    Dictionary out;
    if (const FestivalActivities* s = scenes_of(run)) {
        // A deep copy, so the dump keeps the scene as it is now even if the simulation changes it
        // later.
        out.set("scene", s->scene().duplicate(true));
        out.set("goers", int64_t(s->live_goers()));
        int64_t early = 0;
        Dictionary reserved;
        // Early arrivals are summed over the kinds, while reservations are listed kind by kind; a
        // kind with no entry in people is written as 0 and not left out.
        for (const String& kind : FestivalActivities::villager_kinds()) {
            early += s->early_count(kind);
            auto it = s->people().find(kind);
            reserved.set(kind, int64_t(it == s->people().end() ? 0 : it->second.size()));
        }
        out.set("early", early);
        out.set("reserved", reserved);
        out.set("pending", s->pending().duplicate(true));
        int64_t monks = 0;
        // Handles whose monk is gone stay in the list but no longer count.
        for (const auto& m : s->assembly_monks) monks += m.valid() ? 1 : 0;
        out.set("assembly_monks", monks);
        Array stupas;
        for (const auto& w : s->stupas)
            if (const SandStupa* st = w.get()) stupas.push_back(Array{st->cell, int64_t(st->gone_on_day)});
        out.set("stupas", stupas);
        int64_t krathongs = 0;
        for (const auto& k : s->krathongs) krathongs += k.valid() ? 1 : 0;
        out.set("krathongs", krathongs);
        out.set("rains_candle", s->rains_candle.valid());
        out.set("pha_pa_tree", s->pha_pa_tree.valid());
        // The visits still planned today, crowds taken out.
        int64_t planned = 0;
        // The world is not null here, since scenes_of found its node in it. Without the spawner or
        // the villages the sum stays 0.
        const auto* spawner = run.world()->get<VillagerSpawner>(VillagerSpawner::NODE_NAME);
        const auto* villages = run.world()->get<VillageManager>("VillageManager");
        if (spawner && villages)
            for (const VillageRef& v : villages->villages) planned += spawner->planned(v->id);
        out.set("planned", planned);
    }
    // Written even when the world has no scenes node, so the history of the run is kept without
    // the live state.
    out.set("changes", run.festival_log().changes());
    d.set("festival_scenes", out);
}

}  // namespace jv
