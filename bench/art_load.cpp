// The first load of every picture a full temple draws, with every picture cache emptied before
// each round: all building sets (finished, back, level 2, site, stages, tree looks), the village
// houses, the ten figure sets with their sheets, the ground tiles and textures, the paddy fields,
// the props, the activity pictures and the interface icons and symbols. No renderer: pictures are
// decoded into textures as the game does before its first frame. Run once with ordinary art and
// once with "art" "hd" on (twins at twice the size); "texture_MB" is the decoded texture memory
// one round holds (RGBA, 4 bytes a pixel).

#include <benchmark/benchmark.h>

#include <unordered_set>

#include "world/activity_icon.hpp"
#include "world/art_caches.hpp"
#include "agents/character_art.hpp"
#include "buildings/building_art.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "world/hd_art.hpp"
#include "world/tile_art.hpp"

namespace {

const char* const FIGURES[] = {"monk_young",     "luang_ta",       "temple_boy",    "villager_man",
                               "villager_woman", "villager_elder", "villager_youth", "village_child",
                               "temple_dog",     "temple_dog_puppy"};
const char* const PICTURES[] = {
    "assets/props/sema.png",        "assets/props/luk_nimit.png",  "assets/props/luk_nimit_plain.png",
    "assets/props/sand_stupa.png",  "assets/props/krathong.png",   "assets/props/flame.png",
    "assets/props/rains_candle.png", "assets/props/pha_pa_tree.png", "assets/decor/klot.png",
    "assets/decor/funeral_wreath.png", "assets/tiles/grass_tex_light.png", "assets/tiles/grass_tex_dark.png",
    "assets/tiles/grass_tex_mid.png", "assets/tiles/road_tex.png",  "assets/tiles/water_tex.png",
    "assets/buildings/village_house_1.png", "assets/buildings/village_house_2.png"};
const char* const TILES[] = {"assets/tiles/dirt.png", "assets/tiles/dirt_road.png", "assets/tiles/grass_1.png",
                             "assets/tiles/grass_2.png", "assets/tiles/paddy.png"};

struct Temple {
    jv::SceneTree tree;
    std::vector<jv::String> ids, ui, fields;

    explicit Temple(bool hd) {
        jv::logging::set_console(false, false);
        jv::Paths::set_data_root_override(JORVANE_SOURCE_DIR);
        jv::create_services(tree.root());
        jv::data()->balance.get_dict("art").set("hd", hd);
        for (const jv::Variant& k : jv::data()->buildings.keys()) ids.push_back(k.as_string());
        for (const char* dir : {"assets/ui/icons/", "assets/ui/symbols/"})
            for (const jv::String& f : jv::Files::list_dir(jv::Paths::data_path(dir), ".png")) ui.push_back(dir + f);
        for (const jv::Variant& v : jv::data()->all_villages())
            for (const jv::Variant& f : v.as_dict().get_array("paddy_fields")) {
                const jv::Array r = f.as_array();
                fields.push_back("assets/tiles/paddy_field_" + std::to_string(r.get_int(2)) + "x" +
                                 std::to_string(r.get_int(3)) + ".png");
            }
    }
    ~Temple() {
        forget();
        jv::set_data(nullptr);
        jv::set_bus(nullptr);
        jv::TranslationServer::clear();
        jv::Paths::set_data_root_override("");
    }
    static void forget() { jv::ArtCaches::reset_all(); }

    // Loads everything; returns the bytes of the distinct textures it holds.
    size_t load_all() {
        std::unordered_set<const jv::Texture*> seen;
        size_t bytes = 0;
        auto keep = [&](const jv::TextureRef& t) {
            if (t && seen.insert(t.get()).second) bytes += size_t(t->width()) * size_t(t->height()) * 4;
        };
        auto keep_record = [&](const jv::BuildingArt::Record& r) {
            keep(r.texture);
            keep(r.anim);
        };
        for (const jv::String& id : ids) {
            const auto set = jv::BuildingArt::set_of(id, jv::BuildingArt::finished_path(id));
            for (const auto* r : {&set->finished, &set->back, &set->open, &set->level2, &set->level2_back, &set->site})
                keep_record(*r);
            for (const auto& r : set->stages) keep_record(r);
            for (const jv::String& v : jv::BuildingArt::variants(id)) keep_record(jv::BuildingArt::record(v));
        }
        for (const char* f : FIGURES)
            if (auto s = jv::CharacterArt::load(f)) keep(s->sheet->texture());
        for (const char* t : TILES) {
            keep(jv::HdArt::picture(t).texture);
            benchmark::DoNotOptimize(jv::TileArt::top_face(t));
        }
        for (const char* p : PICTURES) keep(jv::HdArt::picture(p).texture);
        for (const jv::String& p : fields) keep(jv::HdArt::picture(p).texture);
        for (const jv::String& p : ui) keep(jv::HdArt::picture(p).texture);
        for (const auto& e : jv::ActivityIcon::PICTURES) {
            keep(jv::ActivityIcon::texture_of(e.activity));
            keep(jv::HdArt::picture(jv::ActivityIcon::path_of(e.activity)).texture);
        }
        return bytes;
    }
};

void BM_FirstLoadOfTheTemplesArt(benchmark::State& state) {
    Temple temple(state.range(0) != 0);
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Temple::forget();
        state.ResumeTiming();
        bytes = temple.load_all();
    }
    state.counters["texture_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.SetLabel(state.range(0) ? "art.hd" : "1x");
}
BENCHMARK(BM_FirstLoadOfTheTemplesArt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
