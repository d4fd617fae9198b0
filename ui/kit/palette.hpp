#pragma once
// The interface palette of the game: the engine's named colours (engine/ui/theme.hpp) and, in the
// same namespace, the roles the game's panels, cards and readouts use. Each name is one colour.

#include "engine/ui/theme.hpp"

namespace jv {
class Button;

namespace Palette {
// PAPER, EDGE, EDGE_SOFT, INK, HEAD, BAD and ACCENT ("#C8742E") come from the engine's set.
constexpr Color PAPER_LIGHT = Color::hex(0xFBF6EC);
constexpr Color PAPER_DEEP = PAPER_DARK;
constexpr Color MUTED = INK_SOFT;
constexpr Color GOOD = GREEN;
constexpr Color FAITH = Color::hex(0xC9607E);
constexpr Color TRADITION = Color::hex(0x4F8A80);
constexpr Color BAR_BACK = Color::hex(0xE8DCC4);
constexpr Color SYMBOL_TINT = Color::hex(0x8A6A4C);
constexpr Color TIP_TEXT = INK;
constexpr Color TIP_HEAD = HEAD;
constexpr Color TIP_MUTED = MUTED;
constexpr Color TIP_WARN = BAD;
constexpr Color TAG_BACK = INK;
constexpr Color TAG_TEXT = PAPER;
constexpr Color ROW_ALERT = Color::hex(0xF6D9C4);

// For each button state, a copy of the theme's box with all corners at `radius`, set on this button
// only; a state whose theme box is not a flat box keeps the theme's look.
void round_button(Button* button, int radius);
}  // namespace Palette

}  // namespace jv
