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
#include "ui/cards/card_holder.hpp"
#include "ui/cards/era_cards.hpp"
#include "ui/kit/open_query.hpp"
#include "ui/kit/touch_tips.hpp"

namespace jv {

struct Village;

// A titled paper panel with a muted "HUD_NOT_BUILT" line.
class HudPlaceholder : public PanelContainer {
public:
    HudPlaceholder(std::string name, const std::string& title_key);
    Label* title() const { return _title; }

private:
    Label* _title = nullptr;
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
