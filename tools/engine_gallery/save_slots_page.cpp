// The "save_slots" pages: the save slot page over the play screen of the default map after the
// founding, behind a dim, in Thai and English.
//   save_slots_<th|en>_<mouse|phone>: the save mode; "auto" used with a shot of the map, slot 1
//       used, slot 2 written by a later build (not loadable), slot 3 empty. The phone is a
//       1560 x 720 screen at 320 dpi in touch mode.
//   save_slots_load_<th|en>_mouse: the load mode with the question before loading slot 1 open.
// The slots live in a fresh temp user folder, so the gallery never touches real saves.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/value_store.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "gallery_pages.hpp"
#include "services/services.hpp"
#include "systems/save/save_game.hpp"
#include "ui/front/slots_page.hpp"
#include "ui/tools/founding.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

constexpr Vec2i GATE{20, 45};
constexpr Vec2i CAMP{22, 43};

// A small picture of temple grounds standing in for a shot of the map.
Image make_shot() {
    Image shot(192, 108);
    shot.fill(Color::hex(0x7FA35A));
    for (int y = 0; y < 108; ++y)
        for (int x = 0; x < 192; ++x) {
            if (std::abs((x - 96) - 2 * (y - 70)) < 9) shot.set_pixel(x, y, Color::hex(0xB48A5A));  // the road
            if ((x * 7 + y * 13) % 97 == 0) shot.set_pixel(x, y, Color::hex(0x55803E));
        }
    const Image hall = Image::load_png(Paths::data_path("assets/buildings/sala_small_lv1.png"));
    if (!hall.is_empty()) {
        const Image small = hall.resized_bilinear(hall.width() * 2 / 3, hall.height() * 2 / 3);
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                const Color c = small.get_pixel(x, y);
                const int tx = 96 - small.width() / 2 + x, ty = 58 - small.height() / 2 + y;
                if (c.a > 0.5f && tx >= 0 && ty >= 0 && tx < 192 && ty < 108) shot.set_pixel(tx, ty, c);
            }
    }
    return shot;
}

void write_slot(const String& slot, const String& meta) {
    ValueStore::save_file(SaveGame::slot_path(slot), Dictionary{{"version", 2}});
    Files::write_atomic(SaveGame::meta_path(slot), meta);
}

// The gallery's own user folder, removed when the program ends.
std::string& slots_dir() {
    static std::string dir;
    return dir;
}

void make_slots() {
    char pattern[] = "/tmp/jorvane_gallery_slots_XXXXXX";
    if (mkdtemp(pattern)) {
        slots_dir() = pattern;
        Paths::set_user_dir_override(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(slots_dir(), ignored);
        });
    }
    write_slot("auto", R"({"format": 2, "version": "0.1.0", "saved_local": "2026-03-07T23:00:04", "map": "beta",
        "date": {"year": 2, "season": "rain", "day": 14, "total_days": 110}, "monks": 6, "faith": 241.4, "era": 2})");
    make_shot().save_png(SaveGame::shot_path("auto"));
    write_slot("1", R"({"format": 2, "version": "0.1.0", "saved_local": "2026-03-05T19:42:51", "map": "beta",
        "date": {"year": 1, "season": "cool", "day": 3, "total_days": 63}, "monks": 3, "faith": 96.0, "era": 1})");
    write_slot("2", R"({"format": 3, "version": "0.4.2", "saved_local": "2026-04-30T08:15:00", "map": "beta",
        "date": {"year": 4, "season": "hot", "day": 21}, "monks": 14, "faith": 530, "era": 3})");
    SaveGame::delete_slot("3");
}

// Founds the temple on the second frame, opens the slot page on the third, asks on the fourth.
class SlotsStage : public Node {
public:
    SlotsStage(SaveSlots::Mode mode, bool ask) : Node("GalleryStage"), _mode(mode), _ask(ask) {}
    void ready() override { set_process(true); }
    void process(double) override {
        ++_frames;
        Node* world = parent();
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
        if (_frames == 3) {
            auto* layer = world->make_child<CanvasLayer>("GallerySlots", 26);
            auto* dim = layer->make_child<ColorRect>("Dim", Color(0, 0, 0, 0.45f));
            dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
            _page = layer->add_child(std::make_unique<SlotsPage>(_mode));
        }
        if (_frames == 4 && _ask && _page && _page->slots())
            if (Control* card = _page->slots()->card("1"))
                if (auto* load = dynamic_cast<Button*>(card->find_node("Load"))) load->pressed.emit();
    }

private:
    SaveSlots::Mode _mode;
    bool _ask;
    SlotsPage* _page = nullptr;
    int _frames = 0;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, bool phone, SaveSlots::Mode mode, bool ask) {
    setenv("GAME_LOCALE", locale, 1);
    if (phone) {
        OS::set_cmdline({"engine_gallery", "--mobile"}, {"--mobile"});
        Screen::set_screen({1560, 720}, 320);
    } else {
        OS::set_cmdline({"engine_gallery"}, {});
    }
    make_slots();
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<SlotsStage>(mode, ask));
    return scene;
}

bool add_pages() {
    for (const char* locale : {"th", "en"}) {
        for (bool phone : {false, true}) {
            const std::string name = std::string("save_slots_") + locale + (phone ? "_phone" : "_mouse");
            const Vec2i size = phone ? Vec2i{1560, 720} : Vec2i{1280, 720};
            GalleryPages::add({name, name, size, 8, [=](Viewport& vp) {
                                   return build(vp, locale, phone, SaveSlots::Mode::SAVE, false);
                               }});
        }
        const std::string name = std::string("save_slots_load_") + locale + "_mouse";
        GalleryPages::add({name, name, {1280, 720}, 8,
                           [=](Viewport& vp) { return build(vp, locale, false, SaveSlots::Mode::LOAD, true); }});
    }
    return true;
}

const bool registered = add_pages();

}  // namespace
}  // namespace jv
