#pragma once
// BuildMenu: the build dock, the layer "BuildMenu" under the world root, drawn above the map. Its
// bottom bar ("BottomBar", holding the row "Items") carries the zone tabs, the road, side gate,
// demolish and move tools and the map overlay button; a tab opens the tray ("Tray", directly under
// the layer) with the cards of that zone's buildings, some gathered behind a group card. The dock
// asks for tools on the event bus and shows the tool in hand; it follows the era and the unlocks,
// answers where its top edge lies (`top_y`) and the tooltip of a tool or building (`tooltip_for`).
// On short phone screens it drops its words and steps aside while a tool is in hand, before the
// temple is founded, or while the guide talks about something else.
//
// Data: balance "build_menu" (building ids in dock order), "unlocks", "roads", "gates", "kitchen",
// "calm", "demolish_refund_pct", "construction_days"; each building's "zone", "group", "era",
// "cost", "build_days", "stages", capacities and calm keys.
// Listens: build_tool_changed, era_changed, building_unlocks_changed,
// calm_overlay_visibility_changed, overlay_mode_changed. Announces: build_tool_requested,
// build_tray_changed, calm_overlay_toggle_requested.
//
// Node names the guide points at: "Zone_<zone>", "Tool_<tool>", "Tool_map", "Card_<building id>".

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/input/key.hpp"
#include "engine/render/canvas_layer.hpp"
#include "ui/kit/tip_row.hpp"

namespace jv {

class Button;
class Control;
class HBoxContainer;
class Label;
class PanelContainer;
class TipButton;

class BuildMenu : public CanvasLayer {
public:
    static constexpr int LAYER = 8;
    static constexpr const char* NODE_NAME = "BuildMenu";
    static constexpr std::array<const char*, 4> ZONES{"sanghawas", "buddhawas", "thoranee", "any"};
    static constexpr std::array<Keycode, 4> ZONE_KEYS{'z', 'x', 'c', 'v'};
    static constexpr std::array<const char*, 4> ZONE_KEY_NAMES{"Z", "X", "C", "V"};
    static constexpr std::array<const char*, 4> TOOLS{"road", "gate", "demolish", "move"};
    static constexpr Keycode MOVE_KEY = 'm';
    static constexpr Vec2 CARD_SIZE{64, 68};
    static constexpr float BACK_CARD_SHARE = 0.6f;
    static constexpr float SYMBOL_MAX_WIDTH = 16;
    static constexpr float COIN_SIZE = 11;
    static constexpr int TRAY_GAP = 2;
    static constexpr int DOCK_GAP = 4;
    static constexpr double REPORT_SECONDS = 0.5;
    // The overlay button's tooltip per overlay mode ("calm" for any other).
    static constexpr const char* OVERLAY_TIPS[][2] = {{"clean", "OVERLAY_CLEAN"}, {"access", "OVERLAY_ACCESS"}};

    BuildMenu();
    ~BuildMenu() override;

    void ready() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

    // Opens that zone's row, or closes the tray when it is the open one ("" closes it).
    void toggle_zone(const String& zone);
    // Shows one group's row of the open zone; "" goes back to the zone's row.
    void open_group(const String& group);
    // The dock's top edge on screen (interface pixels): the visible height while the bar is
    // hidden, the tray's top while the tray shows, else the bar's top.
    float top_y() const;
    // The tooltip text of a tool ("road", "gate", "demolish", "move") or a building id.
    String tooltip_for(const String& tool) const;
    // A card's rich tooltip: the name as heading, the lock condition (when locked) as a warning,
    // the description, then the facts in the muted colour.
    TipLines _card_tip(const String& id, const String& condition) const;
    // The short note a locked card shows instead of its price.
    String _lock_note(const String& id) const;

    const String& open_zone() const { return _open_zone; }
    const String& open_group_name() const { return _open_group; }
    const String& tool_in_hand() const { return _tool; }
    bool words_off() const { return _words_off; }
    PanelContainer* bottom_bar() const { return _bar; }
    PanelContainer* tray() const { return _tray; }
    HBoxContainer* items() const { return _items; }
    // The button of a tool or building card (null when there is none).
    TipButton* button(const String& key) const;
    Control* tab(const String& zone) const;
    Control* row(const String& zone) const;
    Control* group_row(const String& group) const;
    // The card's price label (the lock note while locked).
    Label* card_note(const String& id) const;
    Control* card_coin(const String& id) const;
    // The building ids of a zone in dock order (cards or group members), as read from the data.
    const std::vector<String>& zone_ids(const String& zone) const;
    // Set by tests and pictures: touch mode regardless of the device (-1: ask `Touch`).
    int touch_mode_override = -1;
    bool touch_mode() const;

private:
    struct ZoneEntry {
        String zone;
        std::vector<String> ids;
    };
    // An unlock rule as the lock note reads it: a missing condition is nil.
    struct LockRule {
        String id;
        Variant faith, monks, chapter;
    };
    void _read_unlocks();
    void _build();
    std::vector<ZoneEntry> _read_menu() const;
    TipButton* _symbol_button(Control* parent, const String& name, const String& symbol, const String& word,
                              bool toggle);
    TipButton* _card(Control* parent, const String& id);
    void _bar_look();
    void _show_era(int era);
    void _on_unlocks(const Dictionary& conditions);
    void _mark_tool(const String& tool);
    void _ask(const String& tool);
    void _set_words(bool on);
    void _place_dock();
    void _place_tray();
    void _refit_tray();
    void _phone_frame();
    bool _compact() const;
    bool _talking() const;
    Vec2 _visible() const;
    Control* _manage_buttons();
    String _zone_tip(const String& zone) const;
    void _set_card_lock(const String& id, const String& condition);

    // ---- state, as the dock keeps it ----
    std::map<String, TipButton*> _buttons;
    std::map<String, Button*> _tabs;
    std::map<String, Control*> _rows;
    std::map<String, Label*> _card_notes;
    std::map<String, Control*> _card_icons;
    String _open_zone;
    std::map<String, Control*> _group_rows;
    String _open_group;
    PanelContainer* _tray = nullptr;
    String _tool;
    bool _words_off = false;

    // ---- the dock's own ----
    PanelContainer* _bar = nullptr;
    HBoxContainer* _items = nullptr;
    Button* _map_button = nullptr;
    std::map<String, String> _group_zone;           // group -> zone it sits in
    std::map<String, std::vector<String>> _zone_ids;  // zone -> building ids in dock order
    std::map<String, String> _conditions;           // building id -> lock condition ("" open)
    std::map<TipButton*, String> _words;            // the row's buttons' words, remembered
    std::vector<LockRule> _lock_rules;              // "unlocks", eras and rules in data order
    bool _overlay_shown = false;
    bool _place_queued = true;
    bool _tray_queued = false;
    Vec2 _placed_view{-1, -1};
    Vec2 _placed_bar{-1, -1};
    Rect2 _placed_manage{{-1, -1}, {0, 0}};
    WeakRef<Control> _manage;
    double _report_left = REPORT_SECONDS;
    std::vector<Connection> _links;
};

}  // namespace jv
