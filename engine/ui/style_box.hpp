#pragma once
// StyleBox: how a panel, button or field draws its box: content margins (the room its content keeps
// from each side) and a drawing of the box in a rectangle. StyleBoxEmpty draws nothing; the flat,
// line and texture boxes have files of their own. Theme boxes are shared: `duplicate()` one before
// changing it for a single control.

#include <array>
#include <memory>

#include "engine/core/math.hpp"

namespace jv {

class Canvas;

enum class Side : uint8_t { LEFT, TOP, RIGHT, BOTTOM };
enum class Corner : uint8_t { TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT };

class StyleBox;
using StyleBoxRef = std::shared_ptr<StyleBox>;

class StyleBox {
public:
    virtual ~StyleBox() = default;

    // A margin below 0 means "the box's own default" (a flat box's border width, else 0).
    float content_margin(Side side) const;
    void set_content_margin(Side side, float px) { _content[size_t(side)] = px; }
    void set_content_margin_all(float px) { _content.fill(px); }
    // Left + right and top + bottom content margins: the smallest size the box needs.
    Vec2 minimum_size() const;
    // Where content starts: the left and top content margins.
    Vec2 offset() const { return {content_margin(Side::LEFT), content_margin(Side::TOP)}; }
    // `rect` shrunk by the content margins.
    Rect2 content_rect(Rect2 rect) const;

    virtual void draw(Canvas& canvas, Rect2 rect) const = 0;
    virtual StyleBoxRef duplicate() const = 0;

protected:
    virtual float default_margin(Side) const { return 0.0f; }

private:
    std::array<float, 4> _content{-1, -1, -1, -1};
};

class StyleBoxEmpty : public StyleBox {
public:
    void draw(Canvas&, Rect2) const override {}
    StyleBoxRef duplicate() const override { return std::make_shared<StyleBoxEmpty>(*this); }
};

}  // namespace jv
