/*
 * Draws a building around its own origin in a fixed order: dirt plot, body, scaffold, progress
 * bar, upgrade chip, label, roof row. draw picks one record with shown_picture and one corner with
 * picture_corner, and the body, seats, bar and icons take their places from these two, so they
 * stay aligned. When no record is shown, the body can still be a plan, a painted ground or a box
 * sized by box_height. Tint, label and shadow are derived from the building's current state at
 * each call. The shadow polygon alone includes the building's position; the drawing steps are
 * relative to it.
 */
#include "buildings/building_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "buildings/building.hpp"
#include "buildings/occupant.hpp"
#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/cpu_particles.hpp"
#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "world/activity_icon.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

namespace {

using Record = BuildingArt::Record;

Color darkened(Color c, float by) { return {c.r * (1 - by), c.g * (1 - by), c.b * (1 - by), c.a}; }

bool ground_art(const Building& b) { return b.definition().get_bool("ground_art", false); }

// Shown on the ground: complete, not a ghost, and painted by the ground's detail layer.
bool on_ground(const Building& b) {
    return b.is_complete() && b.ghost() == Building::Ghost::NONE && ground_art(b);
}

// A ghost counts as done whatever its stage, so a placement preview shows the finished look
// without plot, plan or scaffolding stakes.
Building::Stage phase(const Building& b) {
    return b.ghost() != Building::Ghost::NONE ? Building::Stage::DONE : b.stage();
}

// Changes ASCII letters only, which is enough for translation keys: "fire" becomes "FIRE" in
// "BUILDING_OUT_FIRE".
String upper(const String& s) {
    String out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

void door_mark(Canvas& canvas, const std::array<Vec2, 4>& quad, int facing) {
    // Corner pairs by facing, with corners ordered top, right, bottom, left. Facing 0 is the
    // bottom-left edge. The facing indexes the table directly, so it must be 0 to 3.
    // entrance_arrow uses the same table, and both must agree with facing_dir.
    static constexpr int EDGES[4][2] = {{2, 3}, {1, 2}, {0, 1}, {3, 0}};
    const Vec2 a = quad[size_t(EDGES[facing][0])], c = quad[size_t(EDGES[facing][1])];
    canvas.draw_line(a.lerp(c, 0.35f), a.lerp(c, 0.65f), BuildingDrawing::DOOR_COLOR, 2.0f);
}

void entrance_arrow(const Building& b, Canvas& canvas, float width) {
    if (!b.needs_access()) return;
    // The outline in cells: x runs out from the entrance, y sideways. The shaft is 0.2 wide and
    // the tip lies 0.8 of a cell from the edge.
    static constexpr Vec2 SHAPE[7] = {{0, -0.1f}, {0.35f, -0.1f}, {0.35f, -0.3f}, {0.8f, 0},
                                      {0.35f, 0.3f}, {0.35f, 0.1f}, {0, 0.1f}};
    const std::array<Vec2, 4>& q = b.base();
    static constexpr int EDGES[4][2] = {{2, 3}, {1, 2}, {0, 1}, {3, 0}};
    const Vec2 from = q[size_t(EDGES[b.facing()][0])].lerp(q[size_t(EDGES[b.facing()][1])], 0.5f);
    // The sideways direction is the next facing, so for facing 3 facing_dir is asked for 4.
    const Vec2i s = Building::facing_dir(b.facing()), t = Building::facing_dir(b.facing() + 1);
    // Converting both directions to world space gives the arrow the same isometric slant as the
    // cells.
    const Vec2 along = IsoGrid::grid_to_world_f(Vec2(float(s.x), float(s.y)));
    const Vec2 across = IsoGrid::grid_to_world_f(Vec2(float(t.x), float(t.y)));
    std::vector<Vec2> pts;
    pts.reserve(7);
    for (const Vec2& p : SHAPE) pts.push_back(from + along * p.x + across * p.y);
    canvas.draw_polygon(pts, BuildingDrawing::ARROW_FILL);
    canvas.draw_polyline(pts, BuildingDrawing::ARROW_OUTLINE, width, true);
}

void draw_box(const Building& b, Canvas& canvas, float h, float width) {
    const std::array<Vec2, 4>& q = b.base();
    const Vec2 up(0, -h);
    ArtRecord::draw_box(canvas, q, h, BuildingDrawing::zone_color(b.definition().get_string("zone", "any")),
                        BuildingDrawing::OUTLINE_COLOR, width);
    // The door mark is drawn after the box and on its raised top face, so the sides do not cover
    // it.
    door_mark(canvas, {q[0] + up, q[1] + up, q[2] + up, q[3] + up}, b.facing());
}

// Mirroring left to right swaps east and west and keeps north and south. Other names give an empty
// string, which seated_path refuses, so that seat is not drawn.
const char* swapped_facing(const String& name) {
    if (name == "south-east") return "south-west";
    if (name == "south-west") return "south-east";
    if (name == "north-east") return "north-west";
    if (name == "north-west") return "north-east";
    return "";
}

void draw_seats(const Building& b, Canvas& canvas, const Record& pic, Vec2 corner, bool flip) {
    if (!b.definition().has("seat_spots") || b.seated().empty()) return;
    const Array seats = BuildingDrawing::seat_list(b, pic);
    // The shorter list decides: people beyond the listed spots are not drawn, and spare spots stay
    // empty.
    const size_t n = std::min(b.seated().size(), seats.size());
    for (size_t i = 0; i < n; ++i) {
        const Array seat = seats[i].as_array();
        if (seat.size() < 3) continue;
        float x = float(seat.get_float(0));
        const float y = float(seat.get_float(1));
        String facing = seat.get_string(2);
        if (flip) {
            // Columns count from 0, hence the - 1: in a picture of 20 columns, x = 3 moves to 16.
            x = float(pic.columns() - 1) - x;
            facing = swapped_facing(facing);
        }
        const String path = BuildingDrawing::seated_path(b.seated()[i], facing);
        if (path.empty()) continue;
        const Record& person = BuildingArt::record(path, false, HdArt::Optional::yes);
        if (person.empty()) continue;
        // The record's rectangle is in world units already, while the texture's size is in pixels
        // and needs the scale.
        const float s = float(person.scale);
        const Vec2 size = person.texture->sizef() * s;
        const Vec2 feet = corner + Vec2(x, y);
        // Centres the person on the spot and puts the lowest used row of the picture on the seat's
        // y, whatever empty margin lies below the figure.
        const Vec2 at(feet.x - std::floor(size.x * 0.5f), feet.y - float(person.rect.end().y - 1));
        canvas.draw_texture_rect_region(person.texture, Rect2(at, size), Rect2(Vec2(), person.texture->sizef()));
    }
}

// ---- the steps of BuildingDrawing::draw, in their order ----

// The dirt plot under a site or a planned building.
void draw_plot(const Building& b, Canvas& canvas) {
    if (phase(b) == Building::Stage::DONE) return;
    const TextureRef& dirt = BuildingArt::dirt_face();
    for (const Vec2i& c : b.cells()) {
        const auto poly = IsoGrid::cell_polygon(c);
        // cell_polygon gives world points and the canvas works from the building's origin, so the
        // position is taken off each corner.
        std::vector<Vec2> d{poly[0] - b.position(), poly[1] - b.position(), poly[2] - b.position(),
                            poly[3] - b.position()};
        // The tile's top face is itself a diamond, so the texture coordinates are the midpoints of
        // the image's edges, in the same top, right, bottom, left order as the cell. Without the
        // texture a flat colour is used.
        if (!dirt)
            canvas.draw_polygon(d, BuildingDrawing::DIRT_COLOR);
        else
            canvas.draw_polygon(d, {Color(1, 1, 1, 1)}, {{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}}, dirt);
    }
}

// What stands on the footprint: the plan's strings and stakes, a painted ground, the picture, or
// the box (rising while built, by the stages built).
void draw_body(const Building& b, Canvas& canvas, const Record* pic, Vec2 corner, float lw) {
    using D = BuildingDrawing;
    const std::array<Vec2, 4>& q = b.base();
    const Building::Stage ph = phase(b);
    const Dictionary def = b.definition();
    const BuildingArt::Set* art = b.art();
    const bool with_pictures = art && art->has_picture();
    // The branch order matters: the plan comes before everything, and a "ground_color" comes
    // before a picture, so a building with both is painted as ground. The box is what remains.
    if (ph == Building::Stage::PLANNING) {
        canvas.draw_polyline({q[0], q[1], q[2], q[3]}, D::STRING_COLOR, lw, true);
        for (const Vec2& c : q) canvas.draw_line(c, c + Vec2(0, -4), D::STAKE_COLOR, lw);
        door_mark(canvas, q, b.facing());
    } else if (def.has("ground_color")) {
        const Color c = D::ground_color_of(b.building_id(), def);
        for (const Vec2i& cell : b.cells()) {
            const auto poly = IsoGrid::cell_polygon(cell);
            std::vector<Vec2> d{poly[0] - b.position(), poly[1] - b.position(), poly[2] - b.position(),
                                poly[3] - b.position()};
            canvas.draw_polygon(d, c);
            canvas.draw_polyline(d, darkened(c, 0.3f), lw, true);
        }
    } else if (pic) {
        const bool flip = D::mirrored(b);
        const float s = float(pic->scale);
        // Only site records are loaded with their sheet, so other pictures always take the still
        // branch.
        if (b.being_built() && !b.is_complete() && pic->anim) {
            const float fw = float(pic->anim->width()) / float(pic->frames);
            // The counter may run past the sheet and wraps here: with 4 frames of 64 pixels,
            // anim_frame 6 reads frame 2, starting at x = 128.
            const Rect2 src(fw * float(b.anim_frame() % pic->frames), 0, fw, float(pic->anim->height()));
            canvas.draw_texture_rect_region(pic->anim, Rect2(corner, src.size * s), src, {1, 1, 1, 1}, flip);
        } else {
            // The flip happens inside the target rectangle, so corner must already have been
            // worked out for the mirrored picture.
            canvas.draw_texture_rect_region(pic->texture, Rect2(corner, pic->texture->sizef() * s),
                                            Rect2(Vec2(), pic->texture->sizef()), {1, 1, 1, 1}, flip);
        }
        if (b.ghost() != Building::Ghost::NONE) {
            canvas.draw_polyline({q[0], q[1], q[2], q[3]}, Color(1, 1, 1, 1), lw, true);
            entrance_arrow(b, canvas, lw);
        } else if (b.is_complete()) {
            draw_seats(b, canvas, *pic, corner, flip);
        }
    } else if (ph == Building::Stage::BUILDING) {
        const int stages = Building::stage_count(b.building_id());
        const float full = D::box_height(b);
        // The first construction raises only one stage's share, starting at 15 percent so that
        // something shows at once. With a full height of 30, 3 stages and half the progress, the
        // box is 10 * 0.575 = 5.75 high.
        draw_box(b, canvas, full * (stages > 0 ? 1.0f / float(stages) : 1.0f) * float(0.15 + 0.85 * b.build_progress()),
                 lw);
        // The stakes already stand at the full height, showing how tall the building becomes when
        // every stage is built.
        const Vec2 up(0, -full);
        for (const Vec2& c : q) canvas.draw_line(c, c + up, D::STAKE_COLOR, lw);
        canvas.draw_polyline({q[3] + up, q[2] + up, q[1] + up}, D::STAKE_COLOR, lw);
    } else if (!with_pictures || !b.fully_built() || b.ghost() != Building::Ghost::NONE) {
        const int stages = Building::stage_count(b.building_id());
        // A ghost or fully built box keeps its whole height. Otherwise the part is stages built
        // plus the running upgrade: 2 of 4 stages with an upgrade half done give 2.5 / 4 = 0.625.
        // The clamp keeps a visible box at zero stages.
        double part = 1.0;
        if (stages > 0 && !b.fully_built() && b.ghost() == Building::Ghost::NONE)
            part = std::clamp((b.stage_built() + (b.is_upgrading() ? b.upgrade_progress() : 0.0)) / stages, 0.1, 1.0);
        draw_box(b, canvas, D::box_height(b) * float(part), lw);
        if (b.ghost() != Building::Ghost::NONE) entrance_arrow(b, canvas, lw);
    }
}

// The upgrade's scaffold: poles at the corners and two rails.
void draw_scaffold(const Building& b, Canvas& canvas, float lw) {
    const std::array<Vec2, 4>& q = b.base();
    const Color pole = BuildingDrawing::STAKE_COLOR;
    // The floor of 24 keeps the scaffold recognisable around low buildings.
    const float h = std::max(BuildingDrawing::box_height(b), 24.0f);
    for (const Vec2& c : q) canvas.draw_line(c, c + Vec2(0, -h), pole, lw);
    // The rails run left, bottom, right and leave out the top corner, so they cross only the two
    // front edges, at 45 and 90 percent of the height.
    for (float f : {0.45f, 0.9f}) canvas.draw_polyline({q[3] + Vec2(0, -h * f), q[2] + Vec2(0, -h * f), q[1] + Vec2(0, -h * f)}, pole, lw);
}

// The construction bar above the top, when shown; the bottom of the label's room.
float draw_progress_bar(const Building& b, Canvas& canvas, float top) {
    using D = BuildingDrawing;
    if (!D::progress_shown(b)) return top - 1.0f;
    const Rect2 bar(-D::BAR_WIDTH * 0.5f, top - D::BAR_GAP - D::BAR_HEIGHT, D::BAR_WIDTH, D::BAR_HEIGHT);
    // The edge is the bar grown by one unit on each side and must be drawn first, or it would
    // cover the background and fill.
    canvas.draw_rect(bar.grow(1.0f), D::BAR_EDGE);
    canvas.draw_rect(bar, D::BAR_BACK);
    // The filled width is rounded to a whole unit so the fill does not end between units.
    canvas.draw_rect(Rect2(bar.position, Vec2(std::round(D::BAR_WIDTH * float(b.progress())), D::BAR_HEIGHT)),
                     D::BAR_FILL);
    // One unit is for the grown edge and one is the gap to the label.
    return bar.position.y - 1.0f - 1.0f;
}

// The upgrade chip: a round badge with an arrow, beside the top.
void draw_upgrade_chip(Canvas& canvas, float top) {
    const Vec2 c(10.0f, top + 8.0f);
    canvas.draw_circle(c, 6.0f, Color(0.1f, 0.08f, 0.1f, 0.85f));
    canvas.draw_polygon({c + Vec2(0, -4), c + Vec2(3.5f, 0), c + Vec2(1.2f, 0), c + Vec2(1.2f, 3.5f),
                         c + Vec2(-1.2f, 3.5f), c + Vec2(-1.2f, 0), c + Vec2(-3.5f, 0)},
                        BuildingDrawing::CHIP_ARROW);
}

}  // namespace

Color BuildingDrawing::parse_color(const String& text, Color fallback) {
    String hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Checked before std::stoul, which throws on text that is no number. Exactly six hex digits
    // also guarantee that the value fits in 32 bits.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != String::npos) return fallback;
    return Color::hex(uint32_t(std::stoul(hex, nullptr, 16)));
}

Color BuildingDrawing::ground_color_of(const String& id, const Dictionary& def) {
    const Color fallback = zone_color("any");
    const Variant& v = def.get("ground_color");
    const String text = v.is_string() ? v.as_string() : String();
    // The same test as in parse_color is made here because a returned fallback cannot be told from
    // a valid entry of that very colour, and only a bad entry should be logged.
    const String hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (hex.size() == 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == String::npos)
        return parse_color(text, fallback);
    // Told once per building id: the drawing runs on every redraw.
    static std::unordered_set<String> told;
    // The size is tested first, so the set stops growing at 256 ids and further bad ids are drawn
    // in the fallback without a message.
    if (told.size() < 256 && told.insert(id).second)
        log_error("BuildingDrawing: \"ground_color\" of %s is not \"#RRGGBB\"; drawn in the \"any\" zone colour",
                  id.c_str());
    return fallback;
}

Color BuildingDrawing::zone_color(const String& zone) {
    if (zone == "buddhawas") return Color::hex(0xC9A24B);
    if (zone == "sanghawas") return Color::hex(0x5C8A3C);
    if (zone == "thoranee") return Color::hex(0x8A8A8A);
    // Serves "any" and every unknown zone name, which makes it the fallback of ground_color_of.
    return Color::hex(0xB8A890);
}

// Facings 0 and 1 show the front, 2 and 3 the back. On the front an open door wins over the level
// 2 look; on the back each missing picture falls through to the next, ending at the front one. The
// pointer refers into the building's art set and is valid only as long as that set.
const Record* BuildingDrawing::finished_picture(const Building& b) {
    const BuildingArt::Set* art = b.art();
    if (!art || !art->has_picture()) return nullptr;
    if (b.facing() <= 1) {
        if (b.door_open() && !art->open.empty()) return &art->open;
        if (b.level() >= 2 && !art->level2.empty()) return &art->level2;
        return &art->finished;
    }
    if (b.level() >= 2 && !art->level2_back.empty()) return &art->level2_back;
    if (!art->back.empty()) return &art->back;
    return &art->finished;
}

// Null means that no picture stands for the present state, and draw_body then chooses another
// form. A ghost always previews the finished picture.
const Record* BuildingDrawing::shown_picture(const Building& b) {
    const BuildingArt::Set* art = b.art();
    if (!art || !art->has_picture() || on_ground(b)) return nullptr;
    if (b.ghost() != Building::Ghost::NONE || b.fully_built()) return finished_picture(b);
    if (b.is_complete()) {
        // After n stages the picture is stages[n - 1]. No stage built, a number beyond the list or
        // an empty record all give null, so the box is drawn at its partial height.
        const int n = b.stage_built();
        if (n >= 1 && n <= int(art->stages.size()) && !art->stages[size_t(n - 1)].empty())
            return &art->stages[size_t(n - 1)];
        return nullptr;
    }
    if (b.stage() == Building::Stage::BUILDING && !art->site.empty()) return &art->site;
    return nullptr;
}

bool BuildingDrawing::mirrored(const Building& b) {
    // The art covers one facing of each pair and mirroring supplies the other. With "sprite_front"
    // 0, facings 1 and 3 are mirrored; with 1, facings 0 and 2.
    return b.facing() % 2 != int(b.definition().get_int("sprite_front", 0));
}

// Pictures with "seat" set to "feet" are placed by their lowest row at the centre; the rest are
// fitted to the footprint diamond. The record must be the one being drawn, since its used
// rectangle decides the result.
Vec2 BuildingDrawing::picture_corner(const Building& b, const Record& art) {
    if (b.definition().get_string("seat", "") == "feet")
        return BuildingArt::stand_on_feet(art, mirrored(b), b.definition().get_float("trunk_drop", 0.0));
    return BuildingArt::seat_on(art, b.base(), mirrored(b));
}

float BuildingDrawing::box_height(const Building& b) {
    // Measured at facing 0 and by the shorter side, so turning the building does not change its
    // height: a 2 by 3 footprint counts as 2 cells.
    const Vec2i s = Building::footprint_size(b.building_id(), 0);
    return MIN_HEIGHT + HEIGHT_PER_CELL * float(std::min(s.x, s.y));
}

// Uses the finished picture even while building, so the value does not follow the construction
// stages.
float BuildingDrawing::picture_height(const Building& b) {
    const Record* pic = finished_picture(b);
    return pic && pic->rect.size.y > 0 ? float(pic->rect.size.y) : box_height(b);
}

Color BuildingDrawing::look(const Building& b) {
    const Record* pic = finished_picture(b);
    switch (b.ghost()) {
        case Building::Ghost::VALID:
            // Art and painted ground keep their own colours and turn slightly transparent; a bare
            // box is tinted green instead.
            return pic || b.definition().has("ground_color") ? Color(1, 1, 1, 0.8f) : Color(0.4f, 1.0f, 0.4f, 0.55f);
        case Building::Ghost::INVALID: return {1.0f, 0.3f, 0.3f, 0.55f};
        case Building::Ghost::NONE: break;
    }
    // One tint is chosen, in the order highlight, fire, flood. The transparency below is applied
    // on top of it.
    Color c{1, 1, 1, 1};
    if (b.highlighted())
        c = {1.0f, 0.5f, 0.5f};
    else if (b.out_of_use() == "fire")
        c = {0.55f, 0.47f, 0.45f};
    else if (b.out_of_use() == "flood")
        c = {0.78f, 0.86f, 0.95f};
    const BuildingArt::Set* art = b.art();
    // A site picture already shows that work is going on, so only sites without one are faded.
    if (b.stage() == Building::Stage::BUILDING && (!art || art->site.empty())) c.a = CONSTRUCTION_ALPHA;
    // The factors multiply: a building both see-through and moving ends at 0.35 * 0.4 = 0.14 of
    // its alpha.
    if (b.see_through()) c.a *= 0.35f;
    if (b.moving()) c.a *= 0.4f;
    return c;
}

String BuildingDrawing::label_text(const Building& b, Color* color) {
    // This return leaves *color untouched, so callers must test the text before using the colour.
    if (b.ghost() != Building::Ghost::NONE || b.map_tag()) return String();
    String text;
    Color col = ALARM_COLOR;
    const bool out = !b.out_of_use().empty();
    // Being out of use hides the missing road, since the label has room for one alarm.
    const bool no_road = !out && b.needs_access() && !b.has_access();
    if (out) {
        String key = "BUILDING_OUT_" + upper(b.out_of_use());
        // A fire with no repair hours left to count uses the key "BUILDING_OUT_FIRE_BURNING".
        if (b.out_of_use() == "fire" && b.repair_hours() <= 0.0) key += "_BURNING";
        if (b.out_of_use() == "fire") {
            // A flood only marks and clears; its label has no days of repair.
            const DataDB* db = data();
            double per_day = db ? db->balance.get_dict("time").get_float("hours_per_day", 24.0) : 24.0;
            // Written as a negated comparison so that NaN fails it too, along with zero and
            // negative values; the division below needs a positive finite number.
            if (!(per_day > 0.0) || !std::isfinite(per_day)) per_day = 24.0;
            const double hours = std::isfinite(b.repair_hours()) ? std::max(b.repair_hours(), 0.0) : 0.0;
            // Part days round up: 30 hours at 24 a day are 1.25 and show as 2. The cap at 1e9
            // keeps the cast within a 32-bit long.
            const long days = long(std::min(std::ceil(hours / per_day), 1e9));
            text = TranslationServer::format(TranslationServer::tr(key), {{"days", Variant(int64_t(days))}});
        } else {
            text = TranslationServer::tr(key);
        }
    } else if (no_road) {
        text = TranslationServer::tr("BUILDING_NO_ACCESS_SHORT");
    } else if (b.is_complete()) {
        const bool dirty = b.is_cleanable() && b.is_dirty();
        if (dirty) {
            // Rounded down, so 99.6 shows as 99 and a dirty building never reads as 100 percent.
            text = TranslationServer::format(TranslationServer::tr("BUILDING_DIRTY"),
                                            {{"percent", Variant(int64_t(std::floor(b.cleanliness())))}});
            col = DIRTY_COLOR;
        }
        if (b.is_full_today()) {
            const String full = TranslationServer::format(TranslationServer::tr("BUILDING_FULL"),
                                                          {{"n", Variant(int64_t(b.turned_away_today()))}});
            // With both notices the full one comes first, and the colour was already set by the
            // dirt.
            text = dirty ? full + " · " + text : full;
            if (!dirty) col = DIRTY_COLOR;
        }
    }
    if (color) *color = col;
    return text;
}

bool BuildingDrawing::progress_shown(const Building& b) {
    return b.ghost() == Building::Ghost::NONE && !b.is_complete();
}

float BuildingDrawing::top_y(const Building& b) {
    // Uses the first used row, not the image's edge, so empty rows above the art do not push the
    // label up. draw repeats this sum with its own corner to avoid seating the picture twice.
    if (const Record* pic = shown_picture(b)) return picture_corner(b, *pic).y + float(pic->rect.position.y);
    const BuildingArt::Set* art = b.art();
    if (art && art->has_picture()) return b.base()[0].y;
    return b.base()[0].y - box_height(b);
}

std::vector<Vec2> BuildingDrawing::shadow_polygon(const Building& b) {
    std::vector<Vec2> out;
    // An empty result means no shadow: nothing placed yet, a ghost, art that lies in the ground,
    // or a mere plan.
    if (b.building_id().empty() || b.ghost() != Building::Ghost::NONE || on_ground(b) ||
        b.stage() == Building::Stage::PLANNING)
        return out;
    const Vec2 at = b.position();
    const Record* pic = shown_picture(b);
    float h;
    if (pic)
        h = -(picture_corner(b, *pic).y + float(pic->rect.position.y));
    else if (b.stage() == Building::Stage::BUILDING)
        h = box_height(b) * float(0.15 + 0.85 * b.build_progress());
    else
        h = box_height(b);
    // The shadow falls to the right and slightly up in proportion to the height: h = 50 gives (25,
    // -2).
    const Vec2 sweep = Vec2(0.5f, -0.04f) * h;
    if (pic && b.definition().get_string("seat", "") == "feet") {
        // The ellipse starts from the same foot line as stand_on_feet, 2 + trunk_drop below the
        // origin, so the shadow keeps touching the trunk.
        const Vec2 c = at + sweep * 0.7f + Vec2(0, float(2.0 + b.definition().get_float("trunk_drop", 0.0)));
        const float rx = 0.45f * float(pic->rect.size.x), ry = 0.2f * float(pic->rect.size.x);
        for (int i = 0; i < 14; ++i) {
            const float t = float(i) * 6.2831853f / 14.0f;
            out.push_back(HdArt::snap(c + Vec2(std::cos(t) * rx, std::sin(t) * ry)));
        }
        return out;
    }
    std::vector<Vec2> pts;
    // The base shrunk to 80 percent and its copy moved by the sweep give eight points; their hull
    // is the shadow of the whole block.
    for (const Vec2& q : b.base()) pts.push_back(at + q * 0.8f);
    for (int i = 0; i < 4; ++i) pts.push_back(pts[size_t(i)] + sweep);
    // Convex hull (monotone chain).
    std::sort(pts.begin(), pts.end(), [](Vec2 a, Vec2 c) { return a.x < c.x || (a.x == c.x && a.y < c.y); });
    const auto cross = [](Vec2 o, Vec2 a, Vec2 c) { return (a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x); };
    // Each of the two passes adds at most every point once, so twice the count is always enough
    // room.
    std::vector<Vec2> hull(pts.size() * 2);
    size_t k = 0;
    // First pass, one side of the hull. A point is dropped when the turn through it is zero or
    // negative, which also removes points in line and duplicates.
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // Second pass, back from the last point but one: with 8 points the first index is 6. The limit
    // t keeps it from removing points of the first pass.
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The second pass ends on the starting point again, so the last entry is dropped.
    hull.resize(k > 1 ? k - 1 : k);
    // Snapping comes last, so rounding cannot disturb the turn tests.
    for (Vec2& p : hull) p = HdArt::snap(p);
    return hull;
}

Array BuildingDrawing::seat_list(const Building& b, const Record& pic) {
    const Dictionary def = b.definition();
    const bool hd = pic.scale < 1.0;
    const BuildingArt::Set* art = b.art();
    // The back spots apply only when a back picture exists, as finished_picture then shows the
    // front. A back view without its own list falls through to the front lists, and the
    // high-resolution list is preferred in either case.
    if (b.facing() >= 2 && art && !art->back.empty()) {
        if (hd && def.has("seat_spots_back_hd")) return def.get_array("seat_spots_back_hd");
        if (def.has("seat_spots_back")) return def.get_array("seat_spots_back");
    }
    if (hd && def.has("seat_spots_hd")) return def.get_array("seat_spots_hd");
    return def.get_array("seat_spots");
}

String BuildingDrawing::seated_path(const String& look, const String& facing_name) {
    // Both parts go into a file path, so the facing must be one of FACING_NAMES and the look a
    // plain name. An empty result tells callers to skip the person.
    bool known = false;
    for (const char* n : FACING_NAMES) known |= facing_name == n;
    if (!known || !Paths::is_safe_name(look)) return String();
    return "assets/characters/" + look + "_sit_" + facing_name + ".png";
}

void BuildingDrawing::preload_seated(const String& look) {
    for (const char* n : FACING_NAMES) {
        const String p = seated_path(look, n);
        // Uses the same path and no sheet, hence the same cache key as draw_seats, so the first
        // drawing of a seated person finds the record ready.
        if (!p.empty()) BuildingArt::record(p, false, HdArt::Optional::yes);
    }
}

std::vector<std::pair<String, int>> BuildingDrawing::roof_entries(const Building& b) {
    std::vector<std::pair<String, int>> out;
    if (!b.seated().empty()) out.emplace_back("merit", int(b.seated().size()));
    for (const WeakRef<Node>& p : b.inside()) {
        const auto* walker = dynamic_cast<const Occupant*>(p.get());
        // The weak reference may have expired, which the cast turns into null. A walker that is no
        // longer inside this building, or whose activity has no icon, is not counted.
        if (!walker || walker->inside_of() != &b || ActivityIcon::picture_of(walker->activity()).empty()) continue;
        // Entries keep the order of first appearance: activities x, y, x give x with 2 and y with
        // 1.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == walker->activity(); });
        if (it == out.end())
            out.emplace_back(walker->activity(), 1);
        else
            ++it->second;
    }
    return out;
}

void BuildingDrawing::lay_out_roof_row(std::vector<RoofSlot>& slots, float mid) {
    // Also protects the subtraction below, as size() - 1 would wrap around at zero.
    if (slots.empty()) return;
    float total = ROOF_ICON_SPACING * float(slots.size() - 1);
    for (const RoofSlot& s : slots) total += s.icon_width + ROOF_NUMBER_GAP + s.number_width;
    // Centres the row on mid. If the spacing were 4 and the gap 1, two slots with icons of 8 and
    // numbers of 5 would total 32: the row starts at mid - 16, the first icon is centred at mid -
    // 12, and the second slot starts at mid + 2.
    float x = mid - total * 0.5f;
    for (RoofSlot& s : slots) {
        // icon_x is the icon's centre, but number_x is the number's left edge, matching how draw
        // passes them on.
        s.icon_x = x + s.icon_width * 0.5f;
        s.number_x = x + s.icon_width + ROOF_NUMBER_GAP;
        x = s.number_x + s.number_width + ROOF_ICON_SPACING;
    }
}

void BuildingDrawing::set_up_dust(const Building& b, CPUParticles& dust, CPUParticles& chips) {
    // Corners 1 and 3 are right and left, so particles start across 60 percent of the width: a 64
    // wide diamond gives 19.2 to each side.
    const float half_w = 0.3f * (b.base()[1].x - b.base()[3].x);
    for (CPUParticles* e : {&dust, &chips}) {
        e->set_emission_rect(Rect2(-half_w, -3.0f, 2 * half_w, 6.0f));
        e->set_direction(Vec2(0, -1));
        e->set_spread_degrees(50.0f);
        e->set_size_range(1.0f, 2.0f);
    }
    dust.set_amount(6);
    dust.set_speed_range(4.0f, 8.0f);
    // Negative gravity lets the dust keep rising, while the chips' positive value pulls them back
    // down. Both fade to zero alpha over their lifetime.
    dust.set_gravity(Vec2(0, -6));
    dust.set_lifetime(1.2f);
    dust.set_colors(Color::hex(0xDAC6B0), Color::hex(0xDAC6B0, 0.0f));
    chips.set_amount(4);
    chips.set_speed_range(12.0f, 24.0f);
    chips.set_gravity(Vec2(0, 60));
    chips.set_lifetime(0.6f);
    chips.set_colors(Color::hex(0xB47947), Color::hex(0xB47947, 0.0f));
}

void BuildingDrawing::draw(const Building& b, Canvas& canvas) {
    if (b.building_id().empty() || on_ground(b)) return;
    const float lw = float(HdArt::line_width());
    const Record* pic = shown_picture(b);
    // Seating a picture reads every column: worked out once for the picture, the top and the roof.
    const Vec2 corner = pic ? picture_corner(b, *pic) : Vec2();
    draw_plot(b, canvas);
    draw_body(b, canvas, pic, corner, lw);
    if (b.is_upgrading()) draw_scaffold(b, canvas, lw);

    // The corner is reused here; top_y covers the states without a picture.
    const float top = pic ? corner.y + float(pic->rect.position.y) : top_y(b);
    const float label_bottom = draw_progress_bar(b, canvas, top);
    if (b.upgrade_hint() && b.ghost() == Building::Ghost::NONE) draw_upgrade_chip(canvas, top);
    Color col;
    const String text = label_text(b, &col);
    // Without a font the label and numbers are left out, but the roof icons are still drawn.
    const auto font = FontLibrary::body();
    if (!text.empty() && font)
        canvas.draw_string(*font, Vec2(-LABEL_WIDTH * 0.5f, label_bottom - LABEL_HEIGHT), text, LABEL_SIZE, col,
                           2.0f, LABEL_WIDTH, OUTLINE_COLOR, TextAlign::CENTER);

    // The roof row over the picture's used rectangle.
    if (pic && b.is_complete() && b.ghost() == Building::Ghost::NONE) {
        const auto entries = roof_entries(b);
        if (entries.empty()) return;
        // With a label the icons move above it; otherwise they sit directly over the building.
        const float base_y = text.empty() ? top : label_bottom - LABEL_HEIGHT;
        const float mid = corner.x + float(pic->rect.position.x) + float(pic->rect.size.x) * 0.5f;
        std::vector<RoofSlot> slots;
        slots.reserve(entries.size());
        for (const auto& [activity, n] : entries) {
            RoofSlot slot;
            const HdArt::Picture icon =
                ActivityIcon::texture_of(activity) ? HdArt::picture(ActivityIcon::path_of(activity)) : HdArt::Picture{};
            // The scale turns pixels into world units. An activity without a texture keeps the
            // slot's initial width, and its slot is still added so that slots and entries share
            // their indices.
            if (icon.texture) slot.icon_width = float(icon.texture->width()) * float(icon.scale);
            if (font) slot.number_width = font->string_size(std::to_string(n), ROOF_TEXT_SIZE).x;
            slots.push_back(slot);
        }
        lay_out_roof_row(slots, mid);
        const float y = base_y - float(ActivityIcon::GAP);
        for (size_t i = 0; i < entries.size(); ++i) {
            ActivityIcon::draw_world(canvas, entries[i].first, Vec2(slots[i].icon_x, y));
            // The number starts half its text size above the icon line's y.
            if (font)
                canvas.draw_string(*font, Vec2(slots[i].number_x, y - ROOF_TEXT_SIZE * 0.5f),
                                   std::to_string(entries[i].second), ROOF_TEXT_SIZE, ROOF_TEXT, 3.0f, 0.0f,
                                   OUTLINE_COLOR);
        }
    }
}

}  // namespace jv
