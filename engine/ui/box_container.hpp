#pragma once
// BoxContainer: children in a row (HBoxContainer) or a column (VBoxContainer), `separation` pixels
// apart (theme constant, type "BoxContainer"). Children that expand share the free length by their
// stretch ratios (a child whose share would be below its minimum keeps its minimum); when none
// expands, the row sits at the begin, centre or end by `alignment`. Across the row each child is
// placed by its own size flags.

#include "engine/ui/container.hpp"

namespace jv {

enum class BoxAlignment : uint8_t { BEGIN, CENTER, END };

class BoxContainer : public Container {
public:
    BoxContainer(std::string name, bool vertical);

    bool is_vertical() const { return _vertical; }
    BoxAlignment alignment() const { return _align; }
    void set_alignment(BoxAlignment a);
    // Sets the separation override (the theme's "separation" otherwise).
    void set_separation(int px) { add_theme_constant_override("separation", px); }
    int separation() const { return theme_constant("separation"); }

    std::string_view theme_type() const override { return _vertical ? "VBoxContainer" : "HBoxContainer"; }
    std::string_view theme_fallback_type() const override { return "BoxContainer"; }

protected:
    Vec2 content_minimum_size() const override;
    void sort_children() override;

private:
    bool _vertical;
    BoxAlignment _align = BoxAlignment::BEGIN;
    std::vector<float> _lengths;
    std::vector<char> _fixed;
};

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = {}) : BoxContainer(std::move(name), false) {}
};

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = {}) : BoxContainer(std::move(name), true) {}
};

}  // namespace jv
