/*
 * Runs the consecration festival of the ubosot from the request card to the lasting flag. offer()
 * posts the card, request_fulfil() sets start_day, and from then on the day and hour signals drive
 * the rest: daily_tick() freezes the readiness and sends the notices, while hourly_tick() starts
 * gild(), night_show() and begin_rite() and at last finish(), which pays the gifts and sets the
 * flag. The steps share start_day: -1 means no festival is set, and call_off() and finish() both
 * put it back so. Stones and guests are held by weak references, and neighbours are looked up
 * afresh at each use.
 */
#include "systems/rites/consecration.hpp"

#include <algorithm>
#include <cmath>

#include "agents/festival_goer.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/festival_activities.hpp"
#include "systems/rites/festival_system.hpp"
#include "systems/rites/rite_support.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/sema_stone.hpp"

namespace jv {

using TS = TranslationServer;

namespace {

using rite::live;
using rite::today;
using rite::now;
using rite::hours_per_day;
using rite::fill;

constexpr const char* WHO = "Consecration";
constexpr const char* PATH = "era2.consecration";

void notify(const String& text) {
    if (EventBus* b = bus()) b->notify(text, EventBus::BOOK_FESTIVAL);
}
// With `error` false the value was put right and is still used; the default marks one that makes
// the whole section unusable.
void logged(const String& key, const char* what, bool error = true) {
    BalanceKeys::log_once(String(WHO) + ": " + PATH + "." + key + " " + what, error);
}

}  // namespace

Consecration::Consecration() : Node(NODE_NAME) { _rng.randomize(); }
Consecration::~Consecration() = default;

// Null also when the node found is of another type, so the callers test the result before use.
BuildingRegistry* Consecration::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
EraGoals* Consecration::_goals() const { return dynamic_cast<EraGoals*>(get_node(era_goals_path)); }
RequestManager* Consecration::_requests() const { return dynamic_cast<RequestManager*>(get_node(request_manager_path)); }
VillageManager* Consecration::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }
FestivalSystem* Consecration::_festivals() const { return dynamic_cast<FestivalSystem*>(get_node(festival_system_path)); }
EventScenes* Consecration::_scenes() const { return dynamic_cast<EventScenes*>(get_node(event_scenes_path)); }
Pathfinding* Consecration::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
RoadMap* Consecration::_roads() const { return dynamic_cast<RoadMap*>(get_node(road_map_path)); }
Node* Consecration::_agents() const { return get_node(agents_path); }
Node* Consecration::_sibling(const char* name) const { return parent() ? parent()->get_node(name) : nullptr; }

// Checked at each daily tick and not once on entering, so the daily work starts as soon as the
// last neighbour is there.
bool Consecration::_links_ok() const {
    const bool ok = _registry() && _goals() && _requests() && _villages() && _festivals() && _scenes() && _paths() &&
                    _roads() && _agents();
    if (!ok) BalanceKeys::log_once("Consecration: a required neighbour is missing; the node stays idle");
    return ok;
}

bool Consecration::_walkable(Vec2i cell) const {
    const Pathfinding* pf = _paths();
    return pf && cell != NO_CELL && pf->is_walkable(cell);
}

Dictionary Consecration::cfg() { return BalanceKeys::section("era2").get_dict("consecration"); }

String Consecration::text(const String& key) {
    const DataDB* db = data();
    return db ? db->ceremony_text(TEXT, key) : key;
}

// Reads the section into a fresh Config and swaps it in at the end, so a data reload leaves
// nothing of the old values behind. A required key that is missing or of the wrong kind clears
// `whole`, which ends as _cfg.usable and keeps offer() from posting; an optional key falls back to
// its default.
void Consecration::read_config() {
    const Dictionary s = cfg();
    Config c;
    bool whole = true;
    const int hpd = hours_per_day();
    // A value under its least is raised and does not make the section unusable; only a missing or
    // non-whole one does.
    auto need_whole = [&](const char* key, int& out, int least = -1000000) {
        if (!s.get(key).is_whole()) {
            logged(key, "is missing or not a whole number");
            whole = false;
            return;
        }
        out = int(std::clamp<int64_t>(s.get(key).as_int(), -1000000, 1000000));
        if (out < least) {
            logged(key, "is below its least; the least is used", false);
            out = least;
        }
    };
    auto need_real = [&](const char* key, double& out, double least = -1e12) {
        if (!s.get(key).is_number() || !std::isfinite(s.get(key).as_float())) {
            logged(key, "is missing or not a number");
            whole = false;
            return;
        }
        out = s.get(key).as_float();
        if (out < least) {
            logged(key, "is below its least; the least is used", false);
            out = least;
        }
    };
    // An hour out of range is refused and not clamped: hourly_tick() compares with == and would
    // not meet an hour the day does not have.
    auto need_hour = [&](const char* key, int& out) {
        const Variant& v = s.get(key);
        if (!v.is_whole() || v.as_int() < 0 || v.as_int() >= hpd) {
            logged(key, "is missing or no hour of the day");
            whole = false;
            return;
        }
        out = int(v.as_int());
    };
    auto opt_real = [&](const char* key, double fallback) { return BalanceKeys::real(s, WHO, PATH, key, fallback, false); };
    auto opt_whole = [&](const char* key, int fallback) { return BalanceKeys::whole(s, WHO, PATH, key, fallback, false); };

    need_whole("days", c.days);
    if (whole && c.days < 1) {
        logged("days", "is below 1; no consecration card");
        whole = false;
    }
    const Array choose = s.get_array("choose_days");
    if (choose.size() != 2 || !choose[1].is_whole()) {
        logged("choose_days", "is missing or not a pair of whole numbers");
        whole = false;
    } else {
        c.card_days = std::max<int>(1, int(std::clamp<int64_t>(choose[1].as_int(), 1, 1000000)));
    }
    c.days_ahead = opt_whole("days_ahead", 1);
    if (c.days_ahead < 1) {
        logged("days_ahead", "is below 1; 1 is used", false);
        c.days_ahead = 1;
    }
    c.offer_again_days = std::max(0, opt_whole("offer_again_days", 3));
    c.checklist = s.get_array("checklist");
    c.visitors = opt_real("visitors", 0.0);
    c.ready_visitors = opt_real("ready_visitors", 0.0);
    need_hour("gild_hour", c.gild_hour);
    need_whole("gilders_base", c.gilders_base, 0);
    need_real("gilders_per_faith", c.gilders_per_faith, 0.0);
    need_whole("gilders_max", c.gilders_max, 0);
    need_real("gild_stay_hours", c.gild_stay_hours, 0.0);
    c.show_hour = opt_whole("show_hour", 18);
    if (c.show_hour < 0 || c.show_hour >= hpd) {
        logged("show_hour", "is no hour of the day; 18 is used", false);
        c.show_hour = std::min(18, hpd - 1);
    }
    // Kept within show_hour so the setting out falls on the same day: a show at 18 with 20 hours
    // ahead sets out at hour 0, not at -2.
    c.show_set_out_hours = std::clamp(opt_whole("show_set_out_hours", 1), 0, c.show_hour);
    c.show_end_hour = opt_whole("show_end_hour", 22);
    if (c.show_end_hour < 0 || c.show_end_hour > hpd) {
        logged("show_end_hour", "is no hour of the day; 22 is used", false);
        c.show_end_hour = std::min(22, hpd);
    }
    c.show_people = std::max(0, opt_whole("show_people", 0));
    // At least 1, as night_show() divides by it.
    c.show_icon_every = std::max(1, opt_whole("show_icon_every", 4));
    need_hour("rite_hour", c.rite_hour);
    need_real("rite_hours", c.rite_hours, 0.0);
    // The rite must end on an hourly step of the festival's last day, as from midnight
    // hourly_tick() no longer reaches finish(). In a day of 24 hours a start at 20 with 5 hours
    // gives 25, above 23, so the rite is cut to 3 hours.
    if (whole && c.rite_hour + c.rite_hours > hpd - 1) {
        logged("rite_hours", "runs past midnight; the rite ends at the day's last hour", false);
        c.rite_hours = std::max(0.0, double(hpd - 1 - c.rite_hour));
    }
    const Array guests = s.get_array("guest_monks");
    if (guests.size() != 2 || !guests[0].is_whole() || !guests[1].is_whole()) {
        logged("guest_monks", "is missing or not a [least, most] pair");
        whole = false;
    } else {
        c.guests_least = int(std::clamp<int64_t>(guests[0].as_int(), 0, 1000));
        c.guests_most = int(std::clamp<int64_t>(guests[1].as_int(), 0, 1000));
        if (guests[0].as_int() > guests[1].as_int()) {
            logged("guest_monks", "is reversed; read in order", false);
            std::swap(c.guests_least, c.guests_most);
        }
    }
    need_real("base", c.base, 0.0);
    need_real("per_faith", c.per_faith, 0.0);
    need_real("faith", c.faith, 0.0);
    c.ready_faith = opt_real("ready_faith", 0.0);
    const DataDB* db = data();
    c.notice_days_before = db ? int(db->festival_settings.get_int("notice_days_before", 7)) : 7;
    c.usable = whole;
    _cfg = c;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool Consecration::consecrated() const {
    const EraGoals* g = _goals();
    return g && g->has_flag(FLAG);
}

Building* Consecration::ubosot() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return nullptr;
    for (Building* b : reg->completed_of({UBOSOT}))
        if (b->fully_built()) return b;
    return nullptr;
}

// The festival's day counted from 1, or 0 outside it. With start_day 10 and 3 days, day 10 gives
// 1, day 12 gives 3, and days 9 and 13 give 0.
int Consecration::festival_day() const {
    if (start_day < 0) return 0;
    const int d = today() - start_day + 1;
    return d >= 1 && d <= _cfg.days ? d : 0;
}

// The bonus holds on the days before the last, not on the day of the rite. With visitors 0.5,
// ready_visitors 0.2 and a readiness of 0.5 the factor is 1 + 0.5 + 0.1 = 1.6.
double Consecration::visitor_factor() const {
    const int d = festival_day();
    if (d < 1 || d >= _cfg.days) return 1.0;
    return 1.0 + _cfg.visitors + _cfg.ready_visitors * readiness();
}

// Gives the checklist the shape FestivalSystem works on: an item gets its text in each language
// under that language's key, with {n} filled in. The items are deep copies, so the texts do not
// get into _cfg.
Dictionary Consecration::checklist_record() const {
    Array items;
    const DataDB* db = data();
    for (const Variant& v : _cfg.checklist) {
        if (!v.is_dict()) continue;
        Dictionary item = v.as_dict().duplicate(true);
        const int64_t n = item.get_int("n", 0);
        const Dictionary texts = db ? db->ceremonies.get_dict(TEXT).get_dict(item.get_string("text")) : Dictionary();
        for (const auto& [lang, t] : texts) {
            if (!t.is_string() || !lang.is_string()) continue;
            String s = t.as_string();
            const String mark = "{n}";
            for (size_t at = s.find(mark); at != String::npos; at = s.find(mark, at))
                s.replace(at, mark.size(), std::to_string(n));
            item.set(lang.as_string(), s);
        }
        items.push_back(item);
    }
    return Dictionary{{"id", TYPE}, {"checklist", items}};
}

Array Consecration::checklist() const {
    const FestivalSystem* fs = _festivals();
    return fs ? fs->checklist(checklist_record()) : Array();
}

// The share frozen on the first day wins once it is set; before that the live checklist is judged.
// A missing festival system counts as fully ready.
double Consecration::readiness() const {
    if (ready_share >= 0.0) return ready_share;
    const FestivalSystem* fs = _festivals();
    if (!fs) return 1.0;
    return fs->readiness(checklist_record());
}

// One record per village, the amount rounded to a whole number. With base 100, per_faith 2, a
// faith of 30 and a gift_factor of 1.5 it is (100 + 60) * 1.5 = 240. A missing factor reads as 1
// silently, a bad one as 1 with a log line.
Array Consecration::gifts() const {
    Array out;
    const VillageManager* vm = _villages();
    if (!vm) return out;
    for (const VillageRef& v : vm->villages) {
        double factor = 1.0;
        const Variant& f = v->data.get("gift_factor");
        if (f.is_number() && std::isfinite(f.as_float()) && f.as_float() >= 0.0)
            factor = f.as_float();
        else if (!f.is_nil())
            BalanceKeys::log_once("Consecration: the gift_factor of village " + v->id + " is no number of 0 or more; 1 is used", false);
        const double amount = std::round((_cfg.base + _cfg.per_faith * v->faith) * factor);
        out.push_back(Dictionary{{"village_id", v->id}, {"amount", amount}});
    }
    return out;
}

// Eight points round the hall's outline, corners and edge middles in turn, each pushed outwards by
// STONE_OUT. A hall at anchor (10, 10) of size (4, 4) spans 9.5 to 13.5, as cell centres lie on
// whole numbers, with the middle at 11.5. The order must stay: the saved looks are matched to the
// stones by index.
std::vector<Vec2> Consecration::stone_points(const Building& hall) {
    const Vec2 a(hall.anchor());
    const Vec2 s(hall.size());
    const Vec2 lo = a - Vec2(0.5f, 0.5f), hi = a + s - Vec2(0.5f, 0.5f), mid = (lo + hi) * 0.5f;
    std::vector<Vec2> pts = {{lo.x, lo.y}, {mid.x, lo.y}, {hi.x, lo.y}, {hi.x, mid.y},
                             {hi.x, hi.y}, {mid.x, hi.y}, {lo.x, hi.y}, {lo.x, mid.y}};
    for (Vec2& p : pts) {
        if (p.x != mid.x) p.x += float(p.x > mid.x ? STONE_OUT : -STONE_OUT);
        if (p.y != mid.y) p.y += float(p.y > mid.y ? STONE_OUT : -STONE_OUT);
    }
    return pts;
}

// A walkable cell for each stone: its own, else the first walkable one of its four neighbours. A
// stone closed in on all sides gets none, so the list can be shorter than the ring, or empty.
std::vector<Vec2i> Consecration::gild_spots() const {
    std::vector<Vec2i> out;
    const Building* hall = ubosot();
    if (!hall) return out;
    for (const Vec2& p : stone_points(*hall)) {
        const Vec2i c(int(std::lround(p.x)), int(std::lround(p.y)));
        if (_walkable(c)) {
            out.push_back(c);
            continue;
        }
        for (Vec2i d : {Vec2i(1, 0), Vec2i(-1, 0), Vec2i(0, 1), Vec2i(0, -1)})
            if (_walkable(c + d)) {
                out.push_back(c + d);
                break;
            }
    }
    return out;
}

Array Consecration::stone_looks() const {
    Array out;
    for (const auto& w : _stones)
        if (const SemaStone* s = w.get()) out.push_back(int64_t(s->look()));
    return out;
}

std::vector<FestivalGoer*> Consecration::guests() const {
    std::vector<FestivalGoer*> out;
    for (const auto& w : _guests)
        if (FestivalGoer* g = w.get(); live(g)) out.push_back(g);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The card

RequestRef Consecration::offer() {
    RequestManager* rm = _requests();
    // The reasons against a card are all tested here, so each caller may simply try. When one
    // holds, offer_again_day is kept and daily_tick() tries again the next day; it is cleared here
    // only when a card is posted.
    if (!rm || !_cfg.usable || consecrated() || start_day >= 0 || rm->has_type(TYPE) || !ubosot()) return nullptr;
    offer_again_day = -1;
    return rm->post(TYPE, text("card_title"), "", _cfg.card_days, Dictionary(), this);
}

// The days are carried in the option's id, such as "in_3", and request_fulfil() reads them back
// from it.
Array Consecration::request_options(const Request&) {
    const int d = _cfg.days_ahead;
    const String label = d == 1 ? TS::tr("REQ_ACCEPT_TOMORROW") : fill(TS::tr("REQ_ACCEPT_IN"), {{"days", int64_t(d)}});
    return Array{Dictionary{{"id", "in_" + std::to_string(d)}, {"label", label}, {"enabled", true}}};
}

String Consecration::request_detail(const Request&) {
    String out = text("card_body") + "\n" + text("card_note");
    const Array items = checklist();
    if (!items.empty()) {
        out += "\n" + text("checklist_title") + ":";
        for (const Variant& v : items) {
            const Dictionary i = v.as_dict();
            out += String("\n") + (i.get_bool("met") ? "✓ " : "– ") + i.get_string("label");
        }
    }
    return out;
}

void Consecration::request_fulfil(const Request&, const String& option) {
    int d = _cfg.days_ahead;
    // The rfind from 0 is a starts-with test; "in_3" gives 3, and an unreadable number gives 1
    // through the max.
    if (option.rfind("in_", 0) == 0) d = std::max(1, std::atoi(option.c_str() + 3));
    start_day = today() + d;
    // Back to the live checklist until the first day freezes the share anew.
    ready_share = -1.0;
    place_stones();
    notify(d == 1 ? text("notice_tomorrow") : fill(text("notice_coming"), {{"days", int64_t(d)}}));
}

// Declined or expired, the card waits the same time: dropped on day 12 with 3 days it is tried
// again from day 15.
void Consecration::request_dropped(const Request&, bool) { offer_again_day = today() + _cfg.offer_again_days; }

// ---------------------------------------------------------------------------------------------
// Stones

void Consecration::place_stones() {
    Building* hall = ubosot();
    Node* agents = _agents();
    if (!hall || !agents) return;
    // A ring with even one stone left counts as placed, which lets the festival's steps call this
    // freely without doubling the stones. remove_stones() empties the list at once, so a ring may
    // be built anew while the old nodes still wait for deletion.
    bool placed = false;
    for (const auto& w : _stones) placed |= w.valid();
    if (placed) return;
    _stones.clear();
    const bool done = consecrated();
    for (const Vec2& p : stone_points(*hall)) {
        auto s = std::make_unique<SemaStone>();
        s->set_position(IsoGrid::grid_to_world_f(p));
        s->set_look(done ? SemaStone::Look::SEMA : SemaStone::Look::PIT);
        // The weak reference is taken before the move; afterwards the agents node owns the stone
        // and `s` is null.
        _stones.emplace_back(s.get());
        agents->add_child(std::move(s));
    }
}

void Consecration::remove_stones() {
    for (const auto& w : _stones)
        if (SemaStone* s = w.get(); s && !s->is_queued_for_deletion()) s->queue_free();
    _stones.clear();
}

// Gilds the nearest stone that is still a pit, so several visitors at one spot work their way
// along the ring. With no pit left nothing happens.
void Consecration::_gild_nearest(Vec2i spot) {
    const Vec2 at = IsoGrid::grid_to_world(spot);
    SemaStone* best = nullptr;
    float best_d = 0.0f;
    for (const auto& w : _stones) {
        SemaStone* s = w.get();
        if (!s || s->look() != SemaStone::Look::PIT) continue;
        const float d = (s->position() - at).length_squared();
        if (!best || d < best_d) {
            best = s;
            best_d = d;
        }
    }
    if (best) best->set_look(SemaStone::Look::GILDED);
}

// ---------------------------------------------------------------------------------------------
// Gilding, the night show and the rite

int Consecration::gild() {
    place_stones();
    EventScenes* scenes = _scenes();
    const VillageManager* vm = _villages();
    if (!scenes || !vm) return 0;
    double total = 0.0;
    for (const VillageRef& v : vm->villages) total += v->faith;
    // With a base of 4, 0.1 per faith and 57 faith in all it is 4 + 5 = 9, then cut to the most,
    // say 8.
    const int count =
        std::min(_cfg.gilders_base + int(std::floor(_cfg.gilders_per_faith * total)), _cfg.gilders_max);
    const std::vector<Vec2i> spots = gild_spots();
    if (spots.empty() || vm->villages.empty()) return 0;
    auto* spawner = dynamic_cast<VillagerSpawner*>(_sibling(VillagerSpawner::NODE_NAME));
    int sent = 0;
    // Villages and spots are dealt out in turn. A skipped villager is not replaced, so fewer than
    // `count` may set out.
    for (int i = 0; i < count; ++i) {
        const VillageRef& v = vm->villages[size_t(i) % vm->villages.size()];
        if (!_walkable(v->cell)) continue;
        if (spawner && !spawner->take_one(v->id)) continue;
        const Vec2i spot = spots[size_t(i) % spots.size()];
        FestivalGoer* g = scenes->send_person(v->id, {spot}, _cfg.gild_stay_hours, "gift", "CEREMONY_GOER");
        if (!g) continue;
        ++sent;
        g->stay_began.connect(this, [this, spot](FestivalGoer*) { _gild_nearest(spot); });
    }
    return sent;
}

int Consecration::night_show(double start_at) {
    EventScenes* scenes = _scenes();
    const VillageManager* vm = _villages();
    const BuildingRegistry* reg = _registry();
    if (!scenes || !vm || !reg) return 0;
    const double start = start_at >= 0.0 ? start_at : now();
    // The stay lasts from the start's hour of the day to show_end_hour, and at least 1 hour: with
    // 24 hours a day a start at 138 is 18 o'clock of day 5, so an end at 22 gives 4 hours.
    const double stay = std::max(double(_cfg.show_end_hour) - std::fmod(start, double(hours_per_day())), 1.0);
    std::vector<Vec2i> places;
    for (Building* y : reg->completed_of({FestivalActivities::YARD_ID}))
        if (_walkable(y->anchor())) places.push_back(y->anchor());
    if (places.empty()) {
        const Vec2i door = scenes->_sala_door();
        if (door != NO_CELL) places = scenes->_near(door);
    }
    if (places.empty()) return 0;
    _rng.shuffle(places);
    int sent = 0;
    if (vm->villages.empty()) return 0;
    for (int i = 0; i < _cfg.show_people; ++i) {
        const VillageRef& v = vm->villages[size_t(i) % vm->villages.size()];
        const char* act = i % _cfg.show_icon_every == 0 ? "show" : "watch";
        FestivalGoer* g = scenes->send_person(v->id, {places[size_t(i) % places.size()]}, stay, act, "CEREMONY_SHOW");
        if (!g) continue;
        g->start_at = start;
        ++sent;
    }
    return sent;
}

int Consecration::begin_rite() {
    Building* hall = ubosot();
    if (!hall) return 0;
    // Set before the early returns below: even when no guest can come, the rite is on and
    // hourly_tick() brings it to its end.
    rite_on = true;
    _guests.clear();
    hall->set_door_open(true);
    const GameClock* clock = game_clock();
    const double day_start = clock ? double(clock->total_days) * clock->hours_per_day() : 0.0;
    // In hours since day 0: on day 12 with a start at 9 and 2.5 hours it is 288 + 9 + 2.5 = 299.5,
    // and the step at hour 300 ends it.
    _rite_end = day_start + _cfg.rite_hour + _cfg.rite_hours;
    const Pathfinding* pf = _paths();
    const RoadMap* roads = _roads();
    const Vec2i gate = roads ? roads->gate : NO_CELL;
    const Vec2i door = pf ? pf->entrance_for(*hall, gate) : NO_CELL;
    const int count = int(_rng.randi_range(_cfg.guests_least, _cfg.guests_most));
    int sent = 0;
    EventScenes* scenes = _scenes();
    if (door == NO_CELL || !scenes || gate == NO_CELL) return 0;
    std::vector<Vec2i> places;
    if (auto* fa = dynamic_cast<FestivalActivities*>(_sibling(FestivalActivities::NODE_NAME))) places = fa->cells_near(door);
    if (places.empty()) places = {door};
    // The guests' callbacks can outlive the hall, which may be removed while they walk; the weak
    // reference then gives null and they stay outside.
    WeakRef<Building> weak_hall(hall);
    for (int i = 0; i < count; ++i) {
        FestivalGoer* g = scenes->send_person("", {places[size_t(i) % places.size()]}, _cfg.rite_hours, "chant",
                                              "GUEST_MONK", "monk_young", gate);
        if (!g) continue;
        ++sent;
        _guests.emplace_back(g);
        g->stay_began.connect(this, [weak_hall](FestivalGoer* who) {
            if (Building* h = weak_hall.get(); h && who) who->go_inside(h);
        });
        g->stay_ended.connect(this, [](FestivalGoer* who) {
            if (who && who->inside_of()) who->come_out();
        });
    }
    return sent;
}

// Ends a running rite at once and gives the same funds as its natural end; 0 when none is on.
Variant Consecration::skip() {
    if (!rite_on) return 0.0;
    std::vector<WeakRef<FestivalGoer>> guests = std::move(_guests);
    _guests.clear();
    const double funds = finish();
    for (const auto& w : guests)
        if (FestivalGoer* g = w.get(); live(g)) {
            if (g->inside_of()) g->come_out();
            g->go_home();
        }
    return funds;
}

// Ends the festival with its full effect, whether the rite ran out or was skipped. The gifts are
// summed before the faith is added, since they grow with faith and could otherwise come out
// larger.
double Consecration::finish() {
    rite_on = false;
    _rite_end = -1.0;
    if (Building* hall = ubosot()) hall->set_door_open(false);
    // Makes a ring if none is left, so there are stones to turn into finished ones.
    place_stones();
    for (const auto& w : _stones)
        if (SemaStone* s = w.get()) s->set_look(SemaStone::Look::SEMA);
    double funds = 0.0;
    for (const Variant& g : gifts()) funds += g.as_dict().get_float("amount", 0.0);
    if (Resources* res = resources()) res->add_funds(funds);
    const double faith = _cfg.faith + _cfg.ready_faith * readiness();
    if (VillageManager* vm = _villages()) vm->add_faith_all(faith);
    notify(text("day3_cut"));
    if (EventBus* b = bus())
        b->book_written.emit(fill(text("book_line"), {{"amount", int64_t(funds)}}), EventBus::BOOK_FESTIVAL);
    start_day = -1;
    // The flag comes before the signal, so its listeners find consecrated() true.
    if (EraGoals* g = _goals()) g->set_flag(FLAG);
    if (EventBus* b = bus()) b->consecration_done.emit();
    return funds;
}

void Consecration::call_off() {
    if (start_day < 0) return;
    rite_on = false;
    _rite_end = -1.0;
    start_day = -1;
    ready_share = -1.0;
    remove_stones();
    notify(TS::tr("CONSECRATION_CALLED_OFF"));
    if (EventBus* b = bus()) b->book_written.emit(TS::tr("CONSECRATION_CALLED_OFF"), EventBus::BOOK_FESTIVAL);
    // The card again: now when a hall stands, else on the daily retry.
    offer_again_day = today();
    offer();
}

void Consecration::_hall_removed() {
    // The stones go with the hall even after the consecration; the festival is called off only if
    // it is still to come or under way.
    remove_stones();
    if (start_day >= 0 && !consecrated()) call_off();
}

// ---------------------------------------------------------------------------------------------
// Ticks

void Consecration::daily_tick() {
    if (!_links_ok()) return;
    const int day = today();
    if (offer_again_day >= 0 && day >= offer_again_day) offer();
    if (start_day < 0 || consecrated()) return;
    // A festival whose last day went by unfinished is called off, so the card can come again.
    if (day - start_day + 1 > _cfg.days) {
        call_off();
        return;
    }
    const int to_go = start_day - day;
    // From notice_days_before down to the eve: with start_day 20 and 7 days, the notices run on
    // days 13 to 19, once a day.
    if (to_go > 0 && to_go <= _cfg.notice_days_before) {
        bool all = true;
        String missing;
        for (const Variant& v : checklist()) {
            const Dictionary i = v.as_dict();
            if (i.get_bool("met")) continue;
            all = false;
            missing += (missing.empty() ? "" : ", ") + i.get_string("label");
        }
        notify(fill(TS::tr(all ? "FEST_NOTICE_READY" : "FEST_NOTICE_MISSING"),
                    {{"name", text("name")}, {"days", int64_t(to_go)}, {"missing", missing}}));
    }
    const int fd = festival_day();
    if (fd == 1) {
        // Reset first, or readiness() would hand back an older frozen share instead of judging the
        // checklist. From here the festival keeps this value to its end.
        ready_share = -1.0;
        ready_share = readiness();
        place_stones();
    }
    if (fd >= 1) {
        String key = "day3_monks";
        if (fd <= 2) {
            key = "day";
            key += std::to_string(fd);
        }
        notify(text(key));
    }
}

void Consecration::hourly_tick(int hour) {
    if (consecrated() || start_day < 0) return;
    const int fd = festival_day();
    if (fd < 1) return;
    const int d = _cfg.days;
    // Gilding is on every day but the last and the show on the eve of the rite; a festival of 1
    // day has neither and holds only the rite.
    if (fd <= d - 1 && hour == _cfg.gild_hour) gild();
    if (fd == d - 1 && hour == _cfg.show_hour - _cfg.show_set_out_hours) {
        const GameClock* c = game_clock();
        const double day_start = c ? double(c->total_days) * c->hours_per_day() : 0.0;
        night_show(day_start + hour + _cfg.show_set_out_hours);
    }
    if (fd == d) {
        if (hour == _cfg.rite_hour && !rite_on) begin_rite();
        // The first hourly step at or after the end, so a rite of part hours ends too.
        if (rite_on && now() + 1e-9 >= _rite_end) finish();
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary Consecration::save_state() const {
    return Dictionary{{"start_day", int64_t(start_day)},
                      {"offer_again_day", int64_t(offer_again_day)},
                      {"ready_share", ready_share},
                      {"stones", stone_looks()}};
}

// Needs the clock, the consecrated flag and the hall in their loaded state, since it judges stones
// and rite by them. Missing values read as no festival, no card due and a share not frozen.
void Consecration::restore_state(const Dictionary& state) {
    start_day = int(state.get_int("start_day", -1));
    offer_again_day = int(state.get_int("offer_again_day", -1));
    ready_share = state.get_float("ready_share", -1.0);
    // An infinite share would pass the test for 0 or more in readiness() and count as frozen.
    if (!std::isfinite(ready_share)) ready_share = -1.0;
    rite_on = false;
    _rite_end = -1.0;
    _guests.clear();
    const Array looks = state.get_array("stones");
    const bool wanted = (!looks.empty() || consecrated()) && ubosot();
    // Stones already standing round this hall are given their looks again rather than made anew.
    int standing = 0;
    for (const auto& w : _stones) standing += w.valid() && !w.get()->is_queued_for_deletion();
    // A partly standing ring is cleared whole, as place_stones() adds nothing while one stone is
    // left.
    if (!wanted || standing != STONES) remove_stones();
    if (wanted) {
        place_stones();
        for (const auto& w : _stones)
            if (SemaStone* s = w.get()) s->set_look(consecrated() ? SemaStone::Look::SEMA : SemaStone::Look::PIT);
        for (size_t i = 0; i < looks.size() && i < _stones.size(); ++i) {
            const int64_t look = looks[i].is_whole() ? looks[i].as_int() : -1;
            if (look < 0 || look > 2) log_warning("Consecration: a stone's look of the save is no look; a pit it is");
            if (SemaStone* s = _stones[i].get()) s->set_look(SemaStone::look_from_int(look));
        }
    }
    // Loaded within the rite's hours: the rite runs on to its end (its guests are not saved).
    const GameClock* c = game_clock();
    if (c && start_day >= 0 && !consecrated() && festival_day() == _cfg.days && ubosot()) {
        const double day_start = double(c->total_days) * c->hours_per_day();
        const double t = c->time_of_day();
        if (t >= _cfg.rite_hour && t < _cfg.rite_hour + _cfg.rite_hours) {
            rite_on = true;
            _rite_end = day_start + _cfg.rite_hour + _cfg.rite_hours;
            if (Building* hall = ubosot()) hall->set_door_open(true);
        }
    }
}

Variant Consecration::save_section(const SaveLinks&) const { return save_state(); }

// Anything but a record restores as an empty one, which clears the festival.
void Consecration::restore_section(const Variant& saved, const SaveLinks&) {
    restore_state(saved.is_dict() ? saved.as_dict() : Dictionary());
}

void Consecration::enter_tree() {
    read_config();
    add_to_group(SavedSection::GROUP);
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { daily_tick(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int h) { hourly_tick(h); }));
        _links.push_back(b->building_fully_built.connect(this, [this](Building* bld) {
            if (bld && bld->building_id() == UBOSOT) offer();
        }));
        _links.push_back(b->building_removed.connect(this, [this](Building* bld) {
            if (bld && bld->building_id() == UBOSOT) _hall_removed();
        }));
        _links.push_back(b->data_reloaded.connect(this, [this] { read_config(); }));
    }
}

void Consecration::exit_tree() {
    // Without this, entering the tree again would connect a second time and answer each signal
    // twice.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
