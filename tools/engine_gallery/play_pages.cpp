// The "placement" and "founding" pages: the play screen on the default map at 1280x720, in Thai
// and English, with the mouse and on a touch screen, each as <page>_<th|en>_<mouse|touch>.
//   placement: the temple founded, a sala, a few kutis and trees, a kuti ghost in the sala's noise
//              ring with its notes and rings, the roadside band and a see-through building in
//              front of the ghost; on touch the aim and the bar.
//   founding:  step GATE over a good cell: the panel with its calm line, the spur tinted; on touch
//              its bar.
// The screenshot test reads regions of them: the founding panel at the top centre, the touch bar
// at the bottom centre, the note label beside the kuti ghost at the screen's centre.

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
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "ui/tools/founding.hpp"
#include "ui/tools/placement_controller.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

constexpr Vec2i GATE{20, 45};
constexpr Vec2i CAMP{22, 43};
constexpr Vec2i GHOST{24, 36};

// Runs `stage` on the first frame the scene stands in the tree, then points the mouse.
class Stage : public Node {
public:
    Stage(std::function<Vec2i(Node* world)> stage, bool touch) : Node("GalleryStage"), _stage(std::move(stage)), _touch(touch) {}
    void ready() override { set_process(true); }
    void process(double) override {
        // The road map adds the founding flow at the end of the first frame.
        if (_done || ++_frames < 2) return;
        _done = true;
        Node* world = parent();
        const Vec2i cell = _stage(world);
        if (auto* cam = world->get<Camera>(Camera::NODE_NAME)) {
            cam->edge_scroll = false;
            cam->set_centre(IsoGrid::grid_to_world(cell) + Vec2(0, -24));
        }
        if (!_touch && Viewport::of(tree()))
                call_deferred([this, cell] {
                    const Vec2 at = Viewport::of(tree())->world_to_screen(IsoGrid::grid_to_world(cell));
                    Input::post(std::make_shared<InputEventMouseMotion>(at, Vec2()));
                });
    }

private:
    std::function<Vec2i(Node*)> _stage;
    bool _touch;
    bool _done = false;
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, bool touch, bool founding) {
    setenv("GAME_LOCALE", locale, 1);
    if (touch) {
        OS::set_cmdline({"engine_gallery", "--mobile"}, {"--mobile"});
        // A 720p phone of about five and a half inches.
        Screen::set_screen({1280, 720}, 267);
    } else
        OS::set_cmdline({"engine_gallery"}, {});
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<Stage>(
        [founding, touch](Node* world) -> Vec2i {
            auto* flow = world->get<Founding>("Founding");
            if (founding) {
                if (flow && touch) flow->hover(GATE);
                return GATE;
            }
            if (flow) {
                flow->click(GATE);
                flow->click(CAMP);
            }
            auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
            if (reg) {
                // The ghost stands in the sala's noise ring; a kuti in front of it turns see-through.
                reg->place("sala_small", {22, 33}, 0, true, true);
                reg->place("kuti", {25, 37}, 0, true, true);
                reg->place("kuti", {19, 37}, 0, true, true);
                reg->place("tree_large", {21, 38}, 0, true, true);
                reg->place("tree_grove", {27, 37}, 0, true, true);
            }
            resources()->merit_funds = 3000.0;
            bus()->build_tool_requested.emit("kuti");
            if (auto* pc = world->get<PlacementController>(PlacementController::NODE_NAME); pc && touch) pc->tap_at(GHOST);
            return GHOST;
        },
        touch));
    return scene;
}

bool add(const char* page, bool founding) {
    for (const char* locale : {"th", "en"})
        for (bool touch : {false, true}) {
            const std::string name = std::string(page) + "_" + locale + (touch ? "_touch" : "_mouse");
            GalleryPages::add({name, name, {1280, 720}, 8, [=](Viewport& vp) { return build(vp, locale, touch, founding); }});
        }
    return true;
}

const bool registered = add("placement", false) && add("founding", true);

}  // namespace
}  // namespace jv
