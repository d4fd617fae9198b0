// The inspector on the default map after the founding, in Thai and English, at 1280x720 with the
// mouse (<page>_<th|en>_mouse) and on a phone, 2340x1080 at 400 dpi in touch mode
// (<page>_<th|en>_phone):
//   inspector_building: a finished small sala at level 1 with visitors, a week line in the warning
//                       colour, the upgrade card, Move and an armed Demolish;
//   inspector_site:     a kuti site waiting for builders, second of three in the queue;
//   inspector_village:  a village with its faith rising, a chip, a needs line, nobody on its alms
//                       round (the "+" lit) and the unserved warning;
//   inspector_boy:      a temple boy on automatic choice who is building, with the job toggles.
// The screenshot test reads regions of them.

#include <cstdlib>
#include <string>

#include "agents/temple_boy.hpp"
#include "app/play_scene.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "gallery_pages.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/people/village_manager.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/tools/founding.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {
namespace {

// The same cells as GalleryPages::GATE and CAMP. Stage clicks these itself, so both pairs have to
// change together for the play pages to show the same temple.
constexpr Vec2i GATE{20, 45};
constexpr Vec2i CAMP{22, 43};

enum class Page { BUILDING, SITE, VILLAGE, BOY };

// Tries cells in square rings around near, from r = 0, the cell itself, out to r = 9, and returns
// the first building the registry places, or null when no cell in that 19 x 19 square takes it.
Building* put(BuildingRegistry* reg, const char* id, Vec2i near, bool instant) {
    for (int r = 0; r < 10; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // Keeps only the ring's edge: at r = 1 the cell (0, 0) is skipped, since r = 0 has
                // tried it, and the 8 around it remain.
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                if (Building* b = reg->place(id, near + Vec2i(dx, dy), 0, true, instant)) return b;
            }
    return nullptr;
}

// Drives the page by counting its own process() calls: the founding at 2, fill() at 4 and show()
// at 6, within the 12 frames the pages are given. The order matters, as fill() stores the
// building, village or boy that show() selects. It must be a direct child of the play scene,
// because parent() is where its lookups start.
class Stage : public Node {
public:
    explicit Stage(Page page) : Node("GalleryStage"), _page(page) {}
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
        if (_frames == 4) fill(world);
        if (_frames == 6) show(world);
    }

private:
    void fill(Node* world) {
        auto* reg = world->get<BuildingRegistry>("Entities/Buildings");
        // The funds are written straight to the field, so the event that announces them is emitted
        // here too.
        resources()->merit_funds = 3000.0;
        bus()->resource_changed.emit(Resources::FUNDS, 3000.0);
        if (!reg) return;
        if (_page == Page::BUILDING) {
            _building = put(reg, "sala_small", {24, 40}, true);
            if (_building) {
                // One visitor short of full but never none: a capacity of 8 gives 7, and a
                // capacity of 1 still gives 1.
                _building->set_visitors(std::max(1, _building->capacity() - 1));
                _building->note_turned_away();
                _building->note_turned_away();
            }
        } else if (_page == Page::SITE) {
            Building* a = put(reg, "kitchen", {25, 38}, false);
            _building = put(reg, "kuti", {24, 41}, false);
            Building* c = put(reg, "restroom", {18, 41}, false);
            // Builds a queue row by hand. A site that put() could not place still gets its row,
            // with id 0 and empty names, so the kuti stays second of three.
            auto entry = [](Building* b, double progress, const char* status, int days) {
                return Dictionary{{"id", int64_t(b ? b->object_id() : 0)}, {"name", b ? data()->building_name(b->building_id()) : ""},
                                  {"building_id", b ? b->building_id() : ""}, {"progress", progress}, {"upgrade", false},
                                  {"days", int64_t(days)}, {"status", status}};
            };
            bus()->build_queue_changed.emit(Array{entry(a, 0.4, "ok", 3), entry(_building, 0.15, "no_builders", -1),
                                                  entry(c, 0.0, "no_builders", -1)});
        } else if (_page == Page::VILLAGE) {
            auto* vm = world->get<VillageManager>(VillageManager::NODE_NAME);
            if (vm && !vm->villages.empty()) {
                VillageRef v = vm->villages.front();
                // show() selects the village by this id; it stays empty when there is no village,
                // and then nothing is selected.
                _village = v->id;
                v->faith = 42.0;
                // Eight rising values that end at 41, just under the faith of 42 set above, so the
                // two agree.
                v->history = {24.0, 27.0, 30.0, 33.0, 35.0, 37.0, 39.0, 41.0};
                v->data["gift_factor"] = 1.5;
                v->unmet_today = Dictionary{{"seat", int64_t(3)}, {"restroom", int64_t(1)}};
                v->last_served_day = -2;
                // A plan with a single row, for the village that show() selects: a count of 0 and
                // empty lists for both days. The trait is finished text, so its language is picked
                // here.
                bus()->alms_plan_changed.emit(
                    Array{Dictionary{{"id", v->id}, {"count", int64_t(0)}, {"today", Array{}}, {"tomorrow", Array{}},
                                     {"trip", Dictionary{{"cells", int64_t(36)}}}, {"streak", int64_t(0)},
                                     {"trait", TranslationServer::language() == "th" ? "ชาวนาใจบุญ" : "Generous rice farmers"}}},
                    1, 1);
            }
        } else if (auto* boys = world->get<TempleBoys>(TempleBoys::NODE_NAME)) {
            // Takes the first boy there is and adds one only when the list is empty.
            _boy = boys->boys.empty() ? boys->add_boy() : boys->boys.front();
        }
    }

    void show(Node* world) {
        auto* hud = world->get<HUD>("HUD");
        // The cast gives null for a node of another type, and the page then stays without a
        // selection.
        auto* inspector = hud ? dynamic_cast<Inspector*>(hud->find_node("Inspector")) : nullptr;
        if (!inspector) return;
        if (_page == Page::BUILDING && _building) {
            inspector->select(_building);
            // Writing the flag draws nothing by itself, so _show() has to follow it.
            inspector->_confirm_demolish = true;
            inspector->_show();
        } else if (_page == Page::SITE && _building) {
            inspector->select(_building);
        } else if (_page == Page::VILLAGE && !_village.empty()) {
            inspector->select(_village);
        } else if (_page == Page::BOY && _boy && _boy->figure.get()) {
            // Set right before the selection and not in fill(), so the frames stepped in between
            // cannot change them first.
            _boy->is_auto = true;
            _boy->job = "construction";
            inspector->select(_boy->figure.get());
        }
    }

    Page _page;
    int _frames = 0;
    // Not owned. Null until fill() runs, and after it when put() found no place.
    Building* _building = nullptr;
    String _village;
    BoyRef _boy;
};

std::unique_ptr<Node> build(Viewport& vp, const char* locale, Page page, bool phone) {
    // Language, command line and screen come first, so that the services and the scene are created
    // with them in place.
    GalleryPages::set_device(locale, phone);
    GalleryPages::new_game(vp);
    std::unique_ptr<Node> scene = PlayScene::build();
    scene->add_child(std::make_unique<Stage>(page));
    return scene;
}

bool add() {
    const std::pair<const char*, Page> pages[] = {{"inspector_building", Page::BUILDING},
                                                  {"inspector_site", Page::SITE},
                                                  {"inspector_village", Page::VILLAGE},
                                                  {"inspector_boy", Page::BOY}};
    // Four bases in two languages on two devices make 16 pages. The lambda holds its own copy of
    // page, because it runs after this array is gone.
    for (const auto& [base, page] : pages)
        GalleryPages::add_variants(base, 12, [p = page](Viewport& vp, const char* locale, bool phone) {
            return build(vp, locale, p, phone);
        });
    return true;
}

// Initialising this constant is what runs add() and puts the pages in the register.
const bool registered = add();

}  // namespace
}  // namespace jv
