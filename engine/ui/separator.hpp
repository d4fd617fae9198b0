#pragma once
// Separators: a horizontal (HSeparator) or vertical (VSeparator) rule drawn by the theme's
// "separator" style box, in a band of "separation" pixels of its own.

#include "engine/ui/control.hpp"

namespace jv {

class Separator : public Control {
public:
    Separator(std::string name, bool vertical);

    bool is_vertical() const { return _vertical; }
    std::string_view theme_type() const override { return _vertical ? "VSeparator" : "HSeparator"; }

protected:
    Vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    bool _vertical;
};

class HSeparator : public Separator {
public:
    explicit HSeparator(std::string name = {}) : Separator(std::move(name), false) {}
};

class VSeparator : public Separator {
public:
    explicit VSeparator(std::string name = {}) : Separator(std::move(name), true) {}
};

}  // namespace jv
