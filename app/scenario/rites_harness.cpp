/*
 * Gives scenarios shortcuts into the rites and buildings, and reports the rites' state for the
 * dump. Some actions emit a developer signal on the bus, while the others find a node in the
 * running world and work on it directly, answering with a short reason word when the node or its
 * target is missing. The dump reads public fields where it can and the systems' own saved form for
 * the rest. Its sections are set even without a world, and are then empty or nearly so.
 */
#include "app/scenario/rites_harness.hpp"

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/node.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/rites/funeral_system.hpp"
#include "systems/rites/running_rite.hpp"
#include "systems/rites/ubosot_fund.hpp"
#include "world/sema_stone.hpp"

namespace jv {

namespace {

using Field = ScenarioActions::Field;

String do_offer_funeral(ScenarioRunner& run, const ScenarioAction& a) {
    const String village = a.args.get_string("village");
    if (village.empty()) {
        // With no village named the choice is left to the listeners, and the action counts as done
        // once the signal is out. A named village goes to the funeral system directly, so a
        // refusal can be reported.
        bus()->debug_offer_funeral_requested.emit();
        return {};
    }
    auto* funerals = run.world() ? run.world()->get<FuneralSystem>(FuneralSystem::NODE_NAME) : nullptr;
    if (!funerals) return "no_funeral_system";
    return funerals->offer(village) ? String() : String("funeral_refused");
}

String do_debug(ScenarioRunner&, const ScenarioAction& a) {
    // The field check only makes sure this is a text. An unknown word is found here, when the
    // action runs.
    const String what = a.args.get_string("what");
    if (what == "unlock_all")
        bus()->debug_unlock_all_requested.emit();
    else if (what == "next_era")
        bus()->debug_next_era_requested.emit();
    else
        return "unknown_debug";
    return {};
}

// Every stage still to come, paid and built at once.
String do_build_out(ScenarioRunner& run, const ScenarioAction& a) {
    auto* reg = run.world() ? run.world()->get<BuildingRegistry>("Entities/Buildings") : nullptr;
    if (!reg) return "no_registry";
    Building* b = reg->building_at(a.args.get_cell("cell", Vec2i(-1, -1)));
    if (!b) return "no_building";
    if (b->fully_built()) return "built_already";
    // The building's first construction has to be finished before its later stages can be started.
    // The huge amount of work completes it in one call.
    if (!b->is_complete()) reg->work_on(b, 1e9);
    // A pass either finishes the work under way or starts the next stage, so a stage that needs
    // building takes two passes and 64 passes cover 32 such stages. The bound ends the loop if
    // work never completes.
    for (int guard = 0; guard < 64 && !b->fully_built(); ++guard) {
        if (b->is_upgrading()) {
            reg->work_on(b, 1e9);
            continue;
        }
        // The price is added just before the stage is bought, so the temple's own balance need not
        // cover it.
        if (Resources* res = resources()) res->add_funds(BuildingRegistry::next_stage_cost(*b));
        if (!reg->build_next_stage(b)) break;
    }
    // Judged by the building itself, so a refused stage and a used-up pass limit both end as
    // "not_built".
    return b->fully_built() ? String() : String("not_built");
}

// An agreed ordination due today: no card, no fee.
String do_ordination(ScenarioRunner& run, const ScenarioAction& a) {
    auto* ord = run.world() ? run.world()->get<Ordination>(Ordination::NODE_NAME) : nullptr;
    const GameClock* clock = game_clock();
    // A missing clock gives the same reason as a missing ordination system, because the day below
    // is taken from the clock.
    if (!ord || !clock) return "no_ordination";
    // The number of men is brought into 1 to MOST_MEN instead of being refused: 0 becomes 1, and
    // an absent "n" is 1 as well.
    Dictionary e{{"day", int64_t(clock->total_days)},
                 {"village", a.args.get_string("village")},
                 {"n", int64_t(std::clamp<int64_t>(a.args.get_int("n", 1), 1, Ordination::MOST_MEN))},
                 {"kind", a.args.get_string("kind", Ordination::PERMANENT)}};
    // Left out of the entry when the scenario does not give it, so the ordination system can tell
    // the two cases apart.
    if (a.args.has("vow_days")) e.set("vow_days", a.args.get_int("vow_days", Ordination::DEFAULT_VOW_DAYS));
    ord->scheduled.push_back(e);
    return {};
}

String do_skip_rite(ScenarioRunner& run, const ScenarioAction&) {
    // With no rite running there is nothing to skip, and the scenario is told so.
    RunningRite* rite = RunningRite::running(run.world());
    if (!rite) return "no_rite";
    rite->skip();
    return {};
}

}  // namespace

std::vector<ScenarioActions::Def> rites_actions() {
    return {
        {"debug", {{"what", Field::STRING, true}}, do_debug},
        {"build_out", {{"cell", Field::CELL, true}}, do_build_out},
        {"ordination",
         {{"village", Field::STRING, true},
          {"n", Field::INT, false},
          {"kind", Field::STRING, false},
          {"vow_days", Field::INT, false}},
         do_ordination},
        {"skip_rite", {}, do_skip_rite},
        {"offer_funeral", {{"village", Field::STRING, false}}, do_offer_funeral},
    };
}

void add_rites_dump(Dictionary& d, const ScenarioRunner& run) {
    Array funerals;
    if (const auto* fs = run.world() ? run.world()->get<FuneralSystem>(FuneralSystem::NODE_NAME) : nullptr) {
        for (const FuneralRef& f : fs->funerals) {
            // The hall can be gone while its funeral is still listed, in which case the dump shows
            // an empty value in place of its cell.
            const Building* hall = f->sala.get();
            funerals.push_back(Dictionary{{"village_id", f->village_id},
                                          {"hall", hall ? Variant(hall->anchor()) : Variant()},
                                          {"nights_left", f->nights_left},
                                          {"nights_total", f->nights_total},
                                          {"monks", int64_t(f->monks.size())},
                                          {"night_started", f->night_started},
                                          {"guests_day", f->guests_day}});
        }
    }
    d.set("funerals", funerals);
    Dictionary fund;
    if (const auto* uf = run.world() ? run.world()->get<UbosotFund>(UbosotFund::NODE_NAME) : nullptr) {
        // Read through the saved form, whose keys begin with an underscore. The dump renames them,
        // so a change to those keys in UbosotFund has to be followed here.
        const Dictionary s = uf->snapshot();
        fund.set("scheduled", s.get_array("_scheduled"));
        fund.set("offered", s.get_array("_offered"));
    }
    d.set("fund", fund);
    Dictionary rites, ord_out, con_out;
    Node* world = run.world();
    if (const auto* o = world ? world->get<Ordination>(Ordination::NODE_NAME) : nullptr) {
        // Supplies the scheduled list and the vows. The ceremony and the total are read from the
        // node's fields.
        const Dictionary s = o->save_state();
        ord_out.set("scheduled", s.get_array("scheduled"));
        Dictionary c = o->ceremony.duplicate(true);
        ord_out.set("ceremony", c);
        ord_out.set("ordained_total", int64_t(o->ordained_total));
        ord_out.set("vows", s.get_array("vows"));
        int64_t rains = 0;
        String preceptor;
        // Counts the monks marked for the rains only and takes the first one marked "upajjhaya"
        // who has a name. If the second and fourth monks are marked, the second is shown. Without
        // a monk roster the values stay 0 and empty.
        if (const auto* mm = world->get<MonkManager>("MonkManager"))
            for (const MonkRef& m : mm->monks) {
                rains += m->profile.get_bool("rains_only") ? 1 : 0;
                if (preceptor.empty() && m->profile.get_bool("upajjhaya")) preceptor = m->display_name;
            }
        ord_out.set("rains_only", rains);
        ord_out.set("preceptor", preceptor);
    }
    if (const auto* c = world ? world->get<Consecration>(Consecration::NODE_NAME) : nullptr) {
        con_out.set("start_day", int64_t(c->start_day));
        // Asked from the consecration through a call, while start_day beside it is a stored field.
        con_out.set("festival_day", int64_t(c->festival_day()));
        con_out.set("rite_on", c->rite_on);
        con_out.set("stones", c->stone_looks());
        con_out.set("consecrated", c->consecrated());
    }
    rites.set("ordination", ord_out);
    rites.set("consecration", con_out);
    d.set("rites", rites);
}

}  // namespace jv
