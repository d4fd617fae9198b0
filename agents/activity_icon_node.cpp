/*
 * Keeps the activity name and passes it to ActivityIcon at each draw, so a new name needs the
 * redraw that show_activity requests.
 */
#include "agents/activity_icon_node.hpp"

#include "world/activity_icon.hpp"

namespace jv {

ActivityIconNode::ActivityIconNode() : CanvasItem(NODE_NAME) {
    set_z_index(1);
    set_scale({float(ActivityIcon::SCALE), float(ActivityIcon::SCALE)});
}

void ActivityIconNode::show_activity(const String& doing) {
    _activity = doing;
    set_visible(!doing.empty());
    queue_redraw();
}

void ActivityIconNode::draw(Canvas& canvas) { ActivityIcon::draw_world(canvas, _activity); }

}  // namespace jv
