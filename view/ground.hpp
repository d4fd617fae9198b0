#pragma once
// Ground: the bottom of the map picture. One diamond tile per cell (two grass faces, each also
// mirrored, and a paddy face) cut from the tile pictures, with the villages' paddy fields drawn on
// top ("PaddyDikes") as whole field pictures or as paddy cells bordered by earth dikes. Field
// pictures of villages that have not joined yet are drawn grey until the villages' era reaches
// them. When it starts it creates the ground detail ("GroundDetail") as its child and hands a
// forest view to "Entities".
//
// The tiles never change after start, so they are baked once into a few chunk pictures of the
// map, and only the chunks the camera sees go into the draw list. The ground detail paints each
// chunk's tiles with the land and the water into a texture of its own (again only where they
// change), and the ground draws those in place of the tile chunks. A missing tile picture gives a
// flat face of its colour (two close greens and a paddy green), with one log line.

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

namespace jv {

class GroundDetail;

class Ground : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "Ground";
    static constexpr const char* GRASS_TILES[2] = {"assets/tiles/grass_1.png", "assets/tiles/grass_2.png"};
    static constexpr const char* PADDY_TILE = "assets/tiles/paddy.png";
    static constexpr int FLIPPED = 1;
    static constexpr const char* PADDY_FIELD_ART = "assets/tiles/paddy_field_%dx%d.png";
    static constexpr int PADDY_FIELD_MARGIN = 4;
    // The faces drawn when a tile picture is missing.
    static constexpr Color FACE_COLORS[3] = {Color::hex(0x6C9A43), Color::hex(0x679340), Color::hex(0x86A84A)};
    static constexpr Color DIKE_DARK = Color::hex(0x5A3F27);
    static constexpr Color DIKE_LIGHT = Color::hex(0x8C6B45);
    static constexpr std::array<Vec2i, 4> ALIGNMENT_CELLS{Vec2i{0, 0}, Vec2i{5, 0}, Vec2i{0, 7}, Vec2i{12, 30}};
    // The side of a baked chunk, world pixels.
    static constexpr int CHUNK = 512;

    struct Field {
        Rect2i rect;          // cells
        TextureRef picture;   // null: drawn as paddy cells with dikes
        double scale = 1.0;
        int era = 1;
    };
    struct Tile {
        int face = 0;         // 0 grass 1, 1 grass 2, 2 paddy
        bool mirrored = false;
    };
    struct Chunk {
        Rect2 rect;           // world
        TextureRef texture;
    };

    Ground();
    ~Ground() override;

    // The tile a cell gets: by its hash for grass, the paddy face for a paddy cell.
    Tile tile_at(Vec2i cell) const;
    static Tile grass_tile(Vec2i cell);
    bool is_paddy(Vec2i cell) const;
    int paddy_count() const { return _paddy_count; }
    const std::vector<Field>& fields() const { return _fields; }
    int era() const { return _era; }
    const std::array<Image, 3>& faces() const { return _faces; }
    // The tile set: grass 1, grass 1 mirrored, grass 2, grass 2 mirrored and paddy, side by side.
    const Image& tile_atlas() const { return _atlas; }
    // The atlas rectangle of a tile.
    static Rect2i atlas_rect(Tile tile);
    const std::vector<Chunk>& chunks() const { return _chunks; }
    // How many chunks the last drawing took.
    int drawn_chunks() const { return _drawn_chunks; }
    // The world point of a cell's tile centre.
    Vec2 tile_centre(Vec2i cell) const;
    // Logs and returns false when the tiles and the grid disagree.
    bool check_alignment() const;
    GroundDetail* detail() const { return _detail; }
    CanvasItem* dikes() const { return _dikes; }

    // Field pictures by "WxH" (cells); a field of a listed size takes the picture at scale 1.
    void set_field_art(const std::map<String, TextureRef>& textures);
    void set_era(int era);

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    size_t _at(Vec2i c) const { return size_t(c.y) * size_t(_size.x) + size_t(c.x); }
    void _build_faces();
    void _bake();
    // Which chunks the camera sees (all without a camera).
    void _visible(std::vector<uint8_t>& out) const;

    Vec2i _size{0, 0};
    std::array<Image, 3> _faces;
    Image _atlas;
    std::vector<uint8_t> _paddy;
    int _paddy_count = 0;
    std::vector<Field> _fields;
    int _era = 1;
    std::vector<Chunk> _chunks;
    std::vector<uint8_t> _shown, _scratch;
    int _drawn_chunks = 0;
    GroundDetail* _detail = nullptr;
    CanvasItem* _dikes = nullptr;
    std::vector<Connection> _links;

    friend class PaddyDikes;
};

}  // namespace jv
