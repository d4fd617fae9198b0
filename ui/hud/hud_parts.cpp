#include "ui/hud/hud_parts.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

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
    // Kept for title(); the label belongs to the column, so this pointer must not be deleted here.
    _title = col->make_child<Label>("Title", TranslationServer::tr(title_key));
    _title->add_theme_color_override("font_color", Palette::HEAD);
    _title->add_theme_font_size_override("font_size", Fonts::BODY);
    Fonts::as_heading(_title);
    muted_line(col);
}

}  // namespace jv
