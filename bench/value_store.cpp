// Writing and reading a save-state sized value (about 5 MB encoded) with the binary value store.

#include "engine/io/value_store.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace jv;

// A dictionary of systems, each with lists of monk and building records holding every kind of
// field a snapshot uses: ints, floats, text, cells, positions, colours, cell-keyed dictionaries.
Variant make_save(int systems, int monks, int buildings) {
    Dictionary save;
    save["version"] = 1;
    save["day"] = 1234.5;
    Dictionary all;
    for (int s = 0; s < systems; ++s) {
        Array monk_list;
        for (int m = 0; m < monks; ++m) {
            Dictionary visits;
            // The eight keys differ because x rises with v, so no visit overwrites another. For m
            // = 100, s = 2, v = 3 the key is (6, 3) and the value 133. In the first three systems
            // y also drops below zero, so negative cell coordinates are stored too.
            for (int v = 0; v < 8; ++v) visits[Vec2i(m % 97 + v, s * 3 - v)] = v * 11 + m;
            Dictionary skills{{"chant", m % 5}, {"sweep", 0.5 + m % 3}, {"teach", m % 7 == 0}};
            monk_list.push_back(Dictionary{{"name", "monk_" + std::to_string(s) + "_" + std::to_string(m)},
                                           {"title", "พระอาจารย์"},
                                           {"age", 18 + m % 60},
                                           {"piety", 0.013 * m},
                                           {"energy", 0.75},
                                           {"cell", Vec2i(m % 120, m / 120 + s)},
                                           {"pos", Vec2(float(m) * 1.25f, float(s) * 0.5f)},
                                           {"robe", Color(0.85f, 0.45f, 0.1f, 1.0f)},
                                           {"home", m % 40},
                                           {"skills", skills},
                                           {"visited", visits},
                                           {"path", Array{Vec2i(1, 2), Vec2i(2, 2), Vec2i(3, 3)}}});
        }
        Array building_list;
        for (int b = 0; b < buildings; ++b) {
            Dictionary stock{{"rice", b * 3}, {"incense", b % 9}, {"candles", 1.5 * b}};
            Array workers;
            // Wraps round the monk numbers: with 750 monks, building 187 gets 748, 749, 0 and 1.
            // The count of monks is the divisor, so it must not be zero when there are buildings.
            for (int w = 0; w < 4; ++w) workers.push_back((b * 4 + w) % monks);
            building_list.push_back(Dictionary{{"type", b % 2 ? "kuti" : "sala"},
                                               {"cell", Vec2i(b % 64, b / 64)},
                                               {"level", 1 + b % 3},
                                               {"condition", 0.9 - 0.001 * b},
                                               {"workers", workers},
                                               {"stock", stock},
                                               {"lit", b % 2 == 0}});
        }
        // The number in the key keeps the systems apart; a repeated key would replace an earlier
        // system's lists.
        all["system_" + std::to_string(s)] = Dictionary{{"monks", monk_list}, {"buildings", building_list}};
    }
    save["systems"] = all;
    return save;
}

const Variant& save_value() {
    // Built on the first call and then kept, so both benchmarks and their repeated runs share one
    // value: 12 systems give 9,000 monk and 4,200 building records.
    static const Variant v = make_save(12, 750, 350);
    return v;
}

void BM_ValueStoreEncode(benchmark::State& state) {
    // Fetched ahead of the loop, so building the value is not timed.
    const Variant& v = save_value();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new string each pass, so allocating and releasing it counts as part of encoding.
        std::string out = ValueStore::encode(v);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    // Decimal megabytes: 5,000,000 bytes show as 5.
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ValueStoreEncode)->Unit(benchmark::kMillisecond);

void BM_ValueStoreDecode(benchmark::State& state) {
    // Encoded once before the loop, so each pass decodes the same bytes and only reading is
    // measured.
    const std::string bytes = ValueStore::encode(save_value());
    for (auto _ : state) {
        Variant out;
        bool ok = ValueStore::decode(bytes, out);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("decode failed");
        // Freeing the result is not reading: keep it out of the figure.
        state.PauseTiming();
        // Left to the destructor, the decoded tree would be freed at the end of the pass, after
        // timing has resumed.
        out = Variant();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_ValueStoreDecode)->Unit(benchmark::kMillisecond);

}  // namespace
