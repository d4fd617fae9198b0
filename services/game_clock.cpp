/*
 * Turns real frame time into game hours and runs the calendar from them. Frames, plain hour counts
 * and fast forwards all end in _advance_one_hour, which rolls the day over at midnight. There the
 * date, the holy day and the festival are settled before plan_day spreads the day's real seconds
 * over its hours. That plan sets how fast later frames pass, so it must be made again whenever the
 * settings, the festival or the holy-day state change.
 */
#include "services/game_clock.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "services/advanceable.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/settings_check.hpp"

namespace jv {

namespace {
constexpr const char* WHO = "GameClock";
constexpr const char* TIME = "time";
const std::vector<int> FALLBACK_INTERVALS = {8, 7};

// C++ keeps the sign of the dividend in %, so n is added and the remainder taken again: wrap(-3,
// 24) is 21. n must be above 0.
int wrap(int value, int n) { return ((value % n) + n) % n; }
}  // namespace

GameClock::GameClock() : Node("GameClock") {
    set_process(true);
    _read_settings();
    hour = _start_hour;
    _start_wan_phra_cycle();
    speed_index = std::clamp(_start_speed_index, 0, int(_speeds.size()) - 1);
    _resume_speed = std::max(speed_index, 1);
    if (EventBus* b = bus()) b->data_reloaded.connect(this, [this] { _on_data_reloaded(); });
    plan_day();
}

GameClock::~GameClock() {
    if (game_clock() == this) set_game_clock(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Settings

void GameClock::_read_settings() {
    Dictionary t = balance_section(TIME);
    _hours_per_day = SettingsCheck::whole_at_least(t, WHO, TIME, "hours_per_day", 1, 24);
    _days_per_month = SettingsCheck::whole_at_least(t, WHO, TIME, "days_per_month", 1, 30);
    _months_per_year = SettingsCheck::whole_at_least(t, WHO, TIME, "months_per_year", 1, 3);

    _start_hour = SettingsCheck::whole_at_least(t, WHO, TIME, "start_hour", 0, 0);
    if (_start_hour >= _hours_per_day) {
        log_error("GameClock: time.start_hour %d lies beyond the day's %d hours; using 0", _start_hour,
                  _hours_per_day);
        _start_hour = 0;
    }
    _start_speed_index = SettingsCheck::whole_at_least(t, WHO, TIME, "start_speed_index", 0, 1);

    _speeds.clear();
    for (const Variant& v : t.get_array("speeds")) _speeds.push_back(v.is_number() ? v.as_float() : 0.0);
    if (_speeds.empty()) {
        log_error("GameClock: time.speeds is missing or empty; using [0, 1]");
        _speeds = {0.0, 1.0};
    }
    if (_speeds[0] != 0.0) {
        log_error("GameClock: time.speeds starts with %g, not the pause; using 0", _speeds[0]);
        _speeds[0] = 0.0;
    }
    // Together with the pause at index 0 this leaves at least two entries, which the clamp of
    // _resume_speed to 1 and up needs: std::clamp is undefined when its lower bound exceeds the
    // upper. A list of [0] becomes [0, 1].
    if (std::none_of(_speeds.begin(), _speeds.end(), [](double s) { return s > 0.0; })) {
        log_error("GameClock: time.speeds has no speed above 0; adding 1");
        _speeds.push_back(1.0);
    }

    _wan_phra_intervals.clear();
    for (const Variant& v : t.get_array("wan_phra_interval_days")) {
        // Intervals above 0 are what ends the loop in _step_wan_phra_past; a list of zeros would
        // never move the next holy day on.
        if (v.is_whole() && v.as_int() > 0 && v.as_int() < 100000)
            _wan_phra_intervals.push_back(int(v.as_int()));
        else
            log_error("GameClock: time.wan_phra_interval_days holds %s; left out", v.to_string().c_str());
    }
    if (_wan_phra_intervals.empty()) {
        log_error("GameClock: time.wan_phra_interval_days has no interval above 0; using [8, 7]");
        _wan_phra_intervals = FALLBACK_INTERVALS;
    }

    _seasons.clear();
    for (const Variant& v : t.get_array("seasons"))
        if (v.is_string()) _seasons.push_back(v.as_string());
    if (_seasons.empty()) {
        log_error("GameClock: time.seasons is missing or empty; using [\"hot\"]");
        _seasons = {"hot"};
    }

    _hour_weights = t.get_array("hour_weights");
    _day_seconds = SettingsCheck::real(t, WHO, TIME, "day_seconds", 100.0, false);
    _wan_phra_window = t.get_dict("wan_phra_window");
    // A missing value is told apart from 0: without it no gather hours are reserved, whereas 0
    // would reserve them and let them pass at once.
    _has_gather_seconds = t.get("festival_gather_seconds").is_number();
    _gather_seconds = _has_gather_seconds ? t.get_float("festival_gather_seconds") : 0.0;
    _activity_floor = SettingsCheck::real(t, WHO, TIME, "activity_floor_seconds", 0.0, false);
}

// Brings the date into the calendar now in force, for example day 30 to day 28 once months have 28
// days. total_days is only kept from going negative, not worked out anew from the date.
void GameClock::_clamp_date() {
    hour = std::clamp(hour, 0, _hours_per_day - 1);
    day_of_month = std::clamp(day_of_month, 1, _days_per_month);
    month = std::clamp(month, 1, _months_per_year);
    year = std::max(year, 1);
    total_days = std::max(total_days, 0);
    _fraction = std::clamp(_fraction, 0.0, 1.0);
}

// The next holy day and its place in the cycle stay as they were; changed intervals count from the
// next step on. A clamped speed index is not announced.
void GameClock::_on_data_reloaded() {
    _read_settings();
    speed_index = std::clamp(speed_index, 0, int(_speeds.size()) - 1);
    _resume_speed = std::clamp(_resume_speed, 1, int(_speeds.size()) - 1);
    _clamp_date();
    plan_day();
}

// ---------------------------------------------------------------------------------------------
// Speed

double GameClock::speed() const {
    if (speed_index < 0 || speed_index >= int(_speeds.size())) return 0.0;
    return _speeds[size_t(speed_index)];
}

void GameClock::set_speed_index(int index) {
    index = std::clamp(index, 0, int(_speeds.size()) - 1);
    if (index == speed_index) return;
    if (index != 0) _resume_speed = index;
    speed_index = index;
    if (EventBus* b = bus()) b->speed_changed.emit(index);
}

void GameClock::toggle_pause() {
    if (speed_index != 0)
        set_speed_index(0);
    else
        set_speed_index(_resume_speed);
}

// ---------------------------------------------------------------------------------------------
// Calendar

String GameClock::season() const { return _seasons[size_t(wrap(month - 1, int(_seasons.size())))]; }

// Works on 0-based days of the year. With 3 months of 30 days, on month 2 day 10 (39) the 5th of
// month 1 (4) gives 4 - 39 = -35, wrapped to 55. If several months bear the season's name, the
// first counts.
int GameClock::days_until(const String& season_name, int day) const {
    for (int m = 1; m <= _months_per_year; ++m) {
        if (_seasons[size_t((m - 1) % int(_seasons.size()))] != season_name) continue;
        int target = (m - 1) * _days_per_month + day - 1;
        return wrap(target - day_of_year(), days_per_year());
    }
    return -1;
}

// Day numbers count from 0, hence the - 1: with [8, 7] the first holy day is total_days 7. The
// cycle starts at 1 because interval 0 is used up here.
void GameClock::_start_wan_phra_cycle() {
    _next_wan_phra_day = _wan_phra_intervals[0] - 1;
    _wan_phra_cycle = 1;
}

// Continuing [8, 7] from day 7 with cycle 1 adds 7 and then 8, for holy days 14 and 22. The state
// comes in by reference so that is_wan_phra_day can replay the schedule on copies.
void GameClock::_step_wan_phra_past(int day, int& next, int& cycle) const {
    const int n = int(_wan_phra_intervals.size());
    while (next <= day) {
        next += _wan_phra_intervals[size_t(cycle % n)];
        ++cycle;
    }
}

// Replays the schedule from the game's start with the present intervals, so after a change of the
// interval list it can differ from the days the clock really kept.
bool GameClock::is_wan_phra_day(int day) const {
    int next = _wan_phra_intervals[0] - 1;
    int cycle = 1;
    // The first day the clock closes is day 1: a holy day is the first day that has reached the
    // next holy day's number.
    int holy = std::max(next, 1);
    while (holy < day) {
        _step_wan_phra_past(holy, next, cycle);
        holy = next;
    }
    return holy == day;
}

Dictionary GameClock::next_festival() const {
    if (!data()) return {};
    Dictionary best;
    int best_days = -1;
    const int year_days = days_per_year();
    for (const Variant& v : data()->festivals) {
        Dictionary f = v.as_dict();
        if (f.get_int("days", 1) > 1) continue;
        int days = days_until(f.get_string("season"), int(f.get_int("day", 1)));
        if (days < 0) continue;
        // A festival dated today that is not the one running counts as a year away, such as the
        // second of two on the same day, since _start_new_day picks only the first.
        if (days == 0 && f.get_string("id") != festival) days = year_days;
        if (best_days < 0 || days < best_days) {
            best = f;
            best_days = days;
        }
    }
    if (best_days < 0) return {};
    return Dictionary{{"festival", best}, {"days", best_days}};
}

double GameClock::festival_visitors() const {
    if (festival.empty() || !data()) return 1.0;
    Dictionary f = data()->festival(festival);
    return f.get_float("visitors", 1.0) + f.get_dict("ready_bonus").get_float("visitors", 0.0) * festival_ready;
}

// ---------------------------------------------------------------------------------------------
// Pacing

int GameClock::_span_length(int from, int to) const {
    // The span may cross midnight: 22 to 2 gives 2 - 22 = -20, wrapped to 4 hours. Ends that fall
    // on the same hour of the day give 0.
    return wrap(wrap(to, _hours_per_day) - wrap(from, _hours_per_day), _hours_per_day);
}

// Order matters, because plan_day gives an hour to the first window that claims it: a scene's
// gathering comes before the scene itself, and festival scenes before the holy-day rites.
void GameClock::_gather_windows(std::vector<Window>& out) const {
    out.clear();
    if (!festival.empty() && data()) {
        Dictionary f = data()->festival(festival);
        Dictionary kinds = data()->festival_settings.get_dict("scene_kinds");
        for (const Variant& sv : f.get_array("scenes")) {
            Dictionary scene = sv.as_dict();
            int at = int(scene.get_int("hour", 0));
            int gather = int(scene.get_int("gather_hour", at));
            if (gather < at && _has_gather_seconds) out.push_back({gather, at, _gather_seconds});
            Dictionary kind = kinds.get_dict(scene.get_string("kind"));
            if (kind.get("seconds").is_number()) {
                int hours = int(std::ceil(kind.get_float("window_hours", 1.0)));
                out.push_back({at, at + std::max(hours, 0), kind.get_float("seconds")});
            }
        }
    }
    if (is_wan_phra && !_wan_phra_window.empty()) {
        Array span = _wan_phra_window.get_array("hours");
        if (span.size() >= 2 && _wan_phra_window.get("seconds").is_number())
            out.push_back({int(span.get_int(0)), int(span.get_int(1)), _wan_phra_window.get_float("seconds")});
    }
}

// Windows take their seconds first and the rest of the day goes to the free hours by weight. With
// 100 seconds a day and a window of 30 over 2 hours, these get 15 each; of the 70 left, an hour of
// weight 2 in a free total of 20 gets 7.
void GameClock::plan_day() {
    const int n = _hours_per_day;
    _plan.assign(size_t(n), 0.0);
    _weights.assign(size_t(n), 0.0);
    _taken.assign(size_t(n), 0);

    for (const Variant& bv : _hour_weights) {
        Array block = bv.as_array();
        if (block.size() < 3) continue;
        int from = int(block.get_int(0)), len = _span_length(from, int(block.get_int(1)));
        double weight = std::max(0.0, block.get_float(2));
        if (!std::isfinite(weight)) weight = 0.0;
        for (int i = 0; i < len; ++i) _weights[size_t(wrap(from + i, n))] = weight;
    }

    _gather_windows(_windows);
    double reserved = 0.0;
    for (const Window& w : _windows) {
        int len = _span_length(w.from, w.to);
        if (len == 0) continue;
        double share = std::max(0.0, w.seconds) / len;
        for (int i = 0; i < len; ++i) {
            size_t h = size_t(wrap(w.from + i, n));
            // Only hours really taken add to the reserve. A window of 30 seconds over 3 hours that
            // finds one taken reserves 20, and the other 10 stay with the free hours.
            if (_taken[h]) continue;
            _taken[h] = 1;
            _plan[h] = share;
            reserved += share;
        }
    }

    double free_weight = 0.0;
    for (int h = 0; h < n; ++h)
        if (!_taken[size_t(h)]) free_weight += _weights[size_t(h)];
    double rest = std::max(0.0, _day_seconds - reserved);
    for (int h = 0; h < n; ++h)
        if (!_taken[size_t(h)]) _plan[size_t(h)] = free_weight > 0.0 ? _weights[size_t(h)] * rest / free_weight : 0.0;
}

double GameClock::seconds_per_hour_at(int at_hour) {
    if (int(_plan.size()) != _hours_per_day) plan_day();
    double s = _plan[size_t(wrap(at_hour, _hours_per_day))];
    // The floor is applied on reading and not in the plan, so hold_day_pace can be switched at any
    // moment without planning anew.
    return hold_day_pace ? std::max(s, _activity_floor) : s;
}

double GameClock::seconds_per_game_day() {
    double sum = 0.0;
    for (int h = 0; h < _hours_per_day; ++h) sum += seconds_per_hour_at(h);
    return sum;
}

// Uses the pace of the current hour throughout, even if delta reaches into the next: 0.5 seconds
// at speed 2 and 5 seconds an hour give 0.2. The negated comparisons also turn away NaN.
double GameClock::game_hours(double delta) {
    double m = speed();
    if (!(m > 0.0) || !(delta > 0.0)) return 0.0;
    double s = seconds_per_hour();
    if (!(s > 0.0)) return 0.0;
    double h = delta * m / s;
    return std::isfinite(h) ? h : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Moving on

void GameClock::process(double delta) {
    double m = speed();
    if (!(m > 0.0) || !(delta > 0.0)) return;
    double left = delta * m;
    // Hours of 0 seconds pass at once; a day planned at 0 seconds throughout must still not
    // run away within one frame, so a frame moves on by one day's hours at most.
    for (int advanced = 0; left > 0.0 && advanced < _hours_per_day;) {
        // Read anew for each hour, as the pace may change with it. From fraction 0.8 at 5 seconds
        // an hour, 3 seconds first use up 1; the other 2 bring a next hour of 4 seconds to
        // fraction 0.5.
        double s = seconds_per_hour();
        double need = (1.0 - _fraction) * s;
        if (left < need) {
            _fraction = std::min(_fraction + left / s, 1.0);
            return;
        }
        left -= need;
        // Cleared before the hour is announced, so that listeners reading time_of_day see the
        // start of the new hour.
        _fraction = 0.0;
        _advance_one_hour();
        ++advanced;
    }
}

// Announces each hour but leaves the fraction alone and does not move the agents, unlike
// fast_forward.
void GameClock::advance_hours(int count) {
    for (int i = 0; i < count; ++i) _advance_one_hour();
}

void GameClock::fast_forward(double hours) {
    if (!(hours > 0.0) || !std::isfinite(hours)) return;
    double left = hours;
    while (left > 1e-9) {
        double step = std::min(FAST_FORWARD_STEP_HOURS, left);
        left -= step;
        _fraction += step;
        // The tolerance lets a sum of steps that falls just short of 1 through rounding still
        // close the hour; the max then keeps the fraction from going below 0.
        while (_fraction >= 1.0 - 1e-12) {
            _fraction = std::max(0.0, _fraction - 1.0);
            _advance_one_hour();
        }
        if (SceneTree* t = tree())
            t->call_group(AGENTS_GROUP, [step](Node* n) {
                if (auto* a = dynamic_cast<Advanceable*>(n)) a->advance(step);
            });
    }
}

void GameClock::_advance_one_hour() {
    ++hour;
    if (hour >= _hours_per_day) {
        hour = 0;
        _start_new_day();
    }
    if (EventBus* b = bus()) b->hour_passed.emit(hour);
}

void GameClock::_start_new_day() {
    EventBus* b = bus();
    ++total_days;
    ++day_of_month;
    if (day_of_month > _days_per_month) {
        day_of_month = 1;
        ++month;
        if (month > _months_per_year) {
            month = 1;
            ++year;
            if (b) b->year_passed.emit(year);
        }
        if (b) b->month_passed.emit(month);
    }

    bool was_wan_phra = is_wan_phra;
    // Reached or passed: a next holy day that lies in the past (an old save, a changed list)
    // makes today holy, and the schedule then moves on until the next one lies ahead.
    is_wan_phra = total_days >= _next_wan_phra_day;
    if (is_wan_phra) _step_wan_phra_past(total_days, _next_wan_phra_day, _wan_phra_cycle);
    if (b && is_wan_phra != was_wan_phra) b->wan_phra_changed.emit(is_wan_phra);

    festival.clear();
    festival_ready = 0.0;
    if (data()) {
        for (const Variant& v : data()->festivals_on(season(), day_of_month)) {
            Dictionary f = v.as_dict();
            if (f.get_int("days", 1) <= 1) {
                festival = f.get_string("id");
                break;
            }
        }
    }
    // Must come after is_wan_phra and festival are set, since the windows depend on both, and
    // before the festival and day signals, so that their listeners find the new day's plan.
    plan_day();
    if (b && !festival.empty()) b->festival_day_began.emit(festival);
    if (b) b->day_passed.emit(total_days);
}

void GameClock::reset() {
    _read_settings();
    hour = _start_hour;
    day_of_month = 1;
    month = 1;
    year = 1;
    total_days = 0;
    is_wan_phra = false;
    festival.clear();
    festival_ready = 0.0;
    hold_day_pace = false;
    _fraction = 0.0;
    _start_wan_phra_cycle();
    speed_index = std::clamp(_start_speed_index, 0, int(_speeds.size()) - 1);
    _resume_speed = std::max(speed_index, 1);
    plan_day();
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary GameClock::snapshot() const {
    // The hour fraction and the speed are left out; a loaded game starts at the full hour.
    return Dictionary{{"hour", hour},
                      {"day_of_month", day_of_month},
                      {"month", month},
                      {"year", year},
                      {"total_days", total_days},
                      {"is_wan_phra", is_wan_phra},
                      {"festival", festival},
                      {"festival_ready", festival_ready},
                      {"_wan_phra_cycle", _wan_phra_cycle},
                      {"_next_wan_phra_day", _next_wan_phra_day}};
}

void GameClock::restore(const Dictionary& saved) {
    auto whole = [&](const char* key, int current) {
        const Variant& v = saved.get(key);
        return v.is_whole() && std::abs(v.as_int()) < 1000000000 ? int(v.as_int()) : current;
    };
    hour = whole("hour", hour);
    day_of_month = whole("day_of_month", day_of_month);
    month = whole("month", month);
    year = whole("year", year);
    total_days = whole("total_days", total_days);
    is_wan_phra = saved.get_bool("is_wan_phra", is_wan_phra);
    festival = saved.get_string("festival", festival);
    festival_ready = saved.get_float("festival_ready", festival_ready);
    if (!std::isfinite(festival_ready)) festival_ready = 0.0;
    // A negative cycle would give a negative remainder, and so an index far outside the interval
    // list.
    _wan_phra_cycle = std::max(whole("_wan_phra_cycle", _wan_phra_cycle), 0);
    _next_wan_phra_day = whole("_next_wan_phra_day", _next_wan_phra_day);
    _fraction = 0.0;
    _clamp_date();
    plan_day();
    if (EventBus* b = bus()) b->wan_phra_changed.emit(is_wan_phra);
}

}  // namespace jv
