#pragma once
// PanelContainer: draws the theme's "panel" style box and insets its children by its content
// margins. It stops the pointer (a panel is something the player clicks on, not through).

#include "engine/ui/container.hpp"

namespace jv {

class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = {});

    std::string_view theme_type() const override { return "PanelContainer"; }

protected:
    Vec2 content_minimum_size() const override;
    void sort_children() override;
    void draw(Canvas& canvas) override;
};

}  // namespace jv
