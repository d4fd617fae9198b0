/*
 * Draws the roads, the bridges and the gates of a road map. `prepare` hangs two canvas items under
 * the road map, one for road tiles and one for bridges; when drawn, each finds the map through its
 * parent and calls the static drawing functions here. A road cell counts as a bridge when the
 * terrain blocks it, so the two items split the road cells between them. Gates are separate nodes
 * that are built at once but join the tree in a deferred call, and until then a shared holder owns
 * them. Taking a gate down therefore has to handle both states.
 */
#include "buildings/road_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "buildings/building_art.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"
#include "world/tile_art.hpp"

namespace jv {

namespace {

// The road tile's top face, cut once per run (null when the picture is missing).
struct RoadFace {
    // Records that the cut was tried, not that it worked, so a missing picture is not cut again at
    // every draw.
    bool made = false;
    TextureRef face;
};

// A static inside the function exists from its first use, so it does not depend on the order in
// which the program's globals are set up.
RoadFace& road_face_cache() {
    static RoadFace cache;
    return cache;
}

// Clears the `made` mark together with the texture, so the next draw cuts the face anew.
void forget_road_face() { road_face_cache() = RoadFace(); }

// Exists for its side effect: initialising it registers the reset with the art caches before
// anything is drawn. The value itself is not read.
[[maybe_unused]] const bool road_face_reset_added = ArtCaches::add(&forget_road_face);

const TextureRef& road_face() {
    RoadFace& c = road_face_cache();
    if (!c.made) {
        c.made = true;
        // The lookup logs a missing picture once.
        if (HdArt::picture(RoadDrawing::ROAD_TILE).texture)
            c.face = Texture::from_image(TileArt::top_face(RoadDrawing::ROAD_TILE), TextureFilter::NEAREST);
    }
    if (!c.face) HdArt::picture(RoadDrawing::ROAD_TILE);  // a miss is still noted once
    return c.face;
}

void pixel(Canvas& canvas, float x, float y, float w, float h, Color color) {
    canvas.draw_rect(Rect2(x, y, w, h), color);
}

// The point at fraction f of the way from a to b: 0 gives a, 1 gives b.
Vec2 along(Vec2 a, Vec2 b, float f) { return a + (b - a) * f; }

// Gives null unless the direct parent is a road map, in which case the items draw nothing. They
// must therefore be children of the map itself.
const RoadMap* road_map_of(const Node* item) { return item ? dynamic_cast<const RoadMap*>(item->parent()) : nullptr; }

class RoadTilesItem : public CanvasItem {
public:
    RoadTilesItem() : CanvasItem(RoadDrawing::TILES_NAME) { set_z_index(RoadDrawing::Z_TILES); }

protected:
    void draw(Canvas& canvas) override {
        if (const RoadMap* roads = road_map_of(this)) RoadDrawing::draw_road_tiles(canvas, *roads, terrain());
    }
};

class BridgesItem : public CanvasItem {
public:
    BridgesItem() : CanvasItem(RoadDrawing::BRIDGES_NAME) { set_z_index(RoadDrawing::Z_BRIDGES); }

protected:
    void draw(Canvas& canvas) override {
        if (const RoadMap* roads = road_map_of(this)) RoadDrawing::draw_bridges(canvas, *roads, terrain(), _cells);
    }

private:
    // Kept between draws so that its memory is reused; draw_bridges refills it each time.
    std::vector<Vec2i> _cells;
};

// One gate's picture, standing on the middle of its outward edge.
class GateNode : public CanvasItem {
public:
    GateNode(std::string name, Vec2i cell, Vec2i step) : CanvasItem(std::move(name)) {
        const std::array<Vec2, 2> edge = RoadDrawing::outward_edge(cell, step);
        const Vec2 at = RoadDrawing::gate_position(cell, step);
        set_position(at);
        // The edge ends are stored relative to the node, so the drawing and edge_point work in the
        // node's own coordinates.
        _a = edge[0] - at;
        _b = edge[1] - at;
        // One picture serves both directions: gates facing along x show it mirrored, those along y
        // as it is.
        _mirrored = step.x != 0;
        const BuildingArt::Record& art = BuildingArt::record(RoadDrawing::GATE_PICTURE);
        _texture = art.texture;
        _rect = art.rect;
        _scale = art.scale;
    }

    // Fraction 0 is the first end of the outward edge and 1 the second, which is the lower one on
    // the screen. The result is relative to the gate node.
    Vec2 edge_point(double f) const { return along(_a, _b, float(f)); }

protected:
    void draw(Canvas& canvas) override {
        // Without a picture the gate is still shown, built from plain shapes.
        if (!_texture) {
            _draw_plain(canvas);
            return;
        }
        // The middle of the used rectangle's bottom row on the node's origin.
        Vec2 corner(-(float(_rect.position.x) + float(_rect.size.x) * 0.5f),
                    -float(_rect.position.y + _rect.size.y));
        // An odd width puts the corner on half a pixel (x 10 and width 25 give -22.5), so it is
        // rounded to whole pixels; the mirrored picture keeps the exact value.
        if (!_mirrored) corner = corner.round();
        HdArt::draw(canvas, _texture, _scale, corner, _mirrored);
    }

private:
    // Two whitewashed pillars at the edge's ends under a tiled lintel.
    void _draw_plain(Canvas& canvas) {
        static constexpr float PILLAR = 18.0f, HALF_WIDTH = 1.5f, LINTEL = 3.0f;
        const Vec2 up(0.0f, -PILLAR);
        // The pillars stand a little in from the ends, while the lintel below spans the whole edge
        // and so juts out past them.
        const Vec2 l = edge_point(0.12), r = edge_point(0.88);
        for (const Vec2 p : {l, r}) {
            const std::vector<Vec2> pillar{p + Vec2(-HALF_WIDTH, 0), p + Vec2(-HALF_WIDTH, 0) + up,
                                           p + Vec2(HALF_WIDTH, 0) + up, p + Vec2(HALF_WIDTH, 0)};
            canvas.draw_colored_polygon(pillar, RoadDrawing::GATE_PILLAR);
            canvas.draw_polyline(pillar, RoadDrawing::GATE_OUTLINE, 1.0f, true);
        }
        // The lintel rests on the pillar tops and follows the slope of the edge.
        const Vec2 a = edge_point(0.0) + up, b = edge_point(1.0) + up;
        const std::vector<Vec2> lintel{a, b, b + Vec2(0, -LINTEL), a + Vec2(0, -LINTEL)};
        canvas.draw_colored_polygon(lintel, RoadDrawing::GATE_ROOF);
        canvas.draw_polyline(lintel, RoadDrawing::GATE_OUTLINE, 1.0f, true);
    }

    // The ends of the outward edge, relative to the node's position.
    Vec2 _a, _b;
    bool _mirrored = false;
    TextureRef _texture;
    Rect2i _rect;
    double _scale = 1.0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lines, cells and edges

void RoadDrawing::pixel_line(Canvas& canvas, Vec2 from, Vec2 to, Color color) {
    const Vec2 a = from.round(), b = to.round();
    // One step per pixel of the longer axis leaves no gaps: from (0, 0) to (4, 2) there are 4
    // steps and 5 pixels, both ends included.
    const int steps = int(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)));
    // Both ends fall on the same pixel; returning here also avoids dividing by zero below.
    if (steps == 0) {
        pixel(canvas, a.x, a.y, 1, 1, color);
        return;
    }
    for (int i = 0; i <= steps; ++i) {
        const Vec2 p = along(a, b, float(i) / float(steps)).round();
        pixel(canvas, p.x, p.y, 1, 1, color);
    }
}

// A neighbour along y decides first, so crossings and corners count as running along y. A cell
// with road neighbours only along x gives false, and a lone cell gives true.
bool RoadDrawing::runs_along_y(const RoadMap& roads, Vec2i c) {
    if (roads.has_road({c.x, c.y + 1}) || roads.has_road({c.x, c.y - 1})) return true;
    return !roads.has_road({c.x + 1, c.y}) && !roads.has_road({c.x - 1, c.y});
}

// Replaces the contents of `out` with the road cells on blocked ground, ordered from the back of
// the view to the front.
void RoadDrawing::bridge_cells(const RoadMap& roads, const Terrain& ground, std::vector<Vec2i>& out) {
    out.clear();
    const Vec2i size = IsoGrid::map_size();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (roads.has_road({x, y}) && ground.blocks({x, y})) out.push_back({x, y});
    // Cells with a smaller x + y lie further back and come first; x settles ties so that the order
    // is fixed. (2, 0), (0, 3) and (1, 1) become (1, 1), (2, 0), (0, 3).
    std::sort(out.begin(), out.end(), [](Vec2i a, Vec2i b) {
        return a.x + a.y != b.x + b.y ? a.x + a.y < b.x + b.y : a.x < b.x;
    });
}

void RoadDrawing::draw_road_tiles(Canvas& canvas, const RoadMap& roads, const Terrain& ground) {
    const TextureRef& face = road_face();
    const Vec2i size = IsoGrid::map_size();
    const Vec2 half(float(IsoGrid::HALF_W), float(IsoGrid::HALF_H));
    const Rect2 src(0, 0, float(TileArt::CELL.x), float(TileArt::CELL.y));
    // One buffer for every diamond drawn, so that no vector is allocated per cell.
    std::vector<Vec2> diamond(4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const Vec2i c(x, y);
            // Blocked road cells are left to draw_bridges.
            if (!roads.has_road(c) || ground.blocks(c)) continue;
            if (face) {
                const Vec2 centre = IsoGrid::grid_to_world(c);
                // The last argument depends on the cell alone, so the variation between tiles does
                // not change from one redraw to the next.
                canvas.draw_texture_rect_region(face, Rect2(centre - half, half * 2.0f), src, {1, 1, 1, 1},
                                                TileArt::cell_hash(c) % 2 == 1);
            } else {
                const auto corners = IsoGrid::cell_polygon(c);
                std::copy(corners.begin(), corners.end(), diamond.begin());
                canvas.draw_colored_polygon(diamond, EARTH);
            }
        }
}

namespace {

// The two long sides of a bridge cell, the far one behind the deck and the near one in front. Both
// run from a to b towards `next`, so equal fractions on the two sides lie opposite each other.
struct BridgeSides {
    Vec2 far_a, far_b, near_a, near_b;
    Vec2i next;  // the next cell along the bridge
};

BridgeSides sides_of(const RoadMap& roads, Vec2i c) {
    const auto p = IsoGrid::cell_polygon(c);  // top, right, bottom, left
    // Along y the long sides are top to left and right to bottom; along x they are top to right
    // and left to bottom.
    if (RoadDrawing::runs_along_y(roads, c)) return {p[0], p[3], p[1], p[2], {c.x, c.y + 1}};
    return {p[0], p[1], p[3], p[2], {c.x + 1, c.y}};
}

// `quad` must already hold four points; it is first the whole deck and then reused for single
// planks.
void draw_deck(Canvas& canvas, const RoadMap& roads, Vec2i c, std::vector<Vec2>& quad) {
    const BridgeSides s = sides_of(roads, c);
    const auto p = IsoGrid::cell_polygon(c);
    std::copy(p.begin(), p.end(), quad.begin());
    canvas.draw_colored_polygon(quad, RoadDrawing::DECK);
    for (int i = 0; i < 4; ++i) {
        const float f0 = float(i) / 4.0f, f1 = float(i + 1) / 4.0f;
        // Each of the four planks is a quarter of the cell's length. The hash picks some for the
        // second colour, and the pattern stays the same at every redraw.
        if (TileArt::cell_hash(c * 3 + Vec2i(i, 0)) % 4 == 0) {
            quad[0] = along(s.far_a, s.far_b, f0);
            quad[1] = along(s.far_a, s.far_b, f1);
            quad[2] = along(s.near_a, s.near_b, f1);
            quad[3] = along(s.near_a, s.near_b, f0);
            canvas.draw_colored_polygon(quad, RoadDrawing::PLANK);
        }
        // A gap is drawn at the start of each plank and none at the end of the cell, where a
        // following bridge cell draws its own first one.
        RoadDrawing::pixel_line(canvas, along(s.far_a, s.far_b, f0), along(s.near_a, s.near_b, f0), RoadDrawing::GAP);
    }
    // The deck's visible thickness: a dark line just under the near edge and the beam one pixel
    // lower.
    RoadDrawing::pixel_line(canvas, s.near_a + Vec2(0, 1), s.near_b + Vec2(0, 1), RoadDrawing::GAP);
    RoadDrawing::pixel_line(canvas, s.near_a + Vec2(0, 2), s.near_b + Vec2(0, 2), RoadDrawing::BEAM);
    // Supports go under the near side alone, as the deck hides the far one.
    for (const Vec2 end : {s.near_a.round(), s.near_b.round()}) {
        canvas.draw_rect(Rect2(end.x - 1, end.y + 1, 2, float(RoadDrawing::POST_DEPTH)), RoadDrawing::POST);
        canvas.draw_rect(Rect2(end.x, end.y + 1, 1, float(RoadDrawing::POST_DEPTH)), RoadDrawing::BEAM);
        canvas.draw_rect(Rect2(end.x - 2, end.y + 5, 1, 1), RoadDrawing::RIPPLE);
        canvas.draw_rect(Rect2(end.x + 1, end.y + 5, 1, 1), RoadDrawing::RIPPLE);
    }
}

void draw_rail(Canvas& canvas, Vec2 a, Vec2 b, bool end_post) {
    const float h = float(RoadDrawing::RAIL_HEIGHT);
    RoadDrawing::pixel_line(canvas, a - Vec2(0, h / 2), b - Vec2(0, h / 2), RoadDrawing::POST);
    // Posts stand at the start and the middle. The one at the end is added only where no bridge
    // cell follows, since the next cell's first post would stand on the same spot.
    for (int k = 0; k < (end_post ? 3 : 2); ++k) {
        const Vec2 p = along(a, b, float(k) * 0.5f).round();
        canvas.draw_rect(Rect2(p.x, p.y - h, 1, h), RoadDrawing::POST);
    }
    // Drawn after the posts so that the handrail runs unbroken over their tops.
    RoadDrawing::pixel_line(canvas, a - Vec2(0, h), b - Vec2(0, h), RoadDrawing::RAIL);
    RoadDrawing::pixel_line(canvas, a - Vec2(0, h - 1), b - Vec2(0, h - 1), RoadDrawing::GAP);
}

}  // namespace

void RoadDrawing::draw_bridges(Canvas& canvas, const RoadMap& roads, const Terrain& ground,
                               std::vector<Vec2i>& cells) {
    bridge_cells(roads, ground, cells);
    if (cells.empty()) return;
    auto is_bridge = [&](Vec2i c) { return roads.has_road(c) && ground.blocks(c); };
    std::vector<Vec2> quad(4);
    // Three passes over the same cells: decks, then far rails, then near rails. In a single pass
    // the deck of a later cell could cover the rail of an earlier one.
    for (const Vec2i c : cells) draw_deck(canvas, roads, c, quad);
    for (const Vec2i c : cells) {
        const BridgeSides s = sides_of(roads, c);
        draw_rail(canvas, s.far_a, s.far_b, !is_bridge(s.next));
    }
    for (const Vec2i c : cells) {
        const BridgeSides s = sides_of(roads, c);
        draw_rail(canvas, s.near_a, s.near_b, !is_bridge(s.next));
    }
}

// True for the four straight neighbours; (0, 0), diagonals and longer steps fail.
bool RoadDrawing::is_unit_step(Vec2i d) { return std::abs(d.x) + std::abs(d.y) == 1; }

// The second point is the lower one on the screen in every case, which gate_position relies on. A
// step other than the three tested takes the edge towards y + 1.
std::array<Vec2, 2> RoadDrawing::outward_edge(Vec2i cell, Vec2i step) {
    const auto p = IsoGrid::cell_polygon(cell);  // top, right, bottom, left
    if (step == Vec2i(1, 0)) return {p[1], p[2]};
    if (step == Vec2i(0, -1)) return {p[0], p[1]};
    if (step == Vec2i(-1, 0)) return {p[0], p[3]};
    return {p[3], p[2]};
}

Vec2 RoadDrawing::gate_position(Vec2i cell, Vec2i step) {
    const std::array<Vec2, 2> e = outward_edge(cell, step);
    // Halfway along the edge in x but at the height of its lower end: an edge from (32, 16) to (0,
    // 32) gives (16, 32).
    return {(e[0].x + e[1].x) * 0.5f, e[1].y};
}

// ---------------------------------------------------------------------------------------------
// The road map's hooks

RoadDrawing::RoadDrawing() = default;

// The deferred calls share the holders emptied here, so one that runs later finds nothing to add.
RoadDrawing::~RoadDrawing() {
    // Gates already up go with their parent; those still waiting are freed here.
    if (_main.pending) _main.pending->reset();
    for (Gate& g : _sides)
        if (g.pending) g.pending->reset();
}

// Looks the items up by name first, so calling it again does not add a second pair.
void RoadDrawing::prepare(RoadMap& roads) {
    if (!roads.get_node(TILES_NAME)) _tiles.reset(roads.add_child(std::make_unique<RoadTilesItem>(), 0));
    if (!roads.get_node(BRIDGES_NAME)) {
        // Before the ground shadows when the map presentation has put them there already.
        int at = -1;
        // Searched after the tiles were inserted, so the index already counts them. It stays -1
        // when there is no such child.
        const auto& kids = roads.children();
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i]->name() == "Shadows") at = int(i);
        _bridges.reset(roads.add_child(std::make_unique<BridgesItem>(), at));
    }
}

// The items are held by weak references, so one that has been freed is skipped.
void RoadDrawing::redraw(RoadMap&) {
    if (CanvasItem* t = _tiles.get()) t->queue_redraw();
    if (CanvasItem* b = _bridges.get()) b->queue_redraw();
}

RoadDrawing::Gate RoadDrawing::_put_up(RoadMap& roads, const char* name, Vec2i cell, Vec2i step) {
    auto node = std::make_unique<GateNode>(name, cell, step);
    Gate g;
    g.cell = cell;
    // The weak reference has to be taken before the move below, which leaves `node` empty.
    g.node.reset(node.get());
    // The holder is shared between the gate record and the deferred call. Whichever empties it
    // first, by adding the gate or by freeing it, the other sees that through the same pointer.
    g.pending = std::make_shared<std::unique_ptr<Node>>(std::move(node));
    Node* root = roads.parent();
    Node* entities = root ? root->get_node("Entities") : nullptr;
    // Gates go under "Entities" beside the road map if that node exists, otherwise under the road
    // map. The reference is weak because the target may be freed before the deferred call runs;
    // the gate is then freed too.
    WeakRef<Node> target(entities ? entities : &roads);
    roads.call_deferred([pending = g.pending, target]() {
        if (!*pending) return;  // taken down before it went up
        if (Node* t = target.get()) t->add_child(std::move(*pending));
        else pending->reset();
    });
    return g;
}

void RoadDrawing::_take_down(Gate& g) {
    // A filled holder means the gate has not joined the tree, so it can be freed directly.
    // Otherwise the tree owns it and it has to be queued for removal.
    if (g.pending && *g.pending) {
        g.pending->reset();
    } else if (Node* n = g.node.get()) {
        // Out of the way at once, so that a gate put up anew on the same cell keeps its name.
        n->set_name(n->name() + "_gone");
        n->queue_free();
    }
    // An empty record makes a second call harmless.
    g = Gate();
}

void RoadDrawing::draw_gate(RoadMap& roads, Vec2i cell, Vec2i step, bool main) {
    if (main) {
        // There is one main gate, so drawing it again replaces the earlier one wherever that
        // stood.
        _take_down(_main);
        _main = _put_up(roads, MAIN_GATE_NAME, cell, step);
        _main_step = step;
        return;
    }
    // Tested before drop_gate, so a refused call leaves a gate already on that cell in place.
    if (!is_unit_step(step)) {
        log_error("RoadDrawing: the side gate at %s has the step %s, not a unit step; it is not drawn",
                  IsoGrid::cell_text(cell).c_str(), IsoGrid::cell_text(step).c_str());
        return;
    }
    // Keeps the list at one side gate per cell, which lets drop_gate and side_gate_node stop at
    // the first match.
    drop_gate(cell);
    char name[64];
    // SIDE_GATE_NAME is the format string and takes the cell's x and y, so the name differs from
    // cell to cell.
    std::snprintf(name, sizeof name, SIDE_GATE_NAME, cell.x, cell.y);
    _sides.push_back(_put_up(roads, name, cell, step));
}

void RoadDrawing::drop_gate(Vec2i cell) {
    for (auto it = _sides.begin(); it != _sides.end(); ++it)
        if (it->cell == cell) {
            _take_down(*it);
            // The erase invalidates the iterator, so the loop must end here.
            _sides.erase(it);
            return;
        }
}

// Already returns the gate while it waits to join the tree; null when there is none.
Node* RoadDrawing::gate_node() const { return _main.node.get(); }

Node* RoadDrawing::side_gate_node(Vec2i cell) const {
    for (const Gate& g : _sides)
        if (g.cell == cell) return g.node.get();
    return nullptr;
}

// Two points above the main gate's edge, relative to the gate node, or an empty list without a
// main gate. The inset is a fraction of the edge: 0.12 gives the fractions 0.12 and 0.88, and with
// a height of 18 these are the tops of the plain pillars.
std::vector<Vec2> RoadDrawing::gate_post_spots(double inset, double height) const {
    const auto* gate = dynamic_cast<const GateNode*>(_main.node.get());
    if (!gate) return {};
    const Vec2 up(0.0f, -float(height));
    return {gate->edge_point(inset) + up, gate->edge_point(1.0 - inset) + up};
}

}  // namespace jv
