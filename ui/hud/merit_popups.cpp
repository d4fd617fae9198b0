/*
 * Turns merit gains into rows that rise, fade and are removed once their age reaches SECONDS.
 * show_gains pools small faith amounts, builds the row, takes a stack level and places the row
 * before storing it; after that process calls advance, which ages, removes and places the popups.
 * _popups holds plain pointers to rows owned by this widget as children, so a row and its entry
 * must leave together through _remove. Popups keep map points and convert them at every placing,
 * which is how they follow the view.
 */
#include "ui/hud/merit_popups.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/label.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "ui/kit/resource_icon.hpp"

namespace jv {

MeritPopups::MeritPopups() : Control(NODE_NAME) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    if (EventBus* b = bus())
        b->merit_made.connect(this, [this](Vec2 at, double funds, double faith) { show_gains(at, funds, faith); });
    set_process(true);
}

// From 10 up the amount is a whole number; below that it has one decimal, and a closing ".0" is
// cut. So 9.96 is first printed as "10.0" and ends as "10".
std::string MeritPopups::amount_text(double amount) {
    char buf[32];
    if (amount >= 10.0) {
        // std::round takes halves away from zero, so 12.5 shows 13; "%.0f" alone usually rounds
        // halves to even and would show 12.
        std::snprintf(buf, sizeof buf, "%.0f", std::round(amount));
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.1f", amount);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

MeritPopups::Square MeritPopups::_square_of(Vec2 at) {
    // floor, not a plain cast, keeps the squares on both sides of zero apart: x = -10 falls in
    // square -1, where a cast would give 0.
    return {int64_t(std::floor(at.x / FAITH_BUCKET)), int64_t(std::floor(at.y / FAITH_BUCKET))};
}

double MeritPopups::pooled_at(Vec2 at) const {
    const auto it = _faith_pool.find(_square_of(at));
    return it == _faith_pool.end() ? 0.0 : it->second;
}

void MeritPopups::show_gains(Vec2 at, double funds, double faith) {
    // One such value added to a pool would spoil that square's sum from then on, and a point that
    // is not finite has no square. The warning is logged once per run.
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(funds) || !std::isfinite(faith)) {
        static bool told = false;
        if (!told) log_warning("MeritPopups: a gain that is not a number was ignored");
        told = true;
        return;
    }
    // 1. Small faith gains wait in their square until they add up to half a point.
    if (faith > 0.0 && faith < FAITH_STEP) {
        double& pool = _faith_pool[_square_of(at)];
        pool += faith;
        if (pool < FAITH_STEP) {
            faith = 0.0;
        } else {
            // The whole pool is paid out, not just FAITH_STEP: two gains of 0.3 show 0.6. It is
            // copied before the erase because `pool` refers into the map.
            faith = pool;
            _faith_pool.erase(_square_of(at));
        }
    }
    // 2. The row; nothing to show, nothing made.
    std::unique_ptr<Control> row = _make_row(funds, faith);
    // Leaving before _take_level matters: a gain with nothing to show must not push out an older
    // popup.
    if (!row) return;
    // 3. Its level in the stack at this spot.
    const int level = _take_level(at);
    Popup p;
    p.row = add_child(std::move(row));
    p.at = at;
    p.level = level;
    p.order = _next_order++;
    // 4. Placed at once.
    _place(p);
    _popups.push_back(p);
}

std::unique_ptr<Control> MeritPopups::_make_row(double funds, double faith) const {
    // A smaller amount would read "+0": 0.04 prints as "0.0", which amount_text cuts to "0".
    const bool show_funds = funds >= SHOWN_FROM, show_faith = faith >= SHOWN_FROM;
    if (!show_funds && !show_faith) return nullptr;
    auto row = std::make_unique<HBoxContainer>("Row");
    row->add_theme_constant_override("separation", 1);
    row->set_mouse_filter(MouseFilter::IGNORE);
    auto part = [&](const char* kind, double amount, Color color) {
        std::unique_ptr<Control> icon = ResourceIcon::make(kind, ICON_SCALE);
        icon->set_mouse_filter(MouseFilter::IGNORE);
        icon->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        row->add_child(std::move(icon));
        auto* label = row->make_child<Label>(std::string(kind) + "_amount");
        label->set_mouse_filter(MouseFilter::IGNORE);
        label->set_text("+" + amount_text(amount));
        label->add_theme_font_size_override("font_size", FONT_SIZE);
        label->add_theme_color_override("font_color", color);
        label->add_theme_color_override("font_outline_color", ResourceIcon::OUTLINE);
        label->add_theme_constant_override("outline_size", 4);
    };
    if (show_funds) part(ResourceIcon::FUNDS, funds, FUNDS_COLOR);
    if (show_faith) part(ResourceIcon::FAITH, faith, FAITH_COLOR);
    return row;
}

// Returns the lowest free level near `at`. If all are taken it removes the oldest popup among
// them, so indices into _popups held from before the call may no longer fit.
int MeritPopups::_take_level(Vec2 at) {
    // The oldest popup of each occupied level near this spot.
    std::array<int, MAX_STACK> oldest;
    oldest.fill(-1);
    for (size_t i = 0; i < _popups.size(); ++i) {
        const Popup& p = _popups[i];
        if (p.at.distance_to(at) >= STACK_RADIUS) continue;
        // Holds an index into _popups, -1 for a free level. Two popups can share a level here if
        // they are too far from each other but both near this spot; the older one is kept.
        int& o = oldest[size_t(std::clamp(p.level, 0, MAX_STACK - 1))];
        // Popups made between two advances have equal ages, so the creation order decides between
        // them.
        if (o < 0 || p.age > _popups[size_t(o)].age ||
            (p.age == _popups[size_t(o)].age && p.order < _popups[size_t(o)].order))
            o = int(i);
    }
    for (int level = 0; level < MAX_STACK; ++level)
        if (oldest[size_t(level)] < 0) return level;
    // Every level is taken: the oldest of them gives up its place.
    int out = oldest[0];
    for (int level = 1; level < MAX_STACK; ++level) {
        const Popup& c = _popups[size_t(oldest[size_t(level)])];
        const Popup& o = _popups[size_t(out)];
        if (c.age > o.age || (c.age == o.age && c.order < o.order)) out = oldest[size_t(level)];
    }
    // Read before the removal, which shifts the entries behind `out`.
    const int level = _popups[size_t(out)].level;
    _remove(size_t(out));
    return level;
}

void MeritPopups::_remove(size_t index) {
    Control* row = _popups[index].row;
    _popups.erase(_popups.begin() + std::ptrdiff_t(index));
    if (row && row->parent() == this) remove_child(row);  // freed here: nothing else holds it
}

Vec2 MeritPopups::_screen_point(Vec2 at) const {
    // Outside a tree there is no viewport, and the map point is used unchanged.
    const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
    if (!vp) return at;
    return vp->world_to_screen(at) / vp->content_scale();
}

void MeritPopups::_place(Popup& p) const {
    Control* row = p.row;
    if (row->size() != row->minimum_size()) row->reset_size();
    const float t = float(std::clamp(p.age / SECONDS, 0.0, 1.0));
    const Vec2 point = _screen_point(p.at);
    const Vec2 size = row->size();
    // The row is centred on the point and sits above it by its own height, one more height per
    // level, and the rise so far. With height 14, level 1 and half the time gone that is 28 + 9 =
    // 37 above the point.
    const Vec2 top_left(std::round(point.x - size.x * 0.5f),
                        std::round(point.y - (size.y * float(1 + p.level) + RISE * t)));
    if (row->position() != top_left) row->set_position(top_left);
    // Fully opaque for the first half of the life, then a straight fade: t = 0.75 gives 0.5, and t
    // = 1 gives 0.
    const float alpha = std::clamp(2.0f - 2.0f * t, 0.0f, 1.0f);
    row->set_modulate(Color(1.0f, 1.0f, 1.0f, alpha));
}

void MeritPopups::advance(double real_seconds) {
    // Runs backwards so that a removal shifts only entries already aged; going forwards would skip
    // the one after it.
    for (size_t i = _popups.size(); i-- > 0;) {
        _popups[i].age += real_seconds;
        if (_popups[i].age >= SECONDS) _remove(i);
    }
    for (Popup& p : _popups) _place(p);
}

void MeritPopups::process(double delta) {
    if (_popups.empty()) return;
    advance(tree() ? tree()->frame_delta() : delta);
}

}  // namespace jv
