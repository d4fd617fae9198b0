// The "road_tools" page: the play screen on the default map after founding at 1280x720, in Thai and
// English, with the mouse and on a touch screen, each as road_tools_<th|en>_<mouse|touch>:
//   - an L road plan from ROAD_START to ROAD_END with its label (on touch: the start and the aimed
//     end, and the bar);
//   - a demolish box over a stand of trees with its refund (a second controller holds it, so both
//     tools show at once);
//   - the public road's bridge over the river east of the temple, the main gate and a side gate.
// The screenshot test reads regions of them: the road label above the plan's end, the box label
// beside the box, the plan's green cells, the box's red cells and, on touch, the bar.

#include <cstdlib>
#include <functional>
#include <string>

#include "app/play_scene.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "gallery_pages.hpp"
#include "services/services.hpp"
#include "ui/hud/calendar_panel.hpp"
#include "ui/hud/goal_panel.hpp"
#include "ui/hud/hud.hpp"
#include "ui/tools/founding.hpp"
#include "ui/tools/place_bar.hpp"
#include "ui/tools/placement_controller.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"

namespace jv {
namespace {

constexpr Vec2i GATE{20, 45};
constexpr Vec2i CAMP{22, 43};
constexpr Vec2i SIDE_GATE{29, 45};
constexpr Vec2i ROAD_START{26, 43};
constexpr Vec2i ROAD_END{31, 39};
constexpr Vec2i BOX_A{33, 39};
constexpr Vec2i BOX_B{37, 43};
constexpr Vec2i BRIDGE{44, 46};

class Stage : public Node {
public:
    explicit Stage(bool touch) : Node("GalleryStage"), _touch(touch) {}
    void ready() override { set_process(true); }
    void process(double) override {
        // The road map adds the founding flow at the end of the first frame.
        if (_done || ++_frames < 2) return;
        _done = true;
        Node* world = parent();
        if (auto* flow = world->get<Founding>("Founding")) {
            flow->click(GATE);
            flow->click(CAMP);
        }
        auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
        auto* roads = world->get<RoadMap>("RoadMap");
        if (reg)
            for (int y = BOX_A.y; y <= BOX_B.y; ++y)
                for (int x = BOX_A.x; x <= BOX_B.x; ++x)
                    if ((x + y) % 2 == 0) reg->place((x + 2 * y) % 3 ? "tree_grove" : "tree_large", {x, y}, 0, true, true);
        if (roads) roads->place_gate(SIDE_GATE);

        // The box, held by a second controller that draws and labels but follows no pointer.
        auto* pc = world->get<PlacementController>(PlacementController::NODE_NAME);
        if (pc) {
            auto box = std::make_unique<PlacementController>();
            box->set_name("GalleryBoxTool");
            PlacementController* b = box.get();
            world->add_child(std::move(box));
            b->touch_mode_override = 0;
            b->set_process(false);
            b->set_process_unhandled_input(false);
            b->bar()->set_visible(false);
            b->_set_tool(PlacementController::DEMOLISH);
            b->begin_rect(BOX_A);
            b->preview_at(BOX_B, false);
            pc->touch_mode_override = _touch ? 1 : 0;
            pc->_set_tool(PlacementController::ROAD);
            if (_touch) {
                pc->tap_at(ROAD_START);
                pc->tap_at(ROAD_END);
            } else {
                pc->_apply_at(ROAD_START);
            }
        }
        // The calendar and the era goals folded, as a player might, so the plan's end is clear of them.
        if (auto* hud = world->get<HUD>("HUD")) {
            if (hud->_calendar) hud->_calendar->set_folded(true);
            if (auto* goals = dynamic_cast<GoalPanel*>(hud->find_node("GoalPanel"))) goals->set_folded(true);
        }
        if (auto* cam = world->get<Camera>(Camera::NODE_NAME)) {
            cam->edge_scroll = false;
            // Between the main gate and the public road's bridge over the river.
            cam->set_centre((IsoGrid::grid_to_world(GATE) + IsoGrid::grid_to_world(BRIDGE)) * 0.5f + Vec2(0, -20));
        }
        if (!_touch && Viewport::of(tree()))
            call_deferred([this] {
                const Vec2 at = Viewport::of(tree())->world_to_screen(IsoGrid::grid_to_world(ROAD_END));
                Input::post(std::make_shared<InputEventMouseMotion>(at, Vec2()));
            });
    }

private:
    bool _touch;
    bool _done = false;
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, bool touch) {
    setenv("GAME_LOCALE", locale, 1);
    if (touch) {
        OS::set_cmdline({"engine_gallery", "--mobile"}, {"--mobile"});
        Screen::set_screen({1280, 720}, 267);
    } else {
        OS::set_cmdline({"engine_gallery"}, {});
    }
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<Stage>(touch));
    return scene;
}

bool add() {
    for (const char* locale : {"th", "en"})
        for (bool touch : {false, true}) {
            const std::string name = std::string("road_tools_") + locale + (touch ? "_touch" : "_mouse");
            GalleryPages::add({name, name, {1280, 720}, 8, [=](Viewport& vp) { return build(vp, locale, touch); }});
        }
    return true;
}

const bool registered = add();

}  // namespace
}  // namespace jv
