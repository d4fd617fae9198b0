/*
 * Turns drawing calls into vertices and triangle indices, plus a command marking which indices
 * belong to each call. A drawing method opens its command with _begin(), adds geometry, then calls
 * _end(), which counts the indices added since. No other _begin() may come between the two,
 * because the command is held by reference into a growing vector. All commands share the two
 * buffers, so indices are positions in the whole of _vertices.
 */
#include "engine/render/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/texture.hpp"

namespace jv {

const char* canvas_command_name(CanvasCommandKind k) {
    switch (k) {
        case CanvasCommandKind::RECT: return "rect";
        case CanvasCommandKind::RECT_OUTLINE: return "rect_outline";
        case CanvasCommandKind::LINE: return "line";
        case CanvasCommandKind::POLYLINE: return "polyline";
        case CanvasCommandKind::POLYGON: return "polygon";
        case CanvasCommandKind::CIRCLE: return "circle";
        case CanvasCommandKind::ARC: return "arc";
        case CanvasCommandKind::TEXTURE: return "texture";
        case CanvasCommandKind::TEXTURE_REGION: return "texture_region";
        case CanvasCommandKind::PRIMITIVE: return "primitive";
    }
    return "?";
}

// Cleared vectors keep their capacity, so a redraw of similar size need not allocate. The
// transform is reset too, or the last one set would carry over into the next recording.
void Canvas::clear() {
    _commands.clear();
    _vertices.clear();
    _indices.clear();
    _xform = Transform2D();
}

CanvasCommand& Canvas::_begin(CanvasCommandKind kind, const TextureRef& texture) {
    CanvasCommand& c = _commands.emplace_back();
    c.kind = kind;
    c.texture = texture;
    c.first_index = uint32_t(_indices.size());
    return c;
}

void Canvas::_end(CanvasCommand& cmd) { cmd.index_count = uint32_t(_indices.size()) - cmd.first_index; }

// The transform is applied here, once, so a later set_transform() leaves recorded vertices alone.
// Command rectangles keep the untransformed coordinates.
uint32_t Canvas::_vertex(Vec2 p, Vec2 uv, Color c) {
    _vertices.push_back({_xform.xform(p), uv, c});
    return uint32_t(_vertices.size() - 1);
}

void Canvas::_quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud, Color col) {
    uint32_t i0 = _vertex(a, ua, col), i1 = _vertex(b, ub, col), i2 = _vertex(c, uc, col), i3 = _vertex(d, ud, col);
    _indices.insert(_indices.end(), {i0, i1, i2, i0, i2, i3});
}

// Widens the line by half its width on both sides: from (0, 0) to (10, 0) at width 4, n is (0, 2)
// and the corners lie at y 2 and -2. Without a direction there is no normal, so no triangles are
// added.
void Canvas::_segment(Vec2 a, Vec2 b, float width, Color color) {
    Vec2 d = (b - a).normalized();
    if (d == Vec2{}) return;
    Vec2 n = Vec2{-d.y, d.x} * (std::max(width, 0.0f) * 0.5f);
    _quad(a + n, b + n, b - n, a - n, {}, {}, {}, {}, color);
}

void Canvas::draw_rect(Rect2 r, Color color, bool filled, float width) {
    CanvasCommand& c = _begin(filled ? CanvasCommandKind::RECT : CanvasCommandKind::RECT_OUTLINE, nullptr);
    c.rect = r;
    c.color = color;
    Vec2 p = r.position, e = r.end();
    if (filled) {
        _quad(p, {e.x, p.y}, e, {p.x, e.y}, {}, {}, {}, {}, color);
    } else {
        // Four bands inside the rectangle's edges.
        float w = std::min({width, r.size.x * 0.5f, r.size.y * 0.5f});
        // The side bands fit between the top and bottom ones, so corners are not covered twice and
        // translucent colours stay even. A 10 by 4 rectangle asked for width 3 gets 2, and its
        // side bands shrink to no height.
        _quad(p, {e.x, p.y}, {e.x, p.y + w}, {p.x, p.y + w}, {}, {}, {}, {}, color);
        _quad({p.x, e.y - w}, {e.x, e.y - w}, e, {p.x, e.y}, {}, {}, {}, {}, color);
        _quad({p.x, p.y + w}, {p.x + w, p.y + w}, {p.x + w, e.y - w}, {p.x, e.y - w}, {}, {}, {}, {}, color);
        _quad({e.x - w, p.y + w}, {e.x, p.y + w}, {e.x, e.y - w}, {e.x - w, e.y - w}, {}, {}, {}, {}, color);
    }
    _end(c);
}

void Canvas::draw_line(Vec2 from, Vec2 to, Color color, float width) {
    CanvasCommand& c = _begin(CanvasCommandKind::LINE, nullptr);
    c.rect = Rect2(from, {0, 0}).merge(Rect2(to, {0, 0}));
    c.color = color;
    _segment(from, to, width, color);
    _end(c);
}

void Canvas::draw_polyline(const std::vector<Vec2>& pts, Color color, float width, bool closed) {
    CanvasCommand& c = _begin(CanvasCommandKind::POLYLINE, nullptr);
    c.color = color;
    if (!pts.empty()) c.rect = Rect2(pts[0], {0, 0});
    for (size_t i = 0; i < pts.size(); ++i) {
        c.rect = c.rect.merge(Rect2(pts[i], {0, 0}));
        if (i + 1 < pts.size()) _segment(pts[i], pts[i + 1], width, color);
    }
    // With two points the way back would only cover the same segment again.
    if (closed && pts.size() > 2) _segment(pts.back(), pts.front(), width, color);
    // Round the joints with small squares so thick lines do not show notches.
    if (width > 2.0f) {
        float h = width * 0.5f;
        // An open line of 4 points gets squares at points 1 and 2, a closed one at all 4. The size
        // test also stops an empty open list, where size() - 1 wraps to a huge number.
        for (size_t i = (closed ? 0 : 1); i < pts.size() - (closed ? 0 : 1) && pts.size() > 2; ++i) {
            Vec2 p = pts[i];
            _quad({p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h}, {}, {}, {}, {},
                  color);
        }
    }
    _end(c);
}

void Canvas::draw_polygon(const std::vector<Vec2>& points, Color color) { draw_colored_polygon(points, color); }

void Canvas::draw_colored_polygon(const std::vector<Vec2>& points, Color color, const std::vector<Vec2>& uvs,
                                  const TextureRef& texture) {
    // The colour goes on as a list of one, which the other overload spreads over the vertices; the
    // member vector keeps its storage between calls.
    _one_color.assign(1, color);
    draw_polygon(points, _one_color, uvs, texture);
}

void Canvas::draw_polygon(const std::vector<Vec2>& points, const std::vector<Color>& colors,
                          const std::vector<Vec2>& uvs, const TextureRef& texture) {
    _scratch.clear();
    // Triangulated before _begin(), so a refused polygon leaves no command behind.
    if (!Geometry::triangulate_polygon(points, _scratch)) {
        log_warning("Canvas: polygon of %d points cannot be triangulated; skipped", int(points.size()));
        return;
    }
    CanvasCommand& c = _begin(CanvasCommandKind::POLYGON, texture);
    c.color = colors.empty() ? Color(1, 1, 1, 1) : colors[0];
    c.rect = Rect2(points[0], {0, 0});
    uint32_t base = uint32_t(_vertices.size());
    for (size_t i = 0; i < points.size(); ++i) {
        c.rect = c.rect.merge(Rect2(points[i], {0, 0}));
        // Colours apply per vertex only when there are as many as points; otherwise the first one,
        // or white for an empty list, serves for the whole polygon.
        Color col = colors.size() == points.size() ? colors[i] : c.color;
        _vertex(points[i], i < uvs.size() ? uvs[i] : Vec2{}, col);
    }
    // The triangulation counts from 0 within this polygon: with 10 vertices already recorded, its
    // index 0 becomes 10.
    for (uint32_t i : _scratch) _indices.push_back(base + i);
    _end(c);
}

void Canvas::draw_circle(Vec2 center, float radius, Color color, int segments) {
    segments = std::clamp(segments, 3, 256);
    CanvasCommand& c = _begin(CanvasCommandKind::CIRCLE, nullptr);
    c.rect = Rect2(center.x - radius, center.y - radius, radius * 2, radius * 2);
    c.color = color;
    uint32_t mid = _vertex(center, {}, color);
    uint32_t first = uint32_t(_vertices.size());
    for (int i = 0; i < segments; ++i) {
        float a = float(i) * 6.2831853f / float(segments);
        _vertex(center + Vec2{std::cos(a), std::sin(a)} * radius, {}, color);
    }
    // A fan around the centre vertex. The modulo closes it: with 32 segments the last triangle
    // joins rim points 31 and 0.
    for (int i = 0; i < segments; ++i)
        _indices.insert(_indices.end(), {mid, first + uint32_t(i), first + uint32_t((i + 1) % segments)});
    _end(c);
}

void Canvas::draw_arc(Vec2 center, float radius, float start, float end, int segments, Color color, float width) {
    segments = std::clamp(segments, 1, 256);
    CanvasCommand& c = _begin(CanvasCommandKind::ARC, nullptr);
    c.rect = Rect2(center.x - radius, center.y - radius, radius * 2, radius * 2);
    c.color = color;
    float h = width * 0.5f;
    uint32_t prev_o = 0, prev_i = 0;
    for (int i = 0; i <= segments; ++i) {
        float a = start + (end - start) * float(i) / float(segments);
        Vec2 d{std::cos(a), std::sin(a)};
        uint32_t o = _vertex(center + d * (radius + h), {}, color);
        // Held at the centre when the band is wider than the circle: radius 3 and width 10 give an
        // outer radius of 8 and an inner one of 0, not -2.
        uint32_t in = _vertex(center + d * std::max(0.0f, radius - h), {}, color);
        if (i > 0) _indices.insert(_indices.end(), {prev_o, o, in, prev_o, in, prev_i});
        prev_o = o;
        prev_i = in;
    }
    _end(c);
}

void Canvas::draw_texture(const TextureRef& texture, Vec2 position, Color modulate) {
    if (!texture) return;
    draw_texture_rect_region(texture, Rect2(position, texture->sizef()), Rect2({0, 0}, texture->sizef()), modulate);
    // back() is the command just recorded, since the check above rules out the null texture for
    // which the region call adds none.
    _commands.back().kind = CanvasCommandKind::TEXTURE;
}

void Canvas::draw_texture_rect(const TextureRef& texture, Rect2 dst, Color modulate, bool flip_h,
                               bool flip_v) {
    if (!texture) return;
    draw_texture_rect_region(texture, dst, Rect2({0, 0}, texture->sizef()), modulate, flip_h, flip_v);
    _commands.back().kind = CanvasCommandKind::TEXTURE;
}

void Canvas::draw_texture_rect_region(const TextureRef& texture, Rect2 dst, Rect2 src, Color modulate,
                                      bool flip_h, bool flip_v) {
    if (!texture) return;
    CanvasCommand& c = _begin(CanvasCommandKind::TEXTURE_REGION, texture);
    c.rect = dst;
    c.src = src;
    c.color = modulate;
    float tw = std::max(1, texture->width()), th = std::max(1, texture->height());
    float u0 = src.position.x / tw, v0 = src.position.y / th;
    float u1 = src.end().x / tw, v1 = src.end().y / th;
    // Flips swap texture coordinates and leave the corners alone: pixels 32 to 64 of a texture 128
    // wide run from u 0.25 to 0.5, flipped from 0.5 to 0.25.
    if (flip_h) std::swap(u0, u1);
    if (flip_v) std::swap(v0, v1);
    Vec2 p = dst.position, e = dst.end();
    _quad(p, {e.x, p.y}, e, {p.x, e.y}, {u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, modulate);
    _end(c);
}

void Canvas::draw_triangles(const std::vector<CanvasVertex>& vertices, const std::vector<uint32_t>& indices,
                            const TextureRef& texture) {
    CanvasCommand& c = _begin(CanvasCommandKind::PRIMITIVE, texture);
    uint32_t base = uint32_t(_vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const CanvasVertex& v = vertices[i];
        c.rect = i == 0 ? Rect2(v.pos, {0, 0}) : c.rect.merge(Rect2(v.pos, {0, 0}));
        _vertex(v.pos, v.uv, v.color);
    }
    // One or two leftover indices are dropped, so 7 give two triangles. A triangle with an index
    // outside `vertices` is skipped whole, as adding base could make it point at another command's
    // vertices.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size())
            continue;
        _indices.insert(_indices.end(), {base + indices[i], base + indices[i + 1], base + indices[i + 2]});
    }
    _end(c);
}

Rect2 Canvas::bounds() const {
    if (_vertices.empty()) return {};
    // Starting from a real vertex keeps (0, 0) out of the box unless something was drawn there.
    Rect2 r(_vertices[0].pos, {0, 0});
    for (const auto& v : _vertices) r = r.merge(Rect2(v.pos, {0, 0}));
    return r;
}

}  // namespace jv
