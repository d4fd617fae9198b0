#include "ui/hud/hud_parts.hpp"

#include <algorithm>

#include "engine/text/translation_server.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/button.hpp"
#include "ui/front/slots_page.hpp"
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

GameMenuLayer::GameMenuLayer() : CanvasLayer("GameMenuLayer", LAYER) {}

void GameMenuLayer::ready() {
    auto* panel = make_child<HudPlaceholder>("Menu", "HUD_MENU_BUTTON");
    Cards::paper(panel);
    panel->set_anchors_and_offsets_preset(LayoutPreset::CENTER);
    panel->set_h_grow(GrowDirection::BOTH);
    panel->set_v_grow(GrowDirection::BOTH);
    panel->set_visible(false);
    _panel = panel;
    // Until the in-game menu is built: saving and loading through the slot pages.
    auto* row = panel->get_node("Box")->make_child<HBoxContainer>("SaveRow");
    row->set_separation(6);
    const std::pair<const char*, SaveSlots::Mode> pages[] = {{"MENU_SAVE_GAME", SaveSlots::Mode::SAVE},
                                                             {"MENU_LOAD_GAME", SaveSlots::Mode::LOAD}};
    for (const auto& [key, mode] : pages) {
        auto* b = row->make_child<Button>(mode == SaveSlots::Mode::SAVE ? "SaveGameButton" : "LoadGameButton",
                                          TranslationServer::tr(key));
        b->set_focus_mode(FocusMode::NONE);
        b->set_h_size_flags(SizeFlags::EXPAND_FILL);
        Cards::plain_button(b);
        b->pressed.connect(this, [this, m = mode] { _open_slots(m); });
    }
}

void GameMenuLayer::_open_slots(SaveSlots::Mode mode) {
    if (Node* old = get_node(SlotsPage::NODE_NAME)) remove_child(old);
    auto* page = add_child(std::make_unique<SlotsPage>(mode));
    if (_panel) _panel->set_visible(false);
    page->closed.connect(this, [this] {
        if (_panel) _panel->set_visible(_open);
    });
}

void GameMenuLayer::open() {
    _open = true;
    if (_panel) _panel->set_visible(true);
}

void GameMenuLayer::close() {
    _open = false;
    if (_panel) _panel->set_visible(false);
    if (Node* page = get_node(SlotsPage::NODE_NAME)) page->queue_free();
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
