#pragma once
// VillageView: the picture of one village on the map: one house standing on each house plot and a
// caption above the village. The village manager makes one per village, sets it up, and sets its
// caption and waiting state whenever the village changes. While a village waits for its era its
// houses are drawn grey. The two house pictures alternate from house to house, each seated on its
// plot as a building on its footprint. A missing picture draws the building's stand-by box on the
// plot instead; without the first one the caption sits at a default height (logged once).
// The caption follows the camera's zoom so that it stays readable.

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"
#include "world/art_record.hpp"

namespace jv {

class VillageView : public CanvasItem {
public:
    static constexpr std::array<const char*, 2> HOUSE_ART{"assets/buildings/village_house_1.png",
                                                           "assets/buildings/village_house_2.png"};
    static constexpr Color OUTLINE_COLOR = Color::hex(0x2E2433);
    static constexpr Color CAPTION_COLOR = Color::hex(0xEDE6D6);
    static constexpr float CAPTION_SIZE = 8.0f;
    static constexpr float CAPTION_OUTLINE = 3.0f;
    static constexpr float CAPTION_GAP = 6.0f;
    // The stand-by box of a house without its picture: its colour and height; the caption's
    // height above the village cell stands in for the first picture's height without it.
    static constexpr Color BOX_COLOR = Color::hex(0xC8A77A);
    static constexpr float BOX_HEIGHT = 12.0f;
    static constexpr float DEFAULT_ART_HEIGHT = 28.0f;

    // A plot's diamond, relative to the view: top, right, bottom, left.
    using Plot = std::array<Vec2, 4>;

    VillageView();

    // Places the view on the village cell and builds one plot per house cell, each covering the
    // house size from that cell.
    void setup(Vec2i village_cell, const std::vector<Vec2i>& house_cells, Vec2i house_size = Vec2i(1, 1));
    // Shows the text, fits the label to it and places it.
    void set_caption(const String& text);
    const String& caption() const { return _caption; }
    bool waiting() const { return _waiting; }
    void set_waiting(bool on);
    const std::vector<Plot>& plots() const { return _plots; }
    // Each plot's centre moved `forward` of the way to its bottom corner (house lamps).
    std::vector<Vec2> house_fronts(float forward) const;
    // Replaces the house pictures by records made from these (in order; a null one draws the box).
    void set_house_art(const std::vector<TextureRef>& textures);
    const std::vector<ArtRecord>& house_art() const { return _art; }
    // The record house n draws with (n modulo the number of records), null when there are none.
    const ArtRecord* art_of(size_t n) const { return _art.empty() ? nullptr : &_art[n % _art.size()]; }
    // The top-left corner of house n's picture, seated on its plot (relative to the view).
    Vec2 house_corner(size_t n) const;
    // The greyed colour of a drawn house part.
    static Color greyed(Color c);
    // The caption label's rectangle relative to the view, at the caption scale: centred on the
    // village cell, above the first picture's height and above every roof under it.
    Rect2 caption_rect() const { return _caption_rect; }
    float caption_top() const { return _caption_rect.position.y; }
    // Zoomed out the caption grows so that it keeps its size on screen; zoomed in it keeps its
    // normal size. The camera's zoom holds the window's scale (window pixels per interface pixel),
    // so the zoom is taken relative to it: the caption never gets smaller than the interface's text.
    static float caption_scale_for(float zoom, float window_scale = 1.0f) {
        return zoom > 0.0f ? std::max(1.0f, std::max(window_scale, 1.0f) / zoom) : 1.0f;
    }
    float caption_scale() const { return _caption_scale; }

    void enter_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    void _draw_house(Canvas& canvas, size_t n);
    void _place_caption();

    std::vector<Plot> _plots;
    std::vector<ArtRecord> _art;  // the house pictures, in order (empty records for missing ones)
    String _caption;
    Vec2 _label_size;  // the caption label fitted to its text, at scale 1
    Rect2 _caption_rect;
    bool _waiting = false;
    float _caption_scale = 1.0f;
};

}  // namespace jv
