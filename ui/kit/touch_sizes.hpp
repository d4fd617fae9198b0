#pragma once
// TouchSizes: in touch mode every button of every screen grows to a finger-sized minimum (balance
// "touch": "button_min" wide, and "button_min_text" high with text or "button_min" without), the
// ones there at start and every one added later, at the end of the frame it was added in. In
// desktop mode it does nothing.

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace jv {
class Button;

class TouchSizes : public Node {
public:
    static constexpr double DEFAULT_BUTTON_MIN = 36.0;
    static constexpr double DEFAULT_BUTTON_MIN_TEXT = 30.0;
    static constexpr double DEFAULT_TAP_SLOP = 12.0;

    TouchSizes() : Node("TouchSizes") {}
    void ready() override;
    void exit_tree() override;

    static void fit(Button* button);
    // A number of balance "touch" above 0, else `def` with a log line once per key.
    static double setting(const char* key, double def);
    // Forgets which keys were reported (tests).
    static void reset_reports();

private:
    void _fit_tree(Node* node);
    Connection _added;
};

}  // namespace jv
