/*
 * Loads building pictures through HdArt, measures them into records and groups these into one
 * shared set per id and finished picture. set_of builds on variants and record, so the first
 * request for a set fills their caches too. Record and set keys carry the high-resolution setting,
 * so switching it makes new entries instead of returning old ones. The seating functions turn a
 * record into the corner to draw at. clear_cache is registered with ArtCaches during static
 * initialisation.
 */
#include "buildings/building_art.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/tile_art.hpp"

namespace jv {

namespace {

// Misses are kept as well, as empty records or lists. dirt_made is separate from dirt because a
// null dirt can also mean that loading was tried and gave nothing.
struct Caches {
    std::unordered_map<String, BuildingArt::Record> records;
    std::unordered_map<String, std::shared_ptr<const BuildingArt::Set>> sets;
    std::unordered_map<String, std::vector<String>> variants;
    bool dirt_made = false;
    TextureRef dirt;
};

Caches& caches() {
    static Caches c;
    return c;
}

bool packaged(const String& path) { return HdArt::is_art_path(path) && Files::exists(Paths::data_path(path)); }

// "assets/buildings/x_lv1.png" gives "x_lv1", the form of the keys in "hd_seat_drop".
String base_name(const String& path) {
    const size_t slash = path.rfind('/');
    String name = slash == String::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == String::npos ? name : name.substr(0, dot);
}

String building_path(const String& id, const String& suffix) { return "assets/buildings/" + id + suffix + ".png"; }

}  // namespace

BuildingArt::Record BuildingArt::record_of(const TextureRef& texture, int k) {
    Record r;
    static_cast<ArtRecord&>(r) = ArtRecord::of(texture, k);
    return r;
}

// The reference points into the cache. Later insertions leave it valid, but clear_cache ends it,
// so callers must not keep it across a reset.
const BuildingArt::Record& BuildingArt::record(const String& path, bool with_sheet, HdArt::Optional optional) {
    const String key = path + (HdArt::enabled() ? "\nhd" : "") + (with_sheet ? "\nsheet" : "");
    auto& cache = caches().records;
    auto it = cache.find(key);
    if (it != cache.end()) {
        // The empty record may come from an earlier quiet probe, so a required request asks HdArt
        // again to have the miss reported.
        if (it->second.empty() && optional == HdArt::Optional::no) HdArt::picture(path);  // warns once
        return it->second;
    }
    const HdArt::Picture pic = HdArt::picture(path, optional);
    Record r;
    if (pic.texture) {
        const bool hd = pic.scale < 1.0;
        r = record_of(pic.texture, hd ? 2 : 1);
        if (hd) {
            const DataDB* db = data();
            const Dictionary drops = db ? db->balance.get_dict("art").get_dict("hd_seat_drop") : Dictionary();
            r.drop = drops.get_float(base_name(path), 0.0);
        }
        if (with_sheet) {
            // Cuts the four characters of ".png" before adding the suffix, so the path must end in
            // a three-letter extension.
            const String sheet = path.substr(0, path.size() - 4) + "_anim.png";
            // Site sheets: "<id>_lv1_build_anim.png" next to "<id>_lv1_build.png", and the back ones.
            String sheet_path = sheet;
            const size_t back = path.rfind("_build_back.png");
            if (back != String::npos) sheet_path = path.substr(0, back) + "_build_anim_back.png";
            if (packaged(sheet_path)) {
                r.anim = hd ? HdArt::hd_or_doubled(sheet_path) : HdArt::load_texture(sheet_path);
                // The sheet is one row of frames, each as wide as the still picture: a 256 wide
                // sheet beside a 64 wide picture gives 4 frames. The minimum of 1 matters because
                // draw_body divides by frames.
                if (r.anim)
                    r.frames = std::max(1, int(std::lround(double(r.anim->width()) / pic.texture->width())));
            }
        }
    }
    return cache.emplace(key, std::move(r)).first->second;
}

String BuildingArt::finished_path(const String& id) { return building_path(id, "_lv1"); }

const std::vector<String>& BuildingArt::variants(const String& id) {
    auto& cache = caches().variants;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    std::vector<String> out;
    if (Paths::is_safe_name(id)) {
        const DataDB* db = data();
        const String set = db ? db->get_building(id).get_string("art_set", "") : String();
        if (!set.empty() && !Paths::is_safe_name(set)) {
            log_error("BuildingArt: art_set \"%s\" of %s is not a name; no look variants", set.substr(0, 64).c_str(),
                      id.c_str());
        } else {
            const int most = set.empty() ? MAX_VARIANTS : MAX_SET;
            // Numbers must run from 0 without a gap, since the first missing file ends the search:
            // _0, _1 and _3 give two variants.
            for (int n = 0; n < most; ++n) {
                const String p = set.empty() ? building_path(id, "_lv1_" + std::to_string(n))
                                             : "assets/trees/" + set + "_" + std::to_string(n) + ".png";
                if (!packaged(p)) break;
                out.push_back(p);
            }
        }
    }
    return cache.emplace(id, std::move(out)).first->second;
}

std::shared_ptr<const BuildingArt::Set> BuildingArt::set_of(const String& id, const String& finished) {
    // The finished path is part of the key because buildings of one id can show different look
    // variants.
    const String key = id + "\n" + finished + (HdArt::enabled() ? "\nhd" : "");
    auto& cache = caches().sets;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto s = std::make_shared<Set>();
    if (Paths::is_safe_name(id)) {
        constexpr HdArt::Optional QUIET = HdArt::Optional::yes;
        // An id with look variants needs no plain finished picture.
        const bool has_variants = !variants(id).empty();
        s->finished = record(finished, false, has_variants ? QUIET : HdArt::Optional::no);
        // With no plain picture, the first variant takes its place, so has_picture still holds for
        // such an id.
        if (s->finished.empty() && has_variants) s->finished = record(variants(id).front());
        if (s->has_picture()) {
            const DataDB* db = data();
            const Dictionary def = db ? db->get_building(id) : Dictionary();
            const bool back_site = def.get_string("site_art", "front") == "back";
            s->site = record(building_path(id, back_site ? "_lv1_build_back" : "_lv1_build"), true);
            s->back = record(building_path(id, "_lv1_back"), false, QUIET);
            s->open = record(building_path(id, "_lv1_open"), false, QUIET);
            s->level2 = record(building_path(id, "_lv2"), false, QUIET);
            // A level 2 back view is looked for only when the plain back view exists.
            if (!s->back.empty()) s->level2_back = record(building_path(id, "_lv2_back"), false, QUIET);
            std::vector<int> numbers;
            if (def.has("stage_art")) {
                for (const Variant& v : def.get_array("stage_art"))
                    if (v.is_number()) numbers.push_back(int(v.as_int()));
            } else {
                // Without "stage_art", the stages before the last are numbered from 1: a count of
                // 3 asks for _stage1 and _stage2. The completed last stage shows the finished
                // picture.
                for (int n = 1; n < Building::stage_count(id); ++n) numbers.push_back(n);
            }
            // A missing stage still adds its empty record, so index n - 1 stays the picture for n
            // stages built.
            for (int n : numbers) s->stages.push_back(record(building_path(id, "_stage" + std::to_string(n))));
        }
    }
    return cache.emplace(key, std::move(s)).first->second;
}

Vec2 BuildingArt::stand_on_feet(const Record& art, bool mirrored, double trunk_drop) {
    const int w = art.columns();
    // Mirroring swaps the margins. With 40 columns and a used rectangle from 10 to 24, the left
    // edge becomes 40 - 24 = 16, and x is -16 - 7 = -23.
    const int a = mirrored ? w - art.rect.end().x : art.rect.position.x;
    const float x = std::round(-float(a) - float(art.rect.size.x) * 0.5f);
    // Puts the lowest used row at 2 + trunk_drop below the origin: with an end of 50 and no drop,
    // y is -47 and row 49 lands at 2.
    const float y = float(2.0 + trunk_drop) - float(art.rect.end().y - 1);
    return {x, y};
}

Vec2 BuildingArt::seat_on(const Record& art, const std::array<Vec2, 4>& base, bool mirrored) {
    return ArtRecord::seat_on(art, base, mirrored);
}

const TextureRef& BuildingArt::dirt_face() {
    Caches& c = caches();
    if (!c.dirt_made) {
        // Set before loading, so a missing tile is tried once and not at every redraw.
        c.dirt_made = true;
        static constexpr const char* DIRT = "assets/tiles/dirt.png";
        if (HdArt::picture(DIRT).texture)
            c.dirt = Texture::from_image(TileArt::top_face(DIRT), TextureFilter::NEAREST);
    }
    return c.dirt;
}

[[maybe_unused]] const bool buildingart_reset_added = ArtCaches::add(&BuildingArt::clear_cache);

// Sets already handed out survive through their shared pointers; references from record, variants
// and dirt_face do not keep their contents.
void BuildingArt::clear_cache() {
    caches().dirt_made = false;
    caches().dirt = nullptr;
    caches().records.clear();
    caches().sets.clear();
    caches().variants.clear();
}

}  // namespace jv
