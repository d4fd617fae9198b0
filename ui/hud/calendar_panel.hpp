#pragma once
// CalendarPanel: the first section of the play screen's right column. Its title names the next
// festival and counts the days to it; in a festival's notice window it shows the readiness
// checklist; in the rains it counts the monks keeping the retreat; unfolded it draws the whole year
// (`YearStrip`): one row of day cells per month, holy days, festivals and today marked. Hovering a
// day explains it, clicking a festival's day asks for that festival's card.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/box_container.hpp"

namespace jv {

class Button;
class FlowContainer;
class Label;

class YearStrip : public Control {
public:
    static constexpr float CELL = 10.0f;
    static constexpr float STEP = 12.0f;
    static constexpr float LABEL_WIDTH = 26.0f;
    static constexpr float ROW_GAP = 4.0f;
    static constexpr float ROW_STEP = STEP + ROW_GAP;
    static constexpr float PAST_ALPHA = 0.4f;

    struct Day {
        Color fill;
        float alpha = 1.0f;
        bool holy = false;
        bool one_day = false;  // a one-day festival fills the cell
        bool long_fest = false;  // a longer festival underlines it
        bool today = false;
        int offset = 0;          // days from today (negative: past)
        std::vector<Dictionary> festivals;
    };
    struct Row {
        String season;
        String label;
        std::vector<Day> days;
    };

    YearStrip();
    // Builds the rows from the clock, the balance "time" section and the festivals.
    void refresh();
    const std::vector<Row>& rows() const { return _rows; }
    int days_per_row() const { return _days; }
    // Row and column of a point, false outside the day cells.
    bool day_at(Vec2 local, int& row, int& col) const;
    std::string tooltip_at(Vec2 local) const override;
    void handle_gui_input(const InputEvent& event) override;

    static Color season_color(const String& season);
    static Color kind_color(const String& kind);

protected:
    Vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    std::vector<Row> _rows;
    int _days = 0;
    String _rains;
};

class CalendarPanel : public VBoxContainer {
public:
    static constexpr float AUTO_FOLD_HEIGHT = 540.0f;

    CalendarPanel();
    void ready() override;

    bool is_folded() const { return _folded; }
    void set_folded(bool folded);
    // The screen's visible height now: folds below AUTO_FOLD_HEIGHT until the player chose.
    void auto_fold(float visible_height);
    bool player_chose() const { return _player_chose; }
    // Moves a control into the panel after the year strip (it stays when folded).
    void add_under_year(Control* control);
    void set_reward_shown(bool shown);
    bool reward_shown() const { return _reward_shown; }
    float widest_width() const;
    void fit_title_to(float panel_width);
    void refresh();

    void on_scene(const String& kind, Vec2i cell);
    void on_checklist(const String& festival_id, int days, const Array& items);
    void on_rains(int count, int required, bool in_rains);

    // The festival's picture (assets/ui/festival/<id>.png), looked up once; none when missing or
    // when the id is not a picture name.
    static TextureRef icon(const String& festival_id);
    static void clear_icons();

    // The node the festival-day scenes live under (the world root); the play screen sets it.
    WeakRef<Node> world;

    // Emitted whenever the panel's height may have changed.
    Signal<> folded_changed;
    Button* _fold = nullptr;
    Label* _days_chip = nullptr;

    Button* go_see() const { return _go_see; }
    FlowContainer* checklist() const { return _checklist; }
    Label* rains_line() const { return _rains_line; }
    YearStrip* strip() const { return _strip; }
    float title_room() const { return _title_room; }

private:
    void _renew_title();
    void _fit_title();
    String _activity_name(const String& kind) const;

    bool _folded = false;
    bool _player_chose = false;
    bool _reward_shown = true;
    Vec2i _scene_cell{-1, -1};
    String _scene_kind;
    float _title_room = 0.0f;
    Control* _title_row = nullptr;
    Button* _go_see = nullptr;
    FlowContainer* _checklist = nullptr;
    Control* _rains_row = nullptr;
    Label* _rains_line = nullptr;
    YearStrip* _strip = nullptr;
    std::vector<Connection> _links;
};

}  // namespace jv
