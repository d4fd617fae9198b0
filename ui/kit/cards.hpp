#pragma once
// Cards: the paper look of panels and cards, their stripe, the main and plain buttons, paper toggles
// and fields, thin rules, pictures, and whether another story card is open.

#include <array>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"

namespace jv {
class Control;
class Button;
class Node;

class Cards {
public:
    static constexpr int TITLE_FONT = 22;
    static constexpr int STRIPE_HEIGHT = 6;
    static constexpr int MARGIN_SIDE = 12;
    static constexpr int MARGIN_BOTTOM = 8;
    // The story cards that take turns on screen.
    static constexpr std::array<const char*, 4> NAMES{"EventCard", "RequestCard", "FestivalCard", "EraCards"};

    // Radius 8, margins 12 / 0 / 12 / 8, a near-black brown shadow of size 4 at 35 %.
    static void paper(Control* card);
    // A bar named "Stripe" for a card's top: 6 px high, reaching MARGIN_SIDE - 1 beyond its slot.
    static std::unique_ptr<Control> stripe(Color color);
    static void main_button(Button* button);
    static void plain_button(Button* button);
    static void paper_toggle(Button* toggle);
    static void paper_field(Control* field);
    static std::unique_ptr<Control> rule();
    // The picture at a packaged path under "assets/", or null.
    static TextureRef picture(const String& path);
    // One of the other story cards beside `card` is open.
    static bool other_open(const Node* card);
};

}  // namespace jv
