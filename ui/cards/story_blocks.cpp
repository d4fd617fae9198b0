/*
 * Builds the small pieces that story cards are put together from: titles, buttons, number rows,
 * chips, framed pictures, a line of speech with a face, and faith bars. The builders add to the
 * container they are given and, for the most part, return the new element so the caller can adjust
 * it; they lean on the CardHolder helpers for the shared look. The last two functions read texts
 * and numbers from loosely typed records and fall back to an empty text or 0.
 */
#include "ui/cards/story_blocks.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "ui/cards/card_holder.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

// Puts a comma before each digit that has a multiple of three digits from itself to the end. For
// 1234567, n is 7, so commas go in at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
std::string StoryBlocks::grouped(int64_t number) {
    // Negating the lowest int64_t directly would overflow, so 1 is added before the sign is turned
    // and again afterwards as unsigned: -5 goes to -4, then 4, then 5.
    const uint64_t mag = number < 0 ? uint64_t(-(number + 1)) + 1 : uint64_t(number);
    std::string digits = std::to_string(mag);
    std::string out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[size_t(i)];
    }
    return number < 0 ? "-" + out : out;
}

Label* StoryBlocks::title(Container* box, const std::string& t, int size) {
    Label* l = CardHolder::add_title(box, t, size);
    l->set_horizontal_alignment(TextAlign::CENTER);
    return l;
}

Label* StoryBlocks::text(Container* box, const std::string& t, Color color, float min_width, int size) {
    return CardHolder::add_text(box, t, size, color, min_width);
}

// The key serves twice, as the name of the node and as the key of the translated label.
Button* StoryBlocks::button(Container* box, const std::string& key, bool main) {
    return CardHolder::add_button(box, key, TranslationServer::tr(key), main, Fonts::BODY);
}

// The extra row is there so that the button can sit in the middle of it.
Button* StoryBlocks::centred_button(Container* box, const std::string& key) {
    auto* row = box->make_child<HBoxContainer>("Buttons");
    row->set_alignment(BoxAlignment::CENTER);
    row->set_mouse_filter(MouseFilter::IGNORE);
    return button(row, key, true);
}

// Takes over the icon; with a null one the row starts at the number.
Control* StoryBlocks::stat_row(Container* box, std::unique_ptr<Control> icon, int64_t number, const std::string& words) {
    auto* row = box->make_child<HBoxContainer>("Stat");
    row->set_separation(5);
    row->set_mouse_filter(MouseFilter::IGNORE);
    if (icon) row->add_child(std::move(icon));
    Label* n = CardHolder::add_text(row, grouped(number), Fonts::BODY, Palette::INK, 0.0f, "Number");
    Fonts::as_bold(n);
    CardHolder::add_text(row, words, Fonts::TEXT, Palette::MUTED, 0.0f, "Words");
    return row;
}

Control* StoryBlocks::chip(Container* box, const std::string& t) {
    auto* panel = box->make_child<PanelContainer>("Chip");
    auto style = std::make_shared<StyleBoxFlat>(Palette::PAPER_DEEP);
    style->border_color = Palette::EDGE_SOFT;
    style->set_border_width_all(1);
    style->set_corner_radius_all(9);
    style->set_content_margin(Side::LEFT, 8);
    style->set_content_margin(Side::RIGHT, 8);
    style->set_content_margin(Side::TOP, 1);
    style->set_content_margin(Side::BOTTOM, 1);
    panel->add_theme_stylebox_override("panel", style);
    panel->set_mouse_filter(MouseFilter::IGNORE);
    CardHolder::add_text(panel, t, Fonts::TEXT, Palette::HEAD, 0.0f, "ChipText");
    return panel;
}

std::unique_ptr<Control> StoryBlocks::framed(const TextureRef& picture, Vec2 box) {
    return CardHolder::picture_frame(picture, box, true);
}

// Callers must add their words to the returned column, not to box. With a picture that is a new
// column to the right of it; without one it is box itself, set to the plain width, so the same
// calling code works for both.
VBoxContainer* StoryBlocks::beside_picture(VBoxContainer* box, const std::string& picture_name) {
    auto frame = framed(CardHolder::art(ERA_ART_DIR, picture_name), {ART_W, ART_H});
    if (!frame) {
        box->set_custom_minimum_size({PLAIN_WIDTH, 0});
        return box;
    }
    box->set_custom_minimum_size({PICTURE_WIDTH, 0});
    auto* row = box->make_child<HBoxContainer>("BesidePicture");
    row->set_separation(12);
    row->set_mouse_filter(MouseFilter::IGNORE);
    row->add_child(std::move(frame));
    auto* words = row->make_child<VBoxContainer>("Words");
    words->set_separation(6);
    words->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    words->set_h_size_flags(SizeFlags::EXPAND_FILL);
    words->set_mouse_filter(MouseFilter::IGNORE);
    return words;
}

TextureRef StoryBlocks::face() { return Cards::picture(FACE_PATH); }

// Without a face picture the row holds the words alone, still centred.
Control* StoryBlocks::luang_ta(Container* box, const std::string& words, const TextureRef& face_picture, float wrap) {
    auto* row = box->make_child<HBoxContainer>("LuangTa");
    row->set_alignment(BoxAlignment::CENTER);
    row->set_separation(6);
    row->set_mouse_filter(MouseFilter::IGNORE);
    if (face_picture) {
        auto* rect = row->make_child<TextureRect>("Face", face_picture);
        // Shows only the 46 by 46 square that starts at (40, 6) of the picture, scaled down into a
        // 30 by 30 space.
        rect->set_region(Rect2(40, 6, 46, 46));
        rect->set_expand(true);
        rect->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
        rect->set_filter(TextureFilter::LINEAR);
        rect->set_custom_minimum_size({30, 30});
        rect->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        rect->set_mouse_filter(MouseFilter::IGNORE);
    }
    CardHolder::add_text(row, words, Fonts::BODY, Palette::HEAD, wrap, "Words");
    return row;
}

// Adds three cells in a fixed order (name, bar, number), so the grid needs three columns for each
// village to fill one row.
void StoryBlocks::faith_row(GridContainer* grid, const std::string& village, double faith) {
    CardHolder::add_text(grid, village, Fonts::TEXT, Palette::INK, 0.0f, "Village");
    auto* bar = grid->make_child<ProgressBar>("FaithBar");
    // The lower bound of 1 keeps a zero or negative maximum in the balance data from spoiling the
    // division. With a maximum of 60, a faith of 45 fills the bar to 0.75.
    const double max = std::max(balance_section("village_faith").get_float("max", 100.0), 1.0);
    bar->set_value(float(std::clamp(faith / max, 0.0, 1.0)));
    bar->set_custom_minimum_size({90, 6});
    bar->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    auto back = std::make_shared<StyleBoxFlat>(Palette::BAR_BACK);
    back->set_corner_radius_all(3);
    auto fill = std::make_shared<StyleBoxFlat>(Palette::FAITH);
    fill->set_corner_radius_all(3);
    bar->add_theme_stylebox_override("background", back);
    bar->add_theme_stylebox_override("fill", fill);
    bar->set_mouse_filter(MouseFilter::IGNORE);
    // The number is rounded but not clamped, so a faith of 120 with a maximum of 100 shows a full
    // bar beside 120.
    Label* n = CardHolder::add_text(grid, std::to_string(int64_t(std::lround(faith))), Fonts::BODY, Palette::INK, 0.0f,
                                    "Faith");
    Fonts::as_bold(n);
}

// A text in the player's language wins even when it is empty; only a missing or non-text value
// falls back to English.
std::string StoryBlocks::story_text(const Variant& entry, const std::string& field) {
    if (!entry.is_dict()) return {};
    const Dictionary d = entry.as_dict();
    const std::string lang = TranslationServer::locale().substr(0, 2);
    const Variant& own = d.get(field + "_" + lang);
    if (own.is_string()) return own.as_string();
    const Variant& en = d.get(field + "_en");
    return en.is_string() ? en.as_string() : std::string();
}

// Fractions round to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives
// -3. Infinity and NaN are tested for first because llround has no defined result for them; they
// read 0, like a missing key.
int64_t StoryBlocks::number(const Dictionary& summary, const std::string& key) {
    const Variant& v = summary.get(key);
    if (v.is_int()) return v.as_int();
    if (v.is_number() && std::isfinite(v.as_float())) return int64_t(std::llround(v.as_float()));
    return 0;
}

}  // namespace jv
