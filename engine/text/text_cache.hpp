#pragma once
// TextCache: laid-out text and its glyph quads, kept so that text which did not change is never
// shaped or rasterised again. Entries are keyed by (text, font, size, scale, wrap width, outline).
//
// The cache holds two generations: a hit in the older one moves the entry to the newer, and when
// the newer holds CAPACITY entries the older is dropped. Text in use therefore stays, and text
// no longer drawn goes, without any per-entry bookkeeping.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/text/text_layout.hpp"

namespace jv {

class Font;
class GlyphAtlas;

enum class GlyphRole : uint8_t { FILL, OUTLINE };

// One glyph picture to draw: `dst` in final pixels from the text's top-left corner (whole pixels),
// `src` in atlas page `page`.
struct GlyphQuad {
    Rect2 dst;
    Rect2i src;
    uint16_t page = 0;
    uint16_t line = 0;
    GlyphRole role = GlyphRole::FILL;
};

// Outline quads come first (they are drawn under every fill), then the fill quads.
struct ShapedText {
    std::shared_ptr<const TextLayout> layout;
    std::vector<GlyphQuad> quads;
    int outline_px = 0;
    uint64_t atlas_generation = 0;
};

class TextCache {
public:
    static constexpr size_t CAPACITY = 2048;

    static TextCache& shared();

    std::shared_ptr<const TextLayout> layout(Font& font, float size, std::string_view text, float max_width = 0.0f,
                                             TextWrap wrap = TextWrap::NONE, float scale = 1.0f);
    // The layout plus its quads in `atlas`; `outline` in units of size (0: none).
    std::shared_ptr<const ShapedText> shaped(Font& font, float size, std::string_view text, float max_width,
                                             TextWrap wrap, float outline, float scale, GlyphAtlas& atlas);
    std::shared_ptr<const ShapedText> shaped(Font& font, float size, std::string_view text, float max_width = 0.0f,
                                             TextWrap wrap = TextWrap::NONE, float outline = 0.0f,
                                             float scale = 1.0f);

    size_t size() const { return _new.size() + _old.size(); }
    void clear();

    // Builds the quads of a layout (no caching).
    static void build_quads(const TextLayout& layout, int outline_px, GlyphAtlas& atlas,
                            std::vector<GlyphQuad>& out);

private:
    struct Key {
        std::string text;
        uint64_t font = 0;
        float size = 0, scale = 0, max_width = 0;
        int outline_px = -1;  // -1: the layout alone
        TextWrap wrap = TextWrap::NONE;
        bool operator==(const Key&) const = default;
    };
    struct KeyView {
        std::string_view text;
        uint64_t font;
        float size, scale, max_width;
        int outline_px;
        TextWrap wrap;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(const KeyView& k) const;
        size_t operator()(const Key& k) const {
            return (*this)(KeyView{k.text, k.font, k.size, k.scale, k.max_width, k.outline_px, k.wrap});
        }
    };
    struct Equal {
        using is_transparent = void;
        static bool same(const KeyView& a, const KeyView& b) {
            return a.text == b.text && a.font == b.font && a.size == b.size && a.scale == b.scale &&
                   a.max_width == b.max_width && a.outline_px == b.outline_px && a.wrap == b.wrap;
        }
        static KeyView view(const Key& k) { return {k.text, k.font, k.size, k.scale, k.max_width, k.outline_px, k.wrap}; }
        bool operator()(const Key& a, const Key& b) const { return a == b; }
        bool operator()(const KeyView& a, const Key& b) const { return same(a, view(b)); }
        bool operator()(const Key& a, const KeyView& b) const { return same(view(a), b); }
    };
    struct Entry {
        std::shared_ptr<const TextLayout> layout;
        std::shared_ptr<const ShapedText> shaped;
    };
    using Map = std::unordered_map<Key, Entry, Hash, Equal>;

    Entry* find(const KeyView& k);
    Entry& insert(const KeyView& k);

    Map _new;
    Map _old;
};

}  // namespace jv
