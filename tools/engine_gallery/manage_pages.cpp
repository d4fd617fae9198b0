// The management window on the default map after the founding, in Thai and English, at 1280x720
// with the mouse (<page>_<th|en>_mouse) and on a phone, 2340x1080 at 400 dpi in touch mode with
// the row spread (<page>_<th|en>_phone):
//   manage_temple:   the temple overview;
//   manage_monks:    120 monks scrolled to the middle, the first one's sheet beside the window;
//   manage_boys:     twelve boys, one on auto;
//   manage_villages: the second era, the villages with their alms counts, one served by nobody;
//   manage_book:     sixty entries of every category over three days.
// The screenshot test reads regions of them.

#include <cstdlib>
#include <string>

#include "agents/monk_figure.hpp"
#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/scroll_container.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "ui/hud/hud.hpp"
#include "ui/tools/founding.hpp"
#include "ui/windows/manage_windows.hpp"
#include "ui/windows/monk_sheet.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

// rfind with position 0 tests only the start, so "th" and "th_TH" both count as Thai.
bool thai() { return TranslationServer::language().rfind("th", 0) == 0; }
// The language is read at the moment of the call, so set_device must have run before any text is
// picked.
String pick(const char* th, const char* en) { return thai() ? th : en; }

// Sits as a child of the play scene and works on it through parent(), one step per frame: found
// the temple on frame 2, fill and open the window on frame 3, scroll on frame 5. The gaps let the
// scene take in one step before the next builds on it. A step whose node is not found is skipped.
class ManageStage : public Node {
public:
    ManageStage(std::string view, bool phone) : Node("GalleryStage"), _view(std::move(view)), _phone(phone) {}
    void ready() override { set_process(true); }
    // The counter goes up first, so the first call sees frame 1 and does nothing.
    void process(double) override {
        ++_frames;
        Node* world = parent();
        auto* hud = world->get<HUD>("HUD");
        auto* windows = hud ? dynamic_cast<ManageWindows*>(hud->find_node("ManageWindows")) : nullptr;
        if (_frames == 2) {
            if (auto* flow = world->get<Founding>("Founding")) {
                // The order matters: the founding flow is given the gate first and the camp
                // second.
                flow->click(GalleryPages::GATE);
                flow->click(GalleryPages::CAMP);
            }
            if (auto* cam = world->get<Camera>(Camera::NODE_NAME)) {
                // With edge scrolling off, a pointer resting at the window's edge cannot move the
                // view off the centre set next.
                cam->edge_scroll = false;
                cam->set_centre(IsoGrid::grid_to_world({22, 40}));
            }
        }
        if (_frames == 3 && windows) {
            // The data goes in before toggle, so the window opens on a filled game.
            fill(world);
            if (_phone) windows->spread();
            windows->toggle(_view);
        }
        if (_frames == 5 && windows && _view == "monks") {
            // Waits two frames after the opening, because max_scroll depends on rows that have
            // been laid out. The monk at index 60 of 120 matches the half-way scroll; the size
            // check guards that index.
            windows->scroll()->set_scroll(windows->scroll()->max_scroll() * 0.5f);
            auto* roster = world->get<MonkManager>(MonkManager::NODE_NAME);
            auto* sheet = dynamic_cast<MonkSheet*>(hud->find_node("MonkSheet"));
            if (roster && sheet && roster->monks.size() > 60) sheet->open(roster->monks[60]);
        }
        // Runs on each frame from the fourth, so a row that has folded again is spread before the
        // picture is taken.
        if (_frames >= 4 && _phone && windows && !windows->is_spread()) windows->spread();
    }

private:
    // Acts on the one view being shown; "temple" matches no branch and keeps the new game as it
    // is. Boys, alms plan and book entries are sent over the event bus, while monks and villages
    // are changed in their managers.
    void fill(Node* world) {
        EventBus& b = *bus();
        auto* roster = world->get<MonkManager>(MonkManager::NODE_NAME);
        auto* villages = world->get<VillageManager>(VillageManager::NODE_NAME);
        if (_view == "monks" && roster) {
            if (auto* goals = world->get<EraGoals>(EraGoals::NODE_NAME)) goals->era = 2;
            Node* agents = world->get_node("Entities/Agents");
            const char* duties[] = {"auto", "practice", "sermon", "supervise"};
            // Counts the monks already there, and ends only because add_monk makes the list
            // longer. The size used below includes the new monk: at size 10 the duty is duties[2],
            // "sermon", the calm is 30 + 70 % 60 = 40, and the quality is DISTURBED, as for each
            // multiple of 5.
            while (roster->monks.size() < 120) {
                MonkRef m = roster->add_monk();
                m->duty = duties[roster->monks.size() % 4];
                m->calm = double(30 + (roster->monks.size() * 7) % 60);
                m->quality = roster->monks.size() % 5 == 0 ? Quality::DISTURBED : Quality::GOOD;
                // Only monks without a figure get one. The agents node owns it and the monk just
                // refers to it; it stays hidden, so the crowd does not show on the map.
                if (!m->figure.valid() && agents) {
                    auto* f = agents->add_child(std::make_unique<MonkFigure>());
                    f->set_display_name(m->display_name);
                    f->hide();
                    m->figure.reset(f);
                }
            }
        }
        if (_view == "boys") {
            const char* th[] = {"ด.ช.แดง", "ด.ช.นก", "ด.ช.ต้น", "ด.ช.เอก", "ด.ช.บอย", "ด.ช.หนึ่ง",
                                "ด.ช.ภูมิ", "ด.ช.กล้า", "ด.ช.ดิน", "ด.ช.ฟ้า", "ด.ช.น้ำ", "ด.ช.ทอง"};
            const char* en[] = {"Daeng", "Nok", "Ton", "Ek", "Boy", "Nueng", "Phum", "Kla", "Din", "Fah", "Nam", "Thong"};
            Array boys;
            // Boys 0, 3, 6 and 9 clean and the other eight build; only the fifth, i == 4, is on
            // auto. The ids start at 1.
            for (int i = 0; i < 12; ++i)
                boys.push_back(Dictionary{{"id", i + 1}, {"name", pick(th[i], en[i])},
                                          {"job", i % 3 == 0 ? "cleaning" : "construction"}, {"auto", i == 4}});
            b.boys_changed.emit(boys);
            b.boy_request_status_changed.emit("wait", 1);
        }
        if (_view == "villages" && villages) {
            villages->era = 2;
            if (auto* goals = world->get<EraGoals>(EraGoals::NODE_NAME)) goals->era = 2;
            Array plan;
            int i = 0;
            for (const VillageRef& v : villages->all_villages()) {
                // Takes at most five villages, with faith rising 20, 33, 46, 59, 72. The counts
                // come out as 1, 0, 1, 2, 1, so the second village is the one nobody serves, and
                // the fourth alone gets -1 cells.
                if (i >= 5) break;
                v->faith = 20.0 + 13.0 * i;
                Dictionary trip{{"cells", i == 3 ? -1 : 30 + 10 * i}};
                Dictionary e;
                e.set("id", v->id);
                e.set("name", data()->village_name(v->data));
                e.set("count", int64_t(i == 1 ? 0 : 1 + i % 2));
                e.set("trip", trip);
                e.set("streak", int64_t(i));
                e.set("today", Array());
                e.set("tomorrow", Array());
                e.set("trait", String());
                plan.push_back(e);
                ++i;
            }
            b.alms_plan_changed.emit(plan, 6, 2);
        }
        if (_view == "book") {
            GameClock& clock = *game_clock();
            const char* cats[] = {"festival", "event", "request", "monk", "build", "first", "other"};
            const char* th[] = {"ญาติโยมมาร่วมงานบุญ 42 คน", "ฝนตกหนัก หลังคาศาลารั่ว", "มีคำขอใหม่: นิมนต์สวดมนต์เย็น",
                                "พระรูปใหม่มาอยู่วัด", "สร้างกุฏิเสร็จแล้ว", "ครั้งแรก: พระจำพรรษาครบห้ารูป",
                                "ชาวบ้านเล่าลือว่าวัดเป็นหนี้"};
            const char* en[] = {"42 villagers joined the merit-making", "Heavy rain: the sala roof leaks",
                                "New request: evening chanting", "A new monk came to stay", "The kuti is finished",
                                "First: five monks kept the rains", "Villagers whisper that the temple is in debt"};
            // The clock is moved before each emit, so a listener that reads it finds the new time.
            // Twenty entries share a day: n / 20 gives days 3, 4 and 5, and the hour climbs from 6
            // to 6 + 19 * 17 / 20 = 22 without going back within a day.
            for (int n = 0; n < 60; ++n) {
                clock.day_of_month = 3 + n / 20;
                clock.hour = 6 + (n % 20) * 17 / 20;
                // 3 and 7 share no factor, so any seven entries in a row cover the seven
                // categories once, in the order 0, 3, 6, 2, 5, 1, 4.
                const int c = (n * 3) % 7;
                b.book_written.emit(pick(th[c], en[c]), cats[c]);
            }
            // Puts the hour back to morning after the last entry left it at 22; the day stays at
            // 5.
            clock.hour = 9;
        }
    }

    std::string _view;
    bool _phone;
    int _frames = 0;
};

// Device and new game come before PlayScene::build, so the scene is made for that language, screen
// and game. The stage must be a direct child of the scene, as it finds the world through parent().
std::unique_ptr<Node> build(Viewport& vp, const char* locale, const std::string& view, bool phone) {
    GalleryPages::set_device(locale, phone);
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<ManageStage>(view, phone));
    return scene;
}

bool add() {
    for (const char* view : {"temple", "monks", "boys", "villages", "book"})
        GalleryPages::add_variants(std::string("manage_") + view, 10,
                                   [v = std::string(view)](Viewport& vp, const char* locale, bool phone) {
                                       // v is a copy owned by the lambda, since the page is built
                                       // long after this loop has ended. Ten frames leave a few to
                                       // settle after the last step on frame 5.
                                       return build(vp, locale, v, phone);
                                   });
    return true;
}

const bool registered = add();

}  // namespace
}  // namespace jv
