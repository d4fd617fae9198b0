// The front end's pages, each in a fresh temp user folder (so the gallery never touches real
// settings or saves), at 1280 x 720 with the mouse unless named "_phone" (2340 x 1080 at 400 dpi,
// touch mode):
//   splash:                         the very first start, 1 s in: the splash over the language page.
//   language:                       the language page once the splash is gone.
//   title_<th|en>_<mouse|phone>:    the title page (the phones with an autosave: Continue, the
//                                   saved-at line, and the patch notes' red dot after an update).
//   map_chooser_th_mouse, map_chooser_en_phone: the map chooser.
//   menu_<screen|sound|game>_<th|en>_mouse: the settings card opened from the title on that tab.
//   credits_th_mouse, patch_notes_en_mouse: the credits and the patch notes pages.

#include <cstdlib>
#include <string>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/value_store.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "gallery_pages.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/save/patch_notes.hpp"
#include "systems/save/save_game.hpp"
#include "ui/front/game_menu.hpp"
#include "ui/front/main_menu.hpp"
#include "ui/front/studio_splash.hpp"

namespace jv {
namespace {

enum class Show { SPLASH, LANGUAGE, TITLE, MAPS, MENU, CREDITS, NOTES };

void fresh_user_dir() {
    char pattern[] = "/tmp/jorvane_gallery_front_XXXXXX";
    if (mkdtemp(pattern)) Paths::set_user_dir_override(pattern);
}

void write_autosave() {
    ValueStore::save_file(SaveGame::slot_path("auto"), Dictionary{{"version", 2}});
    Files::write_atomic(SaveGame::meta_path("auto"),
                        R"({"format": 2, "version": "0.1.0", "saved_local": "2026-03-07T23:00:04", "map": "beta",
        "date": {"year": 2, "season": "rain", "day": 14, "total_days": 110}, "monks": 6, "faith": 241.4, "era": 2})");
}

// Runs while the title keeps the game paused; steps the title screen to the page wanted.
class FrontStage : public Node {
public:
    FrontStage(Show show, std::string tab) : Node("GalleryStage"), _show(show), _tab(std::move(tab)) {
        set_process_mode(ProcessMode::ALWAYS);
    }
    void ready() override { set_process(true); }
    void process(double) override {
        if (++_frames != 2) return;
        auto* title = dynamic_cast<MainMenu*>(parent()->find_node(MainMenu::NAME));
        if (!title) return;
        if (_show == Show::MAPS) title->show_map_select();
        if (_show == Show::CREDITS) title->show_credits();
        if (_show == Show::NOTES) title->show_patch_notes();
        if (_show == Show::MENU) {
            if (auto* menu = dynamic_cast<GameMenu*>(parent()->find_node(GameMenu::NAME))) {
                menu->open(true);
                menu->show_tab(_tab);
            }
        }
    }

private:
    Show _show;
    std::string _tab;
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, bool phone, Show show, const std::string& tab = "") {
    GalleryPages::set_device(locale, phone);
    fresh_user_dir();
    CrashReport::asked = true;  // no crash card over the pictures
    if (show != Show::SPLASH && show != Show::LANGUAGE) GameSettings::set_value(MainMenu::LANGUAGE_KEY, String(locale));
    if (phone) {
        write_autosave();
        GameSettings::set_value(PatchNotes::SEEN_KEY, String("0.0.1"));
    }
    if (show != Show::SPLASH) StudioSplash::mark_shown(&vp.tree());
    if (!data()) create_services(vp.tree().root());
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<FrontStage>(show, tab));
    return scene;
}

bool add_pages() {
    const Vec2i desk{1280, 720}, phone{2340, 1080};
    GalleryPages::add({"splash", "splash", desk, 60, [](Viewport& vp) { return build(vp, "th", false, Show::SPLASH); }});
    GalleryPages::add({"language", "language", desk, 6, [](Viewport& vp) { return build(vp, "th", false, Show::LANGUAGE); }});
    for (const char* locale : {"th", "en"})
        for (bool on_phone : {false, true}) {
            const std::string name = std::string("title_") + locale + (on_phone ? "_phone" : "_mouse");
            GalleryPages::add({name, name, on_phone ? phone : desk, 6,
                               [=](Viewport& vp) { return build(vp, locale, on_phone, Show::TITLE); }});
        }
    GalleryPages::add({"map_chooser_th_mouse", "map_chooser_th_mouse", desk, 6,
                       [](Viewport& vp) { return build(vp, "th", false, Show::MAPS); }});
    GalleryPages::add({"map_chooser_en_phone", "map_chooser_en_phone", phone, 6,
                       [](Viewport& vp) { return build(vp, "en", true, Show::MAPS); }});
    GalleryPages::add({"credits_th_mouse", "credits_th_mouse", desk, 6,
                       [](Viewport& vp) { return build(vp, "th", false, Show::CREDITS); }});
    GalleryPages::add({"patch_notes_en_mouse", "patch_notes_en_mouse", desk, 6,
                       [](Viewport& vp) { return build(vp, "en", false, Show::NOTES); }});
    for (const char* tab : GameMenu::TABS)
        for (const char* locale : {"th", "en"}) {
            const std::string name = std::string("menu_") + tab + "_" + locale + "_mouse";
            const std::string t = tab;
            GalleryPages::add({name, name, desk, 6, [=](Viewport& vp) { return build(vp, locale, false, Show::MENU, t); }});
        }
    return true;
}

const bool registered = add_pages();

}  // namespace
}  // namespace jv
