/*
 * Keeps a mask image with one pixel per map cell, from which the ground shader paints land, road
 * rims and water, and scatters decals by cell hash. What lies on a cell comes from two arrays, the
 * start kinds of terrain and villages and over them the roads, ponds and yards, which kind_at
 * merges. Bus events lead to _set_kind, which rewrites the mask around the changed cells, uploads
 * it, repaints the chunks there and places the decals again. If the parent ground has chunks, land
 * and water are painted into one kept render target per chunk; otherwise they are layers over the
 * whole map. New shader settings must therefore reach the materials and also ask for a repaint.
 */
#include "view/ground_detail.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/io/noise.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/material.hpp"
#include "engine/render/shader.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/people/village_manager.hpp"
#include "view/decal_patterns.hpp"
#include "view/ground.hpp"
#include "view/ground_detail_shader.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"
#include "world/tile_art.hpp"

namespace jv {

namespace {

// Indexed by the layer mode: 0 land, 1 road rims, 2 water.
const char* LAYER_NAMES[3] = {"GrassLayer", "RoadEdges", "WaterLayer"};

// Returned by reference so that the setter can replace it; null means the built-in shader is used.
std::shared_ptr<Shader>& shader_override() {
    static std::shared_ptr<Shader> s;
    return s;
}

// One rectangle over the map's world bounds; the ground shader paints it. The road rims paint
// nothing off the roads, so their layer (given the mask's owner) covers only the road cells and
// the cells beside them, one diamond each: every pixel whose art pixel lies on a road is still
// painted once, and the shader runs on a small part of the screen.
class GroundLayer : public CanvasItem {
public:
    GroundLayer(const char* name, const GroundDetail* roads_of) : CanvasItem(name), _roads_of(roads_of) {}

protected:
    void draw(Canvas& canvas) override {
        const Rect2 r = IsoGrid::world_bounds();
        const Vec2 a = r.position, b = r.end();
        if (!_roads_of) {
            canvas.draw_colored_polygon({a, {b.x, a.y}, b, {a.x, b.y}}, Color(1, 1, 1, 1),
                                        {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
            return;
        }
        const Image& mask = _roads_of->mask_image();
        // The search below looks one cell past the mask's edge, so cells outside it must answer
        // "no road" before a pixel is read.
        auto road = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height()) return false;
            const uint8_t k = mask.pixel_ptr(x, y)[0];
            return k == GroundDetail::KIND_ROAD || k == GroundDetail::KIND_PUBLIC_ROAD;
        };
        // One command per row of cells, so the rows off the screen are not sent.
        std::vector<CanvasVertex> verts;
        std::vector<uint32_t> idx;
        for (int y = 0; y < mask.height(); ++y) {
            verts.clear();
            idx.clear();
            for (int x = 0; x < mask.width(); ++x) {
                // A cell counts when it or one of its eight neighbours is a road. A lone road cell
                // away from the edge thus gives three rows of three diamonds, each row one command
                // with 12 vertices and 18 indices.
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = road(x + dx, y + dy);
                if (!near) continue;
                const uint32_t base = uint32_t(verts.size());
                // The texture coordinates are the corner's place within the whole world bounds,
                // the same as in the single rectangle above, so the shader can treat both shapes
                // alike.
                for (const Vec2& p : IsoGrid::cell_polygon({x, y}))
                    verts.push_back({p, Vec2((p.x - a.x) / r.size.x, (p.y - a.y) / r.size.y), Color(1, 1, 1, 1)});
                // Splits the diamond into two triangles that share the line from corner 0 to
                // corner 2.
                for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
            }
            if (!idx.empty()) canvas.draw_triangles(verts, idx);
        }
    }

private:
    // Null for the layers that cover the whole map. Otherwise the mask is read at draw time, so
    // this layer has to be redrawn when roads change.
    const GroundDetail* _roads_of;
};

// Draws the ground's tile chunk under the surfaces in a baked chunk.
class ChunkTiles : public CanvasItem {
public:
    ChunkTiles(TextureRef tiles, Rect2 rect) : CanvasItem("Tiles"), _tiles(std::move(tiles)), _rect(rect) {}

protected:
    void draw(Canvas& canvas) override {
        if (_tiles) canvas.draw_texture_rect_region(_tiles, _rect, Rect2(Vec2(), _tiles->sizef()));
    }

private:
    TextureRef _tiles;
    // In world coordinates; the ChunkView above it in the tree turns them into texels.
    Rect2 _rect;
};

// World coordinates to a baked chunk's texels.
class ChunkView : public CanvasItem {
public:
    ChunkView() : CanvasItem("Chunk") {}

protected:
    // Paints nothing itself: the node only carries the scale and offset for its children.
    void draw(Canvas&) override {}
};

// The decals, drawn from the ground detail's atlas.
class DecalLayer : public CanvasItem {
public:
    explicit DecalLayer(const GroundDetail& owner, TextureRef atlas)
        : CanvasItem("Decals"), _owner(owner), _atlas(std::move(atlas)) {}

protected:
    void draw(Canvas& canvas) override {
        for (const GroundDetail::Decal& d : _owner.decals())
            canvas.draw_texture_rect_region(_atlas, d.dst, d.src);
    }

private:
    // The decal list is read at each drawing, so after place_decals a queue_redraw is enough.
    const GroundDetail& _owner;
    TextureRef _atlas;
};

}  // namespace

const std::shared_ptr<Shader>& GroundDetail::shader() {
    static const std::shared_ptr<Shader> built_in = Shader::create(ground_detail_glsl(), "view/ground_detail.glsl");
    // A material takes the shader when it is made, so an override has to be set before the layers
    // are created.
    return shader_override() ? shader_override() : built_in;
}

void GroundDetail::set_shader_for_tests(std::shared_ptr<Shader> s) { shader_override() = std::move(s); }

GroundDetail::GroundDetail() : CanvasItem(NODE_NAME) {}
GroundDetail::~GroundDetail() = default;

// ---------------------------------------------------------------------------------------------
// Start

void GroundDetail::enter_tree() {
    CanvasItem::enter_tree();
    set_process(true);
    // Takes the parent's offset back out, so this node and its layers work in world coordinates.
    if (auto* p = dynamic_cast<CanvasItem*>(parent())) set_position(-p->position());
    _size = IsoGrid::map_size();
    const size_t n = size_t(std::max(0, _size.x)) * size_t(std::max(0, _size.y));
    _kinds.assign(n, 0);
    _start.assign(n, 0);

    if (const DataDB* db = data())
        for (const Variant& v : db->all_villages())
            for (const Vec2i& c : VillageManager::paddy_cells(v.as_dict()))
                if (_in(c)) _start[_at(c)] = KIND_PADDY;
    // Terrain is written after the paddies, so a cell claimed by both keeps its water or marsh.
    const Terrain& terrain = jv::terrain();
    for (const Vec2i& c : terrain.cells_of(Terrain::WATER))
        if (_in(c)) _start[_at(c)] = KIND_RIVER;
    for (const Vec2i& c : terrain.cells_of(Terrain::MARSH))
        if (_in(c)) _start[_at(c)] = KIND_MARSH;

    _mask_image.create(std::max(1, _size.x), std::max(1, _size.y));
    // Runs only once _start is complete, because each pixel also depends on the kinds of the cells
    // around it.
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x) _write_cell({x, y});
    _mask = Texture::from_image(_mask_image, TextureFilter::NEAREST);
    _mask->set_source("ground mask");

    // The same settings always give the same noise: it is made once per run.
    static const Image patches = [] {
        Noise noise(PATCH_SEED);
        noise.set_frequency(PATCH_FREQUENCY);
        noise.set_octaves(PATCH_OCTAVES);
        Image img(PATCH_SIZE, PATCH_SIZE);
        noise.fill_image(img, true);
        return img;
    }();
    // A copy of the noise in numbers from 0 to 1, so that the decals follow the same patches that
    // the shader reads from the texture.
    _patch.resize(size_t(PATCH_SIZE) * PATCH_SIZE);
    for (int y = 0; y < PATCH_SIZE; ++y)
        for (int x = 0; x < PATCH_SIZE; ++x) _patch[size_t(y) * PATCH_SIZE + size_t(x)] = patches.pixel_ptr(x, y)[0] / 255.0f;
    _patches = Texture::from_image(patches, TextureFilter::LINEAR);
    _patches->set_source("ground patches");

    // The mask, the noise and the pictures must exist before the first material is made, since
    // _make_material binds what is there at that moment.
    _load_textures();
    _baked.clear();
    // The road rims (mode 1) are added in neither branch; whoever wants them asks make_layer and
    // owns the result.
    if (auto* ground = dynamic_cast<Ground*>(parent()); ground && !ground->chunks().empty()) {
        _make_baked(*ground);
    } else {
        add_child(make_layer(0));
        add_child(make_layer(2));
    }

    // The order matters: place_decals returns early without the atlas's picture sets, and the
    // decal layer takes the atlas texture when it is constructed.
    _build_atlas();
    place_decals();
    _decal_node = add_child(std::make_unique<DecalLayer>(*this, _atlas));

    if (EventBus* b = bus()) {
        _links.push_back(b->roads_changed.connect(this, [this](const Array& a, const Array& r) { _on_roads(a, r); }));
        _links.push_back(b->building_placed.connect(this, [this](Building* x) { _set_pond(x, true); }));
        _links.push_back(b->building_completed.connect(this, [this](Building* x) { _set_pond(x, true); }));
        _links.push_back(b->building_removed.connect(this, [this](Building* x) { _set_pond(x, false); }));
        // A move is handled as a removal followed by a placing, using the cells the building
        // reports at each event.
        _links.push_back(b->building_moving.connect(this, [this](Building* x) { _set_pond(x, false); }));
        _links.push_back(b->building_moved.connect(this, [this](Building* x) { _set_pond(x, true); }));
    }
}

void GroundDetail::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

void GroundDetail::process(double) {
    // Asked every frame until a failure is seen; _hidden then keeps the error from being logged
    // again.
    if (_hidden || !shader()->failed()) return;
    log_error("Ground: the ground shader does not compile; the ground layers are hidden");
    _hide_layers();
}

void GroundDetail::_hide_layers() {
    _hidden = true;
    // The references are weak because layers handed out by make_layer belong to their caller and
    // may be gone by now.
    for (WeakRef<CanvasItem>& l : _layers)
        if (CanvasItem* c = l.get()) c->hide();
    _rebake(nullptr);  // the chunks keep only their tiles
}

void GroundDetail::_load_textures() {
    _textures.clear();
    const bool hd = HdArt::enabled();
    // The four land pictures switch to fine art together: if one of them has no fine version, all
    // four use the plain one, so the two sizes are never mixed. The water is decided on its own.
    _hd_ground = hd;
    for (size_t i = 0; i < 4; ++i)
        if (HdArt::hd_path(GROUND_PICTURES[i].second).empty()) _hd_ground = false;
    _hd_water = hd && !HdArt::hd_path(GROUND_PICTURES[4].second).empty();
    for (size_t i = 0; i < GROUND_PICTURES.size(); ++i) {
        const String plain = GROUND_PICTURES[i].second;
        const bool use_hd = i < 4 ? _hd_ground : _hd_water;
        const String path = use_hd ? HdArt::hd_path(plain) : plain;
        // A picture that does not load is left out of the map, so its name is never set on a
        // material.
        if (TextureRef t = HdArt::load_texture(path)) _textures[GROUND_PICTURES[i].first] = t;
    }
}

// ---------------------------------------------------------------------------------------------
// Layers and their parameters

std::unique_ptr<CanvasItem> GroundDetail::make_layer(int mode) {
    // A mode out of range takes the nearest valid one, so 7 gives the water layer and LAYER_NAMES
    // is never read past its end.
    mode = std::clamp(mode, 0, 2);
    auto m = _make_material(mode);
    auto layer = _layer_node(mode, m);
    // Only the rims take their shape from the mask, so they are listed apart and redrawn by
    // _set_kind.
    if (mode == 1) _edge_layers.push_back(WeakRef<CanvasItem>(layer.get()));
    return layer;
}

std::unique_ptr<CanvasItem> GroundDetail::_layer_node(int mode, const std::shared_ptr<Material>& m) {
    auto layer = std::make_unique<GroundLayer>(LAYER_NAMES[mode], mode == 1 ? this : nullptr);
    layer->set_material(m);
    _layers.push_back(WeakRef<CanvasItem>(layer.get()));
    // A layer made after the shader failed starts hidden like the others.
    if (_hidden) layer->hide();
    return layer;
}

std::shared_ptr<Material> GroundDetail::_make_material(int mode) {
    auto m = Material::create(shader());
    const bool hd = HdArt::enabled();
    m->set_param("mode", mode);
    if (_mask) m->set_param("cell_mask", _mask);
    if (_patches) m->set_param("patches", _patches);
    m->set_param("map_size", Vec2(float(_size.x), float(_size.y)));
    // Texels per world pixel: a SCALE of 0.5 gives 2, and plain art gives 1.
    m->set_param("density", hd ? float(1.0 / HdArt::SCALE) : 1.0f);
    m->set_param("hd_ground", _hd_ground);
    m->set_param("hd_water", _hd_water);
    const DataDB* db = data();
    m->set_param("bare_earth", db ? db->balance.get_dict("art").get_bool("bare_earth", true) : true);
    for (const auto& [name, tex] : _textures) m->set_param(name, tex);
    if (!_textures.empty()) m->set_param("use_textures", true);
    if (_textures.count("water_tex")) m->set_param("has_water_tex", true);
    // A layer made after a flood or drought began shows it too.
    m->set_param("wetness", _wetness);
    m->set_param("dryness", _dryness);
    // Kept so that later changes of wetness, dryness and pictures reach every material made here.
    _materials.push_back(m);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Baked chunks

// One kept render target per ground chunk, at the art's pixel size (two texels a world pixel for
// the fine art): the chunk's tiles, the land and the water painted into it once, and again only
// where the mask, the wetness, the dryness or the pictures changed. The ground draws these in
// place of its tile chunks, lit and tinted like the surfaces were, so the ground shader runs
// over a chunk when it changes rather than over the screen every frame. Chunks the camera has not
// shown yet are painted when it first shows them.
void GroundDetail::_make_baked(Ground& ground) {
    const float scale = std::max(1.0f, HdArt::enabled() ? float(1.0 / HdArt::SCALE) : 1.0f);
    // All chunks share these two materials, so one set_param reaches every chunk.
    const auto grass = _make_material(0), water = _make_material(2);
    const Vec2 at = ground.position();
    for (size_t i = 0; i < ground.chunks().size(); ++i) {
        const Ground::Chunk& c = ground.chunks()[i];
        // Chunk rectangles are relative to the ground, while this node has undone the ground's
        // offset, so the offset is added here.
        const Rect2 world(c.rect.position + at, c.rect.size);
        // Rounded up so that a fraction of a pixel at the edge still has a texel, and at least 1
        // so that the image is never empty.
        const Vec2i texels(std::max(1, int(std::ceil(world.size.x * scale))), std::max(1, int(std::ceil(world.size.y * scale))));
        TextureRef target = Texture::from_image(Image(texels.x, texels.y), TextureFilter::NEAREST);
        target->set_source("ground chunk " + std::to_string(i));
        auto layer = std::make_unique<CanvasLayer>("GroundChunk" + std::to_string(i), 0);
        layer->set_render_target(target);
        layer->set_keep_target(true);
        auto view = std::make_unique<ChunkView>();
        view->set_scale({scale, scale});
        // Moves the chunk's corner to texel (0, 0). With scale 2 and a chunk starting at x 512,
        // world x 600 lands on 600 * 2 - 512 * 2 = 176.
        view->set_position(-world.position * scale);
        // The tiles are added first so that they lie under the land, with the water last.
        view->add_child(std::make_unique<ChunkTiles>(c.texture, world));
        view->add_child(_layer_node(0, grass));
        view->add_child(_layer_node(2, water));
        layer->add_child(std::move(view));
        _baked.push_back({add_child(std::move(layer)), std::move(target), world});
    }
}

const TextureRef& GroundDetail::baked(size_t chunk) const {
    // The result is a reference, so the empty answer needs an object that outlives the call.
    static const TextureRef none;
    return chunk < _baked.size() ? _baked[chunk].texture : none;
}

void GroundDetail::show_chunks(const std::vector<uint8_t>& shown) {
    for (size_t i = 0; i < _baked.size() && i < shown.size(); ++i) _baked[i].layer->set_visible(shown[i] != 0);
}

// A null area means every chunk; otherwise only chunks whose world rectangle meets the area are
// painted again.
void GroundDetail::_rebake(const Rect2* area) {
    for (Baked& b : _baked)
        if (!area || b.rect.intersects(*area)) b.layer->redraw_target();
}

void GroundDetail::set_wetness(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    // Compared after clamping, so a call with 1.4 while the wetness is already 1 repaints nothing.
    if (value != _wetness) _rebake(nullptr);
    _wetness = value;
    for (auto& m : _materials) m->set_param("wetness", _wetness);
}

void GroundDetail::set_dryness(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (value != _dryness) _rebake(nullptr);
    _dryness = value;
    for (auto& m : _materials) m->set_param("dryness", _dryness);
}

void GroundDetail::set_ground_textures(const std::map<std::string, TextureRef>& textures) {
    for (auto& m : _materials) {
        // The pictures handed in count as plain art, so the fine-art switches go off in every
        // existing material.
        m->set_param("hd_ground", false);
        m->set_param("hd_water", false);
        for (const auto& [name, tex] : textures) m->set_param(name, tex);
        if (textures.count("water_tex")) m->set_param("has_water_tex", true);
        m->set_param("use_textures", true);
    }
    _rebake(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The mask

uint8_t GroundDetail::kind_at(Vec2i c) const {
    if (!_in(c)) return KIND_GRASS;
    const size_t i = _at(c);
    // The laid kind hides the start kind without erasing it: a pond dug in a marsh cell gives the
    // marsh back when it is removed.
    if (_kinds[i]) return _kinds[i];
    return _start[i] ? _start[i] : KIND_GRASS;
}

std::array<uint8_t, 4> GroundDetail::mask_at(Vec2i c) const {
    // Written pixels have alpha 255, so four zeros can only mean a cell off the map or a mask not
    // yet made.
    if (!_in(c) || _mask_image.is_empty()) return {0, 0, 0, 0};
    const uint8_t* p = _mask_image.pixel_ptr(c.x, c.y);
    return {p[0], p[1], p[2], p[3]};
}

float GroundDetail::patch_at(int x, int y) const {
    if (_patch.empty()) return 0.0f;
    // In C++ the remainder of a negative number is not positive, so the size is added before the
    // second remainder: -1 becomes PATCH_SIZE - 1.
    x = ((x % PATCH_SIZE) + PATCH_SIZE) % PATCH_SIZE;
    y = ((y % PATCH_SIZE) + PATCH_SIZE) % PATCH_SIZE;
    return _patch[size_t(y) * PATCH_SIZE + size_t(x)];
}

float GroundDetail::marsh_zone(Vec2i cell) const {
    const Vec2 w = IsoGrid::grid_to_world(cell);
    // The noise repeats every 220 world pixels across and every 110 down, which suits cells twice
    // as wide as high. World point (0, 0) gives 0.33 and 0.71, so it reads patch_at(84, 181).
    // floor, unlike a cast, keeps the steps even across zero.
    const double u = w.x / 220.0 + 0.33, v = 2.0 * w.y / 220.0 + 0.71;
    return patch_at(int(std::floor(256.0 * u)), int(std::floor(256.0 * v)));
}

void GroundDetail::_write_cell(Vec2i c) {
    const uint8_t k = kind_at(c);
    uint8_t green = 0, blue = 0;
    // Red holds the kind, green the open sides of paved cells, blue the open sides and corners of
    // wet ones. Other kinds leave green and blue at 0.
    if (is_paved(k) || is_wet(k)) {
        bool open[4];
        for (int i = 0; i < 4; ++i) {
            const Vec2i n = c + SIDES[i];
            open[i] = false;
            if (!_in(n)) continue;
            const uint8_t nk = kind_at(n);
            // Road and yard join without a rim because both are paved, while a wet cell has a
            // shore against any other kind, even another kind of water. Sides facing off the map
            // stay closed.
            open[i] = is_paved(k) ? !is_paved(nk) : nk != k;
        }
        uint8_t sides = 0;
        // One bit per side: sides 0 and 2 open give 1 + 4 = 5.
        for (int i = 0; i < 4; ++i)
            if (open[i]) sides |= uint8_t(1 << i);
        if (is_paved(k)) {
            green = sides;
        } else {
            blue = sides;
            // Marks an inner corner, where both sides next to it are closed but the diagonal cell
            // is of another kind. CORNERS[i] must therefore lie between SIDES[i] and the side
            // after it. Corner 2 alone gives 1 << 6 = 64.
            for (int i = 0; i < 4; ++i) {
                const Vec2i corner = c + CORNERS[i];
                if (!open[i] && !open[(i + 1) % 4] && _in(corner) && kind_at(corner) != k) blue |= uint8_t(1 << (4 + i));
            }
        }
    }
    uint8_t red = k;
    // Being public shows only in the mask's red value; kind_at still reports KIND_ROAD, so the
    // rest of the code need not tell the two apart.
    if (k == KIND_ROAD && parent() && parent()->parent())
        if (auto* roads = dynamic_cast<RoadMap*>(parent()->parent()->get_node("RoadMap")))
            if (roads->is_public(c)) red = KIND_PUBLIC_ROAD;
    uint8_t* p = _mask_image.pixel_ptr(c.x, c.y);
    p[0] = red;
    p[1] = green;
    p[2] = blue;
    p[3] = 255;
}

void GroundDetail::_upload() {
    if (_mask) _mask->update(_mask_image);
    ++_uploads;
}

void GroundDetail::_set_kind(const std::vector<Vec2i>& cells, uint8_t kind, bool on) {
    if (cells.empty() || _kinds.empty()) return;
    for (const Vec2i& c : cells) {
        if (!_in(c)) continue;
        uint8_t& k = _kinds[_at(c)];
        // Laying a kind replaces whatever was laid before, but clearing removes only the same
        // kind: taking away a road leaves a yard on that cell alone.
        if (on)
            k = kind;
        else if (k == kind)
            k = 0;
    }
    // The side and corner bits depend on the eight cells around, so the whole 3x3 block is
    // rewritten, and only after all kinds are set. Cells listed twice do no harm, since the second
    // write gives the same pixel.
    _touched.clear();
    for (const Vec2i& c : cells)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Vec2i n = c + Vec2i(dx, dy);
                if (_in(n)) _touched.push_back(n);
            }
    for (const Vec2i& c : _touched) _write_cell(c);
    _upload();
    // The chunks under the cells whose mask pixels changed are painted again; a pixel reads only
    // its own cell's mask pixel.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vec2i& c : _touched) {
        const Vec2 w = IsoGrid::grid_to_world(c);
        x0 = std::min(x0, w.x - float(IsoGrid::HALF_W));
        x1 = std::max(x1, w.x + float(IsoGrid::HALF_W));
        y0 = std::min(y0, w.y - float(IsoGrid::HALF_H));
        y1 = std::max(y1, w.y + float(IsoGrid::HALF_H));
    }
    // With no touched cell on the map, x0 stays above x1 and nothing is repainted. With half tiles
    // of 16 by 8, one changed cell inside the map gives a box of 96 by 48, grown by 2 on each
    // side.
    if (x0 <= x1) {
        const Rect2 area = Rect2(x0, y0, x1 - x0, y1 - y0).grow(2.0f);
        _rebake(&area);
    }
    for (WeakRef<CanvasItem>& l : _edge_layers)
        if (CanvasItem* c = l.get()) c->queue_redraw();
    // Decals depend on the kinds of their cell and its neighbours. The whole list is rebuilt, but
    // cells whose surroundings did not change get the same decals again.
    place_decals();
    if (_decal_node) _decal_node->queue_redraw();
}

void GroundDetail::_on_roads(const Array& added, const Array& removed) {
    const Terrain& terrain = jv::terrain();
    std::vector<Vec2i> on, off;
    on.reserve(added.size());
    for (const Variant& v : added) {
        const Vec2i c = v.as_cell();
        // A road over water or marsh is a bridge: the cell keeps its look. The yard stays paved.
        if (!_in(c) || terrain.blocks(c) || kind_at(c) == KIND_YARD) continue;
        on.push_back(c);
    }
    // Removed cells need no filter, because _set_kind clears only cells laid as road, so bridges
    // and yards stay as they are. Additions go first, so a cell in both lists ends without a road.
    for (const Variant& v : removed) off.push_back(v.as_cell());
    if (!on.empty()) _set_kind(on, KIND_ROAD, true);
    if (!off.empty()) _set_kind(off, KIND_ROAD, false);
}

void GroundDetail::_set_pond(Building* b, bool on) {
    if (!b) return;
    if (b->building_id() == "temple_yard") {
        // A yard counts only once it is complete, so placing an unfinished one does nothing here
        // and the completion event paves it. A pond shows from the moment it is placed.
        if (b->is_complete()) _set_kind(b->cells(), KIND_YARD, on);
        return;
    }
    if (b->building_id() == "lotus_pond") _set_kind(b->cells(), KIND_POND, on);
}

// ---------------------------------------------------------------------------------------------
// Decals

void GroundDetail::_build_atlas() {
    const bool hd = HdArt::enabled();
    const auto& groups = hd ? DecalPatterns::hd() : DecalPatterns::standard();
    int width = 0, height = 0;
    std::vector<std::vector<Image>> pictures;
    for (const auto& g : groups) {
        auto& pics = pictures.emplace_back();
        for (const auto& p : g.patterns) {
            pics.push_back(DecalPatterns::picture(p));
            // One empty column after each picture keeps neighbours apart: pictures 5 and 7 wide
            // start at x 0 and 6 in an atlas 14 wide.
            width += pics.back().width() + 1;
            height = std::max(height, pics.back().height());
        }
    }
    _atlas_image.create(std::max(1, width), std::max(1, height));
    _decal_sets.clear();
    _decal_scale.clear();
    int x = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        // `pictures` was filled in the order of `groups`, so the same index g finds a group's name
        // and its images.
        auto& rects = _decal_sets[groups[g].name];
        for (const Image& pic : pictures[g]) {
            _atlas_image.blit_rect(pic, Rect2i({0, 0}, pic.size()), {x, 0});
            rects.push_back(Rect2i({x, 0}, pic.size()));
            x += pic.width() + 1;
        }
        // Only fine art is scaled; for a group without an entry decal_scale answers 1.
        if (hd) _decal_scale[groups[g].name] = float(HdArt::SCALE);
    }
    _atlas = Texture::from_image(_atlas_image, TextureFilter::NEAREST);
    _atlas->set_source("ground decals");
}

float GroundDetail::decal_scale(const String& group) const {
    auto it = _decal_scale.find(group);
    return it == _decal_scale.end() ? 1.0f : it->second;
}

void GroundDetail::place_decals() {
    _decals.clear();
    if (_decal_sets.empty()) return;
    for (int y = 0; y < _size.y; ++y)
        for (int x = 0; x < _size.x; ++x) {
            const Vec2i c(x, y);
            const uint8_t k = kind_at(c);
            if (k == KIND_ROAD || k == KIND_PADDY || k == KIND_YARD || k == KIND_RIVER) continue;
            const int64_t h = TileArt::cell_hash(c);
            const char* group = nullptr;
            int count = 0;
            if (k == KIND_MARSH) {
                const float z = marsh_zone(c);
                // Marsh cells beside another kind get reeds whatever the noise says, so open lotus
                // water never touches the bank. The map's edge does not count as a bank.
                bool edge = false;
                for (const Vec2i& s : SIDES)
                    if (_in(c + s) && kind_at(c + s) != KIND_MARSH) edge = true;
                if (z > MARSH_REEDS || edge) {
                    group = "reeds";
                    count = z > MARSH_REED_BED ? 2 + int(h % 2) : 1 + int(h % 2);
                } else {
                    group = "lotus";
                    // Well below the reed limit there are one or two lotus; within 0.08 of it
                    // every other hash gives none, which thins them out towards the reeds.
                    count = z < MARSH_REEDS - 0.08f ? 1 + int(h % 2) : int(h % 2);
                }
            } else if (k == KIND_POND) {
                group = "lotus";
                count = 1 + int(h % 2);
            } else {
                const float p = patch_at((9 * x) % PATCH_SIZE, (9 * y) % PATCH_SIZE);
                // Outside the lush patches one hash in sixteen gets a decal. There the low four
                // bits are all 0, so the group is taken from the bits above them: a hash of 48
                // gives one decal, and 48 >> 4 = 3 picks flowers.
                count = p > GRASS_PATCH ? 1 + int(h % 2) : (h % 16 == 0 ? 1 : 0);
                static const char* by_hash[5] = {"tufts", "tufts", "tufts", "flowers", "pebbles"};
                group = by_hash[(h >> 4) % 5];
            }
            if (count <= 0) continue;
            const auto it = _decal_sets.find(group);
            if (it == _decal_sets.end() || it->second.empty()) continue;
            const std::vector<Rect2i>& set = it->second;
            const float scale = decal_scale(group);
            const int64_t p = int64_t(set.size());
            for (int n = 0; n < count; ++n) {
                // Each decal has its own hash, so several in one cell differ in place and, apart
                // from flowers, in picture.
                const int64_t kh = TileArt::cell_hash({7 * x + n, 7 * y + 3 * n});
                // Flowers use the cell's hash instead, so all flowers in one cell share a picture.
                const int64_t index = std::string_view(group) == "flowers" ? (h >> 8) % p : kh % p;
                const Rect2i& src = set[size_t(index)];
                // Maps 0 to 6 onto -0.25 to 0.25 of a cell, with 3 in the middle, so a decal's
                // centre stays inside its cell.
                const float ox = (float(kh % 7) / 6.0f - 0.5f) * 0.5f;
                const float oy = (float((kh >> 3) % 7) / 6.0f - 0.5f) * 0.5f;
                const Vec2 centre = IsoGrid::grid_to_world_f({float(x) + ox, float(y) + oy});
                const Vec2 size = Vec2(src.size) * scale;
                const Vec2 corner = centre - size * 0.5f;
                // Whole world pixels keep the art from being sampled between its pixels; the cell
                // is stored with the decal.
                _decals.push_back({Rect2(Vec2(std::round(corner.x), std::round(corner.y)), size),
                                   Rect2(Vec2(src.position), Vec2(src.size)), c});
            }
        }
}

}  // namespace jv
