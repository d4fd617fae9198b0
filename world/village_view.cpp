/*
 * Keeps house plots, picture records and a caption rectangle, all relative to the village cell's
 * world position, and draws them from there. A change to the plots, pictures, text or zoom
 * recomputes the caption rectangle through _place_caption() and asks for a redraw, so drawing only
 * reads stored state. The waiting flag changes colours alone and needs just the redraw.
 */
#include "world/village_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/camera_2d.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/tile_art.hpp"

namespace jv {

namespace {

// Whether the missing first house picture has been told of (once per run, again after a reset).
bool told_no_first_picture = false;
[[maybe_unused]] const bool village_view_reset_added = ArtCaches::add([] { told_no_first_picture = false; });

}  // namespace

VillageView::VillageView() : CanvasItem("VillageView") {}

// Can be called again: pictures and plots are rebuilt from nothing, while caption text and waiting
// state stay. The pictures and plots must both be ready before _place_caption(), which reads them.
void VillageView::setup(Vec2i village_cell, const std::vector<Vec2i>& house_cells, Vec2i house_size) {
    const Vec2 origin = IsoGrid::grid_to_world(village_cell);
    set_position(origin);
    _art.clear();
    for (const char* path : HOUSE_ART) {
        const HdArt::Picture pic = HdArt::picture(path);
        _art.push_back(ArtRecord::of(pic.texture, pic.scale < 1.0 ? 2 : 1));
    }
    if (_art.front().empty() && !told_no_first_picture) {
        told_no_first_picture = true;
        log_warning("VillageView: no first house picture (%s); houses draw boxes, captions at the default height",
                  HOUSE_ART[0]);
    }
    const Vec2i size(std::max(house_size.x, 1), std::max(house_size.y, 1));
    _plots.clear();
    for (const Vec2i& c : house_cells) {
        // The far cell is the last one the house covers: cell (4,4) with size (2,3) gives (5,6).
        // The right corner then comes from (5,4) and the left one from (4,6). Sizes below 1 were
        // raised to 1, so far never lies before c.
        const Vec2i far = c + size - Vec2i(1, 1);
        _plots.push_back(Plot{IsoGrid::grid_to_world(c) + Vec2(0, -8) - origin,
                              IsoGrid::grid_to_world({far.x, c.y}) + Vec2(16, 0) - origin,
                              IsoGrid::grid_to_world(far) + Vec2(0, 8) - origin,
                              IsoGrid::grid_to_world({c.x, far.y}) + Vec2(-16, 0) - origin});
    }
    _place_caption();
    queue_redraw();
}

void VillageView::set_house_art(const std::vector<TextureRef>& textures) {
    _art.clear();
    for (const TextureRef& t : textures) _art.push_back(ArtRecord::of(t, 1));
    _place_caption();
    queue_redraw();
}

void VillageView::set_caption(const String& text) {
    // The same text is measured again while the label has no size, so a caption set when no font
    // was available can still be fitted later.
    if (text == _caption && _label_size != Vec2()) return;
    _caption = text;
    _label_size = Vec2();
    if (!text.empty())
        if (const auto font = FontLibrary::body())
            _label_size = font->string_size(text, CAPTION_SIZE) + Vec2(2.0f * CAPTION_OUTLINE, 0.0f);
    _place_caption();
    queue_redraw();
}

// Up is negative y, so the smallest top wins. With a first picture 28 high, bottom starts at -34;
// a roof under the label with its top at -40 moves it to -46, and a label 10 high then starts at
// -56.
void VillageView::_place_caption() {
    const float s = _caption_scale;
    const ArtRecord* first = _art.empty() ? nullptr : &_art.front();
    const float art_height = first && !first->empty() ? float(first->rect.size.y) : DEFAULT_ART_HEIGHT;
    const Vec2 size = _label_size * s;
    // Above the first picture's height over the village cell, and above every roof that stands
    // under the label (a house on a plot behind the village cell would hide it otherwise).
    float bottom = -art_height - CAPTION_GAP;
    const float left = -size.x * 0.5f, right = size.x * 0.5f;
    for (size_t n = 0; n < _plots.size(); ++n) {
        const ArtRecord* art = art_of(n);
        float top, x0, x1;
        if (art && !art->empty()) {
            const Vec2 corner = house_corner(n);
            top = corner.y + float(art->rect.position.y);
            x0 = corner.x + float(art->rect.position.x);
            x1 = x0 + float(art->rect.size.x);
        } else {
            top = std::min(_plots[n][0].y, _plots[n][2].y) - BOX_HEIGHT;
            x0 = _plots[n][3].x;
            x1 = _plots[n][1].x;
        }
        // Only roofs that overlap the label's width count, and merely touching edges do not. A
        // larger caption scale widens the label, so it can bring in more roofs.
        if (x1 > left && x0 < right) bottom = std::min(bottom, top - CAPTION_GAP);
    }
    _caption_rect = Rect2(Vec2(left, bottom - size.y), size);
}

void VillageView::set_waiting(bool on) {
    if (on == _waiting) return;
    _waiting = on;
    queue_redraw();
}

// 0 gives the plot's centre and 1 its bottom corner; the points are relative to the view.
std::vector<Vec2> VillageView::house_fronts(float forward) const {
    std::vector<Vec2> out;
    out.reserve(_plots.size());
    for (const Plot& p : _plots) {
        const Vec2 centre = (p[0] + p[2]) * 0.5f;
        out.push_back(centre + (p[2] - centre) * forward);
    }
    return out;
}

// Shares the keep and lift amounts with TileArt, but uses its own grey weights and adds the lift
// after mixing; each channel is capped at 1.
Color VillageView::greyed(Color c) {
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const float keep = float(TileArt::GREY_KEEP), lift = float(TileArt::GREY_LIFT);
    auto mix = [&](float v) { return std::min(1.0f, grey + (v - grey) * keep + lift); };
    return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

// A zero vector stands for no picture or no such plot, and it can also be a real corner, so
// callers check the record first.
Vec2 VillageView::house_corner(size_t n) const {
    const ArtRecord* art = art_of(n);
    if (!art || art->empty() || n >= _plots.size()) return Vec2();
    return ArtRecord::seat_on(*art, _plots[n], false);
}

void VillageView::enter_tree() {
    CanvasItem::enter_tree();
    set_process(true);
}

void VillageView::process(double) {
    const Viewport* vp = Viewport::of(tree());
    const Camera2D* cam = vp ? vp->camera() : nullptr;
    const float s = cam ? caption_scale_for(cam->zoom().x, vp->content_scale()) : 1.0f;
    if (std::fabs(s - _caption_scale) < 0.0001f) return;
    _caption_scale = s;
    _place_caption();
    queue_redraw();
}

void VillageView::_draw_house(Canvas& canvas, size_t n) {
    const ArtRecord* art = art_of(n);
    if (art && !art->empty()) {
        // The greyed copy comes from TileArt's cache, so waiting houses do not grey their pictures
        // again on each redraw.
        const TextureRef tex = _waiting ? TileArt::greyed(art->texture) : art->texture;
        HdArt::draw(canvas, tex, art->scale, house_corner(n));
        return;
    }
    // The picture is missing: the building's stand-by box on the plot.
    const Color face = _waiting ? greyed(BOX_COLOR) : BOX_COLOR;
    ArtRecord::draw_box(canvas, _plots[n], BOX_HEIGHT, face, _waiting ? greyed(OUTLINE_COLOR) : OUTLINE_COLOR,
                        float(HdArt::line_width()));
}

void VillageView::draw(Canvas& canvas) {
    // Houses are drawn in plot order, later ones over earlier ones, and the caption last so that
    // it lies on top.
    for (size_t i = 0; i < _plots.size(); ++i) _draw_house(canvas, i);
    if (_caption.empty()) return;
    const float s = _caption_scale;
    if (const auto font = FontLibrary::body())
        canvas.draw_string(*font, _caption_rect.position + Vec2(CAPTION_OUTLINE * s, 0.0f), _caption,
                           CAPTION_SIZE * s, CAPTION_COLOR, CAPTION_OUTLINE * s, 0.0f, OUTLINE_COLOR);
}

}  // namespace jv
