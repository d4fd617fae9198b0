#pragma once
// ProgressBar: a value from 0 to 1 (clamped) as a fill box (theme "fill") over a background box
// ("background"), no text. Its minimum size is the caller's.

#include "engine/ui/control.hpp"

namespace jv {

class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name = {});

    float value() const { return _value; }
    void set_value(float v);

    std::string_view theme_type() const override { return "ProgressBar"; }

protected:
    void draw(Canvas& canvas) override;

private:
    float _value = 0.0f;
};

}  // namespace jv
