#pragma once
// ActivityIconNode: the node "ActivityIcon" above a walker's head. It draws the map picture of an
// activity (through ActivityIcon) centred on its origin, above the walker's figure.

#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"

namespace jv {

class ActivityIconNode : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "ActivityIcon";

    ActivityIconNode();

    const String& activity() const { return _activity; }
    // Redraws with the activity; hidden while it is empty.
    void show_activity(const String& doing);

protected:
    void draw(Canvas& canvas) override;

private:
    String _activity;
};

}  // namespace jv
