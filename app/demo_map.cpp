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
    static const std::vector<Placed> list{
        {"sala_small", {29, 40}},  {"kitchen", {26, 40}},      {"kuti", {24, 37}},          {"kuti", {26, 37}},
        {"kuti", {31, 37}},        {"restroom", {33, 39}},     {"well", {27, 43}},          {"temple_boys_house", {29, 42}},
        {"lotus_pond", {22, 39}},  {"bodhi_tree", {29, 35}},   {"sala_rai", {27, 44}},      {"temple_yard", {27, 36}},
        {"temple_yard", {27, 35}}, {"temple_yard", {29, 37}},  {"temple_yard", {30, 37}},
    };
    return list;
}

Node* DemoMap::build(SceneTree& tree, const Options& options) {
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
    for (const Placed& p : buildings())
        if (!registry->place(p.id, p.anchor, 0, true, true))
            log_warning("DemoMap: %s does not fit at %d, %d (%s)", p.id, p.anchor.x, p.anchor.y,
                        BuildingRegistry::check_name(registry->check(p.id, p.anchor)));

    Node* agents = world->get_node("Entities/Agents");
    const std::vector<Vec2i> road_cells = roads->roads();
    static constexpr Color COLORS[4] = {Color::hex(0xC8782C), Color::hex(0x3E5C8A), Color::hex(0x8A3E5C),
                                        Color::hex(0x5C8A3E)};
    for (int i = 0; agents && i < options.walkers && !road_cells.empty(); ++i) {
        auto walker = std::make_unique<Agent>("Walker" + std::to_string(i));
        const Vec2i c = road_cells[size_t((i * 37 + 11) % int(road_cells.size()))];
        walker->set_grid_pos(Vec2(c) + Vec2(0.1f * float(i % 3), 0.0f));
        walker->set_body_color(COLORS[i % 4]);
        Agent* raw = agents->add_child(std::move(walker));
        raw->pathfinding = WeakRef<Pathfinding>(world->get<Pathfinding>("Pathfinding"));
        if (options.walking) raw->walk_to(road_cells[size_t((i * 53 + 29) % int(road_cells.size()))]);
    }
    tree.step(1.0 / 60.0);
    return world;
}

}  // namespace jv
