/*
 * Puts a chosen map and its scene under a headless root and hands tests the nodes they work with.
 * The start functions create the services first and build the scene after, then run one frame.
 * start_world() and start_play() keep the scene in _world, which the road, path and placing
 * helpers need; start_front() hands its scene to the tree instead. TearDown removes the world
 * before the tree and then clears the globals.
 */
#include "tests/support/world_env.hpp"

#include "app/play_scene.hpp"
#include "app/world_scene.hpp"
#include "buildings/building.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "world/pathfinding.hpp"
#include "world/art_caches.hpp"
#include "world/road_map.hpp"
#include "world/temple_area.hpp"

namespace jv::test {

NoArt::NoArt() {
    // The folder is switched before the caches are emptied, so a picture looked up from now on is
    // not served from an earlier load. The destructor keeps the same order.
    Paths::set_data_root_override(_empty.path());
    ArtCaches::reset_all();
}

NoArt::~NoArt() {
    Paths::set_data_root_override("");
    ArtCaches::reset_all();
}

void WorldTest::SetUp() {
    HeadlessTreeTest::SetUp();
    unsetenv("GAME_LOCALE");
    TranslationServer::clear();
}

void WorldTest::TearDown() {
    // The world's nodes go while the services beside them under the root still exist.
    if (_world) root()->remove_child(_world);
    _world = nullptr;
    HeadlessTreeTest::TearDown();
    set_data(nullptr);
    set_bus(nullptr);
    temple_area().clear();
    TranslationServer::clear();
    TranslationServer::set_locale("th");
}

void WorldTest::start_world(const std::string& map_id) {
    create_services(root());
    // The map must be selected before the scene is built. An unknown id returns here, and the
    // world is not built.
    ASSERT_TRUE(db().select_map(map_id)) << map_id;
    rebuild_world();
}

void WorldTest::start_play(const std::string& map_id) {
    create_services(root());
    ASSERT_TRUE(db().select_map(map_id)) << map_id;
    if (_world) root()->remove_child(_world);
    _world = root()->add_child(PlayScene::build());
    step_frames(1);
}

void WorldTest::start_front() {
    create_services(root());
    tree().set_scene_factory([] { return PlayScene::build(); });
    tree().set_current_scene(PlayScene::build());
    step_frames(1);
}

void WorldTest::rebuild_world() {
    if (_world) root()->remove_child(_world);
    _world = root()->add_child(WorldScene::build());
    step_frames(1);
}

void WorldTest::without_node(const std::string& name) {
    // Does nothing when there is no world or no node of that name.
    if (Node* n = _world ? _world->get_node(name) : nullptr) _world->remove_child(n);
}

DataDB& WorldTest::db() { return *data(); }
EventBus& WorldTest::events() { return *bus(); }
RoadMap& WorldTest::roads() { return *_world->get<RoadMap>("RoadMap"); }
Pathfinding& WorldTest::paths() { return *_world->get<Pathfinding>("Pathfinding"); }

Building* WorldTest::place(const std::string& id, Vec2i anchor, int facing, double work_left) {
    auto b = std::make_unique<Building>();
    b->setup(id, anchor, facing);
    b->set_work_left(work_left);
    if (work_left > 0.0) b->total_days = 1;
    // The tree takes ownership, so the raw pointer is what the caller keeps. It is good until
    // remove() or the end of the world.
    Building* raw = _world->get_node("Entities/Buildings")->add_child(std::move(b));
    // Announced only once the building is in the tree and its work is set, so listeners see it
    // complete.
    events().building_placed.emit(raw);
    return raw;
}

void WorldTest::remove(Building* b) {
    // `gone` keeps the building alive while its removal is announced. It is freed on return, and
    // `b` must not be used after that.
    std::unique_ptr<Node> gone = b->parent()->remove_child(b);
    events().building_removed.emit(b);
}

}  // namespace jv::test
