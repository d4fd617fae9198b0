/*
 * Rings the finished bell towers at the set hours, draws the spreading waves, and works out how
 * far the bell raises visitors and practice. An hour event goes through _on_hour to ring, which
 * adds an entry to _rings; process counts the entries down and draw paints them from the time
 * left. Processing runs only while entries remain. The queries do not depend on a ring in
 * progress: they read the towers and the balance settings anew on each call.
 */
#include "systems/people/bell_tower.hpp"

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/render/canvas.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/village_manager.hpp"
#include "world/hd_art.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "BellTower";
constexpr const char* PATH = "era2.bell";

double bell_real(const char* key, double fallback) {
    return BalanceKeys::real(BellTower::cfg(), WHO, PATH, key, fallback);
}

// Entries are rounded, so 17.6 matches hour 18; anything that is not a number is passed over.
bool hour_listed(const Array& hours, int hour) {
    for (const Variant& v : hours)
        if (v.is_number() && std::lround(v.as_float()) == hour) return true;
    return false;
}

}  // namespace

BellTower::BellTower() : CanvasItem(NODE_NAME) { set_z_index(DRAW_ORDER); }

BellTower::~BellTower() = default;

// An empty path gives null like a missing node, and towers() then finds none.
BuildingRegistry* BellTower::_registry() const {
    return registry_path.empty() ? nullptr : dynamic_cast<BuildingRegistry*>(get_node(registry_path));
}

VillageManager* BellTower::_villages() const {
    return village_manager_path.empty() ? nullptr : dynamic_cast<VillageManager*>(get_node(village_manager_path));
}

// ---------------------------------------------------------------------------------------------
// Queries

Dictionary BellTower::cfg() { return BalanceKeys::section("era2").get_dict("bell"); }

// The result must be above 0 because draw divides by it. A missing key gives the default quietly,
// while 0 or less is also logged.
double BellTower::ring_seconds() {
    const Dictionary c = cfg();
    if (!c.has("ring_seconds")) return DEFAULT_RING_SECONDS;
    const double s = BalanceKeys::real(c, WHO, PATH, "ring_seconds", DEFAULT_RING_SECONDS, false);
    if (s > 0.0) return s;
    BalanceKeys::log_once("BellTower: era2.bell.ring_seconds is 0 or less; using 2.5");
    return DEFAULT_RING_SECONDS;
}

// The upgrade adds a share of the base: 20 cells with an effect of 0.25 reach 25.
double BellTower::range_of(const Building& tower) {
    return bell_real("range_cells", 0.0) * (1.0 + tower.upgrade_effect("range_pct"));
}

std::vector<Building*> BellTower::towers() const {
    std::vector<Building*> out;
    BuildingRegistry* reg = _registry();
    if (!reg) return out;
    for (Building* b : reg->completed_of({TOWER_ID}))
        if (b->fully_built()) out.push_back(b);
    return out;
}

bool BellTower::has_tower() const { return !towers().empty(); }

// Straight-line distance from the tower's anchor, edge included: a cell 3 across and 4 down is 5
// away and hears a range of 5. The conversion to double comes before the squaring, so large
// distances do not overflow.
bool BellTower::heard_at(Vec2i cell) const {
    for (Building* t : towers()) {
        const Vec2i d = t->anchor() - cell;
        const double dist = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
        if (dist <= range_of(*t)) return true;
    }
    return false;
}

// Gives the neutral factor 1 when the village is unknown or out of earshot.
double BellTower::visitor_factor(const String& village_id, bool holy_day) const {
    const VillageManager* vm = _villages();
    if (!vm) return 1.0;
    const VillageRef v = vm->get_village(village_id);
    if (!v || !heard_at(v->cell)) return 1.0;
    double share = DEFAULT_FIRST_SHARE;
    const Array waves = BalanceKeys::section("villagers").get_array("visit_waves");
    if (!waves.empty()) {
        const Variant& s = waves[0].as_dict().get("share");
        if (s.is_number() && std::isfinite(s.as_float())) share = s.as_float();
    }
    // The morning bonus is weighted by the first wave's share of visitors. With a bonus of 0.5 and
    // a share of 0.4 the factor is 1.2; a holy day bonus of 0.5 multiplies that to 1.8.
    double f = 1.0 + bell_real("morning_visitors", 0.0) * share;
    if (holy_day) f *= 1.0 + bell_real("wan_phra_visitors", 0.0);
    return f;
}

// One tower is enough, and further towers add nothing.
double BellTower::practice_factor() const {
    return has_tower() ? 1.0 + bell_real("practice_bonus", 0.0) : 1.0;
}

// ---------------------------------------------------------------------------------------------
// Ringing

void BellTower::ring(Building* tower) {
    if (!tower) return;
    // Keeps a point and a time but no pointer to the tower, so the waves can run on if the
    // building goes. The point is relative to this node.
    _rings.push_back({tower->roof_point() - global_position(), ring_seconds()});
    set_process(true);
    queue_redraw();
}

void BellTower::_on_hour(int hour) {
    const Dictionary c = cfg();
    const bool rings = hour_listed(c.get_array("ring_hours"), hour);
    const GameClock* clock = game_clock();
    // The fallback -1 matches no hour, so without the setting there is no drum.
    const int drum_hour = BalanceKeys::whole(c, WHO, PATH, "drum_hour", -1);
    // The drum belongs to the eve, the day when exactly one day is left.
    const bool drums = hour == drum_hour && clock && clock->days_to_wan_phra() == 1;
    if (!rings && !drums) return;
    const std::vector<Building*> list = towers();
    for (Building* t : list) ring(t);
    // One cue however many towers ring, and none without a tower.
    if (drums && !list.empty())
        if (Sound* s = sound()) s->cue(DRUM_CUE);
}

void BellTower::process(double delta) {
    // A delta that is not finite would make the time left NaN, which never compares as 0 or less,
    // and the ring would not end.
    const double dt = std::isfinite(delta) && delta > 0.0 ? delta : 0.0;
    for (Ring& r : _rings) r.seconds_left -= dt;
    _rings.erase(std::remove_if(_rings.begin(), _rings.end(), [](const Ring& r) { return r.seconds_left <= 0.0; }),
                 _rings.end());
    // Also asked for after the last ring has ended, so that its final waves are wiped from the
    // screen.
    queue_redraw();
    if (_rings.empty()) set_process(false);
}

void BellTower::draw(Canvas& canvas) {
    if (_rings.empty()) return;
    const double length = ring_seconds();
    const float width = float(HdArt::line_width());
    // The extra point repeats the first one and closes the curve.
    _points.resize(WAVE_SEGMENTS + 1);
    for (const Ring& ring : _rings) {
        const double t = 1.0 - ring.seconds_left / length;
        for (int k = 0; k < WAVES; ++k) {
            // The waves are spaced evenly in phase and wrap around. With two waves and t at 0.75,
            // the phases are 0.75 and 0.25.
            const double x = t + double(k) / WAVES;
            const double r = x - std::floor(x);
            const double radius = WAVE_START_RADIUS + WAVE_GROWTH * r;
            for (int i = 0; i <= WAVE_SEGMENTS; ++i) {
                const double a = 2.0 * M_PI * double(i) / WAVE_SEGMENTS;
                // Half the radius vertically makes the ring an ellipse twice as wide as it is
                // high.
                _points[size_t(i)] = ring.centre + Vec2(float(radius * std::cos(a)), float(radius / 2.0 * std::sin(a)));
            }
            Color c = WAVE_COLOR;
            // The wave is fully faded at its widest, so its jump back to the starting radius does
            // not show.
            c.a = float(WAVE_OPACITY * (1.0 - r));
            canvas.draw_polyline(_points, c, width, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Scene

void BellTower::enter_tree() {
    CanvasItem::enter_tree();
    // Rings left over from before the node left the tree carry on, since exit_tree does not clear
    // them.
    set_process(!_rings.empty());
    if (EventBus* b = bus()) _hour_link = b->hour_passed.connect(this, [this](int h) { _on_hour(h); });
}

void BellTower::exit_tree() { _hour_link.disconnect(); }

}  // namespace jv
