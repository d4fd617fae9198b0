/*
 * Gives every UI element its rectangle, minimum size, theme lookup, focus and hover state. A
 * control outside a container gets its rectangle from anchors and offsets through
 * _apply_anchors(); inside one, the container calls _set_rect_from_layout(). Changes of minimum
 * size travel up through container parents and end in a deferred sort or anchor update, which
 * update_layout() can run at once. Theme lookups try the control's own overrides, then the themes
 * of its ancestors from the nearest outwards, then the default theme. The layer and theme owner
 * caches are kept only while the control is in the tree.
 */
#include "engine/ui/control.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/text_drawer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/glyph_atlas.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"

namespace jv {

// One control's own theme items, created by the first add_theme_*_override call; a null _overrides
// means there are none.
struct Control::Overrides : ThemeItems {};

namespace {

template <class M>
void erase(M& map, std::string_view name) {
    // Erasing through the iterator makes a missing name a no-op.
    if (auto it = map.find(name); it != map.end()) map.erase(it);
}

Vec2 vmax(Vec2 a, Vec2 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }

// One axis of the anchor layout: [begin, end) from anchors and offsets, grown to `min`.
void anchor_axis(float a0, float a1, float o0, float o1, float parent, float min, GrowDirection grow, float& pos,
                 float& size) {
    // With both anchors at 0.5, a parent of 200 and offsets -10 and 10, the span is 90 to 110. A
    // minimum of 40 then gives 70 to 110 for BEGIN, 90 to 130 for END and 80 to 120 for BOTH.
    float b = a0 * parent + o0, e = a1 * parent + o1;
    if (e - b < min) {
        switch (grow) {
            case GrowDirection::BEGIN: b = e - min; break;
            case GrowDirection::END: e = b + min; break;
            case GrowDirection::BOTH: {
                const float c = (b + e) * 0.5f;
                b = c - min * 0.5f;
                e = b + min;
                break;
            }
        }
    }
    pos = b;
    size = e - b;
}

}  // namespace

Control::Control(std::string name) : CanvasItem(std::move(name)) {
    visibility_changed.connect(this, [this] { _on_visibility(); });
}

Control::~Control() = default;

// ---------------------------------------------------------------------------------------------
// Rectangle

void Control::set_position(Vec2 p) {
    if (p == _pos) return;
    _pos = p;
    // The offsets are rewritten to match, otherwise the next anchor layout would put the control
    // back at its old place.
    _update_offsets_from_rect();
    _sync_transform();
    item_rect_changed.emit();
}

void Control::set_size(Vec2 s) {
    // The size is raised to the minimum on each axis, so the result can be larger than asked for.
    Rect2 r(_pos, vmax(s, minimum_size()));
    _set_rect_from_layout(r);
    // Has to follow the call above, because the offsets are computed from the new _pos and _size.
    _update_offsets_from_rect();
}

void Control::set_rect(Rect2 r) {
    _set_rect_from_layout(Rect2(r.position, vmax(r.size, minimum_size())));
    _update_offsets_from_rect();
}

// Shared end point of the setters, the anchor layout and container sorting. It leaves the offsets
// alone, so a rectangle imposed by layout does not replace what the user set.
void Control::_set_rect_from_layout(Rect2 r) {
    const bool moved = r.position != _pos;
    const bool sized = r.size != _size;
    // Stops the recursion through children and signals as soon as a layout changes nothing.
    if (!moved && !sized) return;
    _pos = r.position;
    _size = r.size;
    _sync_transform();
    if (sized) {
        // The clip rectangle is a copy of the size and has to be renewed with it.
        if (_clip_contents) set_clip(true, Rect2({0, 0}, _size));
        queue_redraw();
        // The control reacts first (a container sorts here), then anchored children follow, and
        // only then do `resized` listeners run, so they see children already laid out.
        size_changed();
        _apply_anchors_to_children();
        resized.emit();
    }
    item_rect_changed.emit();
}

void Control::_update_offsets_from_rect() {
    // In a container the rectangle belongs to the container, and the offsets stay as they were.
    if (is_in_container()) return;
    const Vec2 ps = parent_area_size();
    // The inverse of anchor_axis(): offset = edge - anchor * parent extent. A right edge at 190
    // with anchor 1 in a parent 200 wide gives -10. The order is left, top, right, bottom.
    _offset[0] = _pos.x - _anchor[0] * ps.x;
    _offset[1] = _pos.y - _anchor[1] * ps.y;
    _offset[2] = _pos.x + _size.x - _anchor[2] * ps.x;
    _offset[3] = _pos.y + _size.y - _anchor[3] * ps.y;
}

void Control::_sync_transform() {
    // A scale about the pivot: origin = position + pivot - scale * pivot.
    CanvasItem::set_position(_pos + _pivot - _pivot * _ctrl_scale);
    // The base class setters are named explicitly: Control::set_scale() calls this method again
    // and would recurse without end. For position 10, pivot 5 and scale 2 the origin is 5, and the
    // pivot still lands on 5 + 2 * 5 = 15.
    CanvasItem::set_scale(_ctrl_scale);
}

Rect2 Control::global_rect() const {
    const Transform2D t = global_transform();
    // The origin is where the local (0, 0) lands, and the size is multiplied by the accumulated
    // scale; a rotation is not expressed in the result.
    return {t.origin, _size * t.get_scale()};
}

const CanvasLayer* Control::_layer() const {
    // A separate flag is needed because null is a valid answer: no CanvasLayer above.
    if (!_layer_valid) {
        _layer_cache = nullptr;
        for (Node* p = parent(); p; p = p->parent())
            if ((_layer_cache = dynamic_cast<CanvasLayer*>(p))) break;
        // Outside the tree the search is repeated on every call, since the ancestors may still
        // change; enter_tree() drops the cached value.
        _layer_valid = is_inside_tree();
    }
    return _layer_cache;
}

Transform2D Control::screen_transform() const {
    const Viewport* vp = is_inside_tree() ? Viewport::of(tree()) : nullptr;
    if (!vp) return global_transform();
    // Applied right to left: local to canvas first, then the layer's own transform to the screen.
    return vp->layer_transform(_layer()) * global_transform();
}

float Control::text_scale() const {
    const Viewport* vp = is_inside_tree() ? Viewport::of(tree()) : nullptr;
    if (!vp) return 1.0f;
    // Only the layer's vertical scale counts, not the control's own. The absolute value handles a
    // mirrored layer, and 0 falls back to 1 so that text is not measured at no size.
    const float s = std::fabs(vp->layer_transform(_layer()).get_scale().y);
    return s > 0.0f ? s : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Minimum size and layout

void Control::set_custom_minimum_size(Vec2 s) {
    if (s == _custom_min) return;
    _custom_min = s;
    update_minimum_size();
}

Vec2 Control::minimum_size() const {
    if (!_min_valid) {
        // The custom size is a floor, not a replacement: custom 50 x 10 with content 30 x 20 gives
        // 50 x 20. The result is kept until update_minimum_size() or enter_tree() drops it.
        _min_cache = vmax(_custom_min, content_minimum_size());
        _min_valid = true;
    }
    return _min_cache;
}

void Control::update_minimum_size() {
    // Dropped before the signal, so a listener that asks for minimum_size() gets a fresh value.
    _min_valid = false;
    minimum_size_changed.emit();
    Control* p = parent_control();
    if (p && p->is_container() && is_visible()) {
        // Recurses upwards, since the parent's minimum is built from its children. The climb ends
        // at the first control whose parent is not a container, and that one queues an anchor
        // update. A hidden child stops here, as its container leaves it out of the layout.
        p->update_minimum_size();
        static_cast<Container*>(p)->queue_sort();
    } else if (!p || !p->is_container()) {
        _queue_anchor_update();
    }
}

void Control::_queue_anchor_update() {
    // Many changes in one frame share a single deferred call. Outside the tree nothing is queued;
    // enter_tree() applies the anchors then.
    if (!is_inside_tree() || _anchor_update_queued) return;
    _anchor_update_queued = true;
    call_deferred([this] {
        // update_layout() or exit_tree() may have cleared the flag since, and the call then has
        // nothing to do.
        if (!_anchor_update_queued) return;
        _anchor_update_queued = false;
        _apply_anchors();
    });
}

// Runs pending layout now instead of at the deferred call, for code that needs final rectangles
// straight away.
void Control::update_layout() {
    // Starts at the topmost control of the unbroken chain of control parents, because a pending
    // change up there can resize everything below.
    Control* top = this;
    while (Control* p = top->parent_control()) top = p;
    std::function<void(Control*)> flush = [&](Control* c) {
        // Parents go before children, and a control's own anchors before its sort, since each step
        // sets the size the next one works with. A request raised for a control already visited
        // stays queued for its deferred call.
        if (c->_anchor_update_queued) {
            c->_anchor_update_queued = false;
            c->_apply_anchors();
        }
        if (c->is_container()) {
            // This cast, like the others after is_container(), is valid only if nothing but
            // Container subclasses return true there.
            auto* k = static_cast<Container*>(c);
            if (k->_sort_queued) k->_sort_now();
        }
        for (Node* n : c->children())
            if (auto* cc = dynamic_cast<Control*>(n)) flush(cc);
    };
    flush(top);
}

Vec2 Control::parent_area_size() const {
    // Only the direct parent counts; with a non-control node in between, the area comes from the
    // viewport.
    if (const Control* p = parent_control()) return p->_size;
    if (is_inside_tree()) {
        if (const Viewport* vp = Viewport::of(tree())) {
            const CanvasLayer* layer = _layer();
            // A layer that follows the camera is measured by the viewport's size(), other controls
            // by its virtual_size().
            if (!layer || !layer->follow_camera()) return vp->virtual_size();
            return Vec2(vp->size());
        }
    }
    // With no area known the anchors contribute nothing, and the offsets alone decide the
    // rectangle.
    return {0, 0};
}

void Control::_apply_anchors() {
    if (is_in_container()) return;
    const Vec2 ps = parent_area_size();
    // Reading the minimum here also refreshes a dropped cache, so the box grows when its content
    // has grown.
    const Vec2 min = minimum_size();
    Rect2 r;
    anchor_axis(_anchor[0], _anchor[2], _offset[0], _offset[2], ps.x, min.x, _grow_h, r.position.x, r.size.x);
    anchor_axis(_anchor[1], _anchor[3], _offset[1], _offset[3], ps.y, min.y, _grow_v, r.position.y, r.size.y);
    _set_rect_from_layout(r);
}

void Control::_apply_anchors_to_children() {
    if (is_container()) return;  // a container places its children itself
    // Direct children only; deeper ones follow when their own parent's size changes.
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n)) c->_apply_anchors();
}

void Control::set_anchor(Side side, float value, bool keep_offset) {
    // The side's value is used as an index, so Side has to run left, top, right, bottom like
    // _anchor and _offset.
    const size_t i = size_t(side);
    if (!keep_offset) {
        const Vec2 ps = parent_area_size();
        const float extent = (side == Side::LEFT || side == Side::RIGHT) ? ps.x : ps.y;
        // Moves the offset against the anchor so the edge stays put: in a parent 200 wide, going
        // from anchor 0 with offset 50 to anchor 1 gives 50 - 200 = -150, and 200 - 150 is 50
        // again. With keep_offset the edge moves instead.
        _offset[i] += (_anchor[i] - value) * extent;
    }
    _anchor[i] = value;
    _apply_anchors();
}

void Control::set_offset(Side side, float value) {
    _offset[size_t(side)] = value;
    _apply_anchors();
}

namespace {
struct PresetAnchors {
    // Fractions of the parent's size; an equal pair on an axis pins the box to a point, a
    // differing pair stretches it.
    float l, t, r, b;
};
PresetAnchors preset_anchors(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TOP_LEFT: return {0, 0, 0, 0};
        case LayoutPreset::TOP_RIGHT: return {1, 0, 1, 0};
        case LayoutPreset::BOTTOM_LEFT: return {0, 1, 0, 1};
        case LayoutPreset::BOTTOM_RIGHT: return {1, 1, 1, 1};
        case LayoutPreset::CENTER_LEFT: return {0, 0.5f, 0, 0.5f};
        case LayoutPreset::CENTER_TOP: return {0.5f, 0, 0.5f, 0};
        case LayoutPreset::CENTER_RIGHT: return {1, 0.5f, 1, 0.5f};
        case LayoutPreset::CENTER_BOTTOM: return {0.5f, 1, 0.5f, 1};
        case LayoutPreset::CENTER: return {0.5f, 0.5f, 0.5f, 0.5f};
        case LayoutPreset::LEFT_WIDE: return {0, 0, 0, 1};
        case LayoutPreset::TOP_WIDE: return {0, 0, 1, 0};
        case LayoutPreset::RIGHT_WIDE: return {1, 0, 1, 1};
        case LayoutPreset::BOTTOM_WIDE: return {0, 1, 1, 1};
        case LayoutPreset::FULL_RECT: return {0, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}

// Offsets along one axis for anchors a0..a1, a box of `size` kept `margin` inside.
void preset_offsets(float a0, float a1, float size, float margin, float& o0, float& o1, GrowDirection& grow) {
    // Stretched between two anchors: `size` is ignored and the margin is kept at both ends. Exact
    // float comparison works because the presets use the literals 0, 0.5 and 1.
    if (a0 != a1) {
        o0 = margin;
        o1 = -margin;
        grow = GrowDirection::END;
    } else if (a0 == 0.0f) {
        o0 = margin;
        o1 = margin + size;
        grow = GrowDirection::END;
    } else if (a0 == 1.0f) {
        // Size 100 with margin 8 gives -108 and -8 from the far edge. Growing towards BEGIN keeps
        // the margin at that edge when the content gets larger.
        o0 = -margin - size;
        o1 = -margin;
        grow = GrowDirection::BEGIN;
    } else {
        // A centred box ignores the margin and grows evenly to both sides.
        o0 = -size * 0.5f;
        o1 = o0 + size;
        grow = GrowDirection::BOTH;
    }
}
}  // namespace

void Control::set_anchors_preset(LayoutPreset preset) {
    // Keeps the offsets, so the control jumps by the change of anchors.
    const PresetAnchors a = preset_anchors(preset);
    _anchor = {a.l, a.t, a.r, a.b};
    _apply_anchors();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    const PresetAnchors a = preset_anchors(preset);
    _anchor = {a.l, a.t, a.r, a.b};
    // The current size is carried into the new offsets on axes that are not stretched, raised to
    // the minimum where it is smaller.
    const Vec2 s = vmax(_size, minimum_size());
    preset_offsets(a.l, a.r, s.x, margin, _offset[0], _offset[2], _grow_h);
    preset_offsets(a.t, a.b, s.y, margin, _offset[1], _offset[3], _grow_v);
    _apply_anchors();
}

void Control::set_h_grow(GrowDirection g) {
    // Matters only while the anchors give less room than the minimum size.
    _grow_h = g;
    _apply_anchors();
}

void Control::set_v_grow(GrowDirection g) {
    _grow_v = g;
    _apply_anchors();
}

void Control::set_h_size_flags(int f) {
    if (f == _flags_h) return;
    _flags_h = f;
    // A new sort is enough: neither BoxContainer nor CenterContainer reads the size flags for its
    // minimum size.
    if (auto* p = dynamic_cast<Container*>(parent())) p->queue_sort();
}

void Control::set_v_size_flags(int f) {
    if (f == _flags_v) return;
    _flags_v = f;
    if (auto* p = dynamic_cast<Container*>(parent())) p->queue_sort();
}

void Control::set_stretch_ratio(float r) {
    if (r == _stretch) return;
    _stretch = r;
    if (auto* p = dynamic_cast<Container*>(parent())) p->queue_sort();
}

void Control::set_scale(Vec2 s) {
    // Changes drawing only; _size, the minimum size and the layout stay unscaled.
    _ctrl_scale = s;
    _sync_transform();
}

void Control::set_pivot(Vec2 p) {
    _pivot = p;
    _sync_transform();
}

void Control::_on_visibility() {
    if (Control* p = parent_control(); p && p->is_container()) {
        // Told directly, because update_minimum_size() on a control that has just been hidden does
        // not reach its parent.
        p->update_minimum_size();
        static_cast<Container*>(p)->queue_sort();
    }
    // Lets the Gui react to a control it may still be tracking, such as the focused one.
    if (_gui && !is_visible()) _gui->_control_hidden(this);
}

void Control::children_changed() {}

void Control::enter_tree() {
    CanvasItem::enter_tree();
    // The new ancestors may bring another theme or layer, so both caches are dropped, and the
    // minimum size with them, since fonts and margins feed into it.
    _owner_valid = false;
    _layer_valid = false;
    _gui = &Gui::attach(*tree(), this);
    _min_valid = false;
    // Comes last, as it reads the parent area and the minimum size, which need the steps above. In
    // a container the sort places the control.
    if (!is_in_container()) _apply_anchors();
}

void Control::exit_tree() {
    // Turns a deferred anchor update that is still pending into a no-op.
    _anchor_update_queued = false;
    if (_gui) {
        Gui* g = _gui;
        // Cleared before _detach(), so during that call has_focus() is already false and
        // grab_focus() does nothing.
        _gui = nullptr;
        g->_detach(this);
    }
    // Set directly, so this line emits no mouse_exited.
    _hovered = false;
}

Gui* Control::gui() const { return _gui; }

// ---------------------------------------------------------------------------------------------
// Input

bool Control::has_point(Vec2 local) const { return Rect2({0, 0}, _size).has_point(local); }

void Control::set_focus_mode(FocusMode m) {
    // Stored before focus is released, so a focus_exited handler that calls grab_focus() is
    // refused.
    _focus_mode = m;
    if (m == FocusMode::NONE && has_focus()) release_focus();
}

void Control::grab_focus() {
    if (_focus_mode == FocusMode::NONE || !_gui) return;
    _gui->set_focus(this);
}

void Control::release_focus() {
    // The has_focus() test keeps a control from taking the focus away from another one.
    if (_gui && has_focus()) _gui->set_focus(nullptr);
}

bool Control::has_focus() const { return _gui && _gui->focused() == this; }

void Control::accept_event() {
    if (_gui) _gui->_accept();
}

void Control::_set_hovered(bool on) {
    if (on == _hovered) return;
    // Updated before the signals, so handlers already read the new hover state. A repeated call
    // with the same value emits nothing.
    _hovered = on;
    queue_redraw();
    if (on) {
        mouse_entered.emit();
    } else {
        mouse_exited.emit();
    }
}

void Control::_focus_changed(bool on) {
    queue_redraw();
    if (on) {
        focus_entered.emit();
    } else {
        focus_exited.emit();
    }
}

void Control::set_clip_contents(bool on) {
    _clip_contents = on;
    set_clip(on, Rect2({0, 0}, _size));
}

std::unique_ptr<Control> Control::make_custom_tooltip(const std::string& text) const {
    return _tooltip_factory ? _tooltip_factory(text) : nullptr;
}

void Control::note_text_drawn(float scale) const {
    // The atlas generation and scale are what _text_stale() compares against; draw code must call
    // this whenever it draws text.
    _drawn_generation = TextDrawer::shared().atlas().generation();
    _drawn_scale = scale;
}

bool Control::_text_stale(uint64_t generation, float scale) const {
    // A control that never noted a positive scale has no drawn text to renew and is not stale.
    return _drawn_scale > 0.0f && (generation != _drawn_generation || scale != _drawn_scale);
}

// ---------------------------------------------------------------------------------------------
// Tree helpers

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

bool Control::is_in_container() const {
    const Control* p = parent_control();
    return p && p->is_container();
}

// ---------------------------------------------------------------------------------------------
// Theme

const Control* Control::_theme_owner() const {
    if (!_owner_valid) {
        _owner_cache = nullptr;
        // The search starts at the control itself, so its own theme comes before any ancestor's.
        for (const Node* n = this; n; n = n->parent())
            if (const auto* c = dynamic_cast<const Control*>(n); c && c->_theme) {
                _owner_cache = c;
                break;
            }
        // As with the layer, a result found outside the tree is not kept.
        _owner_valid = is_inside_tree();
    }
    return _owner_cache;
}

const Control* Control::_outer_theme_owner() const {
    // Starts at the parent and takes the nearest control's own owner, so repeated calls step
    // outwards one theme at a time.
    for (const Node* n = parent(); n; n = n->parent())
        if (const auto* c = dynamic_cast<const Control*>(n)) return c->_theme_owner();
    return nullptr;
}

template <class F>
bool Control::_walk_themes(F&& f) const {
    auto try_theme = [&](const Theme& t) {
        // Within one theme the variation is tried first, then the type, then the fallback type.
        // All three are tried before moving outwards, so a fallback match in a near theme beats an
        // exact match in a farther one. The callback returns true to stop the walk.
        if (!_variation.empty() && f(t, std::string_view(_variation))) return true;
        if (f(t, theme_type())) return true;
        const std::string_view fb = theme_fallback_type();
        return !fb.empty() && f(t, fb);
    };
    for (const Control* c = _theme_owner(); c; c = c->_outer_theme_owner())
        if (try_theme(*c->_theme)) return true;
    return try_theme(*Theme::default_theme());
}

const StyleBox* Control::theme_stylebox(std::string_view name) const {
    // An override ends the lookup even if it holds null. The returned pointer is borrowed from the
    // override or theme that holds the style.
    if (_overrides)
        if (auto it = _overrides->styles.find(name); it != _overrides->styles.end()) return it->second.get();
    const StyleBox* out = nullptr;
    _walk_themes([&](const Theme& t, std::string_view type) { return (out = t.stylebox(type, name)) != nullptr; });
    return out;
}

Color Control::theme_color(std::string_view name, Color fallback) const {
    if (_overrides)
        if (auto it = _overrides->colors.find(name); it != _overrides->colors.end()) return it->second;
    // Holds the fallback until a lookup writes to it, so a name found nowhere returns the
    // fallback.
    Color out = fallback;
    _walk_themes([&](const Theme& t, std::string_view type) { return t.color(type, name, out); });
    return out;
}

int Control::theme_constant(std::string_view name, int fallback) const {
    if (_overrides)
        if (auto it = _overrides->constants.find(name); it != _overrides->constants.end()) return it->second;
    int out = fallback;
    _walk_themes([&](const Theme& t, std::string_view type) { return t.constant(type, name, out); });
    return out;
}

Font& Control::theme_font(std::string_view name) const {
    // Unlike a style box, a null font override is skipped, because a reference has to be returned.
    if (_overrides)
        if (auto it = _overrides->fonts.find(name); it != _overrides->fonts.end() && it->second) return *it->second;
    const FontRef* out = nullptr;
    if (_walk_themes([&](const Theme& t, std::string_view type) { return (out = t.font(type, name)) && *out; }))
        return **out;
    // Default fonts are consulted only after the named item has failed in all themes, the default
    // theme included. FontLibrary::body() ends the chain.
    for (const Control* c = _theme_owner(); c; c = c->_outer_theme_owner())
        if (c->_theme->default_font) return *c->_theme->default_font;
    if (const auto& d = Theme::default_theme()->default_font) return *d;
    return *FontLibrary::body();
}

int Control::theme_font_size(std::string_view name) const {
    if (_overrides)
        if (auto it = _overrides->font_sizes.find(name); it != _overrides->font_sizes.end()) return it->second;
    int out = 0;
    // A size named in the default theme therefore beats the default_font_size of a nearer theme.
    if (_walk_themes([&](const Theme& t, std::string_view type) { return t.font_size(type, name, out); })) return out;
    for (const Control* c = _theme_owner(); c; c = c->_outer_theme_owner())
        if (c->_theme->default_font_size > 0) return c->_theme->default_font_size;
    const int d = Theme::default_theme()->default_font_size;
    // Zero or less counts as unset, which leaves 12 as the last resort.
    return d > 0 ? d : 12;
}

void Control::set_theme(std::shared_ptr<Theme> theme) {
    _theme = std::move(theme);
    _notify_theme_changed();
}

void Control::set_theme_type_variation(std::string type) {
    _variation = std::move(type);
    _notify_theme_changed();
}

void Control::_notify_theme_changed() {
    // Dropped before theme_changed(), so lookups made there already find the new owner.
    _owner_valid = false;
    theme_changed();
    queue_redraw();
    update_minimum_size();
    // Descendants resolve through the same themes, so each drops its cached owner and is measured
    // again.
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n)) c->_notify_theme_changed();
}

// Defines the add and remove pair for one kind of item; `member` names the map in ThemeItems.
// Either change notifies the whole subtree. Removing does nothing if the control never had an
// override of any kind.
#define JV_OVERRIDE(kind, member, type)                                           \
    void Control::add_theme_##kind##_override(std::string_view name, type v) {    \
        if (!_overrides) _overrides = std::make_unique<Overrides>();              \
        ThemeItems::put(_overrides->member, name, std::move(v));                              \
        _notify_theme_changed();                                                  \
    }                                                                             \
    void Control::remove_theme_##kind##_override(std::string_view name) {         \
        if (!_overrides) return;                                                  \
        erase(_overrides->member, name);                                          \
        _notify_theme_changed();                                                  \
    }
JV_OVERRIDE(stylebox, styles, StyleBoxRef)
JV_OVERRIDE(color, colors, Color)
JV_OVERRIDE(constant, constants, int)
JV_OVERRIDE(font, fonts, FontRef)
JV_OVERRIDE(font_size, font_sizes, int)
#undef JV_OVERRIDE

bool Control::has_theme_color_override(std::string_view name) const {
    // Looks only at this control's own overrides; a colour that comes from a theme does not count.
    return _overrides && _overrides->colors.find(name) != _overrides->colors.end();
}

}  // namespace jv
