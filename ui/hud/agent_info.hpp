#pragma once
// AgentInfo: an overlay over the whole play screen that takes no clicks. It names the walker under
// the pointer in a small tag that follows the pointer; it answers which walker lies under a screen
// point (`agent_at`, for the inspector's clicks and the long-press tips); and it owns the icon
// legend, a centred panel explaining every activity icon and listing each kind's day.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "ui/kit/touch_tips.hpp"

namespace jv {

class Agent;
class Button;
class Label;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;

class AgentInfo : public Control, public AgentPicker {
public:
    static constexpr float ICON_SIZE = 16.0f;
    static constexpr float TOP_BAR_ROOM = 32.0f;
    static constexpr float TIME_WIDTH = 62.0f;
    static constexpr float DOCK_ROOM = 76.0f;

    struct LegendRow {
        std::string_view activity;
        std::string_view key;
    };
    struct LegendKind {
        std::string_view kind;
        std::vector<LegendRow> rows;
    };
    static const std::vector<LegendKind>& LEGEND();
    // The words of a routine activity: "ACT_EAT_MONK" / "ACT_SLEEP_MONK" for monks, else "ACT_" + it.
    static String day_word_key(const String& kind, const String& activity);
    // "WHO_" + kind with its placeholders filled with nothing and the ends trimmed.
    static String heading_text(const String& kind);

    AgentInfo();
    void ready() override;
    void process(double delta) override;

    Object* agent_at(Vec2 screen) const override;
    bool is_legend_open() const;
    void toggle_legend();
    void show_page(const String& page);

    Agent* hovered() const;
    Label* tag() const { return _tag; }
    PanelContainer* legend() const { return _legend; }
    Control* icons_page() const { return _icons_page; }
    Control* day_page() const { return _day_page; }

    // Places the tag for a pointer at `at` (interface pixels) on an `area`.
    static Vec2 tag_spot(Vec2 at, Vec2 tag_size, Vec2 area);

private:
    void _build_legend();
    void _fit_legend();
    void _icon_line(Control* parent, const String& activity, const String& words);

    Label* _tag = nullptr;
    WeakRef<Agent> _hovered;
    PanelContainer* _legend = nullptr;
    ScrollContainer* _scroll = nullptr;
    Control* _icons_page = nullptr;
    Control* _day_page = nullptr;
    Button* _tab_icons = nullptr;
    Button* _tab_day = nullptr;
    Control* _hint = nullptr;
    Control* _head = nullptr;
    std::string _shown_tag;
    std::vector<Connection> _links;
};

}  // namespace jv
