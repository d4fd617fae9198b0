/*
 * Cuts tile faces from the tile pictures, bakes them into map chunks and draws the chunks in the
 * camera's view. Entering the tree marks the paddy cells first, because the tile choice reads
 * them, then builds the atlas, bakes the chunks, and only after that adds the detail child, which
 * reads those chunks through its parent. Each frame the visible flags are compared with the last
 * set, and a difference goes to the detail and asks for a redraw. The dikes child reads this
 * node's fields, paddy flags and era while drawing, so a change to them needs only a redraw of
 * that child.
 */
#include "view/ground.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_2d.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/people/village_manager.hpp"
#include "view/forest_view.hpp"
#include "view/ground_detail.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/tile_art.hpp"

namespace jv {

// The field pictures and the dikes of the paddy cells without one, in world coordinates.
class PaddyDikes : public CanvasItem {
public:
    explicit PaddyDikes(const Ground& ground) : CanvasItem("PaddyDikes"), _ground(ground) {}

protected:
    // Works in two passes: the field pictures go first and mark the cells they cover, then the
    // unmarked paddy cells get dike lines.
    void draw(Canvas& canvas) override {
        const Vec2i size = _ground._size;
        std::vector<uint8_t> pictured(_ground._paddy.size(), 0);
        for (const Ground::Field& f : _ground._fields) {
            if (!f.picture) continue;
            // The first cell's top corner is also the field's, and every row of cells below it
            // reaches 16 pixels further left. A field of 3x2 cells at (0, 0) has its top at (0,
            // -8), so with the margin of 4 the picture starts at (-36, -12).
            const Vec2 top = IsoGrid::grid_to_world(f.rect.position) + Vec2(0, -8);
            const Vec2 corner(std::round(top.x - float(f.rect.size.y * 16 + Ground::PADDY_FIELD_MARGIN)),
                              std::round(top.y - float(Ground::PADDY_FIELD_MARGIN)));
            // A field of the current era already has its colours; only later eras are grey. With
            // era 2 running, an era 3 field is grey and an era 2 field is not.
            const TextureRef pic = f.era > _ground._era ? TileArt::greyed(f.picture) : f.picture;
            HdArt::draw(canvas, pic, f.scale, corner);
            // A field may reach past the map's edge, and _at does not check its input, so each
            // cell is tested before it is marked.
            for (int y = f.rect.position.y; y < f.rect.end().y; ++y)
                for (int x = f.rect.position.x; x < f.rect.end().x; ++x)
                    if (IsoGrid::is_in_bounds({x, y}, size)) pictured[_ground._at({x, y})] = 1;
        }
        // Neighbour step, then the corners of the edge it faces (top 0, right 1, bottom 2, left 3).
        struct Edge {
            Vec2i step;
            int a, b;
        };
        static constexpr Edge EDGES[4] = {{{0, -1}, 0, 1}, {{1, 0}, 1, 2}, {{0, 1}, 2, 3}, {{-1, 0}, 3, 0}};
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const Vec2i c(x, y);
                if (!_ground.is_paddy(c) || pictured[_ground._at(c)]) continue;
                const auto poly = IsoGrid::cell_polygon(c);
                for (const Edge& e : EDGES) {
                    // is_paddy is false outside the map, so a field at the map's edge is closed by
                    // a dike there. A neighbour covered by a field picture still counts as paddy
                    // and gets no line.
                    if (_ground.is_paddy(c + e.step)) continue;
                    canvas.draw_line(poly[size_t(e.a)], poly[size_t(e.b)], Ground::DIKE_DARK, 2.0f);
                    // The thinner light line lies one pixel higher and is drawn second, so it
                    // stays on top of the dark one.
                    canvas.draw_line(poly[size_t(e.a)] + Vec2(0, -1), poly[size_t(e.b)] + Vec2(0, -1),
                                     Ground::DIKE_LIGHT, 1.0f);
                }
            }
    }

private:
    // A reference and not a copy, so this node must not outlive the ground, which owns it as a
    // child.
    const Ground& _ground;
};

Ground::Ground() : CanvasItem(NODE_NAME) {}
Ground::~Ground() = default;

// Bit 0 of the hash picks the face and bit 3 the mirroring, so the two choices use different bits:
// a hash of 13 gives face 1, mirrored. The hash must not be negative, or h % 2 could be -1 and no
// longer be a face index.
Ground::Tile Ground::grass_tile(Vec2i cell) {
    const int64_t h = TileArt::cell_hash(cell);
    return {int(h % 2), ((h >> 3) % 2) == 1};
}

// Must match the order in which _build_faces fills the atlas. Face 1 mirrored is index 1 * 2 + 1 =
// 3; the paddy face is index 4 whatever its mirrored flag says.
Rect2i Ground::atlas_rect(Tile t) {
    const int index = t.face == 2 ? 4 : t.face * 2 + (t.mirrored ? FLIPPED : 0);
    return Rect2i(index * TileArt::CELL.x, 0, TileArt::CELL.x, TileArt::CELL.y);
}

Ground::Tile Ground::tile_at(Vec2i cell) const { return is_paddy(cell) ? Tile{2, false} : grass_tile(cell); }

// The bounds test comes before _at, which would turn a column off the map into a cell of another
// row.
bool Ground::is_paddy(Vec2i c) const {
    return IsoGrid::is_in_bounds(c, _size) && !_paddy.empty() && _paddy[_at(c)] != 0;
}

Vec2 Ground::tile_centre(Vec2i cell) const {
    // The baked tile's top-left corner is the cell's world point less half a tile.
    const Vec2 corner = IsoGrid::grid_to_world(cell) - Vec2(16, 8);
    // The global position is included so that check_alignment notices a ground that has been moved
    // off the grid.
    return global_position() + corner + Vec2(16, 8);
}

void Ground::_build_faces() {
    const char* paths[3] = {GRASS_TILES[0], GRASS_TILES[1], PADDY_TILE};
    for (int i = 0; i < 3; ++i) {
        TextureRef tex = HdArt::load_texture(paths[i]);
        Image face;
        // A picture that did not load and one whose top face has no visible pixel both leave `any`
        // false below, and both end in the flat face.
        if (tex) face = TileArt::top_face_of(tex->image());
        bool any = false;
        for (int y = 0; y < face.height() && !any; ++y)
            for (int x = 0; x < face.width(); ++x)
                if (face.pixel_ptr(x, y)[3] > 0) {
                    any = true;
                    break;
                }
        if (!any) {
            log_warning("Ground: missing tile picture %s; drawing a flat face", paths[i]);
            face.create(TileArt::CELL.x, TileArt::CELL.y);
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    if (TileArt::in_diamond(x, y)) face.set_pixel(x, y, FACE_COLORS[i]);
        }
        _faces[size_t(i)] = face;
    }
    _atlas.create(5 * TileArt::CELL.x, TileArt::CELL.y);
    for (int i = 0; i < 3; ++i)
        for (bool mirrored : {false, true}) {
            // atlas_rect gives both paddy variants index 4, so a mirrored copy would overwrite the
            // plain one.
            if (i == 2 && mirrored) continue;
            const Rect2i r = atlas_rect({i, mirrored});
            const Image& face = _faces[size_t(i)];
            // The loops run over the face's own size, so a face must not be larger than
            // TileArt::CELL, or it would spill into the next tile.
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    std::copy_n(face.pixel_ptr(mirrored ? face.width() - 1 - x : x, y), 4,
                                _atlas.pixel_ptr(r.position.x + x, y));
        }
}

void Ground::_bake() {
    _chunks.clear();
    const Rect2 bounds = IsoGrid::world_bounds();
    // Rounded up, so the last column may be narrower: bounds 1300 wide give three columns of 512,
    // 512 and 276 pixels.
    const int cols = std::max(1, int(std::ceil(bounds.size.x / float(CHUNK))));
    const int rows = std::max(1, int(std::ceil(bounds.size.y / float(CHUNK))));
    std::vector<Image> images(size_t(cols * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float x0 = bounds.position.x + float(c * CHUNK), y0 = bounds.position.y + float(r * CHUNK);
            const float w = std::min(float(CHUNK), bounds.end().x - x0), h = std::min(float(CHUNK), bounds.end().y - y0);
            // The texture stays null until the tiles are painted. `images` and `_chunks` share the
            // index r * cols + c, and the upload at the end relies on it.
            _chunks.push_back({Rect2(x0, y0, w, h), nullptr});
            images[size_t(r * cols + c)].create(int(w), int(h));
        }
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x) {
            const Tile t = tile_at({x, y});
            const Rect2i src = atlas_rect(t);
            const Vec2 corner = IsoGrid::grid_to_world({x, y}) - Vec2(16, 8);
            const int left = int(corner.x - bounds.position.x), top = int(corner.y - bounds.position.y);
            // A tile on a chunk border is painted into each chunk it touches. A tile 32 wide at
            // left 500 covers chunks 0 and 1 (531 / 512 = 1); in chunk 1 its ox is -12, so its
            // first 12 columns are skipped there.
            const int c0 = std::max(0, left / CHUNK), c1 = std::min(cols - 1, (left + src.size.x - 1) / CHUNK);
            const int r0 = std::max(0, top / CHUNK), r1 = std::min(rows - 1, (top + src.size.y - 1) / CHUNK);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    Image& img = images[size_t(r * cols + c)];
                    const int ox = left - c * CHUNK, oy = top - r * CHUNK;
                    for (int fy = 0; fy < src.size.y; ++fy) {
                        const int iy = oy + fy;
                        if (iy < 0 || iy >= img.height()) continue;
                        for (int fx = 0; fx < src.size.x; ++fx) {
                            const int ix = ox + fx;
                            if (ix < 0 || ix >= img.width()) continue;
                            const uint8_t* px = _atlas.pixel_ptr(src.position.x + fx, fy);
                            // The rectangles of neighbouring diamonds overlap, so copying the
                            // clear corners would wipe out tiles painted earlier.
                            if (px[3] == 0) continue;
                            std::copy_n(px, 4, img.pixel_ptr(ix, iy));
                        }
                    }
                }
        }
    for (size_t i = 0; i < _chunks.size(); ++i) {
        _chunks[i].texture = Texture::from_image(images[i], TextureFilter::NEAREST);
        _chunks[i].texture->set_source("ground tiles " + std::to_string(i));
    }
    // All chunks count as shown until process() first compares them with the camera's view.
    _shown.assign(_chunks.size(), 1);
}

void Ground::enter_tree() {
    CanvasItem::enter_tree();
    set_process(true);
    _size = IsoGrid::map_size();
    _paddy.assign(size_t(std::max(0, _size.x)) * size_t(std::max(0, _size.y)), 0);
    _paddy_count = 0;
    _fields.clear();
    _build_faces();

    if (const DataDB* db = data())
        for (const Variant& v : db->all_villages()) {
            const Dictionary village = v.as_dict();
            const int era = int(village.get_dict("unlock").get_int("era", 1));
            for (const Rect2i& r : VillageManager::paddy_fields(village)) {
                // Fields may overlap; a shared cell is marked and counted once.
                for (int y = r.position.y; y < r.end().y; ++y)
                    for (int x = r.position.x; x < r.end().x; ++x)
                        if (IsoGrid::is_in_bounds({x, y}, _size) && !_paddy[_at({x, y})]) {
                            _paddy[_at({x, y})] = 1;
                            ++_paddy_count;
                        }
                char path[96];
                // A field of 3x2 cells looks for paddy_field_3x2.png. Without a texture the field
                // is still listed, and its cells get dikes.
                std::snprintf(path, sizeof path, PADDY_FIELD_ART, r.size.x, r.size.y);
                const HdArt::Picture pic = HdArt::picture(path);
                _fields.push_back({r, pic.texture, pic.scale, era});
            }
        }
    // The tiles are baked in world coordinates: the tile of (0, 0) is centred on the origin.
    _bake();

    auto detail = std::make_unique<GroundDetail>();
    _detail = add_child(std::move(detail));
    _dikes = add_child(std::make_unique<PaddyDikes>(*this));
    // The dikes draw in world coordinates, so the ground's own offset is taken back out.
    _dikes->set_position(-position());
    check_alignment();

    // The tree may have changed by the time the deferred call runs, so the parent and "Entities"
    // are looked up again, and a forest view already there is not doubled.
    if (parent() && parent()->get_node("Entities"))
        call_deferred([this]() {
            if (!parent()) return;
            Node* entities = parent()->get_node("Entities");
            if (entities && !entities->get_node(ForestView::NODE_NAME)) entities->add_child(std::make_unique<ForestView>());
        });
    if (EventBus* b = bus()) _links.push_back(b->villages_era_changed.connect(this, [this](int e) { set_era(e); }));
}

// The connected function holds a bare `this`, so it must not stay connected after the node leaves
// the tree.
void Ground::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

void Ground::set_era(int era) {
    _era = era;
    if (_dikes) _dikes->queue_redraw();
}

// The key is width first, so a 2x3 field does not take the picture for "3x2". A size that is
// missing or has a null texture leaves the field as it was.
void Ground::set_field_art(const std::map<String, TextureRef>& textures) {
    for (Field& f : _fields) {
        char key[32];
        std::snprintf(key, sizeof key, "%dx%d", f.rect.size.x, f.rect.size.y);
        auto it = textures.find(key);
        if (it != textures.end() && it->second) {
            f.picture = it->second;
            f.scale = 1.0;
        }
    }
    if (_dikes) _dikes->queue_redraw();
}

bool Ground::check_alignment() const {
    for (const Vec2i& cell : ALIGNMENT_CELLS) {
        const Vec2 centre = tile_centre(cell), grid = IsoGrid::grid_to_world(cell);
        if (centre.distance_to(grid) > 0.01f) {
            log_error("Ground: the tile layer and the grid disagree at %s: tile centre (%g, %g), grid point (%g, %g)",
                      IsoGrid::cell_text(cell).c_str(), double(centre.x), double(centre.y), double(grid.x),
                      double(grid.y));
            return false;
        }
        // A corner is shared by neighbouring cells, so the test point is moved a tenth of the way
        // to the centre. For cell (0, 0) the top corner (0, -8) becomes (0, -7.2), which must map
        // back to (0, 0).
        for (const Vec2& corner : IsoGrid::cell_polygon(cell)) {
            const Vec2 p = corner + (centre - corner) * 0.1f;
            if (IsoGrid::world_to_grid(p) != cell) {
                log_error("Ground: world_to_grid((%g, %g)) != %s", double(p.x), double(p.y),
                          IsoGrid::cell_text(cell).c_str());
                return false;
            }
        }
    }
    return true;
}

void Ground::_visible(std::vector<uint8_t>& out) const {
    out.assign(_chunks.size(), 1);
    const Viewport* vp = Viewport::of(tree());
    const Camera2D* cam = vp ? vp->camera() : nullptr;
    if (!cam) return;
    // The two extra pixels keep a chunk that only just touches the view's edge in the list.
    const Rect2 view = cam->visible_rect().grow(2.0f);
    const Vec2 at = global_position();
    for (size_t i = 0; i < _chunks.size(); ++i)
        out[i] = Rect2(_chunks[i].rect.position + at, _chunks[i].rect.size).intersects(view) ? 1 : 0;
}

void Ground::process(double) {
    _visible(_scratch);
    if (_scratch != _shown) {
        // The swap hands the old flags to _scratch, which the next _visible call overwrites, so
        // the two buffers are reused from frame to frame.
        _shown.swap(_scratch);
        if (_detail) _detail->show_chunks(_shown);
        queue_redraw();
    }
}

void Ground::draw(Canvas& canvas) {
    _drawn_chunks = 0;
    for (size_t i = 0; i < _chunks.size(); ++i) {
        if (i < _shown.size() && !_shown[i]) continue;
        const Chunk& c = _chunks[i];
        // The chunk baked with the surfaces over its tiles, when the ground detail bakes them.
        const TextureRef& baked = _detail ? _detail->baked(i) : c.texture;
        // `baked` is a null texture when the detail has no target for this chunk, and then the
        // plain tiles are drawn.
        const TextureRef& t = baked ? baked : c.texture;
        canvas.draw_texture_rect_region(t, c.rect, Rect2(Vec2(), t->sizef()));
        ++_drawn_chunks;
    }
}

}  // namespace jv
