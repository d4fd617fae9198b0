#pragma once
// CenterContainer: each child at its minimum size in the middle.

#include "engine/ui/container.hpp"

namespace jv {

class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = {}) : Container(std::move(name)) {}

    std::string_view theme_type() const override { return "CenterContainer"; }

protected:
    Vec2 content_minimum_size() const override;
    void sort_children() override;
};

}  // namespace jv
