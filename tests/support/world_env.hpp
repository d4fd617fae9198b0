#pragma once
// Test support for the map: the core services on the packaged data, a chosen map, and the world
// scene built under the root. Buildings are put on the map the way the registry does it: set up,
// added under "Entities/Buildings", then announced.

#include <string>
#include <vector>

#include "services/services.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
class Building;
class DataDB;
class EventBus;
class Pathfinding;
class RoadMap;
}  // namespace jv

namespace jv::test {

// While it lives, pictures are looked up in an empty folder, so everything draws its stand-in (the
// data already loaded stays); the picture caches are emptied on both ends.
class NoArt {
public:
    NoArt();
    ~NoArt();

private:
    TempDir _empty;
};

class WorldTest : public HeadlessTreeTest {
protected:
    // The map the world starts on; "test_temple" has its gate and temple road laid already.
    static constexpr const char* TEST_MAP = "test_temple";

    void SetUp() override;
    void TearDown() override;

    // Creates the services, selects the map and builds the world scene (runs one frame).
    void start_world(const std::string& map_id = TEST_MAP);
    // The same with the whole play scene: the world with its map view and the play screen.
    void start_play(const std::string& map_id = TEST_MAP);
    // The front end as a run starts it: the services, no map chosen, and the play scene as the
    // current scene (with its scene factory), so the play screen opens on the title screen.
    void start_front();
    // The play scene now current (after a reload, the new one).
    Node* current() { return tree().current_scene(); }
    // Rebuilds the world scene on the map now selected (as a new game or a load would).
    void rebuild_world();

    DataDB& db();
    EventBus& events();
    Node* world() { return _world; }
    RoadMap& roads();
    Pathfinding& paths();

    // Takes a simulation node out of the world, for tests that drive its part by hand.
    void without_node(const std::string& name);
    // The visitor plan's node, for tests that send their own villagers.
    void without_visitor_plan() { without_node("VillagerSpawner"); }

    // A building set up at the anchor, added under the buildings node and announced as placed.
    // `work_left` > 0 makes it a site.
    Building* place(const std::string& id, Vec2i anchor, int facing = 0, double work_left = 0.0);
    void remove(Building* b);

private:
    Node* _world = nullptr;
};

}  // namespace jv::test
