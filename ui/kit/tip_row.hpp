#pragma once
// Rich tooltips: a tooltip is a list of lines (text and colour, optionally bold, optionally a value
// with its colour at the right end; the text "---" alone is a rule), typeset as a small panel.
//   TipRow     a panel (a table row) carrying `tip_lines`; owns make_tip and lines_from_text
//   TipButton  a button carrying `tip_lines`
//   TipText    gives a plain readout a tooltip factory: a text of more than one line is parsed into
//              lines and shown rich; a one-line text stays a plain tooltip
// The platform shows a body only for a non-empty plain tooltip text, so owners set one as well.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/panel_container.hpp"

namespace jv {

struct TipLine {
    std::string text;
    Color color;
    bool bold = false;
    std::string value;
    Color value_color;
    // How many of the five places are given (1 for a rule): a value shows only with all five.
    int parts = 2;

    static TipLine rule();
    static TipLine plain(std::string text, Color color, bool bold = false);
    static TipLine row(std::string text, Color color, std::string value, Color value_color);
    bool is_rule() const;
    bool has_value() const { return parts >= 5; }
    bool operator==(const TipLine&) const = default;
};
using TipLines = std::vector<TipLine>;

class TipRow : public PanelContainer {
public:
    static constexpr const char* RULE = "---";
    static constexpr int TIP_FONT = 14;

    explicit TipRow(std::string name = {}) : PanelContainer(std::move(name)) {}

    // The body for a list of lines; null for an empty list.
    static std::unique_ptr<Control> make_tip(const TipLines& lines);
    // The lines of a plain text in the house style (heading ": " explanation; "·" items; values last).
    static TipLines lines_from_text(const std::string& text);
    // make_tip in the theme's tooltip panel, as the pointer's tooltip shows it; null for no lines.
    static std::unique_ptr<Control> make_tip_panel(const TipLines& lines);

    TipLines tip_lines;
    std::unique_ptr<Control> make_custom_tooltip(const std::string& text) const override;
};

class TipButton : public Button {
public:
    explicit TipButton(std::string name = {}, std::string text = {}) : Button(std::move(name), std::move(text)) {}
    TipLines tip_lines;
    std::unique_ptr<Control> make_custom_tooltip(const std::string& text) const override;
};

class TipText {
public:
    // Gives `control` the rich-tooltip factory.
    static void attach(Control* control);
    // The factory's answer: null for a text without a line break.
    static std::unique_ptr<Control> body_for(const std::string& for_text);
};

}  // namespace jv
