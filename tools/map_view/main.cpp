// map_view: draws the default map headless at 1280 by 720 and writes it as a PNG: the temple
// founded, a dozen buildings complete and some walkers on the roads.
//   map_view OUT.png [--hour H[:MM]] [--rain] [--zoom near|far] [--cell X,Y] [--overlay MODE] [--walkers N]
//            [--props] [--scene KIND [--run-hours H]] [--rite ordination|consecration [--day N] [--run-hours H]]
// --hour sets the time of day (noon by default), --rain shows it raining at full strength,
// --overlay shows a map reading: calm, clean or access, and --props puts one of each map prop in the
// temple (the sema stone in its three looks) and a krathong on the nearest water.
// --zoom near takes the largest zoom level the window allows, far the smallest; --cell centres
// the camera on a cell (the temple by default). --scene stages a festival-day scene of that kind
// at the sala at --hour, runs the game --run-hours hours on (one by default) and prints what stands:
// "scene KIND: goers N, monks M, stupas S, krathongs K". --rite puts an ordination hall by the
// temple: for "ordination" the hall is consecrated and a five-man ordination begins at --hour; for
// "consecration" its festival stands on day N (the rite's day by default: the rite runs from its
// hour; before it, the gilding and, on the eve, the night show), and it prints
// "rite KIND: nagas N, relatives R, gilded G, show S, guests M". Exit code 1 when nothing can be
// drawn, 2 for a malformed command line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/app/main_loop.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/viewport.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "view/calm_overlay.hpp"
#include "view/camera.hpp"
#include "view/rain_view.hpp"
#include "app/demo_map.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"
#include "world/map_props.hpp"
#include "world/road_map.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/events/event_system.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "agents/festival_goer.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/festival_activities.hpp"
#include "systems/rites/ordination.hpp"
#include "world/sema_stone.hpp"
#include "world/terrain.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: map_view OUT.png [--hour H] [--rain] [--zoom near|far] [--cell X,Y] [--overlay MODE] "
                 "[--walkers N] [--props] [--event ID [--choice C] [--run-hours H]] [--scene KIND [--run-hours H]] "
                 "[--rite ordination|consecration [--day N] [--run-hours H]]\n");
    return 2;
}

// A free cell of open ground: no building, road or terrain on it.
bool free_cell(jv::Node* world, jv::Vec2i c) {
    auto* registry = world->get<jv::BuildingRegistry>("Entities/Buildings");
    auto* roads = world->get<jv::RoadMap>("RoadMap");
    return jv::IsoGrid::is_in_bounds(c) && jv::terrain().kind_at(c) == jv::Terrain::NONE &&
           !(registry && registry->building_at(c)) && !(roads && roads->has_road(c));
}

// One prop of every kind on free cells beside the gate road (the pha pa tree and the rains candle on
// the two sides of one cell, as at a door), a krathong on the water nearest the gate.
void place_props(jv::Node* world) {
    struct Sample {
        const char* kind;
        const char* look;
        jv::Vec2i cell;
    };
    static constexpr Sample SAMPLES[] = {
        {"sema", "pit", {31, 42}},    {"sema", "gilded", {32, 42}},  {"sema", "sema", {33, 42}},
        {"sand_stupa", "", {31, 44}}, {"sand_stupa", "", {32, 44}},  {"funeral", "", {33, 44}},
        {"pha_pa", "", {35, 43}},     {"rains_candle", "", {35, 43}}, {"klot", "", {35, 41}},
    };
    for (const Sample& s : SAMPLES) {
        jv::Vec2i at = s.cell;
        for (int d = 0; d < 6 && !free_cell(world, at); ++d) at = s.cell + jv::Vec2i(d + 1, 0);
        std::string why;
        if (!jv::MapProps::place(world, s.kind, at, s.look, &why))
            std::fprintf(stderr, "map_view: no %s at %d,%d (%s)\n", s.kind, at.x, at.y, why.c_str());
    }
    jv::Vec2i best = jv::IsoGrid::NO_CELL;
    int best_d = 1 << 30;
    for (const jv::Vec2i& c : jv::terrain().cells_of(jv::Terrain::WATER)) {
        bool open_water = true;  // afloat, not on the shore
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                open_water = open_water && jv::terrain().kind_at(c + jv::Vec2i(dx, dy)) == jv::Terrain::WATER;
        if (!open_water) continue;
        const int d = std::abs(c.x - jv::DemoMap::GATE.x) + std::abs(c.y - jv::DemoMap::GATE.y);
        if (d < best_d) best = c, best_d = d;
    }
    if (best == jv::IsoGrid::NO_CELL) return;
    jv::MapProps::place(world, "krathong", best, "");
    std::fprintf(stderr, "map_view: a krathong on the water at %d,%d\n", best.x, best.y);
}

bool parse_int(const std::string& s, int lo, int hi, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return usage();
    const std::string out = argv[1];
    std::string zoom, overlay, event_id, choice, scene_kind, rite;
    int rite_day = 0;
    double run_hours = -1.0;
    int hour = 12, minute = 0, walkers = 16;
    bool rain = false, has_cell = false, props = false;
    jv::Vec2i cell{0, 0};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--rain") {
            rain = true;
        } else if (a == "--hour") {
            if (!next(v)) return usage();
            const size_t colon = v.find(':');
            if (!parse_int(v.substr(0, colon), 0, 23, hour) ||
                (colon != std::string::npos && !parse_int(v.substr(colon + 1), 0, 59, minute)))
                return usage();
        } else if (a == "--zoom") {
            if (!next(zoom) || (zoom != "near" && zoom != "far")) return usage();
        } else if (a == "--cell") {
            if (!next(v)) return usage();
            const size_t at = v.find(',');
            if (at == std::string::npos || !parse_int(v.substr(0, at), 0, 4095, cell.x) ||
                !parse_int(v.substr(at + 1), 0, 4095, cell.y))
                return usage();
            has_cell = true;
        } else if (a == "--overlay") {
            if (!next(overlay) || (overlay != "calm" && overlay != "clean" && overlay != "access")) return usage();
        } else if (a == "--props") {
            props = true;
        } else if (a == "--event") {
            if (!next(event_id) || event_id.empty()) return usage();
        } else if (a == "--scene") {
            const auto& kinds = jv::FestivalActivities::all_kinds();
            if (!next(scene_kind) || std::find(kinds.begin(), kinds.end(), scene_kind) == kinds.end()) return usage();
        } else if (a == "--rite") {
            if (!next(rite) || (rite != "ordination" && rite != "consecration")) return usage();
        } else if (a == "--day") {
            if (!next(v) || !parse_int(v, 1, 30, rite_day)) return usage();
        } else if (a == "--choice") {
            if (!next(choice) || choice.empty()) return usage();
        } else if (a == "--run-hours") {
            int h = 0;
            if (!next(v) || !parse_int(v, 0, 240, h)) return usage();
            run_hours = h;
        } else if (a == "--walkers") {
            if (!next(v) || !parse_int(v, 0, 5000, walkers)) return usage();
        } else {
            return usage();
        }
    }
    jv::AppOptions options;
    options.headless = true;
    options.frames = 24;  // the night lights decide four times a second
    options.screenshot = out;
    int code = 0;
    {
        jv::SceneTree tree;
        jv::MainLoop loop(tree, options);
        loop.window_options.size = {1280, 720};
        loop.window_options.title = "Jorvane map view";
        loop.on_started = [&](jv::MainLoop& l) {
            jv::DemoMap::Options o;
            o.walkers = walkers;
            jv::Node* world = jv::DemoMap::build(tree, o);
            auto* cam = world ? world->get<jv::Camera>(jv::Camera::NODE_NAME) : nullptr;
            if (!cam) return;
            // The clock stands at the time asked for.
            if (jv::GameClock* clock = jv::game_clock()) {
                clock->set_speed_index(0);
                clock->hour = hour;
                if (minute > 0) clock->fast_forward(minute / 60.0);
            }
            if (props) place_props(world);
            // An event started by name, answered, and the game run on so its people reach their places.
            if (!event_id.empty()) {
                auto* events = world->get<jv::EventSystem>(jv::EventSystem::NODE_NAME);
                if (!events || !events->start(event_id)) {
                    std::fprintf(stderr, "map_view: the event %s did not start\n", event_id.c_str());
                } else if (!choice.empty()) {
                    events->choose(choice);
                }
            }
            // A festival-day scene staged at this hour: it gathers and begins at once.
            auto* festival = world->get<jv::FestivalActivities>(jv::FestivalActivities::NODE_NAME);
            if (!scene_kind.empty() && festival) {
                // The day's visits planned as at midnight, from the villages as they stand now.
                if (auto* sp = world->get<jv::VillagerSpawner>(jv::VillagerSpawner::NODE_NAME)) sp->plan_day(false);
                festival->stage_today(jv::Dictionary{{"kind", scene_kind},
                                                     {"gather_hour", int64_t(hour)},
                                                     {"hour", int64_t(hour)}});
            }
            // A rite of the ordination hall, staged by the temple.
            jv::Building* hall = nullptr;
            auto* ordination = world->get<jv::Ordination>(jv::Ordination::NODE_NAME);
            auto* consecration = world->get<jv::Consecration>(jv::Consecration::NODE_NAME);
            if (!rite.empty() && ordination && consecration) {
                auto* registry = world->get<jv::BuildingRegistry>("Entities/Buildings");
                // The first place by the temple whose door opens on ground people walk, nearest the gate first.
                auto* paths = world->get<jv::Pathfinding>("Pathfinding");
                auto* roads = world->get<jv::RoadMap>("RoadMap");
                const jv::Vec2i gate = roads ? roads->gate : jv::Vec2i{-1, -1};
                std::vector<jv::Vec2i> spots;
                for (int y = 24; y <= 44; ++y)
                    for (int x = 12; x <= 42; ++x) spots.push_back({x, y});
                std::stable_sort(spots.begin(), spots.end(), [&](jv::Vec2i a, jv::Vec2i b) {
                    return std::abs(a.x - gate.x) + std::abs(a.y - gate.y) < std::abs(b.x - gate.x) + std::abs(b.y - gate.y);
                });
                for (jv::Vec2i at : spots) {
                    jv::Building* b = registry->place("ubosot", at, 0, true, true);
                    if (!b) continue;
                    if (paths && paths->entrance_for(*b, gate) != jv::Vec2i{-1, -1}) {
                        hall = b;
                        break;
                    }
                    registry->remove(b);
                }
                if (!hall) std::fprintf(stderr, "map_view: no place for an ordination hall by the temple\n");
            }
            if (hall) {
                if (!has_cell) {
                    cell = hall->anchor() + jv::Vec2i(1, 2);
                    has_cell = true;
                }
                auto* goals = world->get<jv::EraGoals>("EraGoals");
                if (rite == "ordination") {
                    if (goals) goals->set_flag("consecrated");
                    consecration->place_stones();
                    if (auto* sp = world->get<jv::VillagerSpawner>(jv::VillagerSpawner::NODE_NAME)) sp->plan_day(false);
                    const auto* villages = world->get<jv::VillageManager>("VillageManager");
                    if (villages && !villages->villages.empty())
                        ordination->begin(jv::Dictionary{{"day", int64_t(jv::game_clock()->total_days)},
                                                         {"village", villages->villages[0]->id},
                                                         {"n", int64_t(5)},
                                                         {"kind", jv::Ordination::MASS}});
                    std::fprintf(stderr, "map_view: the hall at %d,%d, its door at %s\n", hall->anchor().x,
                                 hall->anchor().y, ordination->ceremony.get("door").to_string().c_str());
                    if (run_hours < 0.0) run_hours = 2.0;
                } else {
                    const int days = consecration->config().days;
                    const int day = rite_day > 0 ? std::min(rite_day, days) : days;
                    consecration->start_day = jv::game_clock()->total_days - (day - 1);
                    consecration->place_stones();
                    if (day < days) {
                        consecration->gild();
                        if (day == days - 1) consecration->night_show();
                    } else {
                        consecration->begin_rite();
                    }
                    if (run_hours < 0.0) run_hours = 2.0;
                }
            }
            if (run_hours < 0.0) run_hours = scene_kind.empty() ? 0.0 : 1.0;
            for (double t = 0.0; t < run_hours; t += 0.05) {
                if (jv::GameClock* clock = jv::game_clock()) clock->fast_forward(0.05);
                tree.step(1.0 / 60.0);
            }
            if (!event_id.empty())
                if (auto* scenes = world->get<jv::EventScenes>(jv::EventScenes::NODE_NAME)) {
                    const jv::Vec2i door = scenes->_sala_door();
                    std::fprintf(stderr, "map_view: %zu dogs, %d passing and %zu kept people; the sala door at %d,%d\n",
                                 scenes->dogs.size(), scenes->passing_people(), scenes->kept_people().size(), door.x,
                                 door.y);
                    // What the crises hold, to find them in the picture.
                    const auto* crisis = world->get<jv::CrisisScenes>(jv::CrisisScenes::NODE_NAME);
                    auto* registry = world->get<jv::BuildingRegistry>("Entities/Buildings");
                    if (crisis && registry) {
                        std::fprintf(stderr, "map_view: %zu flooded cells\n", crisis->flood_cells.size());
                        for (jv::Building* b : registry->buildings())
                            if (!b->out_of_use().empty())
                                std::fprintf(stderr, "map_view: %s at %d,%d out of use (%s)\n",
                                             b->building_id().c_str(), b->anchor().x, b->anchor().y,
                                             b->out_of_use().c_str());
                    }
                }
            if (!scene_kind.empty() && festival) {
                int stupas = 0, krathongs = 0;
                for (const auto& w : festival->stupas) stupas += w.valid() ? 1 : 0;
                for (const auto& w : festival->krathongs) krathongs += w.valid() ? 1 : 0;
                int monks = int(festival->scene().get_int("monks"));
                for (const auto& w : festival->assembly_monks) monks = std::max(monks, w.valid() ? 1 : 0);
                std::printf("scene %s: goers %d, monks %d, stupas %d, krathongs %d\n", scene_kind.c_str(),
                            festival->live_goers(), monks, stupas, krathongs);
                const jv::Vec2i door = festival->sala_door(festival->sala_for_procession());
                std::fprintf(stderr, "map_view: the procession sala's door at %d,%d%s\n", door.x, door.y,
                             festival->rains_candle.valid() ? "; the rains candle stands there" : "");
            }
            if (hall) {
                int gilded = 0, show = 0, guests = 0, relatives = 0;
                for (const auto& w : consecration->stones())
                    if (const jv::SemaStone* st = w.get()) gilded += st->look() == jv::SemaStone::Look::GILDED;
                guests = int(consecration->guests().size());
                if (auto* agents = world->get_node("Entities/Agents"))
                    for (jv::Node* n : agents->children())
                        if (auto* g = dynamic_cast<jv::FestivalGoer*>(n); g && g->label_key == "CEREMONY_SHOW") ++show;
                for (jv::FestivalGoer* g : ordination->company()) relatives += g->label_key == "CEREMONY_GOER";
                std::printf("rite %s: nagas %d, relatives %d, gilded %d, show %d, guests %d\n", rite.c_str(),
                            int(ordination->nagas().size()), relatives, gilded, show, guests);
            }
            if (rain) {
                if (jv::EventBus* b = jv::bus()) b->rain_changed.emit(true);
                if (auto* view = world->get<jv::RainView>("TempleLife/RainView")) view->amount = 1.0;
            }
            if (!overlay.empty())
                if (auto* o = world->get<jv::CalmOverlay>("CalmOverlay")) o->set_mode(overlay);
            cam->edge_scroll = false;
            // Screen layers (haze, rain, legends) at the interface scale the game uses here.
            if (jv::Viewport* vp = l.viewport())
                vp->set_content_scale(float(jv::Camera::design_window_scale(vp->size())));
            // No mouse in a headless run: no cell is outlined.
            if (auto* cursor = world->get<jv::CanvasItem>("CellCursor")) cursor->hide();
            if (zoom == "near") cam->apply_settings(1e6);
            if (zoom == "far") cam->apply_settings(0.5);
            if (has_cell && !jv::IsoGrid::is_in_bounds(cell))
                std::fprintf(stderr, "map_view: the cell %d,%d is off the map; showing the temple\n", cell.x, cell.y);
            if (has_cell && jv::IsoGrid::is_in_bounds(cell)) {
                cam->set_centre(jv::IsoGrid::grid_to_world(cell));
                cam->_clamp_position();
            } else {
                cam->look_at_temple();
            }
        };
        code = loop.run();
    }
    return code;
}
