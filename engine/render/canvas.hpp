#pragma once
// Canvas: the retained draw list a CanvasItem fills in its draw(Canvas&). Every operation is turned
// into triangles at once (in the item's local space, after the canvas's own set_transform), so the
// renderers only transform, colour and batch them. Each operation is also kept as a command (its
// kind, texture, rectangle and colour), which the null renderer records for tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/transform2d.hpp"

namespace jv {

class Texture;
using TextureRef = std::shared_ptr<Texture>;

struct CanvasVertex {
    Vec2 pos;
    Vec2 uv;
    Color color;
};

enum class CanvasCommandKind : uint8_t {
    RECT,
    RECT_OUTLINE,
    LINE,
    POLYLINE,
    POLYGON,
    CIRCLE,
    ARC,
    TEXTURE,
    TEXTURE_REGION,
    PRIMITIVE,  // raw triangles
};

const char* canvas_command_name(CanvasCommandKind kind);

struct CanvasCommand {
    CanvasCommandKind kind = CanvasCommandKind::RECT;
    TextureRef texture;  // null: untextured
    Rect2 rect;                        // destination (bounding box for shapes), local space
    Rect2 src;                         // source rectangle in texture pixels (textured commands)
    Color color{1, 1, 1, 1};
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

class Canvas {
public:
    void clear();
    bool empty() const { return _commands.empty(); }

    // Applies to everything drawn after it (until the next call); identity at the start.
    void set_transform(const Transform2D& t) { _xform = t; }
    const Transform2D& transform() const { return _xform; }

    void draw_rect(Rect2 rect, Color color, bool filled = true, float width = 1.0f);
    void draw_line(Vec2 from, Vec2 to, Color color, float width = 1.0f);
    void draw_polyline(const std::vector<Vec2>& points, Color color, float width = 1.0f, bool closed = false);
    // A filled polygon (convex or concave); one colour, or one per vertex, optional UVs (0..1).
    void draw_polygon(const std::vector<Vec2>& points, Color color);
    void draw_polygon(const std::vector<Vec2>& points, const std::vector<Color>& colors,
                      const std::vector<Vec2>& uvs = {}, const TextureRef& texture = nullptr);
    void draw_colored_polygon(const std::vector<Vec2>& points, Color color,
                              const std::vector<Vec2>& uvs = {}, const TextureRef& texture = nullptr);
    void draw_circle(Vec2 center, float radius, Color color, int segments = 32);
    // An arc outline from `start` to `end` radians (clockwise on screen for end > start).
    void draw_arc(Vec2 center, float radius, float start, float end, int segments, Color color, float width = 1.0f);
    void draw_texture(const TextureRef& texture, Vec2 position, Color modulate = {1, 1, 1, 1});
    void draw_texture_rect(const TextureRef& texture, Rect2 dst, Color modulate = {1, 1, 1, 1},
                           bool flip_h = false, bool flip_v = false);
    // `src_pixels` is a rectangle of the texture in pixels. Flips mirror the picture inside `dst`.
    // Texture coordinates are fixed when recorded: redraw after a texture changes its size.
    void draw_texture_rect_region(const TextureRef& texture, Rect2 dst, Rect2 src_pixels,
                                  Color modulate = {1, 1, 1, 1}, bool flip_h = false, bool flip_v = false);
    // Raw triangles: `indices` index `vertices` (positions in local space, UVs 0..1).
    void draw_triangles(const std::vector<CanvasVertex>& vertices, const std::vector<uint32_t>& indices,
                        const TextureRef& texture = nullptr);

    const std::vector<CanvasCommand>& commands() const { return _commands; }
    const std::vector<CanvasVertex>& vertices() const { return _vertices; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    // Bounding box of everything drawn, in local space (empty rect when nothing is).
    Rect2 bounds() const;

private:
    CanvasCommand& _begin(CanvasCommandKind kind, const TextureRef& texture);
    uint32_t _vertex(Vec2 p, Vec2 uv, Color c);
    void _quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud, Color col);
    void _segment(Vec2 a, Vec2 b, float width, Color color);
    void _end(CanvasCommand& cmd);

    Transform2D _xform;
    std::vector<CanvasCommand> _commands;
    std::vector<CanvasVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<uint32_t> _scratch;
    std::vector<Color> _one_color;
};

}  // namespace jv
