// Text: shaping and laying out 200 interface labels of mixed Thai and English (some wrapped at a
// label width), the first time (every label shaped: cached:0) and again from the cache (nothing
// shaped: cached:1), plus the first and cached build of their glyph quads. Fonts are opened before
// timing starts.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/glyph_atlas.hpp"
#include "engine/text/text_cache.hpp"

namespace {

using namespace jv;

constexpr int kLabels = 200;

const std::vector<std::string>& labels() {
    static const std::vector<std::string> all = [] {
        const char* parts[] = {"ศาลาการเปรียญ", "Merit ", "พระสงฆ์ในวัด", "×", "ชาวบ้านทำบุญที่วัดทุกวันพระ",
                               " · ", "Sala ", "ผู้ใหญ่บ้าน", "น้ำมนต์", " – ", "✓ ", "▲", "เจ้าอาวาส ", "Monks: "};
        std::vector<std::string> out;
        for (int i = 0; i < kLabels; ++i) {
            std::string s;
            for (int k = 0; k < 3 + i % 4; ++k) s += parts[(i * 7 + k * 3) % 14];
            s += std::to_string(i);
            out.push_back(std::move(s));
        }
        return out;
    }();
    return all;
}

// Every third label wraps at 120 px, like a card's body.
float width_of(int i) { return i % 3 == 0 ? 120.0f : 0.0f; }
TextWrap wrap_of(int i) { return i % 3 == 0 ? TextWrap::WORD : TextWrap::NONE; }

void layout_all(TextCache& cache, Font& font, benchmark::State& state) {
    const auto& all = labels();
    for (int i = 0; i < kLabels; ++i)
        benchmark::DoNotOptimize(cache.layout(font, 14.0f, all[size_t(i)], width_of(i), wrap_of(i)));
}

// Argument `cached`: 0 shapes every label each time (the cache is emptied first), 1 finds them all
// in the cache.
void BM_Layout200(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    Font& font = *FontLibrary::body();
    TextCache cache;
    layout_all(cache, font, state);  // opens every face at this size
    const uint64_t shaped = TextLayout::shape_count();
    for (auto _ : state) {
        if (!cached) cache.clear();
        layout_all(cache, font, state);
    }
    if (cached && TextLayout::shape_count() != shaped) state.SkipWithError("the cache shaped text again");
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_Layout200)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Layout plus glyph quads; the atlas already holds the glyphs (as it does after the first frame).
void BM_Quads200(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    Font& font = *FontLibrary::body();
    GlyphAtlas atlas;
    TextCache cache;
    const auto& all = labels();
    const auto run = [&] {
        for (int i = 0; i < kLabels; ++i)
            benchmark::DoNotOptimize(
                cache.shaped(font, 14.0f, all[size_t(i)], width_of(i), wrap_of(i), 0.0f, 1.0f, atlas));
    };
    run();
    for (auto _ : state) {
        if (!cached) cache.clear();
        run();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_Quads200)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
