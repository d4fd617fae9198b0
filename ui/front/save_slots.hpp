#pragma once
// SaveSlots: the page that lists the save slots as cards, each with its shot of the map, the real
// date and time of saving, the game date and a line of facts, and offers per slot what the mode
// allows: loading and deleting in the load mode, saving into a numbered slot in the save mode.
// Loading over the running game (when asked for), deleting and overwriting go through a question
// first. The page neither loads nor saves: it announces the player's choice and its host acts.
//
// The page keeps no slot state of its own: every `refresh` reads the slot files again, and each
// card reads its shot from the user folder itself (size-capped, never cached), so a new save shows
// its new picture.

#include <array>
#include <functional>
#include <map>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/box_container.hpp"

namespace jv {

class Button;
class GridContainer;
class Label;
class PanelContainer;
class ScrollContainer;

class SaveSlots : public VBoxContainer {
public:
    enum class Mode { LOAD, SAVE };

    static constexpr const char* NODE_NAME = "SaveSlots";
    static constexpr Vec2i SHOT_SIZE{128, 72};
    static constexpr int TEXT_WIDTH = 136;
    static constexpr int BACK_WIDTH = 105;
    static constexpr int ASK_WIDTH = 240;
    static constexpr int SEPARATION = 8;
    // Room above a card's content.
    static constexpr int TOP_ROOM = 8;
    // A shot file bigger than this is not read.
    static constexpr int64_t MAX_SHOT_BYTES = 4 << 20;
    static constexpr std::array<const char*, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Refusal reason -> text key; any other reason reads as an event.
    static const std::map<String, String>& BUSY_KEYS();
    static String busy_key(const String& reason);

    SaveSlots();

    // Set by the host before the page is shown.
    Mode mode = Mode::LOAD;
    String busy;
    bool ask_before_load = false;

    Signal<> back_pressed;
    Signal<const String&> load_requested;
    Signal<const String&> save_requested;

    // The news line; "" hides it.
    void say(const String& text);
    // Rebuilds every card from the slot files.
    void refresh();

    // "SLOT_AUTO", or "SLOT_N" filled with the slot name.
    static String slot_name(const String& slot);
    // "7 Mar 2026 · 14:05" from "2026-03-07T14:05:09"; "?" for a text too short or not digits.
    static String saved_when(const String& local);
    // The name of the map card with that id, the id itself when there is none.
    static String map_name(const String& id);

    void ready() override;

    // ---- for tests and the gallery ----
    Control* card(const String& slot) const;
    bool asking() const;

private:
    std::unique_ptr<Control> _make_card(const String& slot);
    std::unique_ptr<Control> _make_shot(const String& slot, bool used);
    void _ask(const String& question, const String& yes_text, std::function<void()> action);
    void _close_question();
    // The scroll area as tall as the cards, or as the room left on a short screen.
    void _fit_scroll();

    Label* _busy_line = nullptr;
    Label* _news = nullptr;
    ScrollContainer* _scroll = nullptr;
    GridContainer* _grid = nullptr;
    PanelContainer* _ask_card = nullptr;
    Label* _ask_text = nullptr;
    Button* _ask_yes = nullptr;
    Button* _ask_no = nullptr;
    std::function<void()> _yes_action;
};

}  // namespace jv
