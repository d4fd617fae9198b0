#pragma once
// MarginContainer: its children inset by the theme constants margin_left/top/right/bottom.

#include "engine/ui/container.hpp"

namespace jv {

class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = {}) : Container(std::move(name)) {}

    // Sets all four margin overrides.
    void set_margins(int left, int top, int right, int bottom);
    void set_margin_all(int px) { set_margins(px, px, px, px); }

    std::string_view theme_type() const override { return "MarginContainer"; }

protected:
    Vec2 content_minimum_size() const override;
    void sort_children() override;
};

}  // namespace jv
