// Saving and loading the full temple (tests/scenarios/full_temple.json, its first monk's camp
// pitched so that the temple counts as founded, after its set-up and three game days): writing a
// slot (goal: 50 ms or less a save), reading and preparing it and putting it back into a fresh
// world until `game_loaded` (goal: 200 ms or less), and rebuilding the slot page over four used
// slots (goal: 10 ms or less). Headless, nothing drawn; the user folder is a fresh temp folder.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/value_store.hpp"
#include "engine/text/translation_server.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/save/save_game.hpp"
#include "ui/front/save_slots.hpp"

namespace {

// The full temple run to its fourth day, once for every benchmark of this program.
struct Temple {
    std::unique_ptr<jv::ScenarioRunner> run;
    std::string user_dir;
    std::string error;

    Temple() {
        jv::logging::set_console(false, true);
        jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
        char pattern[] = "/tmp/jorvane_bench_save_XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "no temp folder";
            return;
        }
        user_dir = pattern;
        jv::Paths::set_user_dir_override(user_dir);
        jv::ScenarioFile file = jv::ScenarioFile::read(JORVANE_SOURCE_DIR "/tests/scenarios/full_temple.json");
        if (!file.ok()) {
            error = file.error;
            return;
        }
        // A temple is founded once the first monk has pitched his camp.
        file.actions.front().args.set("camp", jv::Array{int64_t(15), int64_t(43)});
        jv::ScenarioRunner::Options options;
        options.quiet = true;
        run = std::make_unique<jv::ScenarioRunner>(file, options);
        if (!run->start()) {
            error = run->message();
            return;
        }
        while (run->pending_actions() > 0 && !run->finished()) run->step();
        const int start = run->days_run();
        while (run->days_run() < start + 3 && !run->finished()) run->step();
        if (!run->saver() || !run->saver()->busy().empty()) error = "the temple cannot be saved";
    }
    ~Temple() {
        run.reset();
        if (!user_dir.empty()) std::filesystem::remove_all(user_dir);
    }
};

Temple& temple() {
    static Temple t;
    return t;
}

void BM_SaveWrite(benchmark::State& state) {
    Temple& t = temple();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    for (auto _ : state)
        if (!t.run->saver()->write("1")) state.SkipWithError("not saved");
    const int64_t bytes = jv::Files::file_size(jv::SaveGame::slot_path("1"));
    std::printf("full temple: the state file holds %lld bytes\n", (long long)bytes);
    state.counters["state_bytes"] = double(bytes);
}
BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_LoadIntoFreshWorld(benchmark::State& state) {
    Temple& t = temple();
    if (!t.error.empty() || !t.run->saver()->write("1")) {
        state.SkipWithError(t.error.empty() ? "not saved" : t.error.c_str());
        return;
    }
    int loaded = 0;
    jv::bus()->game_loaded.connect([&] { ++loaded; });
    for (auto _ : state) {
        const int before = loaded;
        const jv::Dictionary save = jv::SaveGame::load_file("1");
        if (save.empty() || !jv::SaveGame::prepare(save)) {
            state.SkipWithError("not loadable");
            break;
        }
        // A fresh world whose save node applies the state at the end of its first frame; the next
        // frame announces the load.
        t.run->restart_world();
        while (loaded == before && jv::SaveGame::loading()) t.run->tree().step(jv::ScenarioRunner::FRAME_SECONDS);
    }
    state.counters["loaded"] = double(loaded);
}
BENCHMARK(BM_LoadIntoFreshWorld)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_SlotPageRefresh(benchmark::State& state) {
    Temple& t = temple();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    for (const char* slot : {"auto", "1", "2", "3"})
        if (!t.run->saver()->write(slot)) state.SkipWithError("not saved");
    auto* page = t.run->tree().root()->add_child(std::make_unique<jv::SaveSlots>());
    t.run->tree().step(jv::ScenarioRunner::FRAME_SECONDS);
    for (auto _ : state) page->refresh();
    t.run->tree().root()->remove_child(page);
}
BENCHMARK(BM_SlotPageRefresh)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace
