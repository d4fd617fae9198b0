#include "ui/hud/hud_parts.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/text/translation_server.hpp"
#include "systems/people/village_manager.hpp"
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

std::string ManageWindows::needs_line(const Village& village) {
    const Dictionary* counts = &village.unmet_today;
    double faith = village.unmet_faith_today;
    const char* key = "NEEDS_TODAY";
    auto empty = [](const Dictionary& d) {
        for (const char* need : NEEDS)
            if (d.get_int(need, 0) > 0) return false;
        return true;
    };
    if (empty(*counts)) {
        counts = &village.unmet_yesterday;
        faith = village.unmet_faith_yesterday;
        key = "NEEDS_YESTERDAY";
    }
    if (empty(*counts)) return "";
    std::string list;
    for (const char* need : NEEDS) {
        const int64_t n = counts->get_int(need, 0);
        if (n <= 0) continue;
        std::string need_key = "NEED_";
        for (const char* c = need; *c; ++c) need_key += char(std::toupper(static_cast<unsigned char>(*c)));
        if (!list.empty()) list += " \xC2\xB7 ";
        list += TranslationServer::format(TranslationServer::tr(need_key), {{"n", n}});
    }
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", std::isfinite(faith) ? faith : 0.0);
    return TranslationServer::format(TranslationServer::tr(key), {{"list", list}, {"faith", std::string(figure)}});
}

}  // namespace jv
