/*
 * Turns a village record's paddy rectangles into a flat list of cells. paddy_cells goes through
 * paddy_fields, so it expands only entries that passed the checks there.
 */
#include "view/village_paddy.hpp"

#include "engine/core/log.hpp"

namespace jv {

std::vector<Rect2i> VillagePaddy::paddy_fields(const Dictionary& village, bool log) {
    std::vector<Rect2i> out;
    const Variant list = village.get("paddy_fields");
    // A record without the key simply has no paddies, so nothing is logged even with `log` set.
    if (list.is_nil()) return out;
    if (!list.is_array()) {
        if (log)
            log_error("Ground: village %s paddy_fields is not a list; skipped", village.get_string("id", "?").c_str());
        return out;
    }
    for (const Variant& v : list.as_array()) {
        const Array r = v.as_array();
        // The size test comes first so that r[0] to r[3] exist when read. The 1024 limit on each
        // side caps one rectangle at 1,048,576 cells.
        const bool ok = v.is_array() && r.size() == 4 && r[0].is_whole() && r[1].is_whole() && r[2].is_whole() &&
                        r[3].is_whole() && r[2].as_int() > 0 && r[3].as_int() > 0 && r[2].as_int() <= 1024 &&
                        r[3].as_int() <= 1024;
        if (!ok) {
            if (log)
                log_error("Ground: village %s paddy field %s is not [x, y, width, height]; skipped",
                          village.get_string("id", "?").c_str(), v.to_string().c_str());
            continue;
        }
        out.push_back(Rect2i(int(r[0].as_int()), int(r[1].as_int()), int(r[2].as_int()), int(r[3].as_int())));
    }
    return out;
}

std::vector<Vec2i> VillagePaddy::paddy_cells(const Dictionary& village, bool log) {
    std::vector<Vec2i> out;
    // [3, 5, 2, 2] gives (3, 5), (4, 5), (3, 6), (4, 6). Overlapping rectangles repeat their
    // shared cells.
    for (const Rect2i& r : paddy_fields(village, log))
        for (int y = r.position.y; y < r.position.y + r.size.y; ++y)
            for (int x = r.position.x; x < r.position.x + r.size.x; ++x) out.push_back({x, y});
    return out;
}

}  // namespace jv
