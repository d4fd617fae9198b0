#pragma once
// VillagePaddy: the paddy cells of a village record, as the village manager gives them: every cell
// of every rectangle [x, y, width, height] of its `paddy_fields`, row by row within each rectangle.
// (The village manager's own `paddy_cells` takes this over once it is in; the shape is the same.)

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class VillagePaddy {
public:
    // The rectangles of the record's `paddy_fields`; an entry that is not four whole numbers with a
    // positive width and height is skipped (with a log line when `log` is set).
    static std::vector<Rect2i> paddy_fields(const Dictionary& village, bool log = false);
    static std::vector<Vec2i> paddy_cells(const Dictionary& village, bool log = false);
};

}  // namespace jv
