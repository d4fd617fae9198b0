/*
 * Looks up laid-out text by its full set of shaping inputs, and builds and stores it on a miss.
 * Quads and bare layouts live in the same two maps under different keys, so one layout can serve
 * several outline widths. A quad result is reused only while the atlas generation it was built in
 * is still current; the layout needs no such check. Lookups can move entries between the maps, so
 * entry pointers are short-lived, while the shared handles given to callers outlive eviction.
 */
#include "engine/text/text_cache.hpp"

#include <cmath>
#include <functional>

#include "engine/text/font.hpp"
#include "engine/text/glyph_atlas.hpp"

namespace jv {

TextCache& TextCache::shared() {
    static TextCache cache;
    return cache;
}

// Hashes a view, so a lookup needs no copy of the text. The Key overload goes through this one,
// which keeps both forms hashing alike; a field added to the key belongs here and in Equal.
size_t TextCache::Hash::operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    const auto mix = [&h](uint64_t v) { h ^= size_t(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(k.font);
    mix(std::hash<float>{}(k.size));
    mix(std::hash<float>{}(k.scale));
    mix(std::hash<float>{}(k.max_width));
    mix(uint64_t(int64_t(k.outline_px)));
    mix(uint64_t(k.wrap));
    return h;
}

// Results already handed out stay alive through their shared pointers.
void TextCache::clear() {
    _new.clear();
    _old.clear();
}

// Returns null on a miss. Use the pointer before the next call that can insert, as that may drop
// the map holding the entry.
TextCache::Entry* TextCache::find(const KeyView& k) {
    auto it = _new.find(k);
    if (it != _new.end()) return &it->second;
    auto old = _old.find(k);
    if (old == _old.end()) return nullptr;
    // The entry is taken out of _old first, because insert() may replace _old as a whole and would
    // destroy it there.
    Entry e = std::move(old->second);
    _old.erase(old);
    Entry& moved = insert(k);
    moved = std::move(e);
    return &moved;
}

TextCache::Entry& TextCache::insert(const KeyView& k) {
    if (_new.size() >= CAPACITY) {
        // The former _old is dropped here and the full map takes its place. Each map holds at most
        // 2048 entries, so size() peaks at 4096.
        _old = std::move(_new);
        _new.clear();
    }
    return _new[Key{std::string(k.text), k.font, k.size, k.scale, k.max_width, k.outline_px, k.wrap}];
}

std::shared_ptr<const TextLayout> TextCache::layout(Font& font, float size, std::string_view text, float max_width,
                                                    TextWrap wrap, float scale) {
    if (wrap == TextWrap::NONE) max_width = 0.0f;  // the width does not change an unwrapped layout
    // The -1 keeps this key apart from shaped text without an outline, which uses 0.
    const KeyView k{text, font.id(), size, scale, max_width, -1, wrap};
    if (Entry* e = find(k)) return e->layout;
    auto made = TextLayout::shape(font, size, text, max_width, wrap, scale);
    insert(k).layout = made;
    return made;
}

std::shared_ptr<const ShapedText> TextCache::shaped(Font& font, float size, std::string_view text, float max_width,
                                                    TextWrap wrap, float outline, float scale) {
    return shaped(font, size, text, max_width, wrap, outline, scale, GlyphAtlas::shared());
}

// Checks the cache, then takes the layout through layout(), so a change of outline or atlas
// generation alone can rebuild quads without shaping again.
std::shared_ptr<const ShapedText> TextCache::shaped(Font& font, float size, std::string_view text, float max_width,
                                                    TextWrap wrap, float outline, float scale, GlyphAtlas& atlas) {
    if (wrap == TextWrap::NONE) max_width = 0.0f;
    const float s = (scale > 0.0f && std::isfinite(scale)) ? scale : 1.0f;
    // Rounding to whole pixels lets close widths share an entry: outline 1.5 at scale 2 gives 3,
    // as does 1.4 (2.8), subject to the cap. Zero, negative and non-finite outlines become 0.
    const int outline_px =
        (outline > 0.0f && std::isfinite(outline)) ? std::min(int(std::lround(outline * s)), GlyphAtlas::MAX_OUTLINE_PX) : 0;
    const KeyView k{text, font.id(), size, scale, max_width, outline_px, wrap};
    if (Entry* e = find(k)) {
        if (e->shaped && e->shaped->atlas_generation == atlas.generation()) return e->shaped;
    }
    auto made = std::make_shared<ShapedText>();
    made->layout = layout(font, size, text, max_width, wrap, scale);
    made->outline_px = outline_px;
    build_quads(*made->layout, outline_px, atlas, made->quads);
    made->atlas_generation = atlas.generation();
    // Searched again because layout() may have inserted an entry and shifted the maps since the
    // first lookup. A stale entry found here is overwritten in place.
    Entry* e = find(k);
    if (!e) e = &insert(k);
    e->shaped = made;
    return made;
}

void TextCache::build_quads(const TextLayout& layout, int outline_px, GlyphAtlas& atlas, std::vector<GlyphQuad>& out) {
    Font* font = layout.font();
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.clear();
        // Taken before any glyph is requested, so that a change during the loops shows in the
        // comparison at the end.
        const uint64_t generation = atlas.generation();
        // Pass 0 emits the outlines and pass 1 the fills; without an outline the loop starts at 1.
        for (int pass = outline_px > 0 ? 0 : 1; pass < 2; ++pass) {
            const int stroke = pass == 0 ? outline_px : 0;
            const GlyphRole role = pass == 0 ? GlyphRole::OUTLINE : GlyphRole::FILL;
            for (int li = 0; li < layout.line_count(); ++li) {
                const TextLine& line = layout.lines()[size_t(li)];
                const float baseline = float(layout.ascent_px() + li * layout.line_height_px());
                for (uint32_t gi = line.first_glyph; gi < line.first_glyph + line.glyph_count; ++gi) {
                    const LayoutGlyph& lg = layout.glyphs()[gi];
                    FontFace* face = font ? font->face(lg.face, layout.pixel_size()) : nullptr;
                    if (!face || !face->valid()) continue;
                    const AtlasGlyph& ag = atlas.glyph(*face, lg.glyph, stroke);
                    if (ag.page < 0) continue;
                    // The pen position is rounded before the whole-pixel offset is added, so the
                    // picture lands on the pixel grid.
                    const float x = std::round(lg.x) + float(ag.offset.x);
                    const float y = baseline + std::round(lg.y) + float(ag.offset.y);
                    out.push_back({Rect2(x, y, float(ag.rect.size.x), float(ag.rect.size.y)), ag.rect,
                                   uint16_t(ag.page), uint16_t(li), role});
                }
            }
        }
        // The atlas was emptied part way: the earlier rectangles are stale, so place them again
        // (an emptied atlas has room for one text).
        if (atlas.generation() == generation) return;
    }
}

}  // namespace jv
