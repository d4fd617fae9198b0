#pragma once
// FeedbackForm: the player's bug report or idea for the makers. A modal layer (30, running while
// the game is paused): a shade over the screen and the paper card "FeedbackCard" with the kind,
// the message, a contact, the switch that attaches the game's facts, a status line, Close and
// Send. Send posts the form to the balance's form address; when that is not configured or the
// post fails it prepares a mail in the system's mail program instead.

#include <memory>
#include <string>

#include "engine/render/canvas_layer.hpp"
#include "systems/save/feedback_post.hpp"

namespace jv {

class Button;
class CheckBox;
class Label;
class LineEdit;
class TextEdit;
class VBoxContainer;

class FeedbackForm : public CanvasLayer {
public:
    static constexpr const char* NAME = "FeedbackForm";
    static constexpr int LAYER = 30;
    static constexpr int WIDTH = 300;
    static constexpr int MESSAGE_MIN_HEIGHT = 84;
    static constexpr float SHADE_ALPHA = 0.55f;

    FeedbackForm();
    ~FeedbackForm() override;
    void ready() override;
    void unhandled_input(const InputEvent& event) override;

    // Sends the form, or takes the mail fallback.
    void send();
    // The facts text (scrubbed), or empty text when the attach switch is off.
    String facts() const;
    void close();
    // "bug" or "idea".
    const String& kind() const { return _kind; }
    void set_kind(const String& kind);
    // Adds the form to the play screen `shell` unless a child "FeedbackForm" is there already;
    // returns the form on it.
    static FeedbackForm* open_on(Node* shell);
    // The facts of the screen the game runs on, for reports.
    static ScreenFacts screen_facts();

    // A modal card's frame on `layer`: the shade that catches every click and, centred, the paper
    // card `card_name` (WIDTH wide) with its accent stripe; returns the card's column.
    static VBoxContainer* build_frame(CanvasLayer* layer, const char* card_name);

    // ---- the controls ----
    Button* _bug = nullptr;
    Button* _idea = nullptr;
    TextEdit* _message = nullptr;
    LineEdit* _contact = nullptr;
    CheckBox* _attach = nullptr;
    Label* _status = nullptr;
    Button* _close = nullptr;
    Button* _send = nullptr;

private:
    void _on_result(const HttpResult& result);
    void _mail_fallback();
    String _kind_text() const;

    String _kind = "bug";
    std::unique_ptr<HttpClient> _client;
};

}  // namespace jv
