#pragma once
// VillageView: the picture of one village on the map: one house standing on each house plot and a
// caption above the village. The village manager makes one per village, sets it up, and sets its
// caption and waiting state whenever the village changes. While a village waits for its era its
// houses are drawn grey. Without the house pictures the houses are drawn as small placeholders.
// The caption follows the camera's zoom so that it stays readable.

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class VillageView : public CanvasItem {
public:
    static constexpr std::array<const char*, 2> HOUSE_ART{"assets/buildings/village_house_1.png",
                                                           "assets/buildings/village_house_2.png"};
    static constexpr Color OUTLINE_COLOR = Color::hex(0x2E2433);
    static constexpr Color CAPTION_COLOR = Color::hex(0xEDE6D6);
    static constexpr float CAPTION_SIZE = 8.0f;
    static constexpr float CAPTION_OUTLINE = 3.0f;
    static constexpr float CAPTION_WIDTH = 200.0f;
    static constexpr float CAPTION_GAP = 6.0f;
    // The drawn stand-in house: walls and roof colours, and its height above the plot's bottom.
    static constexpr Color WALL_COLOR = Color::hex(0xC8A77A);
    static constexpr Color WALL_SHADE = Color::hex(0x9C7F57);
    static constexpr Color ROOF_COLOR = Color::hex(0x8E3B2C);
    static constexpr Color PLOT_COLOR{0.42f, 0.33f, 0.22f, 0.35f};
    static constexpr float PLACEHOLDER_HEIGHT = 22.0f;

    // A plot's diamond, relative to the view: top, right, bottom, left.
    using Plot = std::array<Vec2, 4>;

    VillageView();

    // Places the view on the village cell and builds one plot per house cell, each covering the
    // house size from that cell.
    void setup(Vec2i village_cell, const std::vector<Vec2i>& house_cells, Vec2i house_size = Vec2i(1, 1));
    void set_caption(const String& text);
    const String& caption() const { return _caption; }
    bool waiting() const { return _waiting; }
    void set_waiting(bool on);
    const std::vector<Plot>& plots() const { return _plots; }
    // Each plot's centre moved `forward` of the way to its bottom corner (house lamps).
    std::vector<Vec2> house_fronts(float forward) const;
    // The greyed colour of a drawn house part.
    static Color greyed(Color c);
    // The caption's top edge, relative to the view.
    float caption_top() const;
    // Zoomed out the caption grows so that it keeps its size on screen; zoomed in it keeps its
    // normal size.
    static float caption_scale_for(float zoom) { return zoom > 0.0f ? std::max(1.0f, 1.0f / zoom) : 1.0f; }
    float caption_scale() const { return _caption_scale; }

    void enter_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    void _draw_house(Canvas& canvas, const Plot& plot, size_t n);

    std::vector<Plot> _plots;
    std::vector<TextureRef> _pictures;  // the house pictures found, in order
    std::vector<double> _scales;
    String _caption;
    bool _waiting = false;
    float _caption_scale = 1.0f;
};

}  // namespace jv
