/*
 * Turns tooltip text or ready-made lines into a panel. lines_from_text parses text into TipLines,
 * make_tip lays each one out as a rule, a label with its value, or a single label, and
 * make_tip_panel puts a frame round the result. TipRow and TipButton show their stored tip_lines,
 * while TipText parses the text it is handed. An empty list of lines gives null instead of an
 * empty panel.
 */
#include "ui/kit/tip_row.hpp"

#include <string_view>

#include "engine/ui/box_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {

// These signs take two and three bytes in UTF-8, so the code compares prefixes and steps by
// size(), never by one char.
constexpr std::string_view DOT = "\xC2\xB7";     // ·
constexpr std::string_view MINUS = "\xE2\x88\x92";  // −
constexpr std::string_view GROUP_SEP = " \xC2\xB7 ";

// Plain ASCII tests, which leave the bytes of Thai and other UTF-8 text alone whatever the locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The final token as a value: optional sign (+, -, −), a digit, digits, dots and commas, optional %.
bool is_value_token(std::string_view t) {
    size_t i = 0;
    // i moves past the sign, by three bytes for the long minus and one for "+" or "-". "+5%" and
    // "−1,200" pass; "+" alone and "5x" don't.
    if (t.substr(0, MINUS.size()) == MINUS) i = MINUS.size();
    else if (!t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
    if (i >= t.size() || !is_digit(t[i])) return false;
    ++i;
    while (i < t.size() && (is_digit(t[i]) || t[i] == '.' || t[i] == ',')) ++i;
    if (i < t.size() && t[i] == '%') ++i;
    return i == t.size();
}

// Label and value of "text  value"; false when the part has no value at its end.
bool split_value(const std::string& part, std::string& label, std::string& value) {
    // Walks back from the end to the last blank to find the token. "Rice cost:  -3" gives the
    // label "Rice cost" and the value "-3".
    size_t end = part.size();
    size_t start = end;
    while (start > 0 && !is_blank(part[start - 1])) --start;
    // No blank at all means a single word, so "12" alone stays plain text. An empty token means
    // the part ends in a blank.
    if (start == 0 || start == end) return false;
    size_t text_end = start;
    while (text_end > 0 && is_blank(part[text_end - 1])) --text_end;
    if (text_end == 0) return false;
    std::string_view token(part.data() + start, end - start);
    if (!is_value_token(token)) return false;
    label = part.substr(0, text_end);
    if (!label.empty() && label.back() == ':') label.pop_back();
    value = std::string(token);
    return true;
}

Color value_color(const std::string& value) {
    // Only the sign decides the colour: "+0" counts as good, and a number without a sign keeps the
    // normal text colour.
    if (!value.empty() && value[0] == '+') return Palette::GOOD;
    if (!value.empty() && value[0] == '-') return Palette::BAD;
    if (std::string_view(value).substr(0, MINUS.size()) == MINUS) return Palette::BAD;
    return Palette::TIP_TEXT;
}

Label* tip_label(Control* parent, const std::string& text, Color color, bool bold) {
    auto* l = parent->make_child<Label>("Line", text);
    l->add_theme_font_size_override("font_size", TipRow::TIP_FONT);
    l->add_theme_color_override("font_color", color);
    if (bold) Fonts::as_bold(l);
    return l;
}

}  // namespace

TipLine TipLine::rule() {
    TipLine l;
    l.text = TipRow::RULE;
    l.parts = 1;
    return l;
}

TipLine TipLine::plain(std::string text, Color color, bool bold) {
    TipLine l;
    l.text = std::move(text);
    l.color = color;
    l.bold = bold;
    l.parts = 3;
    return l;
}

TipLine TipLine::row(std::string text, Color color, std::string value, Color vcolor) {
    TipLine l;
    l.text = std::move(text);
    l.color = color;
    l.value = std::move(value);
    l.value_color = vcolor;
    l.parts = 5;
    return l;
}

// A rule is known by its text alone, so a plain line holding exactly that text is laid out as a
// rule too.
bool TipLine::is_rule() const { return text == TipRow::RULE; }

std::unique_ptr<Control> TipRow::make_tip(const TipLines& lines) {
    if (lines.empty()) return nullptr;
    auto list = std::make_unique<VBoxContainer>("TipBody");
    list->set_separation(1);
    for (const TipLine& line : lines) {
        if (line.is_rule()) {
            auto* sep = list->make_child<HSeparator>("Rule");
            sep->add_theme_constant_override("separation", 5);
        } else if (line.has_value()) {
            auto* row = list->make_child<HBoxContainer>("Row");
            row->set_separation(16);
            // The label takes all spare width, which pushes the values to the right edge and lines
            // them up from row to row. Values are bold whatever the line's own setting.
            tip_label(row, line.text, line.color, line.bold)->set_h_size_flags(SizeFlags::EXPAND_FILL);
            tip_label(row, line.value, line.value_color, true)->set_horizontal_alignment(TextAlign::RIGHT);
        } else {
            tip_label(list.get(), line.text, line.color, line.bold);
        }
    }
    return list;
}

std::unique_ptr<Control> TipRow::make_tip_panel(const TipLines& lines) {
    auto body = make_tip(lines);
    if (!body) return nullptr;
    auto panel = std::make_unique<PanelContainer>("Tooltip");
    // Set before the box is looked up below, so that the lookup is made for this variation.
    panel->set_theme_type_variation("TooltipPanel");
    // A little more room at the sides than a plain tip: values sit flush right.
    if (const auto* box = dynamic_cast<const StyleBoxFlat*>(panel->theme_stylebox("panel"))) {
        // The theme's box is const, so the margins go on a copy that only this panel uses. If the
        // box isn't a flat one, the theme's margins stay.
        auto roomy = std::make_shared<StyleBoxFlat>(*box);
        roomy->set_content_margin(Side::LEFT, 9);
        roomy->set_content_margin(Side::RIGHT, 9);
        roomy->set_content_margin(Side::TOP, 5);
        roomy->set_content_margin(Side::BOTTOM, 5);
        panel->add_theme_stylebox_override("panel", roomy);
    }
    panel->add_child(std::move(body));
    return panel;
}

TipLines TipRow::lines_from_text(const std::string& text) {
    TipLines out;
    bool prev_item = false;
    size_t pos = 0;
    // index counts blank lines too. Text that begins with a line break therefore has no heading,
    // and its first words are read as an ordinary line.
    for (int index = 0; pos <= text.size(); ++index) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string piece = trim(std::string_view(text).substr(pos, nl - pos));
        pos = nl + 1;
        if (piece.empty()) {
            if (nl >= text.size()) break;
            continue;
        }
        if (index == 0) {
            // "Hall: a quiet place" gives the heading "Hall" and a text line "a quiet place".
            // Without a colon and a space, the whole line is the heading.
            size_t colon = piece.find(": ");
            if (colon != std::string::npos) {
                out.push_back(TipLine::plain(piece.substr(0, colon), Palette::TIP_HEAD, true));
                out.push_back(TipLine::plain(trim(std::string_view(piece).substr(colon + 2)), Palette::TIP_TEXT));
            } else {
                out.push_back(TipLine::plain(piece, Palette::TIP_HEAD, true));
            }
        } else {
            const bool item = std::string_view(piece).substr(0, DOT.size()) == DOT;
            if (item) piece = trim(std::string_view(piece).substr(DOT.size()));
            // Closes a run of dotted items: after "· Rice +2", a line "Open" gets a rule above it.
            // Blank lines between them don't reset prev_item, so the rule still comes.
            if (!item && prev_item) out.push_back(TipLine::rule());
            prev_item = item;
            std::vector<std::string> parts;
            size_t colon = piece.find(": ");
            // Both marks are needed for a group. "Upkeep: Rice -2 · Funds -5" gives a muted
            // "Upkeep" and then two value rows; "Cost: -5" stays one part and becomes a single
            // row.
            if (colon != std::string::npos && piece.find(GROUP_SEP) != std::string::npos) {
                out.push_back(TipLine::plain(trim(std::string_view(piece).substr(0, colon)), Palette::TIP_MUTED));
                std::string_view rest = std::string_view(piece).substr(colon + 2);
                for (;;) {
                    size_t sep = rest.find(GROUP_SEP);
                    // For the last part sep is npos, and substr then takes all that is left, so
                    // the part is stored before the loop ends.
                    parts.push_back(trim(rest.substr(0, sep)));
                    if (sep == std::string_view::npos) break;
                    rest = rest.substr(sep + GROUP_SEP.size());
                }
            } else {
                parts.push_back(piece);
            }
            const bool several = parts.size() > 1;
            for (const std::string& part : parts) {
                if (part.empty()) continue;
                std::string label, value;
                if (split_value(part, label, value))
                    out.push_back(TipLine::row(label, Palette::TIP_TEXT, value, value_color(value)));
                else
                    out.push_back(TipLine::plain(part, item || several ? Palette::TIP_TEXT : Palette::TIP_MUTED));
            }
        }
        if (nl >= text.size()) break;
    }
    return out;
}

// The text argument is ignored; the panel comes from tip_lines, and is null when there are none.
std::unique_ptr<Control> TipRow::make_custom_tooltip(const std::string&) const { return make_tip_panel(tip_lines); }

std::unique_ptr<Control> TipButton::make_custom_tooltip(const std::string&) const { return TipRow::make_tip_panel(tip_lines); }

std::unique_ptr<Control> TipText::body_for(const std::string& for_text) {
    // Text on a single line gets no panel from here, only null.
    if (for_text.find('\n') == std::string::npos) return nullptr;
    return TipRow::make_tip_panel(TipRow::lines_from_text(for_text));
}

void TipText::attach(Control* control) {
    // The factory captures nothing, so it doesn't depend on the control's lifetime, and it parses
    // the text afresh at each call.
    if (control) control->set_tooltip_factory([](const std::string& text) { return body_for(text); });
}

}  // namespace jv
