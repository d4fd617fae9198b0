// The "lessons_*" pages: the lessons' guide over the play screen of the default map after the
// founding, in Thai and English, with the mouse at 1280x720 and on a phone (2340x1080 at 400 dpi,
// touch), each as lessons_<kind>_<th|en>_<mouse|phone>:
//   card:  a lesson line waiting for the answer to a monk's transfer request, the request card
//          open, its answer ringed above the card, the guide in the middle of talking;
//   shade: a line about the build dock's zones: the screen shaded around the zone tabs, their
//          outline, the box above the open tray.
// The screenshot test reads regions of them: the ring's accent around the answer, the shade
// outside the tabs, the box on the screen.

#include <cstdlib>
#include <string>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "gallery_pages.hpp"
#include "services/services.hpp"
#include "ui/cards/era_cards.hpp"
#include "ui/cards/request_card.hpp"
#include "ui/hud/hud.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv {
namespace {

enum class Kind { CARD, SHADE };

bool thai() { return TranslationServer::locale().rfind("th", 0) == 0; }

Dictionary transfer_request() {
    const bool th = thai();
    return Dictionary{
        {"id", 7},
        {"type", "transfer"},
        {"title", th ? "พระบุญมีขอย้ายมาจำพรรษาที่วัดเรา" : "Phra Bunmi asks to spend the rains with us"},
        {"detail", th ? "พระบุญมีจากวัดโพธิ์ศรีบวชมาได้สามพรรษา ท่านอยากย้ายมาอยู่วัดที่สงบกว่าเดิม"
                      : "Phra Bunmi of Wat Pho Si has kept three rains. He hopes for a quieter temple."},
        {"days_left", 3},
        {"options", Array{Dictionary{{"id", "welcome"}, {"label", th ? "ยินดีรับท่านไว้" : "Welcome him"}, {"enabled", true}}}},
        {"can_decline", true}};
}

Dictionary card_line() {
    return Dictionary{
        {"th", "มีพระจากวัดอื่นขอย้ายมาอยู่กับเรา รับท่านไว้เถิด ยิ่งมีพระมาก งานของวัดก็ยิ่งเดินได้ดี"},
        {"en", "A monk from another temple asks to come and live with us. Take him in: the more monks, the more the temple can do."},
        {"task_th", "ตอบรับคำขอของพระบุญมี"},
        {"task_en", "Welcome Phra Bunmi"},
        {"goal", "era_day:999"},
        {"allow", Array{"ReqAccept_transfer"}},
        {"pose", "happy"}};
}

Dictionary shade_line() {
    return Dictionary{
        {"th", "แถบด้านล่างนี้คือเขตต่าง ๆ ของวัด แต่ละเขตมีสิ่งปลูกสร้างของตัวเอง กดที่เขตหนึ่งเพื่อเปิดถาด แล้วเลือกสิ่งที่จะสร้าง"},
        {"en", "These tabs are the temple's zones; each zone holds its own buildings. Press one to open its tray, then pick what to build."},
        {"show", "zones"}};
}

// The buttons that answer a request of the type, wherever they are under the world.
void collect_answers(Node* node, const String& type, Tutorial* tutorial) {
    for (Node* k : node->children()) {
        if (auto* b = dynamic_cast<Button*>(k); b && b->get_meta("request_type").as_string("") == type)
            tutorial->_add_open_target(b);
        collect_answers(k, type, tutorial);
    }
}

class LessonStage : public Node {
public:
    explicit LessonStage(Kind kind) : Node("GalleryStage"), _kind(kind) {}
    void ready() override { set_process(true); }
    void process(double) override {
        ++_frames;
        Node* world = parent();
        auto* tutorial = world->get<Tutorial>("HUD/Tutorial");
        if (!tutorial) return;
        if (_frames == 2) {
            GalleryPages::found_temple(world, {22, 38});
            if (auto* hud = world->get<HUD>("HUD")) hud->show_toast("");
            tutorial->_lesson = Dictionary{{"id", _kind == Kind::CARD ? "first_transfer" : "zones"}};
            if (_kind == Kind::CARD) {
                if (auto* card = world->get<RequestCard>("HUD/RequestCard")) card->open(transfer_request());
                tutorial->say_lines(Array{card_line()}, Tutorial::Mode::LINES);
            } else {
                if (auto* dock = world->get<BuildMenu>(BuildMenu::NODE_NAME)) dock->toggle_zone("buddhawas");
                tutorial->say_lines(Array{shade_line()}, Tutorial::Mode::LINES);
            }
        }
        // The card is built by now: its answer is the line's open target.
        if (_frames == 3 && _kind == Kind::CARD) {
            tutorial->_work_out_targets();
            bool answers = false;
            for (const WeakRef<Control>& ref : tutorial->open_targets())
                if (const Control* c = ref.get(); c && c->has_meta("request_type")) answers = true;
            if (!answers) collect_answers(world, "transfer", tutorial);
        }
        if (_frames == 4 && _kind == Kind::SHADE) tutorial->advance();
    }

private:
    Kind _kind;
    int _frames = 0;
};

std::unique_ptr<Node> build_page(Viewport& vp, const char* locale, bool phone, Kind kind) {
    GalleryPages::set_device(locale, phone);
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<LessonStage>(kind));
    return scene;
}

bool add_pages() {
    for (const auto& [kind_name, kind] : {std::pair{"card", Kind::CARD}, std::pair{"shade", Kind::SHADE}}) {
        // The card page is taken while the guide talks (the second talk frame), the shade page
        // with its line typed out.
        const int frames = kind == Kind::CARD ? 38 : 12;
        GalleryPages::add_variants(std::string("lessons_") + kind_name, frames,
                                   [k = kind](Viewport& vp, const char* locale, bool phone) {
                                       return build_page(vp, locale, phone, k);
                                   });
    }
    return true;
}

const bool registered = add_pages();

}  // namespace
}  // namespace jv
