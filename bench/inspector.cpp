// The inspector at 1280 x 720 on the null renderer, on the bench world's temple with 100
// finished buildings and a thousand walkers on the map.
//   - SelectAtBuilding: `select_at` on a cell with a building and no walker (aim: at most 0.15 ms).
//   - BuildingView: one rebuild and placement of a level-2 sala's view (use rows, week line,
//     level card; aim: at most 1 ms).
//   - VillageView: one rebuild and placement of a village's view (aim: at most 1 ms).
//   - Place: `_place` among 12 side panels and the tutorial's box (aim: at most 0.05 ms).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "agents/agent.hpp"
#include "app/play_scene.hpp"
#include "bench/support/bench_world.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/village_manager.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/inspector.hpp"
#include "world/iso_grid.hpp"

namespace {

using namespace jv;

// Shared fixture of the four benchmarks: a play screen with a temple, extra kutis, walkers and a
// village with alms news, built once and then reused. Each benchmark selects or places through the
// one inspector held here, so the selection and panels that one leaves behind are still there for
// the next. A null sala or an empty village id tells a benchmark that its subject could not be set
// up.
struct Game : bench::PlayBench {
    HUD* hud = nullptr;
    Inspector* inspector = nullptr;
    Building* sala = nullptr;
    String village;

    Game() : PlayBench("jorvane_bench_inspector") {
        hud = dynamic_cast<HUD*>(world->get_node("HUD"));
        inspector = dynamic_cast<Inspector*>(hud->find_node("Inspector"));
        for (int i = 0; i < 20; ++i) tree.step(1.0 / 60.0);
        sala = bench::lay_bench_temple(world);
        auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
        // Counting starts at one, so the loop adds at most 99 kutis. A refused cell is not counted
        // and the scan moves on.
        int placed = 1;
        for (int y = 27; y <= 41 && placed < 100; ++y) {
            // Keeps the odd rows: 27 % 4 is 3 and 29 % 4 is 1, while 28 is skipped. That gives 8
            // rows of 24 columns, 192 cells to try for the 99 places.
            if (y % 4 != 1 && y % 4 != 3) continue;
            for (int x = 14; x <= 38 && placed < 100; ++x)
                if (x != 20 && reg->place("kuti", {x, y}, 0, true, true)) ++placed;
        }
        if (sala) {
            sala->set_level(2);
            sala->set_visitors(3);
            sala->note_turned_away();
        }
        Node* agents = world->get_node("Entities/Agents");
        // A value that is not a number reads as 0, which leaves the map without these walkers.
        const int walkers = std::getenv("BENCH_WALKERS") ? std::atoi(std::getenv("BENCH_WALKERS")) : 1000;
        for (int i = 0; i < walkers; ++i) {
            auto* a = agents->add_child(std::make_unique<Agent>());
            // Walkers fill a 15 by 15 block, x 45 to 59 and y 5 to 19, clear of the kuti columns.
            // Walker 225 lands on (45, 5) again, so 1000 of them stand four or five to a cell.
            a->set_grid_pos({float(45 + i % 15), float(5 + (i / 15) % 15)});
        }
        if (auto* vm = world->get<VillageManager>("VillageManager"); vm && !vm->villages.empty()) {
            VillageRef v = vm->villages.front();
            village = v->id;
            v->unmet_today = Dictionary{{"seat", int64_t(2)}, {"restroom", int64_t(1)}};
            // The plan is emitted by hand under the village's own id, after the manager has
            // supplied that village.
            bus()->alms_plan_changed.emit(
                Array{Dictionary{{"id", v->id}, {"count", int64_t(3)}, {"today", Array{"A", "B", "C"}},
                                 {"tomorrow", Array{"A", "B"}}, {"trip", Dictionary{{"cells", int64_t(40)}}},
                                 {"streak", int64_t(2)}, {"trait", "Generous rice farmers"}}},
                3, 1);
        }
        for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
    }

    Vec2 screen_of(Vec2i cell) const { return viewport.world_to_screen(IsoGrid::grid_to_world(cell)); }
};

// Built at the first call, before that benchmark's timed loop, and kept when a benchmark function
// is run again.
Game& game() {
    static Game g;
    return g;
}

void SelectAtBuilding(benchmark::State& state) {
    Game& g = game();
    if (!g.sala) {
        state.SkipWithError("no bench temple");
        return;
    }
    // Worked out once, so it holds only while the view stays still during the steps below.
    const Vec2 at = g.screen_of(g.sala->anchor());
    for (auto _ : state) {
        g.inspector->select_at(at);
        state.PauseTiming();
        g.tree.step(1.0 / 60.0);  // frees the retired lines
        state.ResumeTiming();
    }
    // Guards the figure: a click that hit something else would have timed another path. Only the
    // last selection is checked.
    if (g.inspector->_building.get() != g.sala) state.SkipWithError("the sala was not selected");
}
BENCHMARK(SelectAtBuilding)->Unit(benchmark::kMillisecond);

void BuildingView(benchmark::State& state) {
    Game& g = game();
    if (!g.sala) {
        state.SkipWithError("no bench temple");
        return;
    }
    g.inspector->select(g.sala);
    for (auto _ : state) {
        g.inspector->_show();
        // Layout runs between rebuild and placement, so the panel is placed with its new content
        // already laid out.
        g.inspector->panel()->update_layout();
        g.inspector->_place();
        state.PauseTiming();
        g.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BuildingView)->Unit(benchmark::kMillisecond);

void VillageView(benchmark::State& state) {
    Game& g = game();
    if (g.village.empty()) {
        state.SkipWithError("no village");
        return;
    }
    // Selects by the village's id, where the sala is selected by pointer.
    g.inspector->select(g.village);
    for (auto _ : state) {
        g.inspector->_show();
        g.inspector->panel()->update_layout();
        g.inspector->_place();
        state.PauseTiming();
        g.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(VillageView)->Unit(benchmark::kMillisecond);

void Place(benchmark::State& state) {
    Game& g = game();
    if (g.sala) g.inspector->select(g.sala);
    // Side panels up to twelve, and the tutorial's box up.
    auto* screen = dynamic_cast<Control*>(g.hud->get_node("Screen"));
    auto* extra = screen->make_child<Control>("BenchPanels");
    extra->set_mouse_filter(MouseFilter::IGNORE);
    // The count is asked again before each addition, so panels already on screen count towards
    // twelve. The bound on i ends the loop even if the new ones are not counted; the last would
    // start at 40 + 90 * 11 = 1030, still inside the 1280 width.
    for (int i = 0; int(g.inspector->_other_panels().size()) < 12 && i < 12; ++i) {
        auto* p = extra->make_child<PanelContainer>("BenchPanel");
        p->set_position({float(40 + 90 * i), 300.0f});
        p->set_size({80, 60});
    }
    if (auto* box = dynamic_cast<Control*>(g.hud->get_node("Tutorial/TutorialRoot/TutorialBox"))) {
        box->set_position({900, 420});
        box->set_size({300, 120});
        box->set_visible(true);
    }
    g.tree.step(1.0 / 60.0);
    // Reports how many panels were really in the way, since the loop may end below twelve.
    state.counters["obstacles"] = double(g.inspector->_other_panels().size());
    for (auto _ : state) g.inspector->_place();
}
BENCHMARK(Place)->Unit(benchmark::kMillisecond);

}  // namespace
