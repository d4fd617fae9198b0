/*
 * Builds a ready-made temple scene in one call, in stages that each lean on the one before:
 * services and map selection, the world scene, founding, roads and gate, buildings, then walkers.
 * Only a map that cannot be selected gives null. A founding, side gate or building that fails is
 * logged and the work goes on, so a returned world may be incomplete. The layout and the walkers'
 * start and goal cells come from fixed tables and index arithmetic, with no random draw here.
 */
#include "app/demo_map.hpp"

#include "agents/agent.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "view/map_view.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "app/world_scene.hpp"

namespace jv {

const std::vector<DemoMap::Placed>& DemoMap::buildings() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const std::vector<Placed> list{
        {"sala_small", {29, 40}},  {"kitchen", {26, 40}},      {"kuti", {24, 37}},          {"kuti", {26, 37}},
        {"kuti", {31, 37}},        {"restroom", {33, 39}},     {"well", {27, 43}},          {"temple_boys_house", {29, 42}},
        {"lotus_pond", {22, 39}},  {"bodhi_tree", {29, 35}},   {"sala_rai", {27, 44}},      {"temple_yard", {27, 36}},
        {"temple_yard", {27, 35}}, {"temple_yard", {29, 37}},  {"temple_yard", {30, 37}},
    };
    return list;
}

Node* DemoMap::build(SceneTree& tree, const Options& options) {
    // Services that already exist are kept; the second check covers creation that left no data
    // service.
    if (!data()) create_services(tree.root());
    if (!data() || !data()->select_map(DataDB::DEFAULT_MAP_ID)) {
        log_error("DemoMap: the default map cannot be selected");
        return nullptr;
    }
    std::unique_ptr<Node> scene = WorldScene::build();
    MapView::add_to(scene.get());
    Node* world = tree.set_current_scene(std::move(scene));
    tree.step(1.0 / 60.0);

    auto* roads = world->get<RoadMap>("RoadMap");
    auto* registry = world->get<BuildingRegistry>("Entities/Buildings");
    // Without roads or a registry the world is returned as it stands, with nothing founded or
    // placed.
    if (!roads || !registry) return world;
    const RoadMap::FoundingPlan plan = roads->founding_plan(GATE);
    if (plan.ok && roads->found(plan)) {
        if (Node* f = world->get_node("Founding")) f->queue_free();
    } else {
        log_error("DemoMap: the temple cannot be founded at %d, %d (%s)", GATE.x, GATE.y, plan.reason.c_str());
    }
    std::vector<Vec2i> ways = RoadMap::plan({28, 41}, {28, 34}, false);
    for (const Vec2i& c : RoadMap::plan({22, 38}, {34, 38}, true)) ways.push_back(c);
    roads->add_given(roads->new_cells(ways));
    if (!roads->place_gate(SIDE_GATE))
        log_warning("DemoMap: no side gate at %d, %d (%s)", SIDE_GATE.x, SIDE_GATE.y,
                    roads->gate_plan(SIDE_GATE).reason.c_str());
    for (const Placed& p : buildings())
        if (!registry->place(p.id, p.anchor, 0, true, true))
            log_warning("DemoMap: %s does not fit at %d, %d (%s)", p.id, p.anchor.x, p.anchor.y,
                        BuildingRegistry::check_name(registry->check(p.id, p.anchor)));

    // The walkers wear the figures' art in turn and walk the roads, each to a cell further along.
    static constexpr const char* FIGURES[] = {"monk_young",     "villager_man",   "temple_boy",    "villager_woman",
                                              "luang_ta",       "villager_elder", "village_child", "villager_youth",
                                              "temple_dog",     "temple_dog_puppy"};
    Node* agents = world->get_node("Entities/Agents");
    auto* paths = world->get<Pathfinding>("Pathfinding");
    const std::vector<Vec2i> road_cells = roads->roads();
    const int n_roads = int(road_cells.size());
    // The road count is tested before the body runs, since the index sums below divide by it.
    for (int i = 0; agents && i < options.walkers && n_roads > 0; ++i) {
        auto walker = std::make_unique<Agent>("Walker" + std::to_string(i));
        // With 50 road cells, walker 0 starts at index 11 and walker 1 at 48; their goals below
        // are 29 and 32.
        const Vec2i c = road_cells[size_t((i * 37 + 11) % n_roads)];
        walker->set_grid_pos(Vec2(c) + Vec2(0.1f * float(i % 3), 0.0f));
        walker->pathfinding = paths;
        // The tree owns the walker from here, so the raw pointer serves for the remaining calls.
        Agent* raw = agents->add_child(std::move(walker));
        // Ten figures wrap round, so walker 10 wears the first one again.
        raw->set_character_art(FIGURES[size_t(i) % std::size(FIGURES)]);
        if (options.walking) raw->walk_to(road_cells[size_t((i * 53 + 29) % n_roads)]);
    }
    tree.step(1.0 / 60.0);
    return world;
}

}  // namespace jv
