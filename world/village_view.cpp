#include "world/village_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/camera_2d.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/font_library.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/tile_art.hpp"

namespace jv {

VillageView::VillageView() : CanvasItem("VillageView") {}

void VillageView::setup(Vec2i village_cell, const std::vector<Vec2i>& house_cells, Vec2i house_size) {
    const Vec2 origin = IsoGrid::grid_to_world(village_cell);
    set_position(origin);
    _pictures.clear();
    _scales.clear();
    for (const char* path : HOUSE_ART) {
        const HdArt::Picture pic = HdArt::picture(path);
        if (!pic.texture) continue;
        _pictures.push_back(pic.texture);
        _scales.push_back(pic.scale);
    }
    const Vec2i size(std::max(house_size.x, 1), std::max(house_size.y, 1));
    _plots.clear();
    for (const Vec2i& c : house_cells) {
        const Vec2i far = c + size - Vec2i(1, 1);
        _plots.push_back(Plot{IsoGrid::grid_to_world(c) + Vec2(0, -8) - origin,
                              IsoGrid::grid_to_world({far.x, c.y}) + Vec2(16, 0) - origin,
                              IsoGrid::grid_to_world(far) + Vec2(0, 8) - origin,
                              IsoGrid::grid_to_world({c.x, far.y}) + Vec2(-16, 0) - origin});
    }
    queue_redraw();
}

void VillageView::set_caption(const String& text) {
    if (text == _caption) return;
    _caption = text;
    queue_redraw();
}

void VillageView::set_waiting(bool on) {
    if (on == _waiting) return;
    _waiting = on;
    queue_redraw();
}

std::vector<Vec2> VillageView::house_fronts(float forward) const {
    std::vector<Vec2> out;
    out.reserve(_plots.size());
    for (const Plot& p : _plots) {
        const Vec2 centre = (p[0] + p[2]) * 0.5f;
        out.push_back(centre + (p[2] - centre) * forward);
    }
    return out;
}

Color VillageView::greyed(Color c) {
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const float keep = float(TileArt::GREY_KEEP), lift = float(TileArt::GREY_LIFT);
    auto mix = [&](float v) { return std::min(1.0f, grey + (v - grey) * keep + lift); };
    return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

float VillageView::caption_top() const {
    float height = PLACEHOLDER_HEIGHT;
    if (!_pictures.empty()) height = float(_pictures.front()->height() * _scales.front());
    return -height - CAPTION_SIZE * 1.6f * _caption_scale - CAPTION_GAP;
}

void VillageView::enter_tree() {
    CanvasItem::enter_tree();
    set_process(true);
}

void VillageView::process(double) {
    const Viewport* vp = Viewport::of(tree());
    const Camera2D* cam = vp ? vp->camera() : nullptr;
    const float s = caption_scale_for(cam ? cam->zoom().x : 1.0f);
    if (std::fabs(s - _caption_scale) < 0.0001f) return;
    _caption_scale = s;
    queue_redraw();
}

void VillageView::_draw_house(Canvas& canvas, const Plot& plot, size_t n) {
    const Vec2 centre = (plot[0] + plot[2]) * 0.5f;
    if (!_pictures.empty()) {
        const size_t k = n % _pictures.size();
        const TextureRef tex = _waiting ? TileArt::greyed(_pictures[k]) : _pictures[k];
        const double s = _scales[k];
        const Vec2 sz(float(tex->width() * s), float(tex->height() * s));
        // Centred on the plot, its bottom on the plot's lower corner.
        HdArt::draw(canvas, tex, s, Vec2(centre.x - sz.x * 0.5f, plot[2].y - sz.y));
        return;
    }
    auto tone = [this](Color c) { return _waiting ? greyed(c) : c; };
    canvas.draw_polygon({plot[0], plot[1], plot[2], plot[3]}, tone(PLOT_COLOR));
    // Walls on the plot's front half, a roof above; the two pictures' stand-ins differ in roof.
    const float half = std::max(6.0f, (plot[1].x - plot[3].x) * 0.3f);
    const float foot = plot[2].y - 3.0f;
    const float wall = 9.0f;
    canvas.draw_rect(Rect2(centre.x - half, foot - wall, half, wall), tone(WALL_COLOR));
    canvas.draw_rect(Rect2(centre.x, foot - wall, half, wall), tone(WALL_SHADE));
    const float ridge = foot - wall - (n % 2 == 0 ? 9.0f : 6.0f);
    canvas.draw_polygon({{centre.x - half - 2.0f, foot - wall}, {centre.x, ridge}, {centre.x + half + 2.0f, foot - wall}},
                        tone(ROOF_COLOR));
    canvas.draw_polyline({{centre.x - half - 2.0f, foot - wall}, {centre.x, ridge}, {centre.x + half + 2.0f, foot - wall}},
                         tone(OUTLINE_COLOR));
}

void VillageView::draw(Canvas& canvas) {
    for (size_t i = 0; i < _plots.size(); ++i) _draw_house(canvas, _plots[i], i);
    if (_caption.empty()) return;
    const float s = _caption_scale;
    if (const auto font = FontLibrary::body())
        canvas.draw_string(*font, Vec2(-CAPTION_WIDTH * s * 0.5f, caption_top()), _caption, CAPTION_SIZE * s,
                           CAPTION_COLOR, CAPTION_OUTLINE * s, CAPTION_WIDTH * s, OUTLINE_COLOR, TextAlign::CENTER);
}

}  // namespace jv
