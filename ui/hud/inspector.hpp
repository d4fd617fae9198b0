#pragma once
// Inspector: the small floating panel telling the player about the one thing last clicked or
// tapped on the map, a walker, a building or a village. It is an overlay over the whole play
// screen that lets every click through except on its panel "InspectorPanel". A click nothing else
// took selects (a walker first, then the building under the pointer, then the village whose area
// holds the cell); a click on a monk opens the monk sheet instead. The panel's lines are rebuilt
// from the current state every quarter second of real time and after each of its buttons, and it
// places itself clear of the other panels, the build dock and the tutorial's box and figure unless
// the player dragged it by its head.
//   inspector.cpp           selection, clicks, refresh, broadcasts, placement, the line builders
//   inspector_building.cpp  the building view
//   inspector_village.cpp   the village and walker views

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/control.hpp"
#include "ui/hud/hud_parts.hpp"
#include "ui/windows/manage_windows.hpp"

namespace jv {

class Agent;
class Building;
class Button;
class Label;
class PanelContainer;
class VBoxContainer;
class WindowDrag;
struct Village;

class Inspector : public Control, public OpenQuery {
public:
    static constexpr float WIDTH = 170.0f;
    static constexpr float WRAP_WIDTH = 154.0f;
    static constexpr float MARGIN = 4.0f;
    static constexpr double REFRESH_SECONDS = 0.25;
    static constexpr const char* MONK_GROUP = "monks";
    static constexpr int LINE_SPACING = 3;
    static constexpr float SECTION_RULE = 6.0f;
    static constexpr Vec2 BAR_LEAST{40, 4};

    Inspector();
    ~Inspector() override;

    void ready() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

    bool is_open() const override;
    // Removes the highlight, forgets the selection and hides the panel (the monk sheet stays).
    void clear();
    // A walker or a building (a monk's figure opens the monk sheet instead).
    void select(Object* target);
    // A village, by its id.
    void select(const String& village_id);
    // Picks what lies under a point of the screen (window pixels) and selects it.
    void select_at(Vec2 screen_pos);

    // ---- the selection and the kept broadcasts ----
    WeakRef<Agent> _agent;
    WeakRef<Building> _building;
    String _village_id;
    String _tool;
    double _refresh_left = REFRESH_SECONDS;
    bool _confirm_demolish = false;
    std::map<int64_t, Dictionary> _projects;
    std::vector<int64_t> _queue_ids;
    std::map<String, Dictionary> _alms;
    int _alms_staying = 0;
    std::map<int64_t, Dictionary> _boys;
    String _boy_status;

    // ---- placement ----
    // Where a panel of `size` goes on a `screen` among the obstacles; `guide` encloses the
    // tutorial's box and figure when either shows; `dock_top` is 0 without a dock.
    static Vec2 choose_spot(Vec2 size, Vec2 screen, const std::vector<Rect2>& obstacles,
                            const std::optional<Rect2>& guide, float dock_top);
    void _place();
    // The screen rectangles (in the inspector's space) of the other visible panels.
    std::vector<Rect2> _other_panels() const;

    // ---- the line builders (each adds to `parent`, the line list when null) ----
    Label* _line(const String& text, Color colour, bool wrapped = false, Control* parent = nullptr);
    Label* _label(const String& text, Color colour, Control* parent = nullptr);
    void _section(const String& title);
    Control* _count_row(const String& key, const String& what, int now, int of);
    Button* _small_button(const String& text, bool disabled, std::function<void()> action,
                          Control* parent = nullptr);
    Control* _bar(double fraction, Color colour, Control* parent = nullptr);

    // ---- what tests and pictures read ----
    PanelContainer* panel() const { return _panel; }
    VBoxContainer* lines() const { return _lines; }
    Label* title() const { return _title; }
    Button* close_button() const { return _close; }
    WindowDrag& drag() const { return *_drag; }
    int rebuilds() const { return _rebuilds; }
    // Rebuilds the view now (what the refresh does).
    void _show();

    // A running funeral as the building view shows it.
    struct FuneralLine {
        String village;
        int nights_total = 1;
        int nights_left = 0;
        int monks = 0;
    };
    // {night} of a funeral: nights total less nights left plus one, held to 1…nights total (a total
    // below 1 counts 1).
    static int funeral_night(int nights_total, int nights_left);
    // Monk lists of the alms tooltip: "-", one or two names joined by ", ", else "HUD_ALMS_MONKS".
    static String monk_list(const Array& names);

private:
    void _build_panel();
    void _queue_place();
    void _open_panel();
    void _on_queue(const Array& projects);
    void _on_alms(const Array& villages, int staying);
    void _close_monk_sheet();

    void _show_building(Building& building);
    void _show_village();
    void _show_walker(Agent& agent);
    void _building_queue_block(Building& building);
    void _building_use_block(Building& building, const Dictionary& def);
    void _building_funeral_block(Building& building);
    void _building_stage_block(Building& building, const Dictionary& def);
    void _building_level_block(Building& building, const Dictionary& def);
    void _building_actions(Building& building);
    // The running funerals held in `building`, in the funeral system's order. Reads nothing while
    // the system is absent.
    std::vector<FuneralLine> _funerals_in(Node* system, const Building& building) const;

    Node* _hud() const;
    Node* _world() const;
    Node* _world_node(const char* path) const;

    PanelContainer* _panel = nullptr;
    Control* _head = nullptr;
    Label* _title = nullptr;
    Button* _close = nullptr;
    VBoxContainer* _lines = nullptr;
    std::unique_ptr<WindowDrag> _drag;
    bool _place_queued = false;
    int _rebuilds = 0;
    std::vector<Connection> _links;
};

}  // namespace jv
