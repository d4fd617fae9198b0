#pragma once
// The gallery's pages. Each page builds a scene that shows one part of the engine; the gallery
// draws it offscreen and writes the picture. To add a page, put a .cpp file beside main.cpp with
//
//     static const bool registered = jv::GalleryPages::add({"text", "Text", {960, 540}, 3, build_text_page});
//
// where build_text_page(Viewport&) returns the page's scene (it may set the viewport's tint and
// clear colour).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"

namespace jv {

class Viewport;

struct GalleryPage {
    std::string name;   // what the command line names
    std::string title;
    Vec2i size{960, 540};
    int frames = 3;     // frames stepped before the picture is taken
    std::function<std::unique_ptr<Node>(Viewport&)> build;
};

class GalleryPages {
public:
    static bool add(GalleryPage page);
    // The page `base` in its four variants: "<base>_th_mouse" and "_en_mouse" at 1280 x 720,
    // "_th_phone" and "_en_phone" at 2340 x 1080; `build` gets the language and whether a phone.
    using VariantBuild = std::function<std::unique_ptr<Node>(Viewport&, const char* locale, bool phone)>;
    static void add_variants(const std::string& base, int frames, const VariantBuild& build);
    static const GalleryPage* find(const std::string& name);
    static const std::vector<GalleryPage>& all();

    // The default map's temple as the play pages show it: founded at the gate (20, 45) with the
    // camp at (22, 43), the camera still and looking at `look_at`, 3,000 in the funds.
    static constexpr Vec2i GATE{20, 45};
    static constexpr Vec2i CAMP{22, 43};
    static void found_temple(Node* world, Vec2i look_at);

    // The page's language ("th", "en") and device: a phone (2340 x 1080 at 400 dpi, touch) or the
    // desktop window.
    static void set_device(const char* locale, bool phone);
    // The services, when there are none yet, and a new game's start on the default map, for a
    // play scene to be built next.
    static void new_game(Viewport& vp);
};

}  // namespace jv
