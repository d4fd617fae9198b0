#pragma once
// ManageWindows: the five management views of the temple (overview, monks, temple boys, villages
// and the book log) behind a row of small round buttons in the play screen's bottom-left corner.
// One draggable window "ManageWindow" shows the open view; the row also carries the icon legend's
// button and, on short phone screens, a fold button "ManageToggle" that hides the rest of the row.
// The open view is rebuilt from the world only when what it shows changed, checked once a second
// (never while a duty list is open). The window holds the book (`_book`) and saves it with the game.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/ui/control.hpp"
#include "systems/save/saved_section.hpp"
#include "ui/windows/book_log.hpp"

namespace jv {

class Button;
class HBoxContainer;
class HUD;
class Label;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;
class WindowDrag;
struct Village;

class ManageWindows : public Control, public SavedSection {
public:
    struct View {
        const char* id;
        const char* icon;
        const char* title;
    };
    static constexpr std::array<View, 5> WINDOWS{{{"temple", "temple", "MANAGE_TEMPLE"},
                                                  {"monks", "monks", "MANAGE_MONKS"},
                                                  {"boys", "boys", "MANAGE_BOYS"},
                                                  {"villages", "village", "MANAGE_VILLAGES"},
                                                  {"book", "book", "MANAGE_BOOK"}}};
    static constexpr float WIDTH = 250.0f;
    static constexpr float MONKS_WIDTH = 360.0f;
    static constexpr float MARGIN = 4.0f;
    static constexpr double REFRESH_SECONDS = 1.0;
    static constexpr float BUTTON_SIZE = 24.0f;
    static constexpr float BUTTON_RADIUS = 12.0f;
    static constexpr float LEAST_SCROLL = 24.0f;
    static constexpr int LINE_GAP = 3;
    static constexpr const char* SECTION_KEY = "ManageWindows";
    static constexpr int RESTORE_STEP = 25;

    ManageWindows();
    ~ManageWindows() override;

    void ready() override;
    void exit_tree() override;
    void process(double delta) override;

    // Opens the view `id`; closes the window when `id` is "" or already open. Unknown ids are ignored.
    void toggle(const String& id);
    void close() { if (!_open.empty()) toggle(""); }
    bool is_open() const { return !_open.empty(); }
    void peek_row(bool on) { _peek = on; }
    bool is_spread() const { return _compact && _spread; }
    void spread() { _spread = true; _apply_fold(); }
    void fold_row();
    // The window's refresh: rebuilds the open view when its content changed.
    void refresh();
    // Placement of the row and the window (what the end of the frame runs).
    void place();

    // The line of a village's unmet needs: today's ("NEEDS_TODAY"), else yesterday's
    // ("NEEDS_YESTERDAY"), each need "NEED_" + need with {n}, joined by " · ", with {faith} the
    // unmet-faith figure to one decimal; "" when neither day had any.
    static constexpr std::array<const char*, 3> NEEDS{"seat", "restroom", "sanghathan"};
    static String needs_line(const Village& village);

    // ---- the save section ----
    Dictionary snapshot() const;
    void restore(const Variant& section);
    String section_key() const override { return SECTION_KEY; }
    std::vector<int> restore_steps() const override { return {RESTORE_STEP}; }
    Variant save_section(const SaveLinks&) const override { return snapshot(); }
    void restore_section(const Variant& saved, const SaveLinks&) override { restore(saved); }

    // ---- read by other parts ----
    String _open;
    bool _spread = false;
    bool _peek = false;
    bool _compact = false;
    BookLog _book;
    HBoxContainer* _row = nullptr;
    PanelContainer* _window = nullptr;
    Array _boys;
    String _boys_status;
    Array _alms;
    int _alms_monks = 0;
    int _alms_staying = 0;
    // How many times the open view was built (tests and the benchmark look).
    int builds = 0;

    VBoxContainer* lines() const { return _lines; }
    ScrollContainer* scroll() const { return _scroll; }
    Label* title() const { return _title; }
    WindowDrag* drag() const { return _drag.get(); }
    Button* view_button(const String& id) const;
    Button* fold_button() const { return _fold; }
    Button* legend_button() const { return _legend; }
    Node* world() const;
    HUD* hud() const;

private:
    void _apply_fold();
    Array _content() const;
    void _fill();
    void _fill_temple();
    bool _duty_list_open() const;
    void _queue_place();
    Vec2 _screen() const;

    Label* _title = nullptr;
    ScrollContainer* _scroll = nullptr;
    VBoxContainer* _lines = nullptr;
    Button* _fold = nullptr;
    Button* _legend = nullptr;
    std::map<String, Button*> _buttons;
    std::unique_ptr<WindowDrag> _drag;
    Array _shown;
    bool _has_shown = false;
    double _countdown = REFRESH_SECONDS;
    bool _place_queued = false;
    bool _refresh_queued = false;
    Vec2 _last_screen;
    std::vector<Connection> _links;
};

}  // namespace jv
