#include "app/play_scene.hpp"

#include "app/world_scene.hpp"
#include "engine/core/node.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/hud/debug_panel.hpp"
#include "engine/core/log.hpp"
#include "systems/save/save_game.hpp"
#include "ui/front/slots_page.hpp"
#include "ui/front/map_select.hpp"
#include "ui/hud/hud.hpp"
#include "ui/tools/placement_controller.hpp"
#include "ui/kit/ui_scale.hpp"
#include "view/map_view.hpp"
#include "world/founding.hpp"

namespace jv {

std::unique_ptr<Node> PlayScene::build() {
    std::unique_ptr<Node> root = WorldScene::build();
    // The camera's zoom levels follow the interface's whole-number window scale.
    MapView::Options map;
    map.window_scale = &UiScale::window_scale;
    // The cell cursor aims where the founding flow hovers while it exists, else where the tool aims.
    Node* world = root.get();
    map.aim = [world]() -> const CursorAim* {
        if (const auto* f = dynamic_cast<const CursorAim*>(world->get_node(FoundingNode::NAME))) return f;
        return world->get<PlacementController>(PlacementController::NODE_NAME);
    };
    MapView::add_to(root.get(), map);
    root->add_child(std::make_unique<HUD>());
    // The build dock reads the play screen (phone mode, the guide) and sits above it.
    root->add_child(std::make_unique<BuildMenu>());
    // The makers' shortcuts; a build without them drops the panel when the scene starts.
    root->add_child(std::make_unique<DebugPanel>());
    return root;
}

bool PlayScene::prepare_new_game() { return prepare_new_game(DataDB::DEFAULT_MAP_ID); }

bool PlayScene::prepare_new_game(const String& id) { return MapSelect::prepare(id); }

}  // namespace jv
