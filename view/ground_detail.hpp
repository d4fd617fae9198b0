#pragma once
// GroundDetail: the surfaces over the plain tile layer (grass, roads and their edges, the paved
// temple yard, lotus ponds, rivers, marsh and paddy) and the small pixel-art decals scattered over
// them (tufts, flowers, pebbles, reeds, lotus leaves). One ground shader paints every surface from
// a mask of one pixel per map cell; this node owns the mask and keeps it in step with roads and
// with the ponds and the yard as buildings come and go, makes the shaded layers, draws the decals
// and passes the flood wetness and drought dryness to the shader.
//
// Mask pixel of a cell: red the kind byte (a public road written as 136), green the open sides of a
// paved cell (road or yard), blue the open sides (bits 0-3) and inner shore corners (bits 4-7) of a
// wet cell (pond, river, marsh); alpha 255. A neighbour off the map never opens a side.
//
// Each cell remembers the kind it started with (paddy, river, marsh), so a road, pond or yard that
// leaves gives the cell back its start kind rather than grass.

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "engine/io/image.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"
#include "world/ground_wetness.hpp"

namespace jv {

class Building;
class CanvasLayer;
class Ground;
class Material;
class Shader;

class GroundDetail : public CanvasItem, public GroundWetness {
public:
    static constexpr const char* NODE_NAME = "GroundDetail";
    static constexpr uint8_t KIND_GRASS = 64;
    static constexpr uint8_t KIND_YARD = 96;
    static constexpr uint8_t KIND_ROAD = 128;
    static constexpr uint8_t KIND_PUBLIC_ROAD = 136;
    static constexpr uint8_t KIND_RIVER = 160;
    static constexpr uint8_t KIND_POND = 192;
    static constexpr uint8_t KIND_MARSH = 224;
    static constexpr uint8_t KIND_PADDY = 255;
    static constexpr Vec2i SIDES[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    static constexpr Vec2i CORNERS[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    static constexpr int PATCH_SIZE = 256;
    static constexpr float PATCH_FREQUENCY = 0.012f;
    static constexpr int PATCH_OCTAVES = 2;
    static constexpr uint64_t PATCH_SEED = 7;
    static constexpr float MARSH_REEDS = 0.55f;
    static constexpr float MARSH_REED_BED = 0.64f;
    static constexpr float GRASS_PATCH = 0.66f;
    static constexpr const char* GROUPS[5] = {"tufts", "flowers", "pebbles", "lotus", "reeds"};
    // The five ground pictures, by shader parameter.
    static constexpr std::array<std::pair<const char*, const char*>, 5> GROUND_PICTURES{{
        {"grass_light", "assets/tiles/grass_tex_light.png"},
        {"grass_dark", "assets/tiles/grass_tex_dark.png"},
        {"grass_mid", "assets/tiles/grass_tex_mid.png"},
        {"road_tex", "assets/tiles/road_tex.png"},
        {"water_tex", "assets/tiles/water_tex.png"},
    }};

    struct Decal {
        Rect2 dst;   // world rectangle
        Rect2 src;   // atlas pixels
        Vec2i cell;
    };

    GroundDetail();
    ~GroundDetail() override;

    static bool is_paved(uint8_t kind) { return kind == KIND_ROAD || kind == KIND_YARD; }
    static bool is_wet(uint8_t kind) { return kind == KIND_POND || kind == KIND_RIVER || kind == KIND_MARSH; }
    // The ground shader compiled into the program (one for all layers).
    static const std::shared_ptr<Shader>& shader();
    // Tests: a shader to use for layers made from now on (null: the built-in one).
    static void set_shader_for_tests(std::shared_ptr<Shader> shader);

    // A new layer node ("GrassLayer" 0, "RoadEdges" 1, "WaterLayer" 2) carrying a new material with
    // the ground shader, drawing one rectangle over the map's world bounds in world coordinates
    // (the road edges: the road cells and the cells beside them). It gets the wetness and dryness
    // last set.
    std::unique_ptr<CanvasItem> make_layer(int mode);

    // ---- baked chunks ----
    // Under a ground, the land and the water are painted with the tiles into one kept render
    // target per ground chunk ("GroundChunk<i>", a layer holding "Chunk" with "Tiles", "GrassLayer"
    // and "WaterLayer"), which the ground draws. Null when there is no such chunk (no ground
    // above: the two layers are children of this node and draw on the screen).
    const TextureRef& baked(size_t chunk) const;
    size_t baked_count() const { return _baked.size(); }
    CanvasLayer* baked_layer(size_t chunk) const { return chunk < _baked.size() ? _baked[chunk].layer : nullptr; }
    // Which chunks the camera sees; the others are painted once it first shows them.
    void show_chunks(const std::vector<uint8_t>& shown);
    void set_wetness(float value) override;
    void set_dryness(float value) override;
    float wetness() const { return _wetness; }
    float dryness() const { return _dryness; }
    // Swaps the ground pictures (parameter name -> texture) on every material.
    void set_ground_textures(const std::map<std::string, TextureRef>& textures);

    // ---- the mask ----
    // The stored kind (grass when none).
    uint8_t kind_at(Vec2i cell) const;
    // The mask pixel as written (r, g, b, a).
    std::array<uint8_t, 4> mask_at(Vec2i cell) const;
    const Image& mask_image() const { return _mask_image; }
    const TextureRef& mask_texture() const { return _mask; }
    const TextureRef& patch_texture() const { return _patches; }
    // The patch noise at a pixel (0 to 1), wrapped.
    float patch_at(int x, int y) const;
    float marsh_zone(Vec2i cell) const;
    int mask_uploads() const { return _uploads; }
    const std::vector<std::shared_ptr<Material>>& materials() const { return _materials; }

    // ---- decals ----
    const Image& decal_atlas() const { return _atlas_image; }
    const std::map<String, std::vector<Rect2i>>& decal_sets() const { return _decal_sets; }
    float decal_scale(const String& group) const;
    const std::vector<Decal>& decals() const { return _decals; }
    // Places the decals again from the current kinds (the decals node redraws).
    void place_decals();

    // Kind changes: on stores the kind; off removes it only where it is that kind (the cell falls
    // back to its start kind). Rewrites the cells and their neighbours, uploads the mask once.
    void _set_kind(const std::vector<Vec2i>& cells, uint8_t kind, bool on);
    void _on_roads(const Array& added, const Array& removed);
    void _set_pond(Building* building, bool on);

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    size_t _at(Vec2i c) const { return size_t(c.y) * size_t(_size.x) + size_t(c.x); }
    bool _in(Vec2i c) const { return c.x >= 0 && c.y >= 0 && c.x < _size.x && c.y < _size.y; }
    void _write_cell(Vec2i c);
    void _upload();
    void _build_atlas();
    void _load_textures();
    void _hide_layers();
    std::shared_ptr<Material> _make_material(int mode);
    std::unique_ptr<CanvasItem> _layer_node(int mode, const std::shared_ptr<Material>& m);
    void _make_baked(Ground& ground);
    // Marks the chunks over `area` (world; null: all) to be painted again.
    void _rebake(const Rect2* area);

    struct Baked {
        CanvasLayer* layer;
        TextureRef texture;
        Rect2 rect;  // world
    };
    std::vector<Baked> _baked;
    std::vector<WeakRef<CanvasItem>> _edge_layers;

    Vec2i _size{0, 0};
    std::vector<uint8_t> _kinds;  // 0: no entry (the start kind shows)
    std::vector<uint8_t> _start;  // the kind each cell started with: paddy, river, marsh or 0
    Image _mask_image;
    TextureRef _mask;
    std::vector<float> _patch;
    TextureRef _patches;
    std::vector<std::shared_ptr<Material>> _materials;
    std::vector<WeakRef<CanvasItem>> _layers;
    std::map<std::string, TextureRef> _textures;  // the ground pictures that loaded
    bool _hd_ground = false;
    bool _hd_water = false;
    float _wetness = 0.0f;
    float _dryness = 0.0f;
    bool _hidden = false;
    int _uploads = 0;
    Image _atlas_image;
    TextureRef _atlas;
    std::map<String, std::vector<Rect2i>> _decal_sets;
    std::map<String, float> _decal_scale;
    std::vector<Decal> _decals;
    CanvasItem* _decal_node = nullptr;
    std::vector<Vec2i> _touched;
    std::vector<Connection> _links;
};

}  // namespace jv
