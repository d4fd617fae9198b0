// The "overlay_widgets" pages: the play screen of the default map after the founding at 1280x720,
// in Thai and English, with the calm overlay on and its banner at the top, four merit pop-ups
// stacked over the sala and a funds-and-faith row beside them, and the skip button of an
// ordination ceremony under way: overlay_widgets_<th|en>_mouse.
// "debug_panel_en_mouse": the same screen with the developer panel open (allowed by the data, so
// the page looks the same in every build), its visitors and performance lines filled.
// The screenshot test reads regions of them.

#include <cstdlib>
#include <string>

#include "app/play_scene.hpp"
#include "buildings/building.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/render/viewport.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/rites/ordination.hpp"
#include "ui/hud/debug_panel.hpp"
#include "view/calm_overlay.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

enum class Page { WIDGETS, DEBUG };

class OverlayStage : public Node {
public:
    OverlayStage(Page page, int frames) : Node("GalleryStage"), _page(page), _last(frames) {}
    void ready() override { set_process(true); }
    void process(double) override {
        ++_frames;
        Node* world = parent();
        if (_frames == 2) {
            GalleryPages::found_temple(world, {22, 40});
            if (_page == Page::WIDGETS) {
                if (auto* overlay = world->get<CalmOverlay>(CalmOverlay::NODE_NAME)) overlay->set_mode("calm");
                if (auto* ordination = world->get<Ordination>(Ordination::NODE_NAME))
                    ordination->ceremony["village"] = "gallery";
            } else {
                if (auto* panel = world->get<DebugPanel>(DebugPanel::NODE_NAME)) panel->toggle();
                bus()->visitor_stats_changed.emit(37, 12);
            }
        }
        // Shortly before the picture, so the pop-ups are still rising.
        if (_page == Page::WIDGETS && _frames == _last - 12) {
            const Vec2 sala = IsoGrid::grid_to_world({24, 38});
            for (double funds : {20.0, 12.0, 8.5, 5.0}) bus()->merit_made.emit(sala, funds, 0.0);
            bus()->merit_made.emit(IsoGrid::grid_to_world({18, 40}), 15.0, 2.5);
        }
    }

private:
    Page _page;
    int _last;
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, Page page, int frames) {
    setenv("GAME_LOCALE", locale, 1);
    OS::set_cmdline({"engine_gallery"}, {});
    GalleryPages::new_game(vp);
    if (page == Page::DEBUG) {
        Dictionary debug;
        debug["cheats_in_release"] = true;
        data()->balance["debug"] = debug;
    }
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<OverlayStage>(page, frames));
    return scene;
}

bool add_pages() {
    // Enough frames for the skip button's quarter-second look and the performance line's half second.
    constexpr int FRAMES = 40;
    for (const char* locale : {"th", "en"}) {
        const std::string name = std::string("overlay_widgets_") + locale + "_mouse";
        GalleryPages::add({name, name, {1280, 720}, FRAMES,
                           [=](Viewport& vp) { return build(vp, locale, Page::WIDGETS, FRAMES); }});
    }
    GalleryPages::add({"debug_panel_en_mouse", "debug_panel_en_mouse", {1280, 720}, FRAMES,
                       [](Viewport& vp) { return build(vp, "en", Page::DEBUG, FRAMES); }});
    return true;
}

const bool registered = add_pages();

}  // namespace
}  // namespace jv
