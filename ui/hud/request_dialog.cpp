/*
 * Turns the request list from the event bus into cards in a scrolling box and sends each choice
 * back as request_answered. show_requests() compares the list with the copy in _shown, rebuilds
 * the cards and sizes the panel, but leaves showing it to open(). close() serves the close button,
 * a press on the dim and a list without usable entries. open() and close() share _paused_by_dialog
 * and _speed_before_dialog, so a clock stopped by the dialog is given its speed back at most once.
 */
#include "ui/hud/request_dialog.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/window_drag.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

Label* small(Control* parent, const char* name, const std::string& text, Color color) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", Fonts::TEXT);
    l->add_theme_color_override("font_color", color);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

// The card buttons end here. Nothing is taken off the dialog by the press itself: the answered
// card stays until a new list comes in through requests_changed. Without an event bus the press
// does nothing.
void answer(int64_t id, const String& option) {
    if (EventBus* b = bus()) b->request_answered.emit(int(id), option);
}

}  // namespace

RequestDialog::RequestDialog() : PanelContainer("RequestPanel") {
    Cards::paper(this);
    set_visible(false);
    // The cards scroll when they are taller than the screen (a phone held sideways).
    _scroll = make_child<ScrollContainer>("RequestScroll");
    _box = _scroll->make_child<VBoxContainer>("RequestBox");
    _box->set_separation(6);
    _box->set_mouse_filter(MouseFilter::IGNORE);
}

void RequestDialog::ready() {
    if (EventBus* b = bus())
        _links.push_back(b->requests_changed.connect(this, [this](const Array& list) { show_requests(list); }));
}

// Null is allowed and forgets the dim; open() and close() then work on the panel alone.
void RequestDialog::set_dim(Control* dim) {
    _dim = dim;
    if (!dim) return;
    dim->set_mouse_filter(MouseFilter::STOP);
    dim->gui_input.connect(this, [this](const InputEventRef& e) {
        if (e && e->type() == InputEventType::MOUSE_BUTTON && e->is_pressed()) {
            if (_dim) _dim->accept_event();
            close();
        }
    });
}

void RequestDialog::show_requests(const Array& requests) {
    // An equal list ends here, so a repeated announcement keeps the live buttons and count_changed
    // stays silent. An empty first list also ends here, as _shown starts empty.
    if (requests == _shown) return;
    // A deep copy: if the sender later edits its own records in place, the next comparison must
    // still see the old values.
    _shown = requests.duplicate(true);
    // Old cards leave at once but are freed at the end of the frame: the pressed button is one.
    PanelWidgets::retire_children(_box);
    int valid = 0;
    std::vector<Dictionary> cards;
    for (size_t i = 0; i < requests.size(); ++i) {
        const Variant& entry = requests[i];
        // An answer is sent by id, so an entry without a whole-number id could not be answered. It
        // is left out of the count too: five entries with one malformed give 4.
        if (!entry.is_dict() || !entry.as_dict().get("id", Variant()).is_int()) {
            log_warning("RequestDialog: request entry %d is not a record with a whole-number id; skipped", int(i));
            continue;
        }
        cards.push_back(entry.as_dict());
        ++valid;
    }
    _count = valid;
    // Goes out for 0 as well, and before the new cards are built. A listener should rely on the
    // number passed, not on what box() holds at that moment.
    count_changed.emit(valid);
    if (cards.empty()) {
        // Closing also gives the game its speed back once the last request has gone.
        close();
        return;
    }
    auto* head = _box->make_child<HBoxContainer>("Head");
    head->set_mouse_filter(MouseFilter::IGNORE);
    auto* title = head->make_child<Label>("Title", tr("REQ_TITLE"));
    Fonts::as_heading(title);
    title->add_theme_color_override("font_color", Palette::HEAD);
    title->add_theme_font_size_override("font_size", Fonts::TITLE);
    title->set_h_size_flags(SizeFlags::EXPAND_FILL);
    auto* close_button = head->make_child<Button>("Close", "\xC3\x97");
    close_button->set_focus_mode(FocusMode::NONE);
    close_button->set_tooltip_text(tr("REQ_CLOSE"));
    WindowDrag::round_close(close_button);
    close_button->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    close_button->pressed.connect(this, [this] { close(); });
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i > 0) _box->add_child(Cards::rule());
        _add_card(cards[i]);
    }
    _fit();
}

void RequestDialog::_fit() {
    // Cards may have been added or retired just before, so the minimum is brought up to date
    // before it is measured.
    _box->update_minimum_size();
    const Vec2 content = _box->minimum_size();
    const Vec2 screen = screen_size ? screen_size() : parent_area_size();
    float room = content.y;
    if (screen.y > 0.0f) {
        const StyleBox* panel = theme_stylebox("panel");
        const float frame = panel ? panel->content_margin(Side::TOP) + panel->content_margin(Side::BOTTOM) : 0.0f;
        // The scroll area is as tall as the cards but leaves MARGIN above and below, and never
        // goes under 80. With a screen height of 360 and a frame of 10, cards of 600 get min(600,
        // 334) = 334 and scroll; cards of 200 get 200 and do not. With no known screen height the
        // cards get their full height.
        room = std::max(80.0f, std::min(content.y, screen.y - 2.0f * MARGIN - frame));
    }
    // Room beside the cards for the scroll bar when they scroll.
    const float bar = room < content.y ? 10.0f : 0.0f;
    _scroll->set_custom_minimum_size({content.x + bar, room});
    // The size must be settled first, because _centre() works from the panel's current size.
    reset_size();
    _centre();
}

void RequestDialog::_add_card(const Dictionary& request) {
    const int64_t id = request.get("id", 0).as_int(0);
    const String type = request.get("type", "").as_string("");
    // A deadline already past shows as 0 days, not as a negative number.
    const int64_t days = std::max<int64_t>(request.get("days_left", 0).as_int(0), 0);
    // Only an explicit false takes the Decline button away; a missing value or one of another type
    // leaves it in place.
    const Variant decline = request.get("can_decline", Variant());
    const bool can_decline = decline.is_bool() ? decline.as_bool() : true;

    auto* card = _box->make_child<VBoxContainer>("Card");
    card->set_separation(2);
    card->set_custom_minimum_size({CARD_WIDTH, 0});
    card->set_mouse_filter(MouseFilter::IGNORE);
    auto* top = card->make_child<HBoxContainer>("Top");
    top->set_mouse_filter(MouseFilter::IGNORE);
    auto* title = top->make_child<Label>("CardTitle", request.get("title", "").as_string(""));
    Fonts::as_bold(title);
    title->add_theme_font_size_override("font_size", Fonts::BODY);
    title->add_theme_color_override("font_color", Palette::INK);
    title->set_autowrap(true);
    title->set_custom_minimum_size({TITLE_LEAST, 0});
    title->set_h_size_flags(SizeFlags::EXPAND_FILL);
    title->set_mouse_filter(MouseFilter::IGNORE);
    small(top, "DaysLeft", TranslationServer::format(tr("REQ_DAYS_LEFT"), {{"days", days}}), Palette::MUTED)
        ->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
    const String detail = request.get("detail", "").as_string("");
    if (!detail.empty()) {
        Label* d = small(card, "Detail", detail, Palette::MUTED);
        d->set_autowrap(true);
        d->set_custom_minimum_size({CARD_WIDTH, 0});
    }
    auto* buttons = card->make_child<FlowContainer>("Buttons");
    buttons->set_alignment(BoxAlignment::END);
    buttons->add_theme_constant_override("h_separation", 4);
    buttons->add_theme_constant_override("v_separation", 4);
    buttons->set_mouse_filter(MouseFilter::IGNORE);
    auto make = [&](const char* name, const std::string& label) {
        auto* b = buttons->make_child<Button>(name, label);
        b->set_focus_mode(FocusMode::NONE);
        b->add_theme_font_size_override("font_size", Fonts::TEXT);
        return b;
    };
    if (can_decline) {
        Button* b = make("Decline", tr("REQ_DECLINE"));
        // id is captured by value, since the press comes after this method has returned and its
        // locals are gone.
        b->pressed.connect([id] { answer(id, ""); });
    }
    const Array options = request.get("options", Variant()).as_array();
    for (size_t i = 0; i < options.size(); ++i) {
        if (!options[i].is_dict()) continue;
        const Dictionary opt = options[i].as_dict();
        const String option_id = opt.get("id", "").as_string("");
        // An option without a label shows its id, so the button is not left blank.
        Button* b = make("Option", opt.get("label", option_id).as_string(option_id));
        for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"})
            b->add_theme_color_override(k, Palette::HEAD);
        const Variant enabled = opt.get("enabled", true);
        b->set_disabled(!enabled.as_bool(true));
        b->set_meta("request_type", type);
        b->pressed.connect([id, option_id] { answer(id, option_id); });
    }
}

void RequestDialog::open() {
    // _count comes from show_requests(), so that must run first. With no usable request neither
    // the dim nor the panel appears.
    if (_count == 0) return;
    if (_dim) {
        // The whole interface area, whatever the layer's own idea of the screen.
        if (screen_size) _dim->set_custom_minimum_size(screen_size());
        _dim->set_visible(true);
    }
    set_visible(true);
    // Fitted again because the screen may have changed size since the cards were built.
    _fit();
    GameClock* clock = game_clock();
    const bool pause = GameSettings::get_value(GameSettings::PAUSE_ON_REQUESTS, true).as_bool(true);
    // A clock already at 0 is left alone and not marked, so close() will not start a game the
    // player had stopped. The flag also keeps a second open() from overwriting the saved speed,
    // which has to be stored before the 0 is set.
    if (clock && clock->speed_index > 0 && pause && !_paused_by_dialog) {
        _speed_before_dialog = clock->speed_index;
        _paused_by_dialog = true;
        clock->set_speed_index(0);
    }
}

void RequestDialog::close() {
    if (_dim) _dim->set_visible(false);
    set_visible(false);
    if (!_paused_by_dialog) return;
    // Cleared before the clock is touched, so a further close() leaves the speed alone.
    _paused_by_dialog = false;
    GameClock* clock = game_clock();
    // A speed other than 0 means it was changed while the dialog was open, and that choice stands.
    // After a stop from speed 3, a clock still at 0 goes back to 3, while one set to 1 stays at 1.
    if (clock && clock->speed_index == 0) clock->set_speed_index(_speed_before_dialog);
}

// Keeps the panel centred when its size changes outside _fit(). _centre() sets only the position,
// not the size.
void RequestDialog::size_changed() {
    PanelContainer::size_changed();
    _centre();
}

void RequestDialog::_centre() {
    const Vec2 screen = screen_size ? screen_size() : parent_area_size();
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    // Rounded so the panel sits on whole units: a width of 251 on a screen of 640 gives 194.5,
    // which becomes 195.
    const Vec2 at{std::round((screen.x - size().x) * 0.5f), std::round((screen.y - size().y) * 0.5f)};
    if (at != position()) set_position(at);
}

}  // namespace jv
