#pragma once
// GameClock: game time and speed. Every frame it turns real seconds, times the speed multiplier,
// into game time and announces each new hour and day on the event bus in a fixed order: at
// midnight the year, the month, the holy-day change, the festival of the day and the day come
// first, then hour 0. The real length of each hour is planned anew every day from the balance's
// hour weights, with seconds reserved for festival scenes and the holy-day rites.
//
// Speed 0 stops game time only; the tree's global pause stops the clock's frame code as well.
//
// Listens: data_reloaded; announces: year_passed, month_passed, wan_phra_changed,
// festival_day_began, day_passed, hour_passed, speed_changed.

#include <algorithm>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class GameClock : public Node {
public:
    static constexpr const char* AGENTS_GROUP = "agents";
    static constexpr double FAST_FORWARD_STEP_HOURS = 0.25;

    GameClock();
    ~GameClock() override;

    // ---- the date (public fields, as the save file names them) ----
    int hour = 0;
    int day_of_month = 1;
    int month = 1;
    int year = 1;
    int total_days = 0;
    bool is_wan_phra = false;
    String festival;             // today's single-day festival, "" when none
    double festival_ready = 0.0; // set by the festival system on the festival day
    bool hold_day_pace = false;  // raises every hour to "activity_floor_seconds" while on
    int speed_index = 0;

    // ---- speed ----
    double speed() const;
    void set_speed_index(int index);
    void toggle_pause();

    // ---- time and calendar ----
    double time_of_day() const { return hour + _fraction; }
    // The running hour count: the time base of every timer kept in game hours.
    double absolute_hours() const { return double(total_days) * _hours_per_day + time_of_day(); }
    int day_of_year() const { return (month - 1) * _days_per_month + day_of_month - 1; }
    int days_per_year() const { return _days_per_month * _months_per_year; }
    int hours_per_day() const { return _hours_per_day; }
    int days_per_month() const { return _days_per_month; }
    int months_per_year() const { return _months_per_year; }
    const std::vector<double>& speeds() const { return _speeds; }
    String season() const;
    // Days from today to that day of the first month of that season (0 to a year less a day);
    // -1 for a season the year does not have.
    int days_until(const String& season_name, int day) const;
    // 0 on a holy day; a next holy day already passed (an old save) comes tomorrow.
    int days_to_wan_phra() const { return is_wan_phra ? 0 : std::max(_next_wan_phra_day - total_days, 1); }
    bool is_wan_phra_day(int day) const;
    // {"festival": record, "days": days until it}, or an empty record.
    Dictionary next_festival() const;
    double festival_visitors() const;

    // ---- pacing ----
    // Game hours that `delta` real seconds are worth now; 0 while paused or in an hour of no seconds.
    double game_hours(double delta);
    double seconds_per_hour() { return seconds_per_hour_at(hour); }
    double seconds_per_hour_at(int at_hour);
    double seconds_per_game_day();
    void plan_day();

    // ---- moving on ----
    void advance_hours(int count);
    // Moves game time and every walker on by `hours`, in steps of at most a quarter hour.
    void fast_forward(double hours);
    void reset();

    // ---- saving ----
    Dictionary snapshot() const;
    // Sets the saved fields (checked and clamped), hour fraction 0, re-plans the day and announces
    // `wan_phra_changed` with the loaded state. The save node sets the speed afterwards.
    void restore(const Dictionary& saved);

    void process(double delta) override;

private:
    struct Window {
        int from = 0;
        int to = 0;
        double seconds = 0.0;
    };

    void _read_settings();
    void _clamp_date();
    void _start_wan_phra_cycle();
    void _advance_one_hour();
    void _start_new_day();
    // Moves the next holy day on until it lies after `day`.
    void _step_wan_phra_past(int day, int& next, int& cycle) const;
    int _span_length(int from, int to) const;
    void _gather_windows(std::vector<Window>& out) const;
    void _on_data_reloaded();

    int _hours_per_day = 24;
    int _days_per_month = 30;
    int _months_per_year = 3;
    int _start_hour = 0;
    int _start_speed_index = 1;
    std::vector<double> _speeds{0.0, 1.0};
    std::vector<int> _wan_phra_intervals{8, 7};
    std::vector<String> _seasons{"hot"};
    Array _hour_weights;
    double _day_seconds = 100.0;
    Dictionary _wan_phra_window;
    bool _has_gather_seconds = false;
    double _gather_seconds = 0.0;
    double _activity_floor = 0.0;

    int _wan_phra_cycle = 1;
    int _next_wan_phra_day = 0;
    int _resume_speed = 1;
    double _fraction = 0.0;
    std::vector<double> _plan;
    std::vector<double> _weights;  // scratch of plan_day
    std::vector<char> _taken;      // scratch of plan_day
    std::vector<Window> _windows;  // scratch of plan_day
};

}  // namespace jv
