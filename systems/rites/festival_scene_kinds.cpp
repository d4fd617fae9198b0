// The seven kinds of festival-day scene: where each one's villagers go and when, what its monks do
// when it begins, and the props it leaves (sand stupas, krathongs on the water, the rains candle).

#include <algorithm>
#include <cmath>

#include "agents/festival_goer.hpp"
#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/rites/festival_activities.hpp"
#include "world/door_props.hpp"
#include "world/krathong.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/sand_stupa.hpp"

namespace jv {

namespace {

// A node queued for deletion can still be reached through a pointer, so being non-null is not
// enough to count it as standing.
bool live(const Node* n) { return n && n->is_inside_tree() && !n->is_queued_for_deletion(); }

constexpr double TAU = 6.283185307179586;

}  // namespace

// Sends out the crowd for one kind, reading start, gap and door from _open, which must be filled
// before the call. False comes only from the krathongs without a bank and from the candle
// procession without a village, a way or a walker; the other kinds return true even when nobody
// could be placed.
bool FestivalActivities::_gather_kind(const Kind& k, int count) {
    const double start = _open.start_at;
    const double gap = _open.gap;
    const Vec2i door = _open.door;

    if (k.id == WIAN_THIAN) {
        // The villagers follow the whole roster's file, so a monk who stays away leaves his gap.
        const MonkManager* mm = _monks();
        const int roster = mm ? int(mm->monks.size()) : 0;
        const bool candles = k.candles;
        // Villagers start behind the roster size, while _walk_monks gives slots only to monks who
        // accept. With five monks listed and four walking, the monks take slots 0 to 3, slot 4
        // stays empty and the first villager starts at start + 5 * gap.
        for (int i = 0; i < count; ++i)
            _next_goer(_open.route, start + double(roster + i) * gap, "", [candles](FestivalGoer& g) {
                if (candles) g.candle = true;
            });
        return true;
    }

    if (k.id == ALMS_LINE) {
        // Half the crowd, rounded up, is the length asked for: 7 goers ask for 4 cells, and the
        // modulo below then puts goer 4 on the cell of goer 0.
        const std::vector<Vec2i> line = line_cells(door, (count + 1) / 2);
        // The line is kept as the route because _walk_monks later sends the monks along these same
        // cells; with an empty route no monk would walk.
        _open.route = line;
        const double hours = k.line_hours;
        const String activity = k.stay_activity;
        for (int i = 0; i < count; ++i) {
            _next_goer({line[size_t(i) % line.size()]}, start, "", [this, hours, activity](FestivalGoer& g) {
                g.stay_hours = hours;
                g.stay_activity = activity;
                g.offer_to_monks = true;
                // Runs when a goer makes the offering, not when he is sent out, so a village is
                // marked served and its food counted only once someone has really offered.
                g.offered.connect(this, [this](FestivalGoer* who) {
                    if (EventBus* b = bus()) b->food_offered.emit(who->village_id, 1.0);
                    if (VillageManager* vm = _villages()) vm->mark_served(who->village_id);
                });
            });
        }
        return true;
    }

    if (k.id == WATER_BLESSING) {
        // The cells come nearest first, so a small crowd stands close to the door and a large one
        // wraps round: with 3 spots, goers 0 and 3 share the nearest. Without a spot the scene
        // goes on with no crowd.
        const std::vector<Vec2i> spots = cells_near(door);
        if (spots.empty()) return true;
        for (int i = 0; i < count; ++i)
            _next_goer({spots[size_t(i) % spots.size()]}, start + i * gap, "", [&k](FestivalGoer& g) {
                g.stay_hours = k.stay_hours;
                g.stay_activity = k.stay_activity;
            });
        return true;
    }

    if (k.id == SAND_STUPAS) {
        std::vector<Vec2i> places;
        const RoadMap* roads = _roads();
        if (const BuildingRegistry* reg = _registry())
            for (Building* y : reg->completed_of({YARD_ID}))
                // A yard is paved ground the walkers cross: its anchor joins the network as a
                // plaza reached from the gate, where a road cell would be a connected road.
                if (y->out_of_use().empty() && roads &&
                    (roads->is_connected_road(y->anchor()) ||
                     (roads->is_plaza(y->anchor()) && roads->is_temple_way(y->anchor()))))
                    places.push_back(y->anchor());
        // Without a usable yard, or without a road map to judge one by, the stupas go up around
        // the door instead.
        if (places.empty()) places = cells_near(door);
        if (places.empty()) return true;
        _rng.shuffle(places);
        // The floor of one keeps the division below from dividing by zero. With 3 people per
        // stupa, goers 0 to 2 share the first shuffled place and goers 3 to 5 the second.
        const int per = std::max(1, k.people_per_stupa);
        for (int i = 0; i < count; ++i) {
            const Vec2i place = places[size_t(i / per) % places.size()];
            _next_goer({place}, start + i * gap, "", [this, &k, place](FestivalGoer& g) {
                g.stay_hours = k.stay_hours;
                g.stay_activity = k.stay_activity;
                // The handler holds its own copy of the kind because it runs when the stay ends,
                // after this call has returned.
                const Kind kk = k;
                g.stay_ended.connect(this, [this, kk, place](FestivalGoer*) { _heap_stupa(place, kk); });
            });
        }
        return true;
    }

    if (k.id == KRATHONG) {
        std::vector<Vec2i> banks, water;
        banks_of(water_bodies(water_cells_near(door)), banks, water);
        if (banks.empty()) {
            if (EventBus* b = bus()) b->notify(TranslationServer::tr("FEST_NO_WATER"), EventBus::BOOK_FESTIVAL);
            _close_scene();
            // The crowd set aside for it still comes, as ordinary visitors.
            _release_people(k.id);
            return false;
        }
        // Kept in the scene because _float_krathong looks up the nearest water cell when a goer's
        // stay begins.
        _open.water = water;
        // The crowd uses at most KRATHONG_BANKS cells from the front of the list; with fewer
        // banks, more goers share each one.
        const size_t places = std::min(banks.size(), size_t(KRATHONG_BANKS));
        for (int i = 0; i < count; ++i)
            _next_goer({banks[size_t(i) % places]}, start + i * gap, "", [this, &k](FestivalGoer& g) {
                g.stay_hours = k.stay_hours;
                g.stay_activity = k.stay_activity;
                const Kind kk = k;
                g.stay_began.connect(this, [this, kk](FestivalGoer* who) { _float_krathong(*who, kk); });
            });
        return true;
    }

    if (k.id == CANDLE_PROCESSION) {
        const VillageManager* vm = _villages();
        String village;
        // The village whose people were set aside for this scene carries the candle; the most
        // faithful one steps in only when none were.
        if (auto it = _people.find(k.id); it != _people.end() && !it->second.empty()) village = it->second.front();
        if (village.empty()) village = _most_faithful();
        const VillageRef v = vm && !village.empty() ? vm->get_village(village) : nullptr;
        std::vector<Vec2i> way;
        if (v) {
            // The village's own cell goes in first, so a way shorter than two cells means that no
            // path was added.
            way.push_back(v->cell);
            if (Pathfinding* pf = _paths())
                for (Vec2i c : pf->find_path(v->cell, door)) way.push_back(c);
        }
        if (!v || way.size() < 2) {
            // No village or no way: the scene stays open without a crowd, and the people set aside
            // for it come as ordinary visitors.
            _release_people(k.id);
            return false;
        }
        _open.route = way;
        const String name = data() ? data()->village_name(v->data) : v->id;
        if (count <= 0) {
            if (EventBus* b = bus())
                b->notify(TranslationServer::format(TranslationServer::tr("FEST_CANDLE_NO_ONE"), {{"village", name}}),
                          EventBus::BOOK_FESTIVAL);
            _close_scene();
            return false;
        }
        // This crowd leaves at the gathering itself, so its times count from now and not from
        // start_at. That is also why _begin_kind has nothing left to start for it.
        const double now = _now();
        for (int i = 0; i < count; ++i)
            _next_goer(way, now + i * gap, v->id, [this, &k, i](FestivalGoer& g) {
                g.stay_hours = k.stay_hours;
                g.stay_activity = k.stay_activity;
                // Only the first walker has the big candle and the arrival handler, so
                // _candle_arrived runs for him and not once per villager.
                if (i == 0) {
                    g.big_candle = true;
                    g.route_done.connect(this, [this](FestivalGoer*) { _candle_arrived(); });
                }
            });
        if (EventBus* b = bus())
            b->notify(TranslationServer::format(TranslationServer::tr("FEST_CANDLE_SETS_OUT"), {{"village", name}}),
                      EventBus::BOOK_FESTIVAL);
        return true;
    }
    // The monk assembly has no crowd.
    return true;
}

// Sends the live monk figures along _open.route, so the route has to be set beforehand; for the
// alms line _gather_kind does that.
void FestivalActivities::_walk_monks(const Kind& k) {
    MonkManager* mm = _monks();
    if (!mm || _open.route.empty()) return;
    int accepted = 0;
    for (const MonkRef& m : mm->monks) {
        MonkFigure* f = m ? m->figure.get() : nullptr;
        if (!live(f)) continue;
        // The delay grows with the monks accepted so far, not with the place in the roster, so one
        // who refuses leaves no hole between the others.
        if (f->start_procession(_open.route, _open.start_at + accepted * _open.gap, _open.pace, k.monk_activity))
            ++accepted;
    }
    _open.monks = accepted;
    _sync_scene();
}

// False tells the caller that the candle procession does not begin here. The sand stupas, the
// krathongs and the remaining kind need no step of their own and return true.
bool FestivalActivities::_begin_kind(const Kind& k) {
    if (k.id == WIAN_THIAN || k.id == ALMS_LINE) {
        _walk_monks(k);
    } else if (k.id == WATER_BLESSING) {
        _assemble(k.hours, k.monk_activity);
    } else if (k.id == CANDLE_PROCESSION) {
        // It set out at its gathering.
        return false;
    }
    return true;
}

void FestivalActivities::_heap_stupa(Vec2i cell, const Kind& k) {
    Node* agents = _agents();
    if (!agents) return;
    int standing = 0;
    for (const WeakRef<SandStupa>& w : stupas) {
        const SandStupa* s = w.get();
        if (!live(s)) continue;
        // Several goers share one place and each calls this when the stay ends: the first one
        // heaps the stupa, the others find it standing and stop here.
        if (s->cell == cell) return;
        ++standing;
    }
    // Only stupas still standing count towards the limit, so one that has gone makes room for
    // another.
    if (standing >= k.stupas_max) return;
    const GameClock* c = game_clock();
    auto s = std::make_unique<SandStupa>();
    s->cell = cell;
    // Built on day 40 with stupa_days of 3, it is marked to go on day 43. Without a clock the
    // count starts from day 0.
    s->gone_on_day = (c ? c->total_days : 0) + k.stupa_days;
    stupas.emplace_back(agents->add_child(std::move(s)));
}

void FestivalActivities::_float_krathong(const FestivalGoer& g, const Kind& k) {
    Node* agents = _agents();
    // A goer may reach the bank after the scene has closed or another kind has opened, and _open
    // is shared by all kinds, so both are checked before its water is used.
    if (!agents || !_is_open() || _open.kind != KRATHONG || _open.water.empty()) return;
    const Vec2i at = g.cell();
    Vec2i spot = _open.water.front();
    int best = -1;
    for (Vec2i w : _open.water) {
        const int d = (w.x - at.x) * (w.x - at.x) + (w.y - at.y) * (w.y - at.y);
        // The -1 stands for nothing measured yet; on equal distance the earlier water cell stays.
        if (best < 0 || d < best) {
            best = d;
            spot = w;
        }
    }
    auto kr = std::make_unique<Krathong>();
    // The offset of up to 0.3 of a cell each way keeps krathongs set on the same water cell from
    // lying exactly on one another.
    kr->grid_pos = Vec2(spot) + Vec2(float(_rng.randf_range(-0.3, 0.3)), float(_rng.randf_range(-0.3, 0.3)));
    const double angle = _rng.randf_range(0.0, TAU);
    // The angle is random but the length is k.drift each time, so krathongs differ in direction
    // and not in pace.
    kr->drift = Vec2(float(std::cos(angle) * k.drift), float(std::sin(angle) * k.drift));
    kr->lifetime_hours = k.krathong_hours;
    Krathong* raw = agents->add_child(std::move(kr));
    krathongs.emplace_back(raw);
    // Drops the krathong's entry as it leaves the tree, along with entries that are no longer
    // valid. The raw pointer is only compared here, never followed.
    raw->tree_exiting.connect(this, [this, raw] {
        krathongs.erase(std::remove_if(krathongs.begin(), krathongs.end(),
                                       [raw](const WeakRef<Krathong>& w) { return !w.valid() || w.get() == raw; }),
                        krathongs.end());
    });
}

void FestivalActivities::_candle_arrived() {
    Node* agents = _agents();
    if (!agents || !_is_open()) return;
    if (RainsCandle* old = rains_candle.get()) old->queue_free();
    // The lookup by name also finds a candle that rains_candle does not point to. The temporary
    // owner destroys it at the end of this statement, so the name is free before the new candle
    // takes it.
    if (Node* named = agents->get_node("RainsCandle")) std::unique_ptr<Node> gone = agents->remove_child(named);
    auto c = std::make_unique<RainsCandle>();
    c->cell = _open.door;
    RainsCandle* raw = agents->add_child(std::move(c));
    raw->set_name("RainsCandle");
    rains_candle = raw;
    const Kind k = kind(CANDLE_PROCESSION);
    // The monks assemble only now that the candle is at the door, and for the length of the
    // villagers' stay, where the water blessing uses the scene's hours.
    _assemble(k.stay_hours, k.monk_activity);
    const Building* sala = _open.sala.get();
    if (EventBus* b = bus())
        b->notify(TranslationServer::format(TranslationServer::tr("FEST_CANDLE_ARRIVED"),
                                            {{"place", sala && data() ? data()->building_name(sala->building_id())
                                                                      : String()}}),
                  EventBus::BOOK_FESTIVAL);
}

}  // namespace jv
