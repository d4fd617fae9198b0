#include "app/scenario/rites_harness.hpp"

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "buildings/building.hpp"
#include "engine/core/node.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/rites/funeral_system.hpp"
#include "systems/rites/ubosot_fund.hpp"

namespace jv {

namespace {

using Field = ScenarioActions::Field;

String do_offer_funeral(ScenarioRunner& run, const ScenarioAction& a) {
    const String village = a.args.get_string("village");
    if (village.empty()) {
        bus()->debug_offer_funeral_requested.emit();
        return {};
    }
    auto* funerals = run.world() ? run.world()->get<FuneralSystem>(FuneralSystem::NODE_NAME) : nullptr;
    if (!funerals) return "no_funeral_system";
    return funerals->offer(village) ? String() : String("funeral_refused");
}

}  // namespace

std::vector<ScenarioActions::Def> rites_actions() {
    return {{"offer_funeral", {{"village", Field::STRING, false}}, do_offer_funeral}};
}

void add_rites_dump(Dictionary& d, const ScenarioRunner& run) {
    Array funerals;
    if (const auto* fs = run.world() ? run.world()->get<FuneralSystem>(FuneralSystem::NODE_NAME) : nullptr) {
        for (const FuneralRef& f : fs->funerals) {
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
        const Dictionary s = uf->snapshot();
        fund.set("scheduled", s.get_array("_scheduled"));
        fund.set("offered", s.get_array("_offered"));
    }
    d.set("fund", fund);
}

}  // namespace jv
