// The "lessons_menu" pages: the play screen of the default map after the founding with the
// tutorial's replay menu open over it: every step, then two moments said before with their words
// (the sala's dirt and Songkran five days ahead), in Thai and English, with the mouse at 1280x720
// (lessons_menu_<th|en>_mouse) and on a phone, 2340x1080 at 400 dpi in touch mode
// (lessons_menu_<th|en>_phone).

#include <cstdlib>
#include <string>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "ui/tools/founding.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv {
namespace {

class LessonMenuStage : public Node {
public:
    LessonMenuStage() : Node("GalleryStage") {}
    void ready() override { set_process(true); }
    void process(double) override {
        ++_frames;
        Node* world = parent();
        if (_frames == 2)
            if (auto* flow = world->get<Founding>("Founding")) {
                flow->click(GalleryPages::GATE);
                flow->click(GalleryPages::CAMP);
            }
        if (_frames != 3) return;
        auto* t = world->get<Tutorial>("HUD/Tutorial");
        const DataDB* db = data();
        if (!t || !db) return;
        // The run keeps the lessons off for every other picture; these two are said for this one.
        const bool off = Tutorial::lessons_off_for_run;
        Tutorial::lessons_off_for_run = false;
        t->part1_over = true;
        say(*t, "dirty", Dictionary{{"name", db->get_building("sala_small")}});
        say(*t, "festival_ahead", Dictionary{{"name", db->festival("songkran")}, {"days", int64_t(5)}});
        Tutorial::lessons_off_for_run = off;
        t->tutorial_button();
    }

private:
    // Says a moment and closes it at once; with the lessons switched off in the settings the
    // record and its words go into the replay list as the moment would have put them.
    static void say(Tutorial& t, const String& id, const Dictionary& words) {
        if (t.moment(id, words)) {
            t.close_extra();
            return;
        }
        const Dictionary record = Tutorial::moment_record(id);
        if (!record.empty()) t._moments_said.push_back(Dictionary{{"entry", record}, {"lines", record.get_array("lines")}});
    }
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, bool phone) {
    GalleryPages::set_device(locale, phone);
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<LessonMenuStage>());
    return scene;
}

bool add() {
    GalleryPages::add_variants("lessons_menu", 8, build);
    return true;
}

const bool registered = add();

}  // namespace
}  // namespace jv
