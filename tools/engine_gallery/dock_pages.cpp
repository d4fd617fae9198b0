// The "build_dock" pages: the build dock on the play screen of the default map after the founding,
// in the second era, at 1280x720, in Thai and English, with the mouse and on a touch screen, each as
// build_dock_<th|en>_<mouse|touch>; and "build_dock_phone", a phone screen 400 px high.
//   mouse: the temple grounds' tray open on the trees group, a tree card's rich tooltip beside it.
//   touch: the worship area's tray with two locked cards showing their lock notes; the bar flush
//          with the screen's bottom edge, its words dropped (the 720p phone is a short screen).
//   phone: the dock alone, words dropped, flush with the bottom edge.
// The screenshot test reads regions of them: the tray above the bar, the tooltip, the bottom rows.

#include <cstdlib>
#include <functional>
#include <string>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/gui.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/progression/era_goals.hpp"
#include "ui/hud/hud.hpp"
#include "ui/cards/era_cards.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tools/founding.hpp"
#include "ui/kit/tip_row.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

enum class Shot { MOUSE, TOUCH, PHONE };

// Founds the temple on the second frame, moves to the second era and opens the tray; the mouse
// page then points at a card so its tooltip shows.
class DockStage : public Node {
public:
    explicit DockStage(Shot shot) : Node("GalleryStage"), _shot(shot) {}
    void ready() override { set_process(true); }
    void process(double) override {
        ++_frames;
        Node* world = parent();
        if (_frames == 2) {
            GalleryPages::found_temple(world, {22, 38});
            if (auto* era = world->get<EraGoals>(EraGoals::NODE_NAME)) era->set_era(2);
            // The page shows the dock, not the new era's story card.
            if (auto* cards = world->get<EraCards>("HUD/EraCards")) cards->close();
            // The era goals' answer for the second era's buildings: two still closed.
            const String faith = TranslationServer::format(TranslationServer::tr("CARD_LOCK_FAITH"), {{"n", "50"}});
            const String chapter = TranslationServer::format(TranslationServer::tr("CARD_LOCK_CHAPTER"), {{"n", "2"}});
            bus()->building_unlocks_changed.emit(Dictionary{{"kuti_row", ""},
                                                            {"sala_kanparian", faith},
                                                            {"sala_suat", ""},
                                                            {"bell_tower", ""},
                                                            {"ubosot", chapter}});
            auto* dock = world->get<BuildMenu>(BuildMenu::NODE_NAME);
            if (dock && _shot == Shot::MOUSE) {
                dock->toggle_zone("thoranee");
                dock->open_group("trees");
            } else if (dock && _shot == Shot::TOUCH) {
                dock->toggle_zone("buddhawas");
            }
        }
        // The phone page shows the bar alone: the founding's notice toast is put away.
        if (_frames == 8 && _shot == Shot::PHONE)
            if (auto* hud = world->get<HUD>("HUD")) hud->show_toast("");
        if (_frames == 4 && _shot == Shot::MOUSE) {
            auto* dock = world->get<BuildMenu>(BuildMenu::NODE_NAME);
            const Viewport* vp = Viewport::of(tree());
            if (Gui* gui = Gui::of(tree())) gui->tooltip_delay = 0.0;
            if (dock && vp) {
                if (TipButton* card = dock->button("tree_large")) {
                    const Rect2 r = card->global_rect();
                    // Near the card's top, so the tip opens above the tray and leaves the cards in view.
                    const Vec2 at = (r.position + Vec2(r.size.x * 0.5f, 6.0f)) * vp->content_scale();
                    Input::post(std::make_shared<InputEventMouseMotion>(at, Vec2()));
                }
            }
        }
    }

private:
    Shot _shot;
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, Shot shot) {
    setenv("GAME_LOCALE", locale, 1);
    if (shot == Shot::TOUCH) {
        OS::set_cmdline({"engine_gallery", "--mobile"}, {"--mobile"});
        Screen::set_screen({1280, 720}, 267);
    } else if (shot == Shot::PHONE) {
        OS::set_cmdline({"engine_gallery", "--mobile"}, {"--mobile"});
        Screen::set_screen({900, 400}, 160);
    } else {
        OS::set_cmdline({"engine_gallery"}, {});
    }
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<DockStage>(shot));
    return scene;
}

bool add_pages() {
    for (const char* locale : {"th", "en"})
        for (Shot shot : {Shot::MOUSE, Shot::TOUCH}) {
            const std::string name = std::string("build_dock_") + locale + (shot == Shot::TOUCH ? "_touch" : "_mouse");
            GalleryPages::add({name, name, {1280, 720}, 10, [=](Viewport& vp) { return build(vp, locale, shot); }});
        }
    GalleryPages::add({"build_dock_phone", "build_dock_phone", {900, 400}, 10,
                       [](Viewport& vp) { return build(vp, "th", Shot::PHONE); }});
    return true;
}

const bool registered = add_pages();

}  // namespace
}  // namespace jv
