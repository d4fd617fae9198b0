/*
 * Finds the picture for a kind or symbol name and falls back to a control that draws a figure in
 * code. Names are tested in lookup before they become part of a path, and the result is kept by
 * path. symbol keeps its enlarged copies in a second map. make picks between a picture control and
 * FigureIcon, whose draw calls draw_figure.
 */
#include "ui/kit/resource_icon.hpp"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/render/canvas.hpp"
#include "engine/ui/texture_rect.hpp"
#include "world/hd_art.hpp"
#include "world/art_caches.hpp"

namespace jv {

bool ResourceIcon::is_picture_name(const std::string& name) {
    // Dots and slashes fail the test below, so a name that passes stays inside the folder it is
    // appended to.
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

namespace {

std::string shown_name(const std::string& name) {
    std::string s;
    // Cuts at 80 bytes and swaps control characters for "?", so that a bad name can't split or
    // flood the log line.
    for (char c : name.substr(0, 80)) s += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return s;
}

std::unordered_map<std::string, TextureRef>& picture_cache() {
    static std::unordered_map<std::string, TextureRef> cache;
    return cache;
}

std::unordered_map<std::string, TextureRef>& enlarged_cache() {
    static std::unordered_map<std::string, TextureRef> cache;
    return cache;
}

TextureRef lookup(const char* dir, const std::string& name, const char* what) {
    if (!ResourceIcon::is_picture_name(name)) {
        log_error("ResourceIcon: refused %s name \"%s\" (only a-z, 0-9 and _)", what, shown_name(name).c_str());
        return nullptr;
    }
    auto& cache = picture_cache();
    // The whole path is the key, which keeps an icon and a symbol of the same name apart.
    const std::string path = std::string(dir) + name + ".png";
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    // A null result is stored as well, so a missing picture is tried once and not at every call
    // until clear_cache runs.
    return cache.emplace(path, HdArt::load_texture(path)).first->second;
}

// The stand-in of an icon whose picture is missing: the kind's figure drawn in code (nothing for a
// kind without one). The missing picture is told of and counted as a fallback when it is first drawn.
class FigureIcon : public Control {
public:
    FigureIcon(std::string kind, float scale) : Control("Icon"), _kind(std::move(kind)), _scale(scale) {}

protected:
    Vec2 content_minimum_size() const override {
        // The figure is laid out on a square of SIZE units, so a scale of 2 asks for 16 by 16
        // pixels.
        const float side = ResourceIcon::SIZE * _scale;
        return {side, side};
    }
    void draw(Canvas& canvas) override {
        // An invalid kind is skipped here because lookup has already logged it. The flag is set
        // either way, so later draws don't repeat the test.
        if (!_told && ResourceIcon::is_picture_name(_kind)) HdArt::missing(ResourceIcon::ICON_DIR + _kind + ".png");
        _told = true;
        ResourceIcon::draw_figure(canvas, _kind, size() * 0.5f, _scale);
    }

private:
    std::string _kind;
    float _scale;
    bool _told = false;
};

}  // namespace

TextureRef ResourceIcon::texture(const std::string& kind) { return lookup(ICON_DIR, kind, "icon"); }

TextureRef ResourceIcon::symbol(const std::string& name, int scale) {
    TextureRef plain = lookup(SYMBOL_DIR, name, "symbol");
    // A missing picture and any scale of 1 or less, zero and negatives included, return here, so
    // scaled_nearest only sees factors from 2 up.
    if (!plain || scale <= 1) return plain;
    auto& enlarged = enlarged_cache();
    // "bell" at scale 2 is kept as "bell@2". No valid name holds an "@", so keys can't collide.
    const std::string key = name + "@" + std::to_string(scale);
    auto it = enlarged.find(key);
    if (it != enlarged.end()) return it->second;
    TextureRef big = Texture::from_image(plain->image().scaled_nearest(scale), TextureFilter::NEAREST);
    return enlarged.emplace(key, big).first->second;
}

// Registers the reset during static initialisation. The maps are function-local statics, made on
// first use, so the order in which source files are initialised doesn't matter to them.
[[maybe_unused]] const bool resource_icon_reset_added = ArtCaches::add(&ResourceIcon::clear_cache);

void ResourceIcon::clear_cache() {
    picture_cache().clear();
    enlarged_cache().clear();
    HdArt::clear_cache();
}

bool ResourceIcon::has_figure(const std::string& kind) { return kind == FUNDS || kind == FAITH || kind == FOOD; }

std::unique_ptr<Control> ResourceIcon::make(const std::string& kind, float scale, const std::string& tooltip) {
    std::unique_ptr<Control> icon;
    if (TextureRef tex = texture(kind)) {
        auto rect = std::make_unique<TextureRect>("Icon", tex);
        rect->set_stretch_mode(StretchMode::KEEP_CENTERED);
        // A picture asks for 16 by 16 whatever the scale; scale affects only the drawn figure.
        rect->set_custom_minimum_size({float(ICON_SIZE), float(ICON_SIZE)});
        icon = std::move(rect);
    } else {
        // A scale of zero or less would leave the figure without size, so it becomes 1.
        icon = std::make_unique<FigureIcon>(kind, scale > 0.0f ? scale : 1.0f);
    }
    icon->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    icon->set_tooltip_text(tooltip);
    // Without a tooltip the icon has no use for the mouse and ignores it.
    icon->set_mouse_filter(tooltip.empty() ? MouseFilter::IGNORE : MouseFilter::PASS);
    return icon;
}

void ResourceIcon::draw_figure(Canvas& canvas, const std::string& kind, Vec2 c, float s) {
    // Figure units count from the centre with y downwards, so at(0, -3.8f) with s = 2 lies 7.6
    // pixels above it.
    auto at = [&](float x, float y) { return Vec2(c.x + x * s, c.y + y * s); };
    constexpr float PI = 3.14159265f;
    if (kind == FUNDS) {
        canvas.draw_circle(c, 3.5f * s, OUTLINE);
        // Smaller than the dark circle beneath by 0.7 units, which leaves the coin's rim showing.
        canvas.draw_circle(c, 2.8f * s, GOLD);
        canvas.draw_arc(c, 2.2f * s, 0.2f * PI, 0.9f * PI, 6, GOLD_SHADE, 1.0f * s);
        canvas.draw_rect(Rect2(at(-0.8f, -0.8f), Vec2(1.6f * s, 1.6f * s)), OUTLINE);
    } else if (kind == FAITH) {
        canvas.draw_polygon({at(-3.5f, 2), at(0, 3.5f), at(3.5f, 2), at(0, 1.5f)}, LEAF);
        const std::vector<Vec2> bud{at(0, -3.8f), at(2.3f, -0.5f), at(1.5f, 2), at(-1.5f, 2), at(-2.3f, -0.5f)};
        canvas.draw_polygon(bud, LOTUS);
        canvas.draw_line(at(0, -2.5f), at(0, 1.8f), LOTUS_SHADE, 1.0f * s);
        canvas.draw_polyline(bud, OUTLINE, 1.0f * s, true);
    } else if (kind == FOOD) {
        canvas.draw_circle(at(0, -0.5f), 2.6f * s, RICE);
        std::vector<Vec2> bowl{at(-3.5f, -0.5f), at(3.5f, -0.5f)};
        // Adds points at 30 to 150 degrees, from the right end round the bottom towards the left,
        // continuing from the rim's two points so the outline never crosses itself. For i = 3 the
        // point is (0, 3).
        for (int i = 1; i <= 5; ++i) {
            const float a = PI * float(i) / 6.0f;
            bowl.push_back(at(3.5f * std::cos(a), -0.5f + 3.5f * std::sin(a)));
        }
        // Drawn after the rice, so the bowl hides the rice circle's lower part and leaves a mound
        // above the rim.
        canvas.draw_polygon(bowl, BOWL);
        canvas.draw_line(at(-3.5f, -0.5f), at(3.5f, -0.5f), OUTLINE, 1.0f * s);
    }
}

}  // namespace jv
