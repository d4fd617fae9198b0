#pragma once
// CheckBox: a toggle button drawn as a small box (theme "box") with a check mark when pressed,
// then its text. Looks like a Button where its own theme type has nothing.

#include "engine/ui/button.hpp"

namespace jv {

class CheckBox : public Button {
public:
    explicit CheckBox(std::string name = {}, std::string text = {});

    std::string_view theme_type() const override { return "CheckBox"; }
    std::string_view theme_fallback_type() const override { return "Button"; }

protected:
    float lead_width() const override;
    void draw(Canvas& canvas) override;
};

}  // namespace jv
