/*
 * Collects a bug report or an idea and sends it off. send() checks the message, adds facts() and
 * posts the values; the result returns through _on_result(). When there are no form fields, the
 * post does not start or the answer is a failure, _mail_fallback() builds the same content as a
 * mail. Send is disabled while a post runs, and the form stays open for another message until
 * close(). The static build_frame() also serves CrashCard, so a change to it shows on both cards.
 */
#include "ui/front/feedback_form.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/os/screen.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/center_container.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/text_edit.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/save/crash_report.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_scale.hpp"

namespace jv {

namespace {
String tr(const char* key) { return TranslationServer::tr(key); }
// Changes a to z and leaves other bytes alone, which is enough for the kind names: "bug" becomes
// "BUG".
String upper(String s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
}  // namespace

FeedbackForm::FeedbackForm() : CanvasLayer(NAME, LAYER) { set_process_mode(ProcessMode::ALWAYS); }

FeedbackForm::~FeedbackForm() = default;

// An open form is found by its node name and returned with whatever the player has typed, so a
// second call adds nothing. A null shell gives nullptr.
FeedbackForm* FeedbackForm::open_on(Node* shell) {
    if (!shell) return nullptr;
    if (auto* open = dynamic_cast<FeedbackForm*>(shell->get_node(NAME))) return open;
    return shell->add_child(std::make_unique<FeedbackForm>());
}

ScreenFacts FeedbackForm::screen_facts() {
    ScreenFacts f;
    f.screen = Screen::size();
    f.mode = Screen::window_mode();
    // With a negative mode the window is not measured and its size is reported as 0 by 0.
    f.window = f.mode < 0 ? Vec2i{0, 0} : Screen::window_size();
    // Rounds to the nearest whole percent where a cast would cut: 1.25 gives 125, and a product of
    // 109.99 gives 110, not 109.
    f.ui_percent = int(std::lround(UiScale::saved_factor() * 100.0f));
    f.language = TranslationServer::locale();
    return f;
}

// The shade is added first so that it lies under the card. The centring container covers the
// screen too, so it ignores the mouse and lets clicks beside the card through to the shade. The
// card's minimum height is 0: it grows with what the caller puts in the returned column.
VBoxContainer* FeedbackForm::build_frame(CanvasLayer* layer, const char* card_name) {
    auto* shade = layer->make_child<ColorRect>("Shade", Color(0, 0, 0, SHADE_ALPHA));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    shade->set_mouse_filter(MouseFilter::STOP);
    auto* center = layer->make_child<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto* card = center->make_child<PanelContainer>(card_name);
    Cards::paper(card);
    card->set_custom_minimum_size({float(WIDTH), 0.0f});
    auto* column = card->make_child<VBoxContainer>("Column");
    column->set_separation(6);
    column->add_child(Cards::stripe(Palette::ACCENT));
    return column;
}

void FeedbackForm::ready() {
    _client = std::make_unique<HttpClient>(tree());
    VBoxContainer* column = build_frame(this, "FeedbackCard");

    auto* heading = column->make_child<Label>("Heading", tr("FEEDBACK_TITLE"));
    Fonts::as_heading(heading);
    heading->add_theme_font_size_override("font_size", Fonts::TITLE);
    heading->add_theme_color_override("font_color", Palette::HEAD);
    heading->set_autowrap(true);

    auto* kinds = column->make_child<HBoxContainer>("Kinds");
    kinds->set_separation(6);
    _bug = kinds->make_child<Button>("Kind_bug", tr("FEEDBACK_KIND_BUG"));
    _idea = kinds->make_child<Button>("Kind_idea", tr("FEEDBACK_KIND_IDEA"));
    _bug->pressed.connect(this, [this] { set_kind("bug"); });
    _idea->pressed.connect(this, [this] { set_kind("idea"); });

    _message = column->make_child<TextEdit>("Message");
    _message->set_placeholder(tr("FEEDBACK_PLACEHOLDER"));
    _message->set_custom_minimum_size({0.0f, float(MESSAGE_MIN_HEIGHT)});
    _message->add_theme_font_size_override("font_size", Fonts::TEXT);
    Cards::paper_field(_message);

    _contact = column->make_child<LineEdit>("Contact");
    _contact->set_placeholder(tr("FEEDBACK_CONTACT"));
    _contact->add_theme_font_size_override("font_size", Fonts::TEXT);
    Cards::paper_field(_contact);

    _attach = column->make_child<CheckBox>("Attach", tr("FEEDBACK_ATTACH"));
    _attach->set_pressed_no_signal(true);
    _attach->add_theme_font_size_override("font_size", Fonts::TEXT);
    // The text has a colour for each of these states; all four are set, or it would change colour
    // on hover or press.
    for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color"})
        _attach->add_theme_color_override(c, Palette::INK);

    _status = column->make_child<Label>("Status");
    _status->set_autowrap(true);
    _status->add_theme_font_size_override("font_size", Fonts::CAPTION);
    _status->add_theme_color_override("font_color", Palette::MUTED);

    auto* buttons = column->make_child<HBoxContainer>("Buttons");
    buttons->set_alignment(BoxAlignment::END);
    buttons->set_separation(6);
    _close = buttons->make_child<Button>("Close", tr("FEEDBACK_CLOSE"));
    Cards::plain_button(_close);
    _send = buttons->make_child<Button>("Send", tr("FEEDBACK_SEND"));
    Cards::main_button(_send);
    _close->pressed.connect(this, [this] { close(); });
    _send->pressed.connect(this, [this] { send(); });
    // Comes last because it styles the two kind buttons. A kind chosen before ready() takes effect
    // on them here.
    set_kind(_kind);
}

void FeedbackForm::unhandled_input(const InputEvent& event) {
    // Modal: keys the fields did not take go no further.
    if (event.type() == InputEventType::KEY) Input::set_input_as_handled();
}

// Anything but "idea" becomes "bug", so _kind holds one of two values and _kind_text() builds one
// of the two keys used on the buttons. Before ready() the buttons are null and just the value is
// stored.
void FeedbackForm::set_kind(const String& kind) {
    _kind = kind == "idea" ? "idea" : "bug";
    if (!_bug || !_idea) return;
    if (_kind == "bug") {
        Cards::main_button(_bug);
        Cards::plain_button(_idea);
    } else {
        Cards::plain_button(_bug);
        Cards::main_button(_idea);
    }
}

String FeedbackForm::_kind_text() const {
    const String key = String("FEEDBACK_KIND_") + upper(_kind);
    return TranslationServer::tr(key);
}

// Built anew on each call, so it tells the state of the game at sending time. Before ready() there
// is no switch and the facts are given.
String FeedbackForm::facts() const {
    if (_attach && !_attach->is_pressed()) return String();
    String out = "version " + FeedbackPost::version() + "\n";
    GameClock fresh;  // the clock at the start of a new game when none runs
    const GameClock* clock = game_clock() ? game_clock() : &fresh;
    char line[160];
    // snprintf stops at the buffer's 160 bytes, closing zero included, so a long season name would
    // be cut. The hour is padded to two digits: 6 prints as "06:00".
    std::snprintf(line, sizeof line, "day %d (year %d, %s, day %d, %02d:00)\n", clock->total_days, clock->year,
                  clock->season().c_str(), clock->day_of_month, clock->hour);
    out += line;
    out += FeedbackPost::system(screen_facts());
    const std::vector<String> errors = FeedbackPost::recent_errors();
    if (!errors.empty()) {
        out += "\nerrors:";
        for (const String& e : errors) out += "\n" + e;
    }
    // The scrub comes last so that it covers the error lines as well as the facts above them.
    return CrashReport::scrub(out);
}

void FeedbackForm::send() {
    if (!_send || _send->is_disabled()) return;
    // Trimming serves just this test, so a message of blanks counts as empty. What is sent further
    // down is the text as typed.
    if (FeedbackPost::trim(_message->text()).empty()) {
        _status->set_text(tr("FEEDBACK_EMPTY"));
        return;
    }
    Dictionary values;
    values.set("type", _kind_text());
    values.set("message", _message->text());
    values.set("contact", _contact->text());
    values.set("info", facts());
    const HttpFields fields = FeedbackPost::form_fields(values);
    if (fields.empty()) {
        _mail_fallback();
        return;
    }
    // Disabled before post(), so a second press during the request returns at the top of send().
    // _on_result() and _mail_fallback() enable it again.
    _send->set_disabled(true);
    _status->set_text(tr("FEEDBACK_SENDING"));
    if (!FeedbackPost::post(*_client, fields, this, [this](const HttpResult& r) { _on_result(r); },
                            FeedbackPost::form_timeout))
        _mail_fallback();
}

// On success the message is emptied, so another press meets the empty check and does not post the
// same text twice; the kind and the contact stay. On failure the message is kept, as the mail is
// built from it.
void FeedbackForm::_on_result(const HttpResult& result) {
    _send->set_disabled(false);
    if (FeedbackPost::is_success(result)) {
        _status->set_text(tr("FEEDBACK_THANKS"));
        _message->set_text("");
        return;
    }
    log_info("FeedbackForm: the post failed (%d %s); offering the mail", result.status, result.error.c_str());
    _mail_fallback();
}

// The contact joins the body, under its label, if it holds more than blanks. The scrub runs over
// the whole body, typed text included. Send is enabled here because send() can arrive with it
// disabled, after a post() that did not start.
void FeedbackForm::_mail_fallback() {
    String body = _message->text();
    if (!FeedbackPost::trim(_contact->text()).empty()) body += "\n\n" + tr("FEEDBACK_CONTACT") + ": " + _contact->text();
    body += "\n\n" + facts();
    const String subject = FeedbackPost::subject(_kind_text());
    const bool opened = FeedbackPost::open_mail(FeedbackPost::mail_link(subject, CrashReport::scrub(body)));
    _send->set_disabled(false);
    const String key = opened ? "FEEDBACK_MAILED" : "FEEDBACK_NO_MAIL";
    _status->set_text(TranslationServer::format(TranslationServer::tr(key), {{"email", FeedbackPost::address()}}));
}

// The callback of a running post captures this form, so requests are cancelled before it is queued
// for freeing.
void FeedbackForm::close() {
    if (_client) _client->cancel_all();
    queue_free();
}

}  // namespace jv
