#pragma once
// BuildingArt: the pictures of a building and how one sits on its footprint. A picture's record
// holds its used rectangle and, per column, the lowest opaque row, in world units (a
// high-resolution twin is read at half size). Records, look variants and the art sets per id are
// made once per run and shared, so a preview set up at every cursor move loads nothing again.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"
#include "world/art_record.hpp"
#include "world/hd_art.hpp"

namespace jv {

class BuildingArt {
public:
    static constexpr int MAX_VARIANTS = 16;
    static constexpr int MAX_SET = 32;
    static constexpr float OPAQUE_ALPHA = ArtRecord::OPAQUE_ALPHA;

    struct Record : ArtRecord {
        TextureRef anim;  // site pictures: the animation sheet, when there is one
        int frames = 1;
    };

    struct Set {
        Record finished, back, open, level2, level2_back, site;
        std::vector<Record> stages;  // in the order of "stage_art"
        bool has_picture() const { return !finished.empty(); }
    };

    // The record of a packaged picture (empty when it is missing). A required picture's miss is
    // logged once and counted as a fallback; an optional one is probed quietly.
    static const Record& record(const String& path, bool with_sheet = false,
                                HdArt::Optional optional = HdArt::Optional::no);
    // The record of a picture already in memory; `k` is its pixels per world unit (1 or 2).
    static Record record_of(const TextureRef& texture, int k);
    // Everything a building of this id draws with, its finished picture from `finished_path`.
    static std::shared_ptr<const Set> set_of(const String& id, const String& finished_path);
    // "assets/buildings/<id>_lv1.png".
    static String finished_path(const String& id);
    // The look variants' pictures of the id (its "art_set" or its own pattern), worked out once.
    static const std::vector<String>& variants(const String& id);
    static int variant_count(const String& id) { return int(variants(id).size()); }
    // The picture's top-left corner seated on the footprint diamond (top, right, bottom, left).
    static Vec2 seat_on(const Record& art, const std::array<Vec2, 4>& base, bool mirrored);
    // The corner of a picture standing on its feet at the footprint's centre.
    static Vec2 stand_on_feet(const Record& art, bool mirrored, double trunk_drop);

    // The top face of the dirt tile for construction plots (made once; null when it is missing).
    static const TextureRef& dirt_face();

    // Forgets everything (tests).
    static void clear_cache();
};

}  // namespace jv
