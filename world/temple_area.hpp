#pragma once
// TempleArea: the cells that count as the temple grounds for walking, and the walking-time model on
// them. Inside the grounds everybody strolls at one pace; outside, a walker's speed is chosen per
// trip so the trip fits a wanted number of game hours, within bounds. The road map owns the map's
// one area and fills it; everybody reaches it through `temple_area()`. Speeds are cells per game
// hour, times game hours.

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

    void set_cells(CellSet cells) { _cells = std::move(cells); }
    void clear() { _cells.clear(); }
    bool has(Vec2i cell) const { return _cells.count(cell) != 0; }
    int size() const { return int(_cells.size()); }
    const CellSet& cells() const { return _cells; }

    // Balance "walking"; a value of 0 or less reads as the default (logged once per key).
    static double inside_pace();
    static double outside_max_factor();
    static double trip_hours();

    // {inside, outside}: every listed cell counts once per listing.
    std::pair<int, int> split(const std::vector<Vec2i>& path) const;
    static double hours_for(int inside, int outside, double outside_speed);
    double walk_hours(const std::vector<Vec2i>& path, double outside_speed) const;
    // A negative least speed means "the usual speed".
    static double speed_for(int inside, int outside, double hours, double usual, double least = -1.0);
    double outside_speed_for(const std::vector<Vec2i>& path, double hours, double usual, double least = -1.0) const;
    double planned_hours(const std::vector<Vec2i>& path, double usual) const;

private:
    CellSet _cells;
};

// The map's temple area: the one set with `set_temple_area` (the road map sets its own while it is
// in the tree; tests may set theirs), else an empty shared one.
TempleArea& temple_area();
void set_temple_area(TempleArea* area);

}  // namespace jv
