/*
 * Shows the player a crash report and passes it on. The constructor settles the report text,
 * ready() builds the controls, and send() turns the note and the report into a bug post. The
 * answer returns through _on_result(), which thanks the player or hands over to _mail_fallback();
 * both ways end in _close_only(). The flag set there changes what Skip means: before it Skip
 * deletes the pending report, after it Skip just closes. ready() has to run before send(), since
 * it makes the client and the controls.
 */
#include "ui/front/crash_card.hpp"

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/text_edit.hpp"
#include "systems/save/crash_report.hpp"
#include "ui/front/feedback_form.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {
String tr(const char* key) { return TranslationServer::tr(key); }
}  // namespace

// An empty `report` takes the pending one as stored, while a given text is scrubbed here. Making
// the card is enough to set `asked`, even if it is not shown afterwards.
CrashCard::CrashCard(String report) : CanvasLayer(NAME, LAYER) {
    set_process_mode(ProcessMode::ALWAYS);
    CrashReport::asked = true;
    _report = report.empty() ? CrashReport::pending() : CrashReport::scrub(report);
}

CrashCard::~CrashCard() = default;

void CrashCard::ready() {
    // Made here and not in the constructor because the client needs the tree the card has been
    // added to.
    _client = std::make_unique<HttpClient>(tree());
    // The frame takes its width from FeedbackForm::WIDTH, the report box below from this class's
    // WIDTH. Both are 300 and must change together, or the box no longer matches the card.
    VBoxContainer* column = FeedbackForm::build_frame(this, "CrashCard");
    column->set_separation(4);  // with the report shown it still fits a phone's short screen

    auto* title = column->make_child<Label>("Title", tr("CRASH_TITLE"));
    Fonts::as_heading(title);
    title->add_theme_font_size_override("font_size", Fonts::TITLE);
    title->add_theme_color_override("font_color", Palette::HEAD);
    title->set_autowrap(true);

    auto* ask = column->make_child<Label>("Ask", tr("CRASH_ASK"));
    ask->set_autowrap(true);
    ask->add_theme_font_size_override("font_size", Fonts::TEXT);
    ask->add_theme_color_override("font_color", Palette::INK);

    _note = column->make_child<LineEdit>("Note");
    _note->set_placeholder(tr("CRASH_NOTE_HINT"));
    _note->add_theme_font_size_override("font_size", Fonts::TEXT);
    Cards::paper_field(_note);

    _show = column->make_child<Button>("ShowReport", tr("CRASH_SHOW"));
    _show->set_flat(true);
    _show->set_text_alignment(TextAlign::LEFT);
    _show->add_theme_font_size_override("font_size", Fonts::CAPTION);
    _show->add_theme_color_override("font_color", Palette::ACCENT);
    _show->pressed.connect(this, [this] { toggle_report(); });

    _report_box = column->make_child<TextEdit>("Report");
    _report_box->set_text(_report);
    _report_box->set_caret(0);  // the report's head in view
    _report_box->set_editable(false);
    // The card's whole width inside its margins.
    _report_box->set_custom_minimum_size({float(WIDTH - 2 * Cards::MARGIN_SIDE), float(REPORT_MIN_HEIGHT)});
    _report_box->add_theme_font_size_override("font_size", Fonts::BADGE);
    Cards::paper_field(_report_box);
    _report_box->set_visible(false);

    _status = column->make_child<Label>("Status");
    _status->set_visible(false);  // takes room only once it has something to say
    _status->set_autowrap(true);
    _status->add_theme_font_size_override("font_size", Fonts::CAPTION);
    _status->add_theme_color_override("font_color", Palette::MUTED);

    auto* buttons = column->make_child<HBoxContainer>("Buttons");
    buttons->set_alignment(BoxAlignment::END);
    buttons->set_separation(6);
    _skip = buttons->make_child<Button>("Skip", tr("CRASH_SKIP"));
    Cards::plain_button(_skip);
    _send = buttons->make_child<Button>("Send", tr("CRASH_SEND"));
    Cards::main_button(_send);
    _skip->pressed.connect(this, [this] { skip(); });
    _send->pressed.connect(this, [this] { send(); });
}

// Clicks are already stopped by the frame's shade, so key events are what is left to catch.
void CrashCard::unhandled_input(const InputEvent& event) {
    // Modal: it closes only through its own buttons.
    if (event.type() == InputEventType::KEY) Input::set_input_as_handled();
}

// The box is flipped first and the button's text follows its new state: a hidden box appears and
// the button then reads CRASH_HIDE.
void CrashCard::toggle_report() {
    if (!_report_box) return;
    _report_box->set_visible(!_report_box->is_visible());
    _show->set_text(tr(_report_box->is_visible() ? "CRASH_HIDE" : "CRASH_SHOW"));
}

// Before ready() there is no note field and the note counts as empty. A note of blanks trims to
// nothing and becomes "-", so the tag is followed by some text either way.
String CrashCard::message() const {
    const String note = _note ? FeedbackPost::trim(_note->text()) : String();
    return FeedbackPost::tagged(tr("CRASH_TAG"), note.empty() ? String("-") : note);
}

// A disabled Send means a post is under way or over, so further calls return at once. Nothing in
// this card enables it again: there is one post, then the mail.
void CrashCard::send() {
    if (!_send || _send->is_disabled()) return;
    // The report may come from an older build's file: scrubbed again before it leaves.
    _report = CrashReport::scrub(_report);
    Dictionary values;
    values.set("type", tr("FEEDBACK_KIND_BUG"));
    values.set("message", message());
    values.set("contact", "");
    values.set("info", _report);
    // Skip is locked along with Send, since a click on it in the middle of a post would delete the
    // pending report and free the card. _close_only() unlocks Skip on either outcome.
    _send->set_disabled(true);
    _skip->set_disabled(true);
    const HttpFields fields = FeedbackPost::form_fields(values);
    // Empty fields skip post() through the ||. That case and a post() that returns false both go
    // to the mail at once, without waiting for a result.
    if (fields.empty() || !FeedbackPost::post(*_client, fields, this, [this](const HttpResult& r) { _on_result(r); },
                                              FeedbackPost::card_timeout)) {
        _mail_fallback();
        return;
    }
    _say(tr("FEEDBACK_SENDING"));
}

// Success deletes the pending report here, so closing the card afterwards has nothing left to
// delete. A failure leaves it stored.
void CrashCard::_on_result(const HttpResult& result) {
    if (FeedbackPost::is_success(result)) {
        CrashReport::clear_pending();
        _say(tr("FEEDBACK_THANKS"));
        _close_only();
        return;
    }
    log_info("CrashCard: the post failed (%d %s); offering the mail", result.status, result.error.c_str());
    _mail_fallback();
}

// The message and the report are joined first and scrubbed as one text. Whether or not the mail
// opens, the status text is given the address.
void CrashCard::_mail_fallback() {
    const String subject = FeedbackPost::subject(tr("CRASH_TAG"));
    const String body = CrashReport::scrub(message() + "\n\n" + _report);
    const bool opened = FeedbackPost::open_mail(FeedbackPost::mail_link(subject, body));
    const String key = opened ? "CRASH_MAILED" : "FEEDBACK_NO_MAIL";
    _say(TranslationServer::format(TranslationServer::tr(key), {{"email", FeedbackPost::address()}}));
    // The report stays on disk: it is offered again at the next start.
    _close_only();
}

void CrashCard::_say(const String& text) {
    _status->set_text(text);
    _status->set_visible(!text.empty());
}

// Skip may be unlocked here because the flag is set: without it the click would delete the report
// that the mail path keeps.
void CrashCard::_close_only() {
    _closes_only = true;
    _skip->set_text(tr("FEEDBACK_CLOSE"));
    _skip->set_disabled(false);
}

// Requests are cancelled before the card is queued for freeing, because the callback of a running
// post captures this card.
void CrashCard::skip() {
    if (!_closes_only) CrashReport::clear_pending();
    if (_client) _client->cancel_all();
    queue_free();
}

}  // namespace jv
