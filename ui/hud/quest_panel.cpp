/*
 * Builds a small card once in the constructor and afterwards refills only its title line and
 * progress row. The event bus drives it: ready() subscribes to quest_changed, whose values go to
 * on_quest(), while a left press travels the other way as quest_repeat_requested. An empty quest
 * hides the card, so no old title stays on screen. on_quest() uses _line and _count without a null
 * check, since the constructor has made both.
 */
#include "ui/hud/quest_panel.hpp"

#include <algorithm>

#include "engine/input/input_event_mouse_button.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/tip_row.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// A localised field of the quest: "<field>_<language>", else "<field>_en".
String quest_text(const Dictionary& quest, const String& field) {
    // The choice of language is left to the data service. Without one only the English field is
    // tried, and a record that lacks it gives an empty text.
    if (const DataDB* db = data()) return db->festival_text(quest, field);
    return quest.get(field + "_en", "").as_string("");
}

}  // namespace

QuestPanel::QuestPanel() : PanelContainer("QuestPanel") {
    set_visible(false);
    Cards::paper(this);
    set_tooltip_text(tr("QUEST_TRACK_TIP"));
    TipText::attach(this);
    set_cursor_shape(CursorShape::POINTING_HAND);
    // The card itself takes the press. The face, the texts and their containers are set to IGNORE,
    // so a press on them lands here as well.
    set_mouse_filter(MouseFilter::STOP);
    auto* row = make_child<HBoxContainer>("QuestRow");
    row->set_separation(4);
    row->set_mouse_filter(MouseFilter::IGNORE);
    auto* face = row->make_child<TextureRect>("Face");
    face->set_texture(Cards::picture(QUEST_FACE_ART));
    face->set_region(QUEST_FACE);
    face->set_expand(true);
    face->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    face->set_filter(TextureFilter::LINEAR);
    face->set_custom_minimum_size(QUEST_FACE_SIZE);
    face->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    face->set_mouse_filter(MouseFilter::IGNORE);
    auto* col = row->make_child<VBoxContainer>("QuestText");
    col->set_separation(1);
    col->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    col->set_mouse_filter(MouseFilter::IGNORE);
    auto* heading = col->make_child<Label>("QuestHeading", tr("QUEST_PANEL_TITLE"));
    Fonts::as_heading(heading);
    heading->add_theme_font_size_override("font_size", Fonts::TEXT);
    heading->add_theme_color_override("font_color", Palette::HEAD);
    heading->set_mouse_filter(MouseFilter::IGNORE);
    _line = col->make_child<Label>("QuestLine");
    _line->add_theme_font_size_override("font_size", Fonts::TEXT);
    _line->add_theme_color_override("font_color", Palette::GOOD);
    _line->set_mouse_filter(MouseFilter::IGNORE);
    _count = col->make_child<HBoxContainer>("QuestCount");
    _count->set_separation(4);
    _count->set_mouse_filter(MouseFilter::IGNORE);
}

void QuestPanel::ready() {
    if (EventBus* b = bus())
        _links.push_back(b->quest_changed.connect(
            this, [this](const Dictionary& quest, int have, int need) { on_quest(quest, have, need); }));
}

void QuestPanel::handle_gui_input(const InputEvent& event) {
    if (event.type() != InputEventType::MOUSE_BUTTON) return;
    const auto& mb = static_cast<const InputEventMouseButton&>(event);
    // Only the press counts; the release of the same click would otherwise ask a second time.
    if (mb.button != MouseButton::LEFT || !mb.pressed) return;
    accept_event();
    if (EventBus* b = bus()) b->quest_repeat_requested.emit();
}

void QuestPanel::on_quest(const Dictionary& quest, int have, int need) {
    set_visible(!quest.empty());
    // Emitted ahead of the return below, so listeners also hear of a quest that has gone.
    content_changed.emit();
    if (quest.empty()) return;
    _line->set_text(quest_text(quest, "title"));
    // The old widgets go before need is tested, so a quest without a goal cannot keep the bar of
    // the one before it.
    PanelWidgets::retire_children(_count);
    _count->set_visible(need > 0);
    if (need <= 0) return;
    const String count_text = quest_text(quest, "count");
    if (!count_text.empty()) {
        _count->add_child(PanelWidgets::row_label(
            TranslationServer::format(count_text, {{"have", have}, {"need", need}}), 0.0f, Palette::MUTED));
        return;
    }
    // need is at least 1 here, so the clamp range is valid. With need 5, a have of 7 shows a
    // finished "5/5" and a have of -1 shows "0/5". The quest's own count text above gets have
    // unclamped.
    const int shown = std::clamp(have, 0, need);
    Control* p = _count->add_child(PanelWidgets::progress(shown, need, shown >= need, Palette::GOOD));
    p->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    auto* number = _count->make_child<Label>("QuestNumber", std::to_string(shown) + "/" + std::to_string(need));
    Fonts::as_bold(number);
    number->add_theme_font_size_override("font_size", Fonts::TEXT);
    number->set_mouse_filter(MouseFilter::IGNORE);
}

}  // namespace jv
