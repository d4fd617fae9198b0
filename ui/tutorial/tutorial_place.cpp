// Where the keys chip, the speech box and the figure stand: the box and figure as one group at the
// bottom right (or left, on a touch screen, when they would cover what is pointed at), above the
// build dock's tray, or where the player dragged the box by its head.

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/touch.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv {

namespace {

bool begins(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool Tutorial::needs_dock() const {
    if (mode == Mode::OFF || mode == Mode::MENU || minimized || !box || !box->is_visible_in_tree()) return true;
    if (begins(_line_goal, "placed:") || begins(_highlight, "zone:") || begins(_highlight, "tool:") || _shown == "zones" ||
        _shown == "tools")
        return true;
    // A lesson's line that lets the player use the dock's own buttons (the map tool) shows it.
    if (in_lesson() && _line_index >= 0 && size_t(_line_index) < _lines.size()) {
        // Read every frame by the dock: the line's own list, no copy made for a line without one.
        const Dictionary line = _lines[size_t(_line_index)].as_dict();
        if (const Variant& allow = line.get("allow"); allow.is_array())
            for (const Variant& name : allow.as_array())
                if (name.is_string() && (begins(name.as_string(), "Tool_") || begins(name.as_string(), "Zone_")))
                    return true;
    }
    return false;
}

void Tutorial::_queue_place() {
    SceneTree* t = tree();
    if (!t) {
        _place_box();
        return;
    }
    if (_place_queued) return;
    _place_queued = true;
    t->call_deferred([ref = WeakRef<Tutorial>(this)] {
        if (Tutorial* me = ref.get()) {
            me->_place_queued = false;
            me->_place_box();
        }
    });
}

void Tutorial::_place_box() {
    const Vec2 screen = root->size();
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    const Vec2 chip = keys->minimum_size();
    keys->set_size(chip);
    keys->set_position({std::round((screen.x - chip.x) / 2.0f), std::round(KEYS_TOP)});
    const Vec2 size = box->minimum_size();
    box->set_size(size);
    figure->set_size(FIGURE_SIZE);
    // The bottom line: above the bottom row, or above the build dock (its open tray) when higher.
    float bottom = screen.y - BOTTOM_ROW - MARGIN;
    if (Node* world = _world())
        if (auto* dock = world->get<BuildMenu>(BuildMenu::NODE_NAME)) bottom = std::min(bottom, dock->top_y() - MARGIN);
    const float group_height = std::max(size.y, FIGURE_SIZE.y);
    // On a touch screen the group keeps off what it points at.
    bool right = true;
    if (Touch::is_mobile())
        if (const Control* target = highlight_target(); target && target->is_visible_in_tree()) {
            const float left = screen.x - MARGIN - FIGURE_SIZE.x + BOX_OVERLAP - size.x;
            const Rect2 area(left, bottom - group_height, screen.x - left, group_height);
            if (area.intersects(target->global_rect())) right = false;
        }
    if (_mirrored != right) {
        _mirrored = right;
        figure->queue_redraw();
    }
    Vec2 box_at, figure_at;
    if (_drag && _drag->is_moved()) {
        const Vec2 group{size.x - BOX_OVERLAP + FIGURE_SIZE.x, group_height};
        const Vec2 corner = WindowDrag::on_screen(_drag->spot() - Vec2(0.0f, group_height - size.y), group, screen);
        box_at = {corner.x, corner.y + group_height - size.y};
        figure_at = {corner.x + size.x - BOX_OVERLAP, corner.y + group_height - FIGURE_SIZE.y};
    } else {
        if (right) {
            figure_at = {screen.x - MARGIN - FIGURE_SIZE.x, bottom - FIGURE_SIZE.y};
            box_at = {figure_at.x + BOX_OVERLAP - size.x, bottom - size.y};
        } else {
            figure_at = {MARGIN, bottom - FIGURE_SIZE.y};
            box_at = {MARGIN + FIGURE_SIZE.x - BOX_OVERLAP, bottom - size.y};
        }
        // A long line or a narrow screen keeps the whole box on the screen; the figure may overlap it.
        box_at.x = std::max(MARGIN, std::min(box_at.x, screen.x - MARGIN - size.x));
        box_at.y = std::max(MARGIN, box_at.y);
        box_at = {std::round(box_at.x), std::round(box_at.y)};
        figure_at = {std::round(figure_at.x), std::round(figure_at.y)};
    }
    if (box->position() != box_at) box->set_position(box_at);
    if (figure->position() != figure_at) figure->set_position(figure_at);
}

}  // namespace jv
