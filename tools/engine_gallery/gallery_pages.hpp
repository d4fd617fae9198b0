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
    static const GalleryPage* find(const std::string& name);
    static const std::vector<GalleryPage>& all();

    // The default map's temple as the play pages show it: founded at the gate (20, 45) with the
    // camp at (22, 43), the camera still and looking at `look_at`, 3,000 in the funds.
    static constexpr Vec2i GATE{20, 45};
    static constexpr Vec2i CAMP{22, 43};
    static void found_temple(Node* world, Vec2i look_at);
};

}  // namespace jv
