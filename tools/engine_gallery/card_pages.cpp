// The "card_*" pages: the play screen of the default map after the founding with one card shown
// over the dimmed screen, in Thai and English, with the mouse at 1280x720 and on a phone (2340x1080
// at 400 dpi, touch), each as card_<kind>_<th|en>_<mouse|phone>:
//   era_end:  the end of the second era with five villages and its two extra figures;
//   year_end: a year of 12,345 visits with four firsts;
//   event:    a crisis with three choices, one of them disabled, and their effect chips;
//   festival: Songkran's temple tab on the day itself with its readiness and the next page;
//   request:  a funeral request with a disabled option and its decline button.
// The screenshot test reads regions of them: the dim at the corners, the card's stripe and its
// buttons on screen.

#include <cstdlib>
#include <string>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/events/event_system.hpp"
#include "ui/cards/era_cards.hpp"
#include "ui/cards/event_card.hpp"
#include "ui/cards/festival_card.hpp"
#include "ui/cards/request_card.hpp"
#include "ui/tools/founding.hpp"

namespace jv {
namespace {

// Registers one gallery page for each kind of card and builds it on demand. At static
// initialisation add_pages hands the page registry a name, a frame count and a builder for each
// kind. When a page is wanted, build_page sets the device and a new game, builds the play scene
// and hangs a CardStage in it. On its second process call the stage finishes the founding through
// clicks, switches off chance events and opens its one card with fixed data. Texts with two
// languages are picked at that moment from the current locale, so the locale has to be set before
// the scene runs.
constexpr Vec2i GATE{20, 45};
// Clicked after GATE; the founding flow receives the two cells in that order.
constexpr Vec2i CAMP{22, 43};

enum class Kind { ERA_END, YEAR_END, EVENT, FESTIVAL, REQUEST };

// Builds the dictionary the event card is opened with: the body text comes from the game's own
// flood entry, while the choices are written here. Of the three choices the second is disabled and
// carries a needs line, and the third has no parts, so a choice without effects is covered too.
Dictionary crisis() {
    // One effect chip; good is false for a loss such as the funds and true for a gain such as the
    // shorter flood.
    auto part = [](const char* key, const String& text, bool good) {
        return Dictionary{{"key", key}, {"text", text}, {"good", good}};
    };
    // A prefix test, so a locale with a region such as th_TH counts as Thai as well; everything
    // else gets English.
    const bool th = TranslationServer::locale().rfind("th", 0) == 0;
    Array choices{
        Dictionary{{"id", "sandbags"},
                   {"label", th ? "ให้เด็กวัดช่วยกันวางกระสอบทราย" : "Have the temple boys lay sandbags"},
                   {"enabled", true},
                   {"parts", Array{part("funds", th ? "ปัจจัย −80" : "Funds −80", false),
                                   part("flood_days", th ? "น้ำลดเร็วขึ้น 1 วัน" : "Flood 1 day shorter", true)}}},
        Dictionary{{"id", "shelter"},
                   {"label", th ? "เปิดศาลาให้ชาวบ้านที่น้ำท่วมมาพักอาศัย" : "Open the sala to flooded families"},
                   {"enabled", false},
                   {"needs", TranslationServer::tr("EVENT_NEEDS_SALA")},
                   {"parts", Array{part("faith_village", th ? "ศรัทธา +8" : "Faith +8", true)}}},
        Dictionary{{"id", "wait"}, {"label", th ? "รอให้น้ำลดเอง" : "Wait for the water to fall"}, {"enabled", true}},
    };
    const Dictionary entry = data()->event("flood");
    String text = data()->festival_text(entry, "text");
    // The 9 is the length of "{village}", braces included. Only the first occurrence is filled in,
    // and a text without the placeholder stays as it is.
    if (const size_t at = text.find("{village}"); at != String::npos) text.replace(at, 9, th ? "บ้านหนองบัว" : "Nong Bua");
    return Dictionary{{"text", text}, {"choices", choices}};
}

// Has to be a direct child of the play scene's root, since it looks up Founding, the event system
// and HUD from its parent.
class CardStage : public Node {
public:
    explicit CardStage(Kind kind) : Node("GalleryStage"), _kind(kind) {}
    void ready() override { set_process(true); }
    void process(double) override {
        // Acts exactly once: the counter is 1 on the first call, 2 on the second, and goes on
        // rising afterwards, so the card is not opened again.
        if (++_frames != 2) return;
        Node* world = parent();
        if (auto* flow = world->get<Founding>("Founding")) {
            flow->click(GATE);
            flow->click(CAMP);
        }
        // Both daily chances are zero, so that no chance event gets in the way of the card on
        // show. This comes before the card is opened.
        if (auto* ev = world->get<EventSystem>(EventSystem::NODE_NAME))
            ev->set_extra_settings({{"random_chance_per_day", 0.0}, {"crisis_chance_per_day", 0.0}}, {});
        Node* hud = world->get_node("HUD");
        const bool th = TranslationServer::locale().rfind("th", 0) == 0;
        switch (_kind) {
            case Kind::ERA_END: {
                const char* names_th[] = {"บ้านหนองบัว", "บ้านโคกสูง", "บ้านท่าน้ำ", "บ้านดอนแดง", "บ้านนาเหนือ"};
                const char* names_en[] = {"Nong Bua", "Khok Sung", "Tha Nam", "Don Daeng", "Na Nuea"};
                Array villages;
                // Faith rises by 9 from village to village: 48, 57, 66, 75, 84, so the five rows
                // differ.
                for (int i = 0; i < 5; ++i)
                    villages.push_back(Dictionary{{"name", th ? names_th[i] : names_en[i]}, {"faith", 48 + 9 * i}});
                // As in the other cases, a card that is not found under the HUD is skipped
                // silently and the page shows the play screen without it.
                if (auto* c = hud->get<EraCards>("EraCards"))
                    c->open_era_end(Dictionary{{"era", 2}, {"days", 412}, {"monks", 14}, {"buildings", 26},
                                               {"villages", villages}, {"ordained", 9}, {"stars", 3},
                                               {"farewell_shown", true}});
                break;
            }
            case Kind::YEAR_END:
                if (auto* c = hud->get<EraCards>("EraCards"))
                    c->open_year_end(Dictionary{{"year", 2}, {"monks", 8}, {"monks_joined", 3}, {"boys", 4},
                                                {"visits", 12345}, {"alms_mornings", 86}, {"festivals", 7},
                                                {"festivals_ready", 4}, {"funerals", 2}, {"buildings", 15},
                                                {"quests", 6}, {"firsts", Array{"sala", "monk", "festival_ready", "funeral"}}});
                break;
            case Kind::EVENT:
                if (auto* c = hud->get<EventCard>("EventCard")) c->open("flood", crisis());
                break;
            case Kind::FESTIVAL: {
                GameClock* clock = game_clock();
                // The clock is put on the festival before the card opens, so the card finds the
                // day and its readiness of 0.46 already in place.
                clock->year = 2;
                clock->festival = "songkran";
                clock->festival_ready = 0.46;
                if (auto* c = hud->get<FestivalCard>("FestivalCard")) {
                    c->open("songkran");
                    c->show_tab(FestivalCard::TEMPLE);
                }
                break;
            }
            case Kind::REQUEST: {
                Dictionary r{{"id", 41},
                             {"type", "funeral"},
                             {"title", th ? "บ้านหนองบัวขอนิมนต์พระไปสวดอภิธรรม" : "Nong Bua asks the monks to chant at a funeral"},
                             {"detail", th ? "ยายคำของบ้านหนองบัวเสียชีวิตเมื่อคืน ญาติขอนิมนต์พระสี่รูปไปสวดอภิธรรมสามคืน"
                                           : "Grandmother Kham of Nong Bua died last night; her family asks four monks to chant for three nights."},
                             {"days_left", 2},
                             {"options", Array{Dictionary{{"id", "temple"}, {"label", th ? "จัดที่ศาลาสวดอภิธรรมของวัด" : "Hold it in the temple's chanting hall"}, {"enabled", false}},
                                               Dictionary{{"id", "village"}, {"label", th ? "พระไปสวดที่บ้าน" : "The monks go to the village"}, {"enabled", true}}}},
                             {"can_decline", true}};
                if (auto* c = hud->get<RequestCard>("RequestCard")) c->open(r);
                break;
            }
        }
    }

private:
    Kind _kind;
    int _frames = 0;
};

// The order matters: device and locale first, then the new game, then the scene built on it. The
// stage is added last and the caller owns the returned tree.
std::unique_ptr<Node> build_page(Viewport& vp, const char* locale, bool phone, Kind kind) {
    GalleryPages::set_device(locale, phone);
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<CardStage>(kind));
    return scene;
}

bool add_pages() {
    const std::pair<const char*, Kind> kinds[] = {{"era_end", Kind::ERA_END},
                                                  {"year_end", Kind::YEAR_END},
                                                  {"event", Kind::EVENT},
                                                  {"festival", Kind::FESTIVAL},
                                                  {"request", Kind::REQUEST}};
    for (const auto& [kind_name, kind] : kinds) {
        // The era's end fades in over two seconds.
        const int frames = kind == Kind::ERA_END ? 150 : 8;
        // The frame count must cover the stage's wait until its second call as well as the card's
        // own opening.
        GalleryPages::add_variants(std::string("card_") + kind_name, frames,
                                   [k = kind](Viewport& vp, const char* locale, bool phone) {
                                       // The init-capture copies the kind into the builder, which
                                       // is kept after the loop and its local array are gone.
                                       return build_page(vp, locale, phone, k);
                                   });
    }
    return true;
}

// Its initialiser is what runs add_pages; the value itself carries no information. At that point
// there is no viewport yet, so only the builders may touch the game.
const bool registered = add_pages();

}  // namespace
}  // namespace jv
