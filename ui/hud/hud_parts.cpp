#include "ui/hud/hud_parts.hpp"

#include <algorithm>

#include "engine/text/translation_server.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/button.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {
Label* muted_line(Control* parent) {
    auto* l = parent->make_child<Label>("NotBuilt", TranslationServer::tr("HUD_NOT_BUILT"));
    l->add_theme_color_override("font_color", Palette::MUTED);
    l->add_theme_font_size_override("font_size", Fonts::CAPTION);
    return l;
}
}  // namespace

HudPlaceholder::HudPlaceholder(std::string name, const std::string& title_key) : PanelContainer(std::move(name)) {
    auto* col = make_child<VBoxContainer>("Box");
    col->set_separation(2);
    _title = col->make_child<Label>("Title", TranslationServer::tr(title_key));
    _title->add_theme_color_override("font_color", Palette::HEAD);
    _title->add_theme_font_size_override("font_size", Fonts::BODY);
    Fonts::as_heading(_title);
    muted_line(col);
}

CalendarPanel::CalendarPanel() : VBoxContainer("CalendarPanel") {
    set_separation(1);
    set_mouse_filter(MouseFilter::IGNORE);
    _fold = make_child<Button>("Fold", TranslationServer::tr("CAL_TITLE"));
    _fold->set_flat(true);
    // A heading that folds: no button margins, so it lines up with the lines below it.
    auto flush = std::make_shared<StyleBoxEmpty>();
    flush->set_content_margin_all(0);
    _fold->add_theme_stylebox_override("normal", flush);
    _fold->set_focus_mode(FocusMode::NONE);
    _fold->set_text_alignment(TextAlign::LEFT);
    _fold->add_theme_color_override("font_color", Palette::HEAD);
    _fold->add_theme_font_size_override("font_size", Fonts::BODY);
    Fonts::as_heading(_fold);
    _year = make_child<Label>("YearLine", TranslationServer::tr("HUD_NOT_BUILT"));
    _year->add_theme_color_override("font_color", Palette::MUTED);
    _year->add_theme_font_size_override("font_size", Fonts::CAPTION);
    _days_chip = make_child<Label>("DaysChip");
    _days_chip->set_visible(false);
}

void CalendarPanel::add_under_year(Control* row) {
    if (!row) return;
    if (row->parent() != this) row->reparent(this);
    move_child(row, _year->index() + 1);
}

float CalendarPanel::widest_width() const {
    float w = 0.0f;
    for (Node* n : children()) {
        const auto* c = dynamic_cast<const Control*>(n);
        if (c && c->is_visible()) w = std::max(w, c->minimum_size().x);
    }
    return w;
}

void CalendarPanel::fit_title_to(float width) { _fold->set_custom_minimum_size({width, 0}); }

std::string DayBreakdown::funds(const TrFn& tr_of) { return tr_of("TIP_FUNDS"); }
std::string DayBreakdown::faith(const TrFn& tr_of, double) { return tr_of("TIP_FAITH"); }
std::string DayBreakdown::food(const TrFn& tr_of) { return tr_of("TIP_FOOD"); }

}  // namespace jv
