// The play screen's panels on the default map after the founding, in Thai and English, at
// 1280x720 with the mouse (<page>_<th|en>_mouse) and on a phone, 2340x1080 at 400 dpi in touch
// mode with the right column's sheet open (<page>_<th|en>_phone):
//   play_panels: the calendar three days before Songkran with one unmet checklist item and the
//                rains line, the era goals (segments and a bar), three queued works (one without
//                builders), a quest, both notice badges, a toast, and the name tag on a walker;
//   request_dialog: the request dialog with three cards, one without decline, one with a
//                disabled choice;
//   icon_legend: the icon legend open on its icons page.
// The screenshot test reads regions of them.

#include <cstdlib>
#include <string>

#include "agents/agent.hpp"
#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "ui/hud/hud.hpp"
#include "ui/tools/founding.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

constexpr Vec2i GATE{20, 45};
constexpr Vec2i CAMP{22, 43};

enum class Page { PANELS, REQUESTS, LEGEND };

bool thai() { return TranslationServer::language().rfind("th", 0) == 0; }
String pick(const char* th, const char* en) { return thai() ? th : en; }

Dictionary request(int id, const char* type, const char* title_th, const char* title_en, const char* detail_th,
                   const char* detail_en, Array options, bool decline) {
    Dictionary r{{"id", id}, {"type", type}, {"title", pick(title_th, title_en)}, {"detail", pick(detail_th, detail_en)},
                 {"days_left", 3 + id}, {"options", options}};
    if (!decline) r["can_decline"] = false;
    return r;
}

Dictionary option(const char* id, const char* th, const char* en, bool enabled = true) {
    return Dictionary{{"id", id}, {"label", pick(th, en)}, {"enabled", enabled}};
}

class Stage : public Node {
public:
    Stage(Page page, bool phone) : Node("GalleryStage"), _page(page), _phone(phone) {}
    void ready() override { set_process(true); }
    void process(double) override {
        ++_frames;
        Node* world = parent();
        auto* hud = world->get<HUD>("HUD");
        if (_frames == 2) {
            if (auto* flow = world->get<Founding>("Founding")) {
                flow->click(GATE);
                flow->click(CAMP);
            }
            if (auto* cam = world->get<Camera>(Camera::NODE_NAME)) {
                cam->edge_scroll = false;
                cam->set_centre(IsoGrid::grid_to_world({22, 40}));
            }
        }
        if (_frames == 3) fill(world, hud);
        if (_frames >= 4 && hud) {
            if (_phone) hud->_sheet_open = true;
            // The name tag: the pointer on the walker.
            if (_walker && _page == Page::PANELS && !_phone)
                if (const Viewport* vp = Viewport::of(tree())) {
                    const Vec2 at = vp->world_to_screen(_walker->global_transform().xform(_walker->body_centre()));
                    Input::post(std::make_shared<InputEventMouseMotion>(at, Vec2()));
                }
        }
    }

private:
    void fill(Node* world, HUD* hud) {
        EventBus& b = *bus();
        GameClock& clock = *game_clock();
        // Three days before Songkran (the hot season's 13th).
        clock.month = 1;
        clock.day_of_month = 10;
        clock.total_days = 9;
        clock.festival.clear();
        b.day_passed.emit(clock.total_days);
        b.hour_passed.emit(clock.hour);
        auto item = [](const char* th, const char* en, const char* sth, const char* sen, bool met) {
            return Dictionary{{"kind", "seats"}, {"label", pick(th, en)}, {"short", pick(sth, sen)}, {"met", met}};
        };
        b.festival_checklist_changed.emit(
            "songkran", 3,
            Array{item("มีศาลาให้ญาติโยมนั่ง", "A sala for the visitors", "ศาลา", "Sala", true),
                  item("มีน้ำสะอาดให้สรงน้ำพระ", "Clean water for the blessing", "น้ำสรง", "Water", false),
                  item("มีห้องน้ำ", "A restroom", "ห้องน้ำ", "Restroom", true)});
        b.rains_monks_changed.emit(3, 5, true);
        auto goal = [](const char* key, int have, int need, const char* th, const char* en) {
            return Dictionary{{"key", key}, {"label", pick(th, en)}, {"have", have}, {"need", need}, {"met", have >= need}};
        };
        b.era_progress_changed.emit(
            1,
            Array{goal("monks", 3, 4, "พระจำพรรษาในกุฏิ 4 รูป", "Four monks housed in kutis"),
                  goal("faith", 120, 250, "ศรัทธารวม 250", "Total faith of 250"),
                  goal("kuti", 2, 4, "กุฏิ 4 หลัง", "Four kutis"),
                  goal("sala_small", 1, 1, "ศาลา 1 หลัง", "One sala")},
            false);
        auto work = [](int id, const char* building, double progress, const char* status, int days) {
            return Dictionary{{"id", id}, {"name", data()->building_name(building)}, {"building_id", building},
                              {"progress", progress}, {"upgrade", false}, {"days", days}, {"status", status}};
        };
        b.build_queue_changed.emit(Array{work(501, "kuti", 0.62, "ok", 2), work(502, "kitchen", 0.18, "ok", 5),
                                         work(503, "restroom", 0.0, "no_builders", -1)});
        b.quest_changed.emit(Dictionary{{"id", "kutis"}, {"title_th", "สร้างกุฏิให้พระอยู่"}, {"title_en", "Build kutis for the monks"}},
                             2, 4);
        const Array requests{
            request(1, "transfer", "พระอาจารย์ขอย้ายมาอยู่", "A monk asks to move here", "ท่านเดินธุดงค์มาไกล ขอกุฏิสักหลัง",
                    "He walked from far away and asks for a kuti.",
                    Array{option("accept", "รับไว้", "Welcome him")}, true),
            request(2, "funeral", "ญาติโยมขอนิมนต์สวดอภิธรรม", "A family asks for funeral chanting",
                    "ผู้ใหญ่บ้านถึงแก่กรรม ลูกหลานขอนิมนต์พระไปสวด", "The village elder has died; his family asks the monks to chant.",
                    Array{option("go", "รับนิมนต์", "Accept"), option("hall", "สวดที่ศาลาวัด", "Chant at the temple hall", false)},
                    false),
            request(3, "temple_boy", "เด็กชายอยากมาอยู่วัด", "A boy wants to live at the temple",
                    "พ่อแม่พามาฝากให้เรียนหนังสือและช่วยงานวัด", "His parents bring him to learn and help.",
                    Array{option("accept", "รับไว้", "Take him in")}, true)};
        b.requests_changed.emit(requests);
        resources()->merit_funds = -12.0;
        b.resource_changed.emit(Resources::FUNDS, -12.0);
        if (hud) {
            hud->show_toast(TranslationServer::format(TranslationServer::tr("NOTIFY_SEASON"),
                                                      {{"season", TranslationServer::tr("SEASON_HOT")}}));
            if (_page == Page::REQUESTS) hud->open_requests();
        }
        if (_page == Page::LEGEND) b.icon_legend_toggle_requested.emit();
        // A walker for the tag: the first monk's figure, else one placed by the gate.
        for (Node* n : tree()->group_nodes(GameClock::AGENTS_GROUP))
            if (auto* a = dynamic_cast<Agent*>(n); a && a->is_visible_in_tree()) {
                _walker = a;
                break;
            }
        if (!_walker)
            if (Node* agents = world->get_node("Entities/Agents")) {
                _walker = agents->add_child(std::make_unique<Agent>());
                _walker->set_grid_pos({22.0f, 41.0f});
            }
    }

    Page _page;
    bool _phone;
    int _frames = 0;
    Agent* _walker = nullptr;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, Page page, bool phone) {
    GalleryPages::set_device(locale, phone);
    GalleryPages::new_game(vp);
    // These pages show the requests in the side panels and the dialog: no card pops up over them.
    Dictionary requests = data()->balance.get_dict("requests");
    requests.set("pop_up", Array());
    data()->balance.set("requests", requests);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<Stage>(page, phone));
    return scene;
}

bool add() {
    const std::pair<const char*, Page> pages[] = {
        {"play_panels", Page::PANELS}, {"request_dialog", Page::REQUESTS}, {"icon_legend", Page::LEGEND}};
    for (const auto& [base, page] : pages)
        GalleryPages::add_variants(base, 10, [p = page](Viewport& vp, const char* locale, bool phone) {
            return build(vp, locale, p, phone);
        });
    return true;
}

const bool registered = add();

}  // namespace
}  // namespace jv
