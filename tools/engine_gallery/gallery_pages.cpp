/*
 * Keeps the register of pages and the setup steps that play pages share. Page files call add() or
 * add_variants() while the program's statics initialise, and find() and all() read the same list
 * afterwards. A page's build function runs later: set_device() goes before new_game(), then the
 * scene is built, and found_temple() works on that scene's nodes, skipping a node it does not
 * find.
 */
#include "gallery_pages.hpp"

#include <cstdlib>

#include "app/play_scene.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "ui/tools/founding.hpp"
#include "view/camera.hpp"
#include "world/iso_grid.hpp"

namespace jv {

// A function-local static is built on the first call, so an add() from another file's static
// initialiser finds the list ready, whatever order the files initialise in.
static std::vector<GalleryPage>& pages() {
    static std::vector<GalleryPage> list;
    return list;
}

bool GalleryPages::add(GalleryPage page) {
    for (GalleryPage& p : pages()) {
        // A repeated name replaces the earlier page in its place, so names stay unique and find()
        // has one match.
        if (p.name == page.name) {
            p = std::move(page);
            return true;
        }
    }
    pages().push_back(std::move(page));
    return true;
}

void GalleryPages::add_variants(const std::string& base, int frames, const VariantBuild& build) {
    for (const char* locale : {"th", "en"})
        for (bool phone : {false, true}) {
            const std::string name = base + "_" + locale + (phone ? "_phone" : "_mouse");
            const Vec2i size = phone ? Vec2i{2340, 1080} : Vec2i{1280, 720};
            add({name, name, size, frames, [=](Viewport& vp) { return build(vp, locale, phone); }});
        }
}

// The pointer holds until an add() makes the vector grow.
const GalleryPage* GalleryPages::find(const std::string& name) {
    for (const GalleryPage& p : pages())
        if (p.name == name) return &p;
    return nullptr;
}

const std::vector<GalleryPage>& GalleryPages::all() { return pages(); }

void GalleryPages::set_device(const char* locale, bool phone) {
    setenv("GAME_LOCALE", locale, 1);
    if (phone) {
        OS::set_cmdline({"engine_gallery", "--mobile"}, {"--mobile"});
        Screen::set_screen({2340, 1080}, 400);
    } else {
        OS::set_cmdline({"engine_gallery"}, {});
    }
}

void GalleryPages::new_game(Viewport& vp) {
    if (!data()) create_services(vp.tree().root());
    PlayScene::prepare_new_game();
}

void GalleryPages::found_temple(Node* world, Vec2i look_at) {
    if (auto* flow = world->get<Founding>("Founding")) {
        flow->click(GATE);
        flow->click(CAMP);
    }
    if (auto* cam = world->get<Camera>(Camera::NODE_NAME)) {
        cam->edge_scroll = false;
        cam->set_centre(IsoGrid::grid_to_world(look_at));
    }
    if (Resources* r = resources()) r->merit_funds = 3000.0;
}

}  // namespace jv
