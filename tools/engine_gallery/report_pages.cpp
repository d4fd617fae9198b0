// The reports' pages: the play screen on the default map with a modal card over it, in Thai and
// English, with the mouse at 1280x720 and on a 720p phone, each as <page>_<th|en>_<mouse|phone>.
//   feedback_form: a typed message and contact, the facts switch on, the status "sending" with
//                  Send held while the post runs.
//   crash_card:    a killed run's report shown in its box, with a note typed.

#include <cstdlib>
#include <string>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/text_edit.hpp"
#include "gallery_pages.hpp"
#include "services/services.hpp"
#include "systems/save/crash_report.hpp"
#include "ui/front/crash_card.hpp"
#include "ui/front/feedback_form.hpp"

namespace jv {
namespace {

String sample_report() {
    ScreenFacts f = FeedbackForm::screen_facts();
    f.window = f.screen;
    f.mode = 0;
    Dictionary marker;
    marker.set("version", String(FeedbackPost::version()));
    marker.set("started", "2026-12-31 19:02:11");
    marker.set("stage", "saved day 41 (slot_1)");
    marker.set("stage_at", "2026-12-31 20:14:53");
    return CrashReport::compose(marker, f);
}

// Opens the card once the play screen stands, and fills it as a player would have.
class ReportStage : public Node {
public:
    ReportStage(bool crash, const char* locale) : Node("GalleryStage"), _crash(crash), _locale(locale) {}
    void ready() override { set_process(true); }
    void process(double) override {
        if (_done || ++_frames < 2) return;
        _done = true;
        Node* hud = parent()->find_node("HUD");
        if (!hud) hud = parent();
        const bool th = _locale == "th";
        if (_crash) {
            auto* card = hud->add_child(std::make_unique<CrashCard>(sample_report()));
            card->call_deferred([card, th] {
                card->_note->set_text(th ? "กำลังสร้างศาลาตอนพลบค่ำ" : "I was building the sala at dusk");
                card->toggle_report();
            });
        } else {
            auto* form = hud->add_child(std::make_unique<FeedbackForm>());
            form->call_deferred([form, th] {
                form->_message->set_text(th ? "พระในกุฏิแถวหลังไม่ไปบิณฑบาตตอนเช้า ทั้งที่หมู่บ้านอยู่ใกล้ ๆ"
                                            : "The monks in the back row of kutis skip the morning alms round, "
                                              "though the village is close by.");
                form->_contact->set_text("nok@example.org");
                form->_send->set_disabled(true);
                form->_status->set_text(TranslationServer::tr("FEEDBACK_SENDING"));
            });
        }
    }

private:
    bool _crash;
    std::string _locale;
    bool _done = false;
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, bool phone, bool crash) {
    setenv("GAME_LOCALE", locale, 1);
    if (phone) {
        OS::set_cmdline({"engine_gallery", "--mobile"}, {"--mobile"});
        // A 720p phone of about five and a half inches.
        Screen::set_screen({1280, 720}, 267);
    } else {
        OS::set_cmdline({"engine_gallery"}, {});
    }
    // Never the real mail program or the network from a picture.
    FeedbackPost::mail_opener = [](const std::string&) { return true; };
    CrashReport::asked = true;
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<ReportStage>(crash, locale));
    return scene;
}

bool add(const char* page, bool crash) {
    for (const char* locale : {"th", "en"})
        for (bool phone : {false, true}) {
            const std::string name = std::string(page) + "_" + locale + (phone ? "_phone" : "_mouse");
            GalleryPages::add({name, name, {1280, 720}, 8, [=](Viewport& vp) { return build(vp, locale, phone, crash); }});
        }
    return true;
}

const bool registered = add("feedback_form", false) && add("crash_card", true);

}  // namespace
}  // namespace jv
