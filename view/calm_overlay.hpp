#pragma once
// CalmOverlay: colours the map with one reading at a time so the player can judge where to build:
// "calm" (every cell by its quiet, kuti tags, noise rings), "clean" (dirtying buildings filled and
// tagged with their cleanliness) and "access" (temple ways and gates, buildings outlined when they
// have access, tagged when not). Off at start; a legend at the bottom left explains the colours.
// The key action "toggle_calm_overlay" and the build dock's map button step through off, calm,
// clean; "toggle_access_overlay" shows access or turns it off. A child of the world root in world
// coordinates; "MapTags" (rings, outlines, ways, tags) lies above the buildings at z 50 and the
// legends are on screen layer 5. The colours and the block outline serve the placement tools too.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class Building;
class CalmMap;
class CanvasLayer;
class Control;
class Cleanliness;

class CalmOverlay : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "CalmOverlay";
    static constexpr const char* CALM = "calm";
    static constexpr const char* CLEAN = "clean";
    static constexpr const char* ACCESS = "access";
    static constexpr std::array<const char*, 3> MODES{"calm", "clean", ""};
    static constexpr const char* TOGGLE_ACTION = "toggle_calm_overlay";
    static constexpr const char* ACCESS_ACTION = "toggle_access_overlay";

    static constexpr Color LOW = Color::hex(0xA63A2B);
    static constexpr Color MID = Color::hex(0xE0BE6A);
    static constexpr Color HIGH = Color::hex(0x2E8B7A);
    static constexpr float ALPHA = 0.55f;
    static constexpr float NORMAL_ALPHA = 0.18f;
    static constexpr float WAY_ALPHA = 0.38f;
    static constexpr float GATE_ALPHA = 0.75f;
    static constexpr double REDRAW_INTERVAL = 0.25;
    static constexpr int TAG_FONT_SIZE = 10;
    static constexpr Color TAG_TEXT = Color::hex(0x1C1522);
    static constexpr float TAG_GAP = 3.0f;
    static constexpr float RING_ALPHA = 0.9f;
    static constexpr Vec2 LEGEND_MARGIN{6.0f, 32.0f};
    static constexpr int LEGEND_TITLE_SIZE = 11;
    static constexpr int LEGEND_TEXT_SIZE = 10;
    static constexpr Vec2 SWATCH{9.0f, 7.0f};
    static constexpr int Z_TAGS = 50;
    static constexpr int LEGEND_LAYER = 5;

    // Something on screen the legends keep clear of on touch devices (the manage windows' fold
    // button, the build dock): the screen y of its top edge while it shows.
    class ScreenLimit {
    public:
        virtual ~ScreenLimit() = default;
        virtual bool top_limit(float& y) const = 0;
    };

    CalmOverlay();
    ~CalmOverlay() override;

    // Node paths from the world root; the calm map is required, the cleanliness node optional.
    String calm_map_path = "CalmMap";
    String cleanliness_path = "Cleanliness";

    String mode;
    void set_mode(const String& value);
    void _toggle();
    // Held weakly: a limit that is gone no longer counts.
    void add_screen_limit(std::weak_ptr<const ScreenLimit> limit) { _limits.push_back(std::move(limit)); }

    // The closed outline of a block of cells: five world points, top corner first and last.
    static std::vector<Vec2> rect_outline(Rect2i rect);
    static Color calm_color(double calm, double good);
    static Color clean_color(double cleanliness);
    double need_at(const Building& kuti) const;

    // ---- for tests ----
    int redraws() const { return _redraws; }
    bool redraw_pending() const { return _pending; }
    const TextureRef& calm_texture() const { return _calm_texture; }
    Control* legend(const String& for_mode) const;
    CanvasItem* tags() const { return _tags.get(); }
    struct Tag {
        Building* building;
        String text;
        Color colour;
    };
    const std::vector<Tag>& tag_list() const { return _tag_list; }
    // The legend panels' bottom edge (screen y) when lifted, else -1.
    float lifted_bottom() const { return _lifted; }

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

protected:
    void draw(Canvas& canvas) override;

private:
    class Tags;
    CalmMap* _calm_map() const;
    Cleanliness* _cleanliness() const;
    void _redraw();
    void _rebuild_calm_texture();
    void _untag_all();
    void _tag_building(Building* b);
    std::vector<Building*> _access_buildings() const;
    void _build_legends();
    void _lift_legends();
    void _draw_tags(Canvas& canvas);
    void _tag(Canvas& canvas, Building& b, const String& text, Color colour);
    static void bind_keys();

    bool _pending = true;
    double _cooldown = 0.0;
    int _redraws = 0;
    double _good = 60.0, _bad = 40.0;
    TextureRef _calm_texture;
    Vec2i _texture_size{0, 0};
    std::vector<WeakRef<Building>> _tagged;
    std::vector<Tag> _tag_list;
    WeakRef<CanvasItem> _tags;
    WeakRef<CanvasLayer> _legend_layer;
    std::vector<std::pair<String, WeakRef<Control>>> _legends;
    std::vector<std::weak_ptr<const ScreenLimit>> _limits;
    float _lifted = -1.0f;
    std::vector<Connection> _connections;
};

}  // namespace jv
