#include "app/play_scene.hpp"

#include "engine/core/node.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "ui/hud.hpp"
#include "app/world_scene.hpp"

namespace jv {

std::unique_ptr<Node> PlayScene::build() {
    std::unique_ptr<Node> root = WorldScene::build();
    root->add_child(std::make_unique<HUD>());
    return root;
}

bool PlayScene::prepare_new_game() {
    DataDB* db = data();
    if (!db || !db->select_map(DataDB::DEFAULT_MAP_ID)) return false;
    if (GameClock* clock = game_clock()) clock->reset();
    if (Resources* r = resources()) r->reset();
    return true;
}

}  // namespace jv
