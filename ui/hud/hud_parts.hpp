#pragma once
// The play screen's children that other parts of the game build out: the windows, cards, lesson
// overlay, hover tag, calendar, goals, notices, quest, small overlay widgets and the save node. Each
// stands under its fixed name with the operations the play screen calls and the least behaviour
// those need; the visible ones show their title and a muted "not built yet" line.

#include <array>
#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "ui/hud/agent_info.hpp"
#include "ui/hud/calendar_panel.hpp"
#include "ui/hud/day_breakdown.hpp"
#include "ui/kit/touch_tips.hpp"

namespace jv {

struct Village;

// Anything that can say whether it is open.
class OpenQuery {
public:
    virtual ~OpenQuery() = default;
    virtual bool is_open() const = 0;
};

// A titled paper panel with a muted "HUD_NOT_BUILT" line.
class HudPlaceholder : public PanelContainer {
public:
    HudPlaceholder(std::string name, const std::string& title_key);
    Label* title() const { return _title; }

private:
    Label* _title = nullptr;
};

// The in-game menu's layer (26): opens and closes.
class GameMenuLayer : public CanvasLayer, public OpenQuery {
public:
    static constexpr int LAYER = 26;
    GameMenuLayer();
    void ready() override;
    bool is_open() const override { return _open; }
    void open();
    void close();
    void go_back() { close(); }

private:
    bool _open = false;
    Control* _panel = nullptr;
};

// The story cards' holder (layer 12). Escape closes only the petition card.
class EraCards : public CanvasLayer, public OpenQuery {
public:
    EraCards() : CanvasLayer("EraCards", 12) {}
    bool is_open() const override { return _open; }
    void on_escape() {
        if (_open && _petition) _open = false;
    }
    // Shows a card (the story data drives this once the cards exist).
    void show_card(bool petition) {
        _open = true;
        _petition = petition;
    }

private:
    bool _open = false;
    bool _petition = false;
};

// A queued card's holder (festival, event, request; layer 11).
class CardHolder : public CanvasLayer, public OpenQuery {
public:
    explicit CardHolder(std::string name) : CanvasLayer(std::move(name), 11) {}
    bool is_open() const override { return false; }
};

// A window or panel of the play screen's own layer that opens, closes and clears.
class HudWindow : public Control, public OpenQuery {
public:
    explicit HudWindow(std::string name) : Control(std::move(name)) {
        set_mouse_filter(MouseFilter::IGNORE);
        set_visible(false);
    }
    bool is_open() const override { return _open; }
    void open() { _open = true; }
    void close() { _open = false; }
    void clear() { _open = false; }

private:
    bool _open = false;
};

}  // namespace jv
