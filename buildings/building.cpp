/*
 * Holds the state of one building and derives its footprint, progress, capacity and usage figures
 * from that state and the data definitions. setup() fixes the place, outline and picture; after
 * that, setters store a value and, if the building is in the scene tree, call a refresh hook that
 * counts itself and queues a redraw. Entering the tree runs the main refreshes that earlier
 * setters skipped and connects the day and hour signals, and leaving it cuts them and sends the
 * occupants out. Frame processing runs only while builders are at work on an incomplete building.
 */
#include "buildings/building.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "buildings/building_drawing.hpp"
#include "buildings/occupant.hpp"
#include "engine/core/log.hpp"
#include "engine/render/cpu_particles.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "world/hd_art.hpp"
#include "world/tile_art.hpp"
#include "world/iso_grid.hpp"

namespace jv {

namespace {

// A missing or short size counts as 1 by 1, and zero or negative sides are raised to 1, so a
// footprint has at least one cell.
Vec2i definition_size(const Dictionary& def) {
    Array s = def.get_array("size");
    if (s.size() < 2) return {1, 1};
    return {std::max(1, int(s.get_int(0, 1))), std::max(1, int(s.get_int(1, 1)))};
}

}  // namespace

Building::Building() : CanvasItem("Building") { make_child<Node>("Label"); }

Building::~Building() = default;

// ---------------------------------------------------------------------------------------------
// By definition id

int Building::facings(const String& id) {
    // The answer is kept for the life of the process, a missing picture included, so a back
    // picture added while running is not noticed for an id already asked about.
    static std::unordered_map<String, int> known;
    auto it = known.find(id);
    if (it != known.end()) return it->second;
    // The id becomes part of a file name, so it has to pass the name check before the disk is
    // asked; an id that fails gets two facings.
    const bool back = Paths::is_safe_name(id) &&
                      Files::exists(Paths::data_path("assets/buildings/" + id + "_lv1_back.png"));
    return known[id] = back ? 4 : 2;
}

Vec2i Building::footprint_size(const String& id, int facing) {
    const Vec2i s = definition_size(building_definition(id));
    // An odd facing is a quarter turn, which swaps the sides: a 3 by 2 building at facing 1 covers
    // 2 by 3.
    return normal_facing(facing) % 2 == 1 ? Vec2i(s.y, s.x) : s;
}

double Building::place_price(const String& id) {
    const Dictionary def = building_definition(id);
    Array stages = def.get_array("stages");
    // With stages, only the first one is charged on placing, and the definition's own cost is not
    // read.
    if (!stages.empty()) return stages[0].as_dict().get_float("cost", 0.0);
    return def.get_float("cost", 0.0);
}

int Building::stage_count(const String& id) { return int(building_definition(id).get_array("stages").size()); }

double Building::work_hours_per_day() {
    static bool warned = false;
    const Dictionary boys = balance_section("temple_boys");
    Array work = boys.get_array("work_hours");
    double hours = 0.0;
    if (work.size() >= 2) {
        const double start = work.get_float(0), end = work.get_float(1);
        hours = end - start;
        for (const Variant& m : boys.get_array("meal_hours")) {
            Array meal = m.as_array();
            if (meal.size() < 2) continue;
            // Only the part of a meal inside the work day is taken off. For work from 6 to 18, a
            // meal from 17 to 19 costs min(19, 18) - max(17, 6) = 1 hour, and one from 19 to 20
            // gives -1, which is raised to 0.
            hours -= std::max(std::min(meal.get_float(1), end) - std::max(meal.get_float(0), start), 0.0);
        }
    }
    // Missing data arrives here as 0 hours. Falling back below one hour keeps the result positive,
    // which progress() needs as a divisor.
    if (hours >= 1.0) return hours;
    // Progress queries come through here again and again, so the message is logged once per run.
    if (!warned) {
        warned = true;
        log_error("Building: the temple boys' work day (temple_boys.work_hours less meal_hours) is %g hours; "
                  "using %g",
                  hours, DEFAULT_WORK_HOURS_PER_DAY);
    }
    return DEFAULT_WORK_HOURS_PER_DAY;
}

// ---------------------------------------------------------------------------------------------
// Identity and footprint

void Building::setup(const String& id, Vec2i anchor_cell, int facing) {
    // Also used to move a standing building: progress, level, usage and flags are left as they
    // are.
    _building_id = id;
    _facing = normal_facing(facing);
    _size = footprint_size(id, _facing);
    _anchor = anchor_cell;
    // Needs the id and the anchor set above, since the look may be picked from the anchor cell.
    _pick_variant();
    // The footprint diamond around its centre.
    const Vec2i last = _anchor + _size - Vec2i(1, 1);
    // The centre lies halfway between the first and last cell and may fall between cells: anchor
    // (4, 6) with size 2 by 3 has its last cell at (5, 8) and its centre at (4.5, 7).
    const Vec2 centre =
        IsoGrid::grid_to_world_f(Vec2(float(_anchor.x + last.x) * 0.5f, float(_anchor.y + last.y) * 0.5f));
    set_position(centre);
    const auto first_poly = IsoGrid::cell_polygon(_anchor);
    // Each corner of the outline comes from the cell at that end of the footprint, and is stored
    // relative to the centre because that is the node's position.
    _base = {first_poly[0] - centre, IsoGrid::cell_polygon({last.x, _anchor.y})[1] - centre,
             IsoGrid::cell_polygon(last)[2] - centre, IsoGrid::cell_polygon({_anchor.x, last.y})[3] - centre};
    queue_redraw();
}

std::vector<Vec2i> Building::cells() const {
    std::vector<Vec2i> out;
    out.reserve(size_t(_size.x * _size.y));
    for (int dy = 0; dy < _size.y; ++dy)
        for (int dx = 0; dx < _size.x; ++dx) out.push_back(_anchor + Vec2i(dx, dy));
    return out;
}

bool Building::covers(Vec2i c) const {
    // The far edges are exclusive: anchor (4, 6) with size 2 by 3 covers x 4 to 5 and y 6 to 8.
    return c.x >= _anchor.x && c.y >= _anchor.y && c.x < _anchor.x + _size.x && c.y < _anchor.y + _size.y;
}

std::vector<Vec2i> Building::front_cells() const {
    const Vec2i step = facing_dir(_facing);
    std::vector<Vec2i> out;
    // Every cell is moved one step out of the entrance side, and those landing inside the
    // footprint are dropped. A 3 by 2 building at (4, 6) with facing 0 leaves (4, 8), (5, 8) and
    // (6, 8).
    for (const Vec2i& c : cells()) {
        const Vec2i f = c + step;
        if (!covers(f) && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
}

Dictionary Building::definition() const { return building_definition(_building_id); }

// ---------------------------------------------------------------------------------------------
// Progress

void Building::set_work_left(double hours) {
    _work_left = hours;
    if (!_live()) return;
    // When the work runs out the builders' effects are switched off here, so the caller need not
    // clear the flag.
    if (is_complete() && _being_built) set_being_built(false);
    _refresh_label();
    _refresh_look();
    _refresh_art();
}

void Building::set_level(int level) {
    _level = level;
    if (_live()) _refresh_art();
}

void Building::set_upgrade_left(double hours) {
    _upgrade_left = hours;
    if (_live()) _refresh_scaffold();
}

void Building::set_stage_built(int n) {
    _stage_built = n;
    if (_live()) _refresh_art();
}

// A building without stages has a stage count of 0, so being complete is enough for it.
bool Building::fully_built() const { return is_complete() && _stage_built >= stage_count(_building_id); }

double Building::progress() const {
    // Also keeps a total of zero days out of the division below.
    if (is_complete() || total_days <= 0) return 1.0;
    // With 1.5 days of 8 hours and 9 hours left, this is 1 - 9 / 12 = 0.25.
    return std::clamp(1.0 - _work_left / (total_days * work_hours_per_day()), 0.0, 1.0);
}

Building::Stage Building::stage() const {
    if (is_complete()) return Stage::DONE;
    return progress() < game_balance().get_float("construction_plan_fraction", 0.0) ? Stage::PLANNING : Stage::BUILDING;
}

double Building::build_progress() const {
    const double p = game_balance().get_float("construction_plan_fraction", 0.0);
    if (p >= 1.0) return 1.0;
    // Rescales the part after planning to 0..1: with a plan fraction of 0.2, an overall progress
    // of 0.6 gives 0.4 / 0.8 = 0.5. During planning the result is clamped to 0.
    return std::clamp((progress() - p) / (1.0 - p), 0.0, 1.0);
}

double Building::upgrade_progress() const {
    if (!is_upgrading() || upgrade_total <= 0.0) return 1.0;
    return std::clamp(1.0 - _upgrade_left / upgrade_total, 0.0, 1.0);
}

double Building::upgrade_effect(const String& key) const {
    // Level 1 has no effects. Higher levels read only their own table, so level 3 does not add
    // what level 2 gives, and a missing entry counts as 0.
    if (_level < 2) return 0.0;
    return game_balance()
        .get_dict("upgrades")
        .get_dict("level_" + std::to_string(_level))
        .get_dict(_building_id)
        .get_float(key, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Use

void Building::set_visitors(int n) {
    _visitors = n;
    _peak_today = std::max(_peak_today, n);
}

int Building::capacity() const {
    // An upgrade can name a head count, which replaces the base, or else a fraction to add to it:
    // a base of 40 with 0.25 gives 50.
    const double people = std::trunc(upgrade_effect("capacity_people"));
    if (people > 0.0) return int(people);
    const double base = definition().get_float("capacity_people", 0.0);
    return int(std::round(base * (1.0 + upgrade_effect("capacity_pct"))));
}

int Building::capacity_boys() const {
    const double boys = std::trunc(upgrade_effect("boys"));
    if (boys > 0.0) return int(boys);
    return int(definition().get_int("capacity_boys", 2));
}

int Building::funerals_at_once() const { return std::max(1, int(std::trunc(upgrade_effect("funerals_at_once")))); }

void Building::note_turned_away() {
    ++_turned_away_today;
    if (_live()) _refresh_label();
}

bool Building::is_full_today() const { return is_complete() && capacity() > 0 && _turned_away_today > 0; }

void Building::set_usage_days(std::vector<UsageDay> days) {
    // Drops the oldest days from the front, so the list must be ordered from oldest to newest.
    if (days.size() > size_t(KEPT_DAYS)) days.erase(days.begin(), days.end() - KEPT_DAYS);
    _usage_days = std::move(days);
}

Building::UsageWeek Building::usage_week() const {
    std::vector<UsageDay> all = _usage_days;
    // Today counts with its figures so far, though its record is not closed yet.
    all.push_back({_peak_today, _turned_away_today});
    if (all.size() > size_t(USAGE_DAYS)) all.erase(all.begin(), all.end() - USAGE_DAYS);
    const int cap = capacity();
    UsageWeek week;
    for (const UsageDay& d : all) {
        // Past days are measured against today's capacity, so an upgrade can change how many of
        // them count as full. With capacity 10, peaks of 10, 12 and 9 make two full days.
        if (cap > 0 && d.peak >= cap) ++week.full_days;
        week.turned_away += d.turned_away;
    }
    return week;
}

void Building::roll_day() {
    _usage_days.push_back({_peak_today, _turned_away_today});
    while (_usage_days.size() > size_t(KEPT_DAYS)) _usage_days.erase(_usage_days.begin());
    // Visitors still here at the change of day already count towards the new day's peak, so it
    // does not start from zero.
    _peak_today = _visitors;
    _turned_away_today = 0;
    if (_live()) _refresh_label();
}

void Building::set_cleanliness(double value) {
    // Clamping would let NaN through, and it would then spoil each later comparison, so the old
    // value is kept.
    if (!std::isfinite(value)) {
        log_error("Building: cleanliness %g of %s is not a number; keeping %g", value, _building_id.c_str(),
                  _cleanliness);
        return;
    }
    const double before = _cleanliness;
    _cleanliness = std::clamp(value, 0.0, 100.0);
    // The label is refreshed only when the whole number changes: 80.9 to 80.2 does nothing, 80.2
    // to 79.9 does.
    if (_live() && std::trunc(before) != std::trunc(_cleanliness)) _refresh_label();
}

bool Building::is_cleanable() const {
    return balance_section("cleanliness").get_array("buildings").has(Variant(_building_id));
}

bool Building::is_dirty() const {
    if (!is_cleanable()) return false;
    const Dictionary rules = balance_section("cleanliness");
    // Without a dirty_below rule no building is dirty, and a value exactly at the limit is not
    // dirty either.
    return rules.has("dirty_below") && _cleanliness < rules.get_float("dirty_below");
}

double Building::faith_factor() const {
    if (!is_cleanable()) return 1.0;
    const Dictionary rules = balance_section("cleanliness");
    // Reaching the threshold is enough for the bonus. If the data names no threshold, only a full
    // 100 earns it.
    if (_cleanliness >= rules.get_float("clean_bonus_above", 100.0)) return 1.0 + rules.get_float("clean_bonus", 0.0);
    return 1.0;
}

bool Building::needs_access() const {
    const Dictionary def = definition();
    return !def.get_bool("paintable") && !def.get_bool("no_access");
}

// ---------------------------------------------------------------------------------------------
// Flags

void Building::set_has_access(bool on) {
    // Compared before the new value is stored, so writing the same value again causes no refresh.
    // The other flags with a changed test work the same way.
    const bool changed = on != _has_access;
    _has_access = on;
    if (_live() && changed) _refresh_label();
}

void Building::set_out_of_use(const String& why) {
    _out_of_use = why;
    if (!_live()) return;
    _refresh_look();
    _refresh_label();
}

void Building::set_repair_hours(double hours) {
    _repair_hours = hours;
    if (_live() && !_out_of_use.empty()) _refresh_label();
}

void Building::set_door_open(bool on) {
    _door_open = on;
    if (_live()) _refresh_art();
}

void Building::set_being_built(bool on) {
    const bool changed = on != _being_built;
    _being_built = on;
    // The flag must be stored first, because the switch reads it to decide between on and off.
    if (_live() && changed) _switch_work_effects();
}

void Building::set_upgrade_hint(bool on) {
    const bool changed = on != _upgrade_hint;
    _upgrade_hint = on;
    if (_live() && changed) _refresh_label();
}

void Building::set_map_tag(bool on) {
    const bool changed = on != _map_tag;
    _map_tag = on;
    if (_live() && changed) _refresh_label();
}

void Building::set_ghost(Ghost g) {
    const bool changed = g != _ghost;
    _ghost = g;
    if (!_live() || !changed) return;
    _refresh_look();
    _refresh_art();
}

void Building::set_highlighted(bool on) {
    const bool changed = on != _highlighted;
    _highlighted = on;
    if (_live() && changed) _refresh_look();
}

void Building::set_see_through(bool on) {
    const bool changed = on != _see_through;
    _see_through = on;
    if (_live() && changed) _refresh_look();
}

void Building::set_moving(bool on) {
    _moving = on;
    if (_live()) _refresh_look();
}

// ---------------------------------------------------------------------------------------------
// People

void Building::enter(Node* person) {
    if (!person) return;
    // A person already listed is not added twice, so one leave() is enough to undo repeated calls.
    for (const auto& p : _inside)
        if (p.get() == person) return;
    _inside.emplace_back(person);
    refresh_inside();
}

void Building::leave(Node* person) {
    auto it = std::find_if(_inside.begin(), _inside.end(), [&](const WeakRef<Node>& p) { return p.get() == person; });
    if (it == _inside.end()) return;
    _inside.erase(it);
    refresh_inside();
}

int Building::people_inside() const {
    int n = 0;
    // The list holds weak references, and a person who has since been destroyed is not counted.
    for (const auto& p : _inside)
        if (p) ++n;
    return n;
}

void Building::refresh_inside() { _refresh_site(); }

void Building::sit(const String& look) {
    // The same look may be listed several times, once per seated person; stand() removes just one
    // of them.
    _seated.push_back(look);
    BuildingDrawing::preload_seated(look);
    _refresh_site();
}

void Building::stand(const String& look) {
    auto it = std::find(_seated.begin(), _seated.end(), look);
    if (it != _seated.end()) _seated.erase(it);
    _refresh_site();
}

// ---------------------------------------------------------------------------------------------
// Save

Dictionary Building::snapshot() const {
    Dictionary d;
    d.set("id", _building_id);
    d.set("anchor", Array{_anchor.x, _anchor.y});
    d.set("facing", _facing);
    // Saves the requested variant, which may be -1, and not the look that was picked; -1 picks by
    // the anchor cell, which is saved too.
    d.set("variant", variant);
    d.set("work_left", _work_left);
    d.set("total_days", total_days);
    d.set("cleanliness", _cleanliness);
    Array days;
    for (const UsageDay& u : _usage_days) days.push_back(Dictionary{{"peak", u.peak}, {"turned_away", u.turned_away}});
    d.set("usage_days", days);
    d.set("level", _level);
    d.set("upgrade_left", _upgrade_left);
    d.set("upgrade_total", upgrade_total);
    d.set("stage_built", _stage_built);
    d.set("stages_paid", stages_paid);
    // A fire that is out leaves the repair to finish; a burning or flooded building is saved by
    // the crisis scenes themselves.
    if (_out_of_use == "fire" && _repair_hours > 0.0) {
        d.set("out_of_use", _out_of_use);
        d.set("repair_hours", _repair_hours);
    }
    return d;
}

// ---------------------------------------------------------------------------------------------
// Scene

void Building::enter_tree() {
    CanvasItem::enter_tree();
    // No per-frame calls are needed until _switch_work_effects() turns them on for working
    // builders.
    set_process(false);
    // Setters called before the building was in the tree only stored their values, so the
    // refreshes are made up for here.
    _refresh_scaffold();
    _refresh_label();
    _refresh_look();
    _refresh_art();
    // Without a bus the building still works, but nothing rolls its day. The links are cut in
    // exit_tree(), so a building taken out and put back does not close a day twice.
    if (EventBus* b = bus()) {
        _day_link = b->day_passed.connect(this, [this](int) { roll_day(); });
        _hour_link = b->hour_passed.connect(this, [this](int) { _on_hour(); });
    }
}

void Building::exit_tree() {
    _day_link.disconnect();
    _hour_link.disconnect();
    _let_out();
}

void Building::_on_hour() {
    if (finished || _ghost != Ghost::NONE) return;
    _refresh_art();
}

// Drawing hooks: the drawing reads the fields; these mark what has to be drawn again.
void Building::_refresh_label() {
    ++_refreshes.label;
    queue_redraw();
}
void Building::_refresh_look() {
    ++_refreshes.look;
    // The tint is stored on the node and not worked out while drawing, so each flag that affects
    // it has to come through this hook.
    set_modulate(BuildingDrawing::look(*this));
    queue_redraw();
}
void Building::_refresh_art() {
    ++_refreshes.art;
    queue_redraw();
}
void Building::_refresh_scaffold() {
    ++_refreshes.scaffold;
    queue_redraw();
}
void Building::_switch_work_effects() {
    ++_refreshes.work_effects;
    const bool on = _being_built && !is_complete();
    set_process(on);
    // The particle nodes are made the first time work starts and reused afterwards, so a building
    // that never has builders carries none.
    if (on && !_dust) {
        _dust = make_child<CPUParticles>("Dust");
        _chips = make_child<CPUParticles>("Chips");
        BuildingDrawing::set_up_dust(*this, *_dust, *_chips);
    }
    if (_dust) {
        _dust->set_emitting(on);
        _chips->set_emitting(on);
    }
    // Rewinds the animation, so the next spell of work starts at the first frame.
    if (!on) {
        _anim_time = 0.0;
        _anim_frame = 0;
    }
    queue_redraw();
}
void Building::_refresh_site() {
    ++_refreshes.site;
    queue_redraw();
}
// The finished picture: a look variant when the plain one is not packaged, then the art in use.
void Building::_pick_variant() {
    String finished = BuildingArt::finished_path(_building_id);
    const std::vector<String>& looks = BuildingArt::variants(_building_id);
    // A look is chosen only if there are at least two and the plain picture cannot be used.
    if (looks.size() >= 2 && !(HdArt::is_art_path(finished) && Files::exists(Paths::data_path(finished)))) {
        const int64_t n = int64_t(looks.size());
        // A set variant wraps round the list, so 5 with three looks gives index 2. Otherwise the
        // anchor's hash decides: the same cell gives the same look, and a move may change it.
        const int64_t pick = variant >= 0 ? variant % n : TileArt::cell_hash(_anchor) % n;
        finished = looks[size_t(pick)];
    }
    _art = BuildingArt::set_of(_building_id, finished);
    BuildingArt::dirt_face();  // loaded here, never while drawing
}

void Building::process(double delta) {
    if (!_being_built || is_complete() || !_art) return;
    const GameClock* clock = game_clock();
    // Without a clock the speed is 0, which holds the animation still just as a stopped clock
    // does.
    const double speed = clock ? clock->speed() : 0.0;
    if (_dust) {
        // Done before the return below, so the particles follow the game speed even when the art
        // has no animated sheet.
        _dust->set_speed_scale(float(speed));
        _chips->set_speed_scale(float(speed));
    }
    const int frames = _art->site.frames;
    if (frames <= 1 || !_art->site.anim || speed <= 0.0) return;
    _anim_time += delta * speed;
    // The frame is found from the total time and wraps: if time times rate is 9.7 with 4 frames,
    // floor gives 9 and 9 % 4 gives frame 1.
    const int frame = int(std::floor(_anim_time * BuildingDrawing::WORK_ANIM_FPS)) % frames;
    if (frame != _anim_frame) {
        _anim_frame = frame;
        queue_redraw();
    }
}

void Building::draw(Canvas& canvas) { BuildingDrawing::draw(*this, canvas); }

std::vector<Vec2> Building::shadow_polygon() const { return BuildingDrawing::shadow_polygon(*this); }

Vec2 Building::roof_point() const {
    // Before setup() there is no outline or picture to measure, so the node's own position is
    // returned.
    if (_building_id.empty()) return global_position();
    const float h = BuildingDrawing::picture_height(*this);
    // Halfway between the left and right corners, raised by the picture's height from the bottom
    // corner, then taken from local to global space.
    return global_transform().xform(Vec2((_base[3].x + _base[1].x) * 0.5f, _base[2].y - h));
}

Rect2 Building::drawn_rect() const {
    const Vec2 at = global_position();
    if (const BuildingArt::Record* pic = BuildingDrawing::shown_picture(*this)) {
        const Vec2 corner = BuildingDrawing::picture_corner(*this, *pic);
        Vec2 size = pic->texture->sizef() * float(pic->scale);
        // The animated sheet holds its frames side by side, so one frame's width is the sheet's
        // divided by the frame count: 640 pixels with 4 frames give 160 before scaling.
        if (_being_built && pic->anim) size = Vec2(float(pic->anim->width()) / float(pic->frames), float(pic->anim->height())) * float(pic->scale);
        return Rect2(at + corner, size);
    }
    const float h = BuildingDrawing::picture_height(*this);
    float x0 = _base[3].x, x1 = _base[1].x;
    // Without a picture, the rectangle spans the footprint from left to right and reaches the
    // picture height above its top corner, so its own height is the diamond's plus h.
    return Rect2(at + Vec2(x0, _base[0].y - h), Vec2(x1 - x0, _base[2].y - _base[0].y + h));
}
void Building::_let_out() {
    std::vector<WeakRef<Node>> inside;
    // The list is emptied before the loop, so a leave() called while someone comes out finds
    // nothing to erase and cannot disturb the walk.
    inside.swap(_inside);
    // People already destroyed and nodes that are not occupants fail the cast and are skipped. An
    // occupant who has since gone into another building is left alone.
    for (const WeakRef<Node>& p : inside)
        if (auto* occupant = dynamic_cast<Occupant*>(p.get()))
            if (occupant->inside_of() == this) occupant->come_out();
}

}  // namespace jv
