// What the overlay points at: the control a highlight key names, the pulsing ring's target, the
// rectangle of a shown screen part, and the drawing of the figure, the rings and the shade.

#include <climits>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/ui/button.hpp"
#include "ui/kit/palette.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv {

namespace {

bool begins(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The search starts at the parent and stops at the nearest layer, so a node that is itself a layer
// yields the one around it. Null means no layer above it.
const CanvasLayer* layer_of(const Node* node) {
    for (const Node* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (const auto* layer = dynamic_cast<const CanvasLayer*>(p)) return layer;
    return nullptr;
}

// The control's rectangle on the screen (its layer's offset added).
Rect2 screen_rect(const Control* c) {
    Rect2 r = c->global_rect();
    if (const CanvasLayer* layer = layer_of(c)) r.position += layer->offset();
    return r;
}

// A default rectangle, which is what shown_rect returns when nothing is visible, has no area and
// so is never drawn.
bool has_area(const Rect2& r) { return r.size.x > 0.0f && r.size.y > 0.0f; }

}  // namespace

// ---- targets ----------------------------------------------------------------------------------

Control* Tutorial::highlight_target() const {
    // Finds the control for the current highlight and remembers the result, since the drawing asks
    // for it again and again.
    if (_highlight.empty()) return nullptr;
    const double now = tree() ? tree()->elapsed() : 0.0;
    if (_hl_key == _highlight) {
        // While the key is unchanged, a live control is returned at once. A miss is remembered
        // too: the tree is not searched again until LOCK_LOOK_SECONDS have passed, which still
        // catches a window opened later.
        if (Control* c = _hl_ref.get()) return c;
        if (_hl_looked >= 0.0 && now - _hl_looked <= LOCK_LOOK_SECONDS) return nullptr;
    }
    _hl_key = _highlight;
    _hl_looked = now;
    _hl_ref = WeakRef<Control>();
    String name;
    for (const auto& [key, control] : HIGHLIGHT_NAMES) {
        const size_t length = std::char_traits<char>::length(key);
        // A table key ending in a colon is a prefix, and what follows it is added to the control's
        // name: for a key of 5 characters, everything from index 5 on. The bare prefix with
        // nothing after it matches nothing. Other keys must be equal.
        if (key[length - 1] == ':' ? begins(_highlight, key) && _highlight.size() > length : _highlight == key) {
            name = key[length - 1] == ':' ? control + _highlight.substr(length) : String(control);
            break;
        }
    }
    Node* world = _world();
    if (name.empty() || !world) return nullptr;
    // A node of that name that is no control gives null, which is stored as a miss like a name not
    // found.
    auto* c = dynamic_cast<Control*>(world->find_node(name));
    _hl_ref = WeakRef<Control>(c);
    return c;
}

// Chooses the one control to ring. Unlocked, it is the highlight; locked on a line without a goal,
// the next button; locked with a goal, one of the open targets, in the order card or request,
// highlight, last in the list.
Control* Tutorial::ring_target() const {
    if (!locked()) return highlight_target();
    if (_line_goal.empty()) return next_button->is_visible_in_tree() ? next_button : nullptr;
    Control* const hl = highlight_target();
    Control* preferred = nullptr;
    Control* last = nullptr;
    int preferred_layer = INT_MIN;
    bool hl_open = false;
    for (const WeakRef<Control>& ref : _targets) {
        Control* c = ref.get();
        if (!c || !c->is_visible_in_tree()) continue;
        // These controls are left out altogether, so they are not ringed here even when the
        // highlight names one of them.
        if (c->name() == ALWAYS_OPEN[0] || c->name() == ALWAYS_OPEN[1] || c->name() == ALWAYS_OPEN[2]) continue;
        last = c;
        if (c == hl) hl_open = true;
        if (begins(c->name(), "Card_") || c->has_meta("request_type")) {
            const CanvasLayer* layer = layer_of(c);
            const int number = layer ? layer->layer() : 0;
            // The highest layer wins, and on equal layers the later target: with cards on layers
            // 5, 10 and 10 the third is ringed. A control without a layer counts as 0.
            if (number >= preferred_layer) {
                preferred = c;
                preferred_layer = number;
            }
        }
    }
    if (preferred) return preferred;
    if (hl && hl_open) return hl;
    return last;
}

// A line with a goal moves on by the player's action, so the button is ringed only when the line
// has none.
bool Tutorial::next_ringed() const {
    return (mode == Mode::LINES || mode == Mode::REPLAY) && !minimized && _line_goal.empty() &&
           next_button->is_visible_in_tree();
}

Rect2 Tutorial::shown_rect() const {
    if (_shown.empty()) return {};
    const char* pattern = nullptr;
    for (const auto& [part, names] : SCREEN_PARTS)
        if (_shown == part) pattern = names;
    if (!pattern) return {};
    const double now = tree() ? tree()->elapsed() : 0.0;
    // Only the search for controls is held back by time. Their rectangles are read anew on each
    // call below, so the frame follows a part that moves or hides.
    if (_part_key != _shown || _part_looked < 0.0 || now - _part_looked > LOCK_LOOK_SECONDS) {
        _part_key = _shown;
        _part_looked = now;
        _part_controls.clear();
        if (Node* world = _world()) {
            const std::string_view p(pattern);
            if (p.size() > 2 && p.substr(p.size() - 2) == "/*") {
                if (Node* base = world->find_node(p.substr(0, p.size() - 2)))
                    for (Node* k : base->children())
                        if (auto* c = dynamic_cast<Control*>(k)) _part_controls.emplace_back(c);
            } else {
                const String wanted(p);
                std::vector<Node*> todo{world};
                while (!todo.empty()) {
                    Node* n = todo.back();
                    todo.pop_back();
                    // The overlay's own branch is skipped, so its box and buttons cannot match the
                    // pattern.
                    if (n == this) continue;
                    auto* c = dynamic_cast<Control*>(n);
                    if (c && name_matches(wanted, c->name())) _part_controls.emplace_back(c);
                    // The map's own drawings hold no interface controls.
                    if (!c && n != world && dynamic_cast<CanvasItem*>(n)) continue;
                    for (Node* k : n->children()) todo.push_back(k);
                }
            }
        }
    }
    Rect2 out;
    bool any = false;
    for (const WeakRef<Control>& ref : _part_controls) {
        const Control* c = ref.get();
        if (!c || !c->is_visible_in_tree()) continue;
        const Rect2 r = screen_rect(c);
        // The first rectangle is taken as it is. Merging it with the empty one would stretch the
        // result to the screen's corner at 0, 0.
        out = any ? out.merge(r) : r;
        any = true;
    }
    return out;
}

// ---- drawing ----------------------------------------------------------------------------------

void Tutorial::_draw(Drawing what, Canvas& canvas, const Control& on) const {
    if (!box_shows()) return;
    // Targets are measured in screen coordinates, while the canvas draws from the control's own
    // corner; subtracting origin turns one into the other.
    const Vec2 origin = on.global_rect().position + offset();
    switch (what) {
    case Drawing::FIGURE: {
        if (!_figure_now) return;
        canvas.draw_texture_rect_region(_figure_now, Rect2({}, FIGURE_SIZE), Rect2({}, _figure_now->sizef()),
                                        {1, 1, 1, 1}, _mirrored);
        return;
    }
    case Drawing::SHADE: {
        const Rect2 part = shown_rect();
        const Vec2 screen = root->size();
        if (!has_area(part) || screen.x <= 0.0f || screen.y <= 0.0f) return;
        const Rect2 hole = part.grow(RING_GROW).intersection(Rect2(offset(), screen));
        const Vec2 a = hole.position - origin, b = hole.end() - origin, s = screen;
        // Four strips around the hole, none overlapping. On a 1000 by 600 screen with a hole from
        // 100, 50 to 300, 150: top 1000 by 50, bottom 1000 by 450, left 100 by 100, right 700 by
        // 100. A hole touching an edge leaves an empty strip, skipped below.
        const Rect2 parts[] = {{0, 0, s.x, a.y}, {0, b.y, s.x, s.y - b.y}, {0, a.y, a.x, b.y - a.y},
                               {b.x, a.y, s.x - b.x, b.y - a.y}};
        for (const Rect2& r : parts)
            if (has_area(r)) canvas.draw_rect(r, SHADE_COLOR);
        return;
    }
    case Drawing::RINGS:
    case Drawing::RINGS_TOP: {
        // The opacity swings between 0.4 and 1.0, one full swing for each 1.26 or so that _pulse
        // advances.
        const Color colour = Palette::ACCENT.with_alpha(float(0.7 + 0.3 * std::sin(5.0 * _pulse)));
        const bool top = what == Drawing::RINGS_TOP;
        auto ring = [&](const Control* c) {
            if (!c || !c->is_visible_in_tree()) return;
            // Cards and dialogs above the overlay get their ring on the top layer.
            const CanvasLayer* layer = layer_of(c);
            const bool above = layer && layer != this && !is_ancestor_of(layer) && layer->layer() >= LAYER;
            // The two ring passes split the controls between them, so each ring is drawn in
            // exactly one pass.
            if (above != top) return;
            Rect2 r = screen_rect(c).grow(RING_GROW);
            r.position -= origin;
            canvas.draw_rect(r, colour, false, RING_WIDTH);
        };
        const Control* target = ring_target();
        ring(target);
        // The target may already be the next button; drawing it twice would make its half-clear
        // ring denser.
        if (next_ringed() && target != next_button) ring(next_button);
        if (!top) {
            const Rect2 part = shown_rect();
            const Vec2 screen = root->size();
            if (has_area(part)) {
                // Clipped one pixel inside the screen, so the ring of a part that reaches the edge
                // keeps all four sides in view.
                Rect2 r = part.grow(RING_GROW).intersection(Rect2(offset() + Vec2(1, 1), screen - Vec2(2, 2)));
                r.position -= origin;
                if (has_area(r)) canvas.draw_rect(r, colour, false, RING_WIDTH);
            }
        }
        return;
    }
    }
}

}  // namespace jv
