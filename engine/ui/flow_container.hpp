#pragma once
// FlowContainer (HFlowContainer): children left to right, wrapping onto a new line when the next
// one does not fit the width. Each line is as tall as its tallest child; lines sit at the begin,
// centre or end of the width (end alignment: the request buttons). Separations: theme constants
// h_separation and v_separation. The minimum width is the widest child; the minimum height is
// that of the lines at the current width.

#include "engine/ui/box_container.hpp"
#include "engine/ui/container.hpp"

namespace jv {

class FlowContainer : public Container {
public:
    explicit FlowContainer(std::string name = {}) : Container(std::move(name)) {}

    BoxAlignment alignment() const { return _align; }
    void set_alignment(BoxAlignment a);
    // Lines of the last sort.
    int line_count() const { return _lines; }

    std::string_view theme_type() const override { return "HFlowContainer"; }
    std::string_view theme_fallback_type() const override { return "FlowContainer"; }

protected:
    Vec2 content_minimum_size() const override;
    void sort_children() override;

private:
    // Lays the children out in `width`; places them when `place`; returns the height.
    float _flow(float width, bool place);

    BoxAlignment _align = BoxAlignment::BEGIN;
    float _height = 0.0f;
    int _lines = 0;
};

using HFlowContainer = FlowContainer;

}  // namespace jv
