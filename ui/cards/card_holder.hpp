#pragma once
// CardHolder: the overlay layer that shows one kind of modal card over a dimmed screen. The story
// cards, the festival, event and request cards each have one, children of the play screen under
// fixed names; at most one card of the family is on screen, and a card that arrives while another
// is shown waits in its holder's queue, first in, first out.
//
// What every holder shares: the dim (black at 0.55, taking all pointer input), the pause of the
// clock while a card is shown and the speed given back on closing (only when the speed is still 0,
// so a speed the player chose meanwhile stays), the release of the queues once a frame in the
// order the play screen creates the holders, the centring (clamped 4 px from the screen's edges; a
// card taller than the screen scrolls its body), and the keys: while a card is shown every key
// press stops here, after the cancel key has done what the holder says.
//
// A card is built anew whenever it changes. The card being replaced is taken out of the tree at
// once and freed at the end of the frame, so a button may rebuild its own card from its signal.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/texture.hpp"
#include "ui/kit/open_query.hpp"

namespace jv {

class Button;
class ColorRect;
class Container;
class Control;
class HBoxContainer;
class Label;
class ScrollContainer;
class VBoxContainer;

class CardHolder : public CanvasLayer, public OpenQuery {
public:
    static constexpr int LAYER = 11;
    static constexpr float DIM_ALPHA = 0.55f;
    static constexpr Color DIM_COLOR{0.0f, 0.0f, 0.0f, DIM_ALPHA};
    static constexpr float SCREEN_MARGIN = 4.0f;
    static constexpr float MIN_ROOM = 40.0f;
    static constexpr int COLUMN_SPACING = 6;
    static constexpr int ROW_SPACING = 12;

    explicit CardHolder(std::string name, int layer = LAYER, float content_width = 280.0f);
    ~CardHolder() override;

    bool is_open() const override { return _card != nullptr; }
    // Takes the card away, hides the dim and gives the clock back; harmless with nothing shown.
    void close();
    // Elements waiting in the queue.
    virtual int queued() const { return 0; }

    Control* card() const { return _card; }
    ColorRect* dim() const { return _dim; }
    float content_width() const { return _content_width; }
    bool paused_clock() const { return _paused; }
    int speed_before() const { return _speed_before; }
    // Cards put on screen (a rebuild of the one shown does not count) and cards the player left.
    int opened_count = 0;
    int answered_count = 0;

    // The interface area in virtual pixels.
    Vec2 screen_size() const;
    // Sizes the card to its minimum (its scrolling body fitted to the screen) and centres it.
    void centre();

    // The picture of a data name in a packaged folder ("assets/ui/event_art"), none for a name that
    // is not a picture name (logged once per name).
    static TextureRef art(const std::string& folder, const std::string& name);
    // A panel named "Picture" (paper, 1 px edge, radius 3, margin 3; a soft shadow when asked)
    // holding the picture kept in aspect inside `box`, nearest pixel; none without a picture.
    static std::unique_ptr<Control> picture_frame(const TextureRef& picture, Vec2 box, bool shadow);

    // ---- building blocks shared by the cards ----
    static Label* add_text(Container* parent, const std::string& text, int size, Color color, float wrap_width,
                           const char* name = nullptr);
    static Label* add_title(Container* parent, const std::string& text, int size);
    // An icon of a resource kind at `px` square (its picture kept in aspect, nearest pixel, tinted;
    // the drawn figure when the kind has no picture), or a picture given directly.
    static std::unique_ptr<Control> icon(const std::string& kind, float px, Color tint = Color(1, 1, 1, 1));
    static std::unique_ptr<Control> icon_of(const TextureRef& picture, float px, Color tint = Color(1, 1, 1, 1));
    static Button* add_button(Container* parent, const std::string& name, const std::string& text, bool main,
                              int size);

    void ready() override;
    void process(double delta) override;
    void input(const InputEvent& event) override;

protected:
    // Opens the first waiting element; false when nothing waits. Called only when no card of the
    // family is shown.
    virtual bool _release_next() { return false; }
    // The cancel key while a card is shown.
    virtual void _cancel() {}
    // A press of a mouse button (or a tap) on the dim.
    virtual void _dim_pressed() {}
    // After the card has gone (close): the holder's own state of the card on show.
    virtual void _forget() {}

    // Another holder of the family shows a card.
    bool _other_open() const;
    // Steps 2 and 3 of an opening: the card on show detached, a new paper card named `name` with
    // its column and stripe; returns the column.
    VBoxContainer* _new_card(const std::string& name, Color stripe);
    // A scrolling area under `parent` whose body (returned) is what scrolls when the card is
    // taller than the screen.
    VBoxContainer* _scrolled(Container* parent, int spacing);
    // The row of the event, festival and request cards: the framed picture (when there is one) and
    // the content box of the holder's width; returns the box.
    VBoxContainer* _picture_row(Container* parent, std::unique_ptr<Control> picture, int spacing);
    // Steps 4 to 6: the dim shown, the clock paused, the card centred at the frame's end.
    void _show();
    // Pauses the clock unless this holder already did or it stands.
    void _pause();
    void _give_back();

    Control* _card = nullptr;
    ScrollContainer* _scroll = nullptr;
    VBoxContainer* _scroll_body = nullptr;

private:
    void _detach_card();
    void _fit_dim();

    ColorRect* _dim = nullptr;
    float _content_width = 280.0f;
    bool _paused = false;
    int _speed_before = 1;
    bool _centre_queued = false;
    Vec2 _last_screen;
};

}  // namespace jv
