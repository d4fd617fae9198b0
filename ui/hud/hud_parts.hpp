#pragma once
// The play screen's children that other parts of the game build out: the windows, cards, lesson
// overlay, hover tag, calendar, goals, notices, quest, small overlay widgets and the save node. Each
// stands under its fixed name with the operations the play screen calls and the least behaviour
// those need; the visible ones show their title and a muted "not built yet" line.

#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "ui/kit/touch_tips.hpp"

namespace jv {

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

// The management windows: a window and the row of buttons that spreads out on phones.
class ManageWindows : public HudWindow {
public:
    ManageWindows() : HudWindow("ManageWindows") {}
    bool is_spread() const { return _spread; }
    void spread() { _spread = true; }
    void fold_row() { _spread = false; }

private:
    bool _spread = false;
};

// The hover name tag: says whether a walker stands under a point (none until walkers are drawn).
class AgentInfo : public Control, public AgentPicker {
public:
    AgentInfo() : Control("AgentInfo") { set_mouse_filter(MouseFilter::IGNORE); }
    Object* agent_at(Vec2) const override { return nullptr; }
};

// The calendar panel at the top of the right column: title (fold button), year line, days chip.
class CalendarPanel : public VBoxContainer {
public:
    CalendarPanel();
    // Puts `row` right under the year line.
    void add_under_year(Control* row);
    void set_reward_shown(bool on) { _reward_shown = on; }
    bool reward_shown() const { return _reward_shown; }
    // The widest of its contents on one line.
    float widest_width() const;
    void fit_title_to(float width);

    Signal<bool> folded_changed;
    Button* _fold = nullptr;
    Label* _days_chip = nullptr;

private:
    Label* _year = nullptr;
    bool _reward_shown = false;
};

// The tooltip texts of the funds, faith and food readouts; for now their headings alone.
class DayBreakdown {
public:
    using TrFn = std::function<std::string(const std::string&)>;
    static std::string funds(const TrFn& tr_of);
    static std::string faith(const TrFn& tr_of, double monk_faith_per_day);
    static std::string food(const TrFn& tr_of);
};


}  // namespace jv
