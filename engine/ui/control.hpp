#pragma once
// Control: the base of every interface element. A rectangle in its parent's space, laid out by
// anchors and offsets (or by the container it sits in), drawn through the canvas and styled by the
// theme; it takes pointer events when the Gui's hit test finds it, and key events while focused.
//
// Geometry is in the layer's virtual pixels (window pixels / interface scale). The rectangle's
// position is also the CanvasItem position, except that a scale is applied about `pivot`; use
// Control::set_scale, not CanvasItem's, so the pivot is kept.
//
// Layout: minimum size = max(custom minimum, content minimum); a control is never smaller than
// it. Outside a container, the rectangle comes from anchors (0..1 of the parent's size, per side)
// plus offsets (pixels); when that is smaller than the minimum it grows in its grow direction.
// Inside a container, the container places it by its size flags and stretch ratio. Hidden
// controls take no space. When a minimum size changes, the containers above it sort again at the
// end of the frame (or at once with `update_layout()`); `resized` fires after the new size is set.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/signal.hpp"
#include "engine/input/input_event.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/ui/theme.hpp"

namespace jv {

class InputEvent;
class Gui;
class Container;
class CanvasLayer;

enum class MouseFilter : uint8_t {
    STOP,    // takes pointer events and ends them here
    PASS,    // takes them, then offers what it did not accept to its parent
    IGNORE,  // never hit: events go to what lies below
};
enum class FocusMode : uint8_t { NONE, CLICK, ALL };
enum class GrowDirection : uint8_t { BEGIN, END, BOTH };
enum class CursorShape : uint8_t { ARROW, IBEAM, POINTING_HAND, MOVE };

namespace SizeFlags {
constexpr int SHRINK_BEGIN = 0;
constexpr int FILL = 1;
constexpr int EXPAND = 2;
constexpr int EXPAND_FILL = FILL | EXPAND;
constexpr int SHRINK_CENTER = 4;
constexpr int SHRINK_END = 8;
}  // namespace SizeFlags

enum class LayoutPreset : uint8_t {
    TOP_LEFT,
    TOP_RIGHT,
    BOTTOM_LEFT,
    BOTTOM_RIGHT,
    CENTER_LEFT,
    CENTER_TOP,
    CENTER_RIGHT,
    CENTER_BOTTOM,
    CENTER,
    LEFT_WIDE,
    TOP_WIDE,
    RIGHT_WIDE,
    BOTTOM_WIDE,
    FULL_RECT,
};

class Control : public CanvasItem {
public:
    explicit Control(std::string name = {});
    ~Control() override;

    // ---- rectangle (parent space) ----
    Vec2 position() const { return _pos; }
    Vec2 size() const { return _size; }
    Rect2 rect() const { return {_pos, _size}; }
    void set_position(Vec2 p);
    // Never below the minimum size.
    void set_size(Vec2 s);
    void set_rect(Rect2 r);
    // The rectangle in the canvas layer's space (scales of this control and its ancestors applied).
    Rect2 global_rect() const;
    // Local space to window pixels (the layer's interface scale or the camera included), and back.
    Transform2D screen_transform() const;
    Vec2 screen_to_local(Vec2 screen) const { return screen_transform().affine_inverse().xform(screen); }
    // Window pixels per local unit along y: the size text is rasterised at (size x this).
    float text_scale() const;

    // ---- minimum size ----
    Vec2 custom_minimum_size() const { return _custom_min; }
    void set_custom_minimum_size(Vec2 s);
    // max(custom, content), cached until update_minimum_size().
    Vec2 minimum_size() const;
    // Call when what the content minimum depends on changed (text, font, icon, style).
    void update_minimum_size();
    // Size := minimum size ("shrink to content").
    void reset_size() { set_size({0, 0}); }
    // Runs the layout that is waiting now, from the top of this control's tree down.
    void update_layout();

    // ---- anchors and offsets ----
    float anchor(Side side) const { return _anchor[size_t(side)]; }
    float offset(Side side) const { return _offset[size_t(side)]; }
    void set_anchor(Side side, float value, bool keep_offset = true);
    void set_offset(Side side, float value);
    void set_anchors_preset(LayoutPreset preset);
    // Anchors of the preset, offsets that give the current minimum size there, `margin` inside.
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    GrowDirection h_grow() const { return _grow_h; }
    GrowDirection v_grow() const { return _grow_v; }
    void set_h_grow(GrowDirection g);
    void set_v_grow(GrowDirection g);

    // ---- size flags (read by containers) ----
    int h_size_flags() const { return _flags_h; }
    int v_size_flags() const { return _flags_v; }
    void set_h_size_flags(int f);
    void set_v_size_flags(int f);
    float stretch_ratio() const { return _stretch; }
    void set_stretch_ratio(float r);

    // ---- scale about a pivot ----
    Vec2 control_scale() const { return _ctrl_scale; }
    void set_scale(Vec2 s);
    Vec2 pivot() const { return _pivot; }
    void set_pivot(Vec2 p);

    // ---- input ----
    MouseFilter mouse_filter() const { return _mouse_filter; }
    void set_mouse_filter(MouseFilter f) { _mouse_filter = f; }
    // Whether a local point belongs to the control (replace for round or holed shapes).
    virtual bool has_point(Vec2 local) const;
    FocusMode focus_mode() const { return _focus_mode; }
    void set_focus_mode(FocusMode m);
    void grab_focus();
    void release_focus();
    bool has_focus() const;
    bool is_hovered() const { return _hovered; }
    CursorShape cursor_shape() const { return _cursor; }
    void set_cursor_shape(CursorShape c) { _cursor = c; }
    // Marks the event being delivered as taken (it goes to no parent and no later pass).
    void accept_event();
    // Called with pointer events (positions made local) and, while focused, key, text and IME
    // events. The `gui_input` signal is emitted first.
    virtual void handle_gui_input(const InputEvent& event) {}
    // The Gui of the tree this control is in (null outside a tree).
    Gui* gui() const;

    // ---- clipping ----
    bool clip_contents() const { return _clip_contents; }
    void set_clip_contents(bool on);

    // ---- tooltips ----
    const std::string& tooltip_text() const { return _tooltip; }
    void set_tooltip_text(std::string text) { _tooltip = std::move(text); }
    // The tooltip at a local point (override for per-point tooltips); tooltip_text by default.
    virtual std::string tooltip_at(Vec2 local) const { return _tooltip; }
    // A custom body for a non-empty tooltip text; null for the theme's label in its panel.
    using TooltipFactory = std::function<std::unique_ptr<Control>(const std::string& text)>;
    void set_tooltip_factory(TooltipFactory f) { _tooltip_factory = std::move(f); }
    virtual std::unique_ptr<Control> make_custom_tooltip(const std::string& text) const;

    // ---- theme ----
    const std::shared_ptr<Theme>& theme() const { return _theme; }
    void set_theme(std::shared_ptr<Theme> theme);
    const std::string& theme_type_variation() const { return _variation; }
    void set_theme_type_variation(std::string type);
    // The type this control is themed as, and the one it falls back to.
    virtual std::string_view theme_type() const { return "Control"; }
    virtual std::string_view theme_fallback_type() const { return {}; }

    const StyleBox* theme_stylebox(std::string_view name) const;
    Color theme_color(std::string_view name, Color fallback = {0, 0, 0, 1}) const;
    int theme_constant(std::string_view name, int fallback = 0) const;
    Font& theme_font(std::string_view name = "font") const;
    int theme_font_size(std::string_view name = "font_size") const;

    void add_theme_stylebox_override(std::string_view name, StyleBoxRef box);
    void add_theme_color_override(std::string_view name, Color c);
    void add_theme_constant_override(std::string_view name, int v);
    void add_theme_font_override(std::string_view name, FontRef f);
    void add_theme_font_size_override(std::string_view name, int size);
    void remove_theme_stylebox_override(std::string_view name);
    void remove_theme_color_override(std::string_view name);
    void remove_theme_constant_override(std::string_view name);
    void remove_theme_font_override(std::string_view name);
    void remove_theme_font_size_override(std::string_view name);
    bool has_theme_color_override(std::string_view name) const;

    // ---- tree helpers ----
    Control* parent_control() const;
    // Whether a container places this control (anchors then do nothing).
    bool is_in_container() const;
    virtual bool is_container() const { return false; }

    // ---- signals ----
    Signal<> resized;
    Signal<> item_rect_changed;
    Signal<> minimum_size_changed;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<const InputEventRef&> gui_input;  // the event as handle_gui_input gets it
    Signal<> focus_entered;
    Signal<> focus_exited;

    // ---- used by the Gui ----
    void _apply_anchors_from_gui() { _apply_anchors(); }
    void _set_hovered(bool on);
    void _focus_changed(bool on);
    // The press this control is tracking was cancelled (cancel active press, a scroll drag).
    virtual void press_cancelled() {}
    // Asked of the ancestors of a control holding a touch press as the finger moves `screen_drag`
    // window pixels from where it went down: true takes the drag over (a scroll area scrolling).
    virtual bool intercept_child_drag(Vec2 screen_drag) { return false; }
    // Text controls redraw when the atlas resets or their pixel scale changes.
    bool _text_stale(uint64_t generation, float scale) const;
    virtual bool draws_text() const { return false; }

protected:
    // The minimum the content needs (text, icon, styles, children).
    virtual Vec2 content_minimum_size() const { return {}; }
    // After the size changed (before `resized` is emitted).
    virtual void size_changed() {}
    // The theme or an override changed: refresh cached looks (minimum size and redraw are done).
    virtual void theme_changed() {}
    // For text controls, in draw(): notes the generation and scale the text is drawn with.
    void note_text_drawn(float scale) const;

    void enter_tree() override;
    void exit_tree() override;
    void children_changed() override;

    // The size the anchors are fractions of: the parent control's, else the viewport's virtual size.
    Vec2 parent_area_size() const;

private:
    friend class Container;
    struct Overrides;

    void _apply_anchors();
    void _apply_anchors_to_children();
    void _set_rect_from_layout(Rect2 r);
    void _sync_transform();
    void _update_offsets_from_rect();
    void _on_visibility();
    void _notify_theme_changed();
    void _queue_anchor_update();
    template <class F>
    bool _walk_themes(F&& f) const;
    // The nearest of this control and its ancestors that has a theme, and the one above that.
    const Control* _theme_owner() const;
    const Control* _outer_theme_owner() const;
    // The canvas layer above (null: the world), found once per entering the tree.
    const CanvasLayer* _layer() const;

    Vec2 _pos;
    Vec2 _size;
    Vec2 _custom_min;
    mutable Vec2 _min_cache;
    mutable bool _min_valid = false;
    std::array<float, 4> _anchor{0, 0, 0, 0};
    std::array<float, 4> _offset{0, 0, 0, 0};
    GrowDirection _grow_h = GrowDirection::END;
    GrowDirection _grow_v = GrowDirection::END;
    int _flags_h = SizeFlags::FILL;
    int _flags_v = SizeFlags::FILL;
    float _stretch = 1.0f;
    Vec2 _ctrl_scale{1, 1};
    Vec2 _pivot;
    MouseFilter _mouse_filter = MouseFilter::STOP;
    FocusMode _focus_mode = FocusMode::NONE;
    CursorShape _cursor = CursorShape::ARROW;
    bool _clip_contents = false;
    bool _hovered = false;
    bool _anchor_update_queued = false;
    mutable const Control* _owner_cache = nullptr;
    mutable const CanvasLayer* _layer_cache = nullptr;
    mutable bool _owner_valid = false;
    mutable bool _layer_valid = false;
    mutable uint64_t _drawn_generation = 0;
    mutable float _drawn_scale = 0.0f;
    std::string _tooltip;
    TooltipFactory _tooltip_factory;
    std::shared_ptr<Theme> _theme;
    std::string _variation;
    std::unique_ptr<Overrides> _overrides;
    Gui* _gui = nullptr;
};

}  // namespace jv
