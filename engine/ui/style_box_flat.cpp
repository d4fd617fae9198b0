/*
 * Builds the whole box as one triangle mesh and hands it to the canvas in a single call.
 * rounded_outline turns a rectangle into a loop of points, ring fills the band between two loops,
 * and fan fills the inside of one. Shadow, border and centre are appended in that order, so later
 * parts cover earlier ones. Loops within one draw share the same `detail`, because ring pairs
 * their points by index.
 */
#include "engine/ui/style_box_flat.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/canvas.hpp"

namespace jv {
namespace {

constexpr float HALF_PI = 1.57079632679f;

// The outline of a rounded rectangle, clockwise from the top-left corner's start; `detail`+1 points
// per corner (a corner with no radius repeats its point, so rings of the same detail line up).
void rounded_outline(Rect2 r, const std::array<float, 4>& radius, int detail, std::vector<Vec2>& out) {
    out.clear();
    // A radius stops at half the shorter side, so corners cannot overlap: in a 40 by 20 box a
    // radius of 15 becomes 10.
    const float max_r = 0.5f * std::fmin(r.size.x, r.size.y);
    const Vec2 centres[4] = {{r.position.x, r.position.y}, {r.end().x, r.position.y}, {r.end().x, r.end().y},
                             {r.position.x, r.end().y}};
    const Vec2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int c = 0; c < 4; ++c) {
        const float rad = std::clamp(radius[size_t(c)], 0.0f, std::fmax(0.0f, max_r));
        const Vec2 centre = centres[c] + inward[c] * rad;
        const float start = float(c + 2) * HALF_PI;  // top-left starts pointing left (pi)
        for (int i = 0; i <= detail; ++i) {
            // With y pointing down, growing angles run clockwise on the screen: the top-left arc
            // goes from pi (left) to 3/2 pi (up). `detail` is a divisor and must be at least 1.
            const float a = start + HALF_PI * float(i) / float(detail);
            out.push_back({centre.x + std::cos(a) * rad, centre.y + std::sin(a) * rad});
        }
    }
}

// Both loops need the same number of points. Vertices are interleaved, outer point i at base + 2i
// and its inner partner right after it, and the last pair joins the first to close the band.
// Different colours for `co` and `ci` make a gradient across it.
void ring(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, Color co, Color ci,
          std::vector<CanvasVertex>& v, std::vector<uint32_t>& idx) {
    const uint32_t base = uint32_t(v.size());
    const uint32_t n = uint32_t(outer.size());
    for (uint32_t i = 0; i < n; ++i) {
        v.push_back({outer[i], {}, co});
        v.push_back({inner[i], {}, ci});
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        const uint32_t o0 = base + 2 * i, i0 = o0 + 1, o1 = base + 2 * j, i1 = o1 + 1;
        idx.insert(idx.end(), {o0, o1, i1, o0, i1, i0});
    }
}

// Triangles all start at the first point, which fills the loop correctly only because a rounded
// rectangle is convex.
void fan(const std::vector<Vec2>& pts, Color c, std::vector<CanvasVertex>& v, std::vector<uint32_t>& idx) {
    const uint32_t base = uint32_t(v.size());
    for (const Vec2& p : pts) v.push_back({p, {}, c});
    for (uint32_t i = 1; i + 1 < pts.size(); ++i) idx.insert(idx.end(), {base, base + i, base + i + 1});
}

}  // namespace

void StyleBoxFlat::draw(Canvas& canvas, Rect2 rect) const {
    // Redraws only: kept between calls so drawing a box allocates nothing once warm.
    static thread_local std::vector<Vec2> outer, inner, grown;
    static thread_local std::vector<CanvasVertex> verts;
    static thread_local std::vector<uint32_t> idx;
    // The buffers still hold the previous box's mesh; clearing drops it but keeps the capacity.
    verts.clear();
    idx.clear();

    const Rect2 r(rect.position.x - expand_margin[0], rect.position.y - expand_margin[1],
                  rect.size.x + expand_margin[0] + expand_margin[2], rect.size.y + expand_margin[1] + expand_margin[3]);
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) return;
    // About one segment per pixel of radius (a small corner needs few), at most corner_detail.
    const float largest = std::max({corner_radius[0], corner_radius[1], corner_radius[2], corner_radius[3],
                                    shadow_size > 0.0f ? corner_radius[0] + shadow_size : 0.0f});
    // A largest radius of 3.2 gives 4 segments and one of 20 gives the default limit of 8. Square
    // boxes use 1, which still puts two equal points on each corner.
    const int detail = largest > 0.0f ? std::clamp(int(std::ceil(largest)), 2, std::max(2, corner_detail)) : 1;

    rounded_outline(r, corner_radius, detail, outer);
    if (shadow_size > 0.0f || (shadow_offset != Vec2() && shadow_color.a > 0.0f)) {
        Rect2 sr(r.position + shadow_offset, r.size);
        std::array<float, 4> sradius = corner_radius;
        rounded_outline(sr, sradius, detail, inner);
        const Rect2 g = sr.grow(shadow_size);
        for (float& x : sradius) x += shadow_size;
        rounded_outline(g, sradius, detail, grown);
        // The shadow is solid at the box's own size and fades to transparent over shadow_size
        // pixels around it. With shadow_size 0 the band has no width and only the offset core
        // shows.
        ring(grown, inner, shadow_color.with_alpha(0.0f), shadow_color, verts, idx);
        fan(inner, shadow_color, verts, idx);
    }

    const float bl = border_width[0], bt = border_width[1], br = border_width[2], bb = border_width[3];
    const bool bordered = (bl > 0 || bt > 0 || br > 0 || bb > 0) && border_color.a > 0.0f;
    if (bordered) {
        const Rect2 in(r.position.x + bl, r.position.y + bt, std::fmax(0.0f, r.size.x - bl - br),
                       std::fmax(0.0f, r.size.y - bt - bb));
        std::array<float, 4> iradius{};
        // The inner radius loses the thicker of the two borders meeting at the corner: radius 10
        // with left 2 and top 4 leaves 6. A border thicker than the radius gives a square inner
        // corner.
        iradius[0] = std::fmax(0.0f, corner_radius[0] - std::fmax(bl, bt));
        iradius[1] = std::fmax(0.0f, corner_radius[1] - std::fmax(br, bt));
        iradius[2] = std::fmax(0.0f, corner_radius[2] - std::fmax(br, bb));
        iradius[3] = std::fmax(0.0f, corner_radius[3] - std::fmax(bl, bb));
        rounded_outline(in, iradius, detail, inner);
        ring(outer, inner, border_color, border_color, verts, idx);
        // The fill stops at the border's inner edge, so bg_color does not show through a
        // translucent border.
        if (draw_center && bg_color.a > 0.0f) fan(inner, bg_color, verts, idx);
    } else if (draw_center && bg_color.a > 0.0f) {
        fan(outer, bg_color, verts, idx);
    }
    if (!idx.empty()) canvas.draw_triangles(verts, idx);
}

}  // namespace jv
