#pragma once
// Test support for the map presentation: the core services on the packaged data, a chosen map
// (small "test_temple" by default), and the world scene with the map view added, as the game
// builds it. A test may change the balance or village data before it builds the world.

#include <functional>
#include <memory>
#include <string>

#include "app/world_scene.hpp"
#include "buildings/building.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/world_env.hpp"
#include "view/map_view.hpp"
#include "world/temple_area.hpp"

namespace jv::test {

class ViewTest : public HeadlessTreeTest {
protected:
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        unsetenv("GAME_LOCALE");
        TranslationServer::clear();
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
    }
    void TearDown() override {
        if (_world) root()->remove_child(_world);
        _world = nullptr;
        HeadlessTreeTest::TearDown();
        set_data(nullptr);
        set_bus(nullptr);
        temple_area().clear();
        TranslationServer::clear();
        TranslationServer::set_locale("th");
        OS::set_cmdline({"jorvane"}, {});
        Touch::reset();
    }

    // Services and the map, without the world.
    void start_services(const std::string& map_id = "test_temple") {
        create_services(root());
        ASSERT_TRUE(data()->select_map(map_id)) << map_id;
    }
    // The world scene with the map view, as the game builds it; two frames run.
    void build_world(MapView::Options options = {}) {
        if (_world) root()->remove_child(_world);
        auto scene = WorldScene::build();
        MapView::add_to(scene.get(), std::move(options));
        _world = root()->add_child(std::move(scene));
        step_frames(2);
    }
    void start(const std::string& map_id = "test_temple") {
        start_services(map_id);
        build_world();
    }
    Dictionary section(const char* name) {
        if (!data()->balance.get(name).is_dict()) data()->balance.set(name, Dictionary());
        return data()->balance.get_dict(name);
    }
    Node* world() { return _world; }
    template <class T>
    T* node(const char* path) {
        return _world ? _world->get<T>(path) : nullptr;
    }
    Building* place(const std::string& id, Vec2i anchor, double work_left = 0.0) {
        auto b = std::make_unique<Building>();
        b->setup(id, anchor, 0);
        b->set_work_left(work_left);
        if (work_left > 0.0) b->total_days = 1;
        Building* raw = _world->get_node("Entities/Buildings")->add_child(std::move(b));
        bus()->building_placed.emit(raw);
        return raw;
    }
    void remove(Building* b) {
        std::unique_ptr<Node> gone = b->parent()->remove_child(b);
        bus()->building_removed.emit(b);
    }
    int errors_with(const std::string& text) {
        int n = 0;
        for (const auto& line : log().lines())
            if (line.level == LogLevel::ERROR && line.text.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    Node* _world = nullptr;
};

}  // namespace jv::test
