#pragma once
// CrashCard: offers the report of a run that closed by itself. Shown at most once a run (it sets
// `CrashReport::asked`) on layer 30, running while the game is paused: a shade and the paper card
// "CrashCard" with the title, the ask, a note field, the report behind "ShowReport", a status line,
// Skip and Send. Send posts the report as a bug (the form's fields); when that is not configured
// or fails it prepares a mail and keeps the report for the next start. Skip deletes the report.

#include <memory>

#include "engine/render/canvas_layer.hpp"
#include "systems/save/feedback_post.hpp"

namespace jv {

class Button;
class Label;
class LineEdit;
class TextEdit;

class CrashCard : public CanvasLayer {
public:
    static constexpr const char* NAME = "CrashReport";
    static constexpr int LAYER = 30;
    static constexpr int WIDTH = 300;
    static constexpr int REPORT_MIN_HEIGHT = 120;

    // `report` empty: the pending report.
    explicit CrashCard(String report = {});
    ~CrashCard() override;
    void ready() override;
    void unhandled_input(const InputEvent& event) override;

    // "[" CRASH_TAG "] " and the note, trimmed, or "-".
    String message() const;
    void send();
    void skip();
    void toggle_report();
    const String& report() const { return _report; }

    // ---- the controls ----
    LineEdit* _note = nullptr;
    Button* _show = nullptr;
    TextEdit* _report_box = nullptr;
    Label* _status = nullptr;
    Button* _skip = nullptr;
    Button* _send = nullptr;

private:
    void _on_result(const HttpResult& result);
    void _mail_fallback();
    // After a send or a mail: Skip reads "Close" and only closes.
    void _close_only();
    void _say(const String& text);

    String _report;
    bool _closes_only = false;
    std::unique_ptr<HttpClient> _client;
};

}  // namespace jv
