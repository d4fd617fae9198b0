// Start-up of the game data service: reading and checking every data file, the routine
// derivation, the map merge and the translation table.
//
// Data set: $JORVANE_DATA_DIR when set (point it at the source tree for the packaged data), else
// the small fixture set of the tests.

#include <benchmark/benchmark.h>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"

namespace {

void use_data_set(benchmark::State& state) {
    jv::logging::set_console(false, false);
    const auto dir = jv::OS::env("JORVANE_DATA_DIR");
    const std::string root = dir && !dir->empty() ? *dir : std::string(JORVANE_SOURCE_DIR) + "/tests/fixtures/data_small";
    jv::Paths::set_data_root_override(root);
    state.SetLabel(root);
}

void BM_DataDBStart(benchmark::State& state) {
    use_data_set(state);
    for (auto _ : state) {
        jv::DataDB db;
        jv::set_data(&db);
        db.start();
        benchmark::DoNotOptimize(db.buildings.size());
        jv::set_data(nullptr);
    }
    jv::TranslationServer::clear();
}
BENCHMARK(BM_DataDBStart)->Unit(benchmark::kMillisecond);

void BM_DataDBSelectMap(benchmark::State& state) {
    use_data_set(state);
    jv::DataDB db;
    jv::set_data(&db);
    db.start();
    for (auto _ : state) benchmark::DoNotOptimize(db.select_map(jv::DataDB::DEFAULT_MAP_ID));
    jv::set_data(nullptr);
    jv::TranslationServer::clear();
}
BENCHMARK(BM_DataDBSelectMap)->Unit(benchmark::kMillisecond);

}  // namespace
