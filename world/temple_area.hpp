#pragma once
// TempleArea: the cells that count as the temple grounds for walking, and the walking-time model on
// them. Inside the grounds everybody strolls at one pace; outside, a walker's speed is chosen per
// trip so the trip fits a wanted number of game hours, within bounds. The road map fills the set.
// Speeds are cells per game hour, times game hours.

#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class TempleArea {
public:
    using CellSet = std::unordered_set<Vec2i>;

    static constexpr double DEFAULT_INSIDE_PACE = 12.0;
    static constexpr double DEFAULT_OUTSIDE_MAX_FACTOR = 4.0;
    static constexpr double DEFAULT_TRIP_HOURS = 1.0;
    static constexpr double LEAST_OUTSIDE_SPEED = 0.001;

    static void set_cells(CellSet cells);
    static void clear();
    static bool has(Vec2i cell);
    static int size();
    static const CellSet& cells();

    // Balance "walking"; a value of 0 or less reads as the default (logged once per key).
    static double inside_pace();
    static double outside_max_factor();
    static double trip_hours();

    // {inside, outside}: every listed cell counts once per listing.
    static std::pair<int, int> split(const std::vector<Vec2i>& path);
    static double hours_for(int inside, int outside, double outside_speed);
    static double walk_hours(const std::vector<Vec2i>& path, double outside_speed);
    // A negative least speed means "the usual speed".
    static double speed_for(int inside, int outside, double hours, double usual, double least = -1.0);
    static double outside_speed_for(const std::vector<Vec2i>& path, double hours, double usual, double least = -1.0);
    static double planned_hours(const std::vector<Vec2i>& path, double usual);
};

}  // namespace jv
