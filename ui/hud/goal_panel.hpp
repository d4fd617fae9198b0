#pragma once
// GoalPanel: the era goals section of the play screen's right column. A heading that folds the
// list, one row per goal of the era or chapter (icon, segments or a thin bar, the count), and, once
// every goal is met, the petition or celebration control. It shows what the era goals announce
// and sends the player's wish back on the event bus. Below GOALS_AUTO_FOLD_HEIGHT of screen the
// list starts folded, and follows the screen's height until the player presses the heading.

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/panel_container.hpp"

namespace jv {

class Button;
class Label;
class VBoxContainer;

class GoalPanel : public PanelContainer {
public:
    static constexpr float GOALS_AUTO_FOLD_HEIGHT = 400.0f;
    static constexpr Vec2 GOAL_ICON_SIZE{14, 14};
    static constexpr float COUNT_WIDTH = 30.0f;

    GoalPanel();
    void ready() override;

    // The screen's visible height now: folds below GOALS_AUTO_FOLD_HEIGHT until the player chose.
    void auto_fold(float visible_height);
    void set_folded(bool folded);
    bool is_folded() const { return _folded; }
    bool player_chose() const { return _player_chose; }

    void on_heading(const String& title, const String& tip);
    void on_progress(int era, const Array& goals, bool all_met);
    void on_petition(int era, const String& state, int days_left);

    Button* heading() const { return _heading; }
    VBoxContainer* box() const { return _box; }
    int rebuilds() const { return _rebuilds; }

    // The fold changed (the play screen follows it into `_goals_folded`).
    Signal<bool> folded_changed;
    // The panel's height may have changed (the play screen fits its column).
    Signal<> fit_requested;

    // Whether an era ends by a celebration (balance "era_goals" → era → "ends_by").
    static bool celebrates(int era);
    // The story data's celebration text `key` in the current language; empty when missing.
    static String celebration_text(const String& key);

private:
    void _view();

    Button* _heading = nullptr;
    VBoxContainer* _box = nullptr;
    bool _folded = false;
    bool _player_chose = false;
    bool _have_progress = false;
    int _era = 1;
    Array _goals;
    bool _all_met = false;
    String _petition_state;
    int _petition_days = 0;
    String _title, _tip;
    Array _shown_key;
    Array _shown_layout;  // the same without the goals' progress: rows can be updated in place
    struct GoalRow {
        Control* progress = nullptr;
        Label* count = nullptr;
    };
    std::vector<GoalRow> _rows;
    int _rebuilds = 0;
    std::vector<Connection> _links;
};

}  // namespace jv
