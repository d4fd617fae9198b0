#include "world/temple_area.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"

namespace jv {

namespace {

TempleArea* chosen_area = nullptr;

// Reads a positive number of balance "walking"; 0 or less (or not a number) falls back to the
// default, with one log line per key for the whole run.
// The key is made once by the caller: walkers ask for the inside pace every frame.
double positive_walking(const Variant& key, double def, bool& warned) {
    const DataDB* db = data();
    if (!db) return def;
    static const Variant section("walking");
    const Variant& v = db->balance.get_dict(section).get(key);
    if (v.is_nil()) return def;
    const double value = v.as_float(0.0);
    if (v.is_number() && value > 0.0) return value;
    if (!warned) {
        warned = true;
        log_error("TempleArea: walking.%s must be above 0 (got %s); using %g", key.as_string().c_str(),
                  v.to_string().c_str(), def);
    }
    return def;
}

}  // namespace

TempleArea& temple_area() {
    static TempleArea shared;
    return chosen_area ? *chosen_area : shared;
}

void set_temple_area(TempleArea* area) { chosen_area = area; }

double TempleArea::inside_pace() {
    static bool warned = false;
    static const Variant key("inside_cells_per_hour");
    return positive_walking(key, DEFAULT_INSIDE_PACE, warned);
}

double TempleArea::outside_max_factor() {
    static bool warned = false;
    static const Variant key("outside_max_factor");
    return positive_walking(key, DEFAULT_OUTSIDE_MAX_FACTOR, warned);
}

double TempleArea::trip_hours() {
    static bool warned = false;
    static const Variant key("trip_hours");
    return positive_walking(key, DEFAULT_TRIP_HOURS, warned);
}

std::pair<int, int> TempleArea::split(const std::vector<Vec2i>& path) const {
    int inside = 0;
    for (const Vec2i& c : path)
        if (has(c)) ++inside;
    return {inside, int(path.size()) - inside};
}

double TempleArea::hours_for(int inside, int outside, double outside_speed) {
    return double(inside) / inside_pace() + double(outside) / std::max(outside_speed, LEAST_OUTSIDE_SPEED);
}

double TempleArea::walk_hours(const std::vector<Vec2i>& path, double outside_speed) const {
    auto [inside, outside] = split(path);
    return hours_for(inside, outside, outside_speed);
}

double TempleArea::speed_for(int inside, int outside, double hours, double usual, double least) {
    if (least < 0.0) least = usual;
    if (outside <= 0) return usual;
    const double left = hours - double(inside) / inside_pace();
    const double fastest = usual * outside_max_factor();
    if (left <= 0.0) return fastest;
    // Clamped low first, then high: with a least speed above the fastest the fastest wins.
    return std::min(std::max(double(outside) / left, least), fastest);
}

double TempleArea::outside_speed_for(const std::vector<Vec2i>& path, double hours, double usual, double least) const {
    auto [inside, outside] = split(path);
    return speed_for(inside, outside, hours, usual, least);
}

double TempleArea::planned_hours(const std::vector<Vec2i>& path, double usual) const {
    return walk_hours(path, outside_speed_for(path, trip_hours(), usual));
}

}  // namespace jv
