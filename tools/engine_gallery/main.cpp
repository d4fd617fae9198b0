// engine_gallery: draws a page of the engine's gallery offscreen and writes it as a PNG.
//   engine_gallery OUT.png [PAGE]     (PAGE defaults to "engine"; --list names the pages)
// Needs no display: it draws through SDL's offscreen driver. Exit code 1 when nothing can be drawn.

#include <cstdio>
#include <string>

#include "engine/app/main_loop.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/viewport.hpp"
#include "gallery_pages.hpp"
#include "ui/tutorial/tutorial.hpp"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--list") {
        for (const auto& p : jv::GalleryPages::all()) std::printf("%s\t%s\n", p.name.c_str(), p.title.c_str());
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: engine_gallery OUT.png [PAGE]   (engine_gallery --list names the pages)\n");
        return 2;
    }
    std::string page_name = argc == 3 ? argv[2] : "engine";
    const jv::GalleryPage* page = jv::GalleryPages::find(page_name);
    if (!page) {
        std::fprintf(stderr, "engine_gallery: no page \"%s\" (try --list)\n", page_name.c_str());
        return 2;
    }

    // The pictures show the play screen as it stands, without the lessons' box and clock hold.
    jv::Tutorial::lessons_off_for_run = true;
    jv::AppOptions options;
    options.headless = true;
    options.frames = page->frames;
    options.screenshot = argv[1];
    int code = 0;
    {
        jv::SceneTree tree;
        jv::MainLoop loop(tree, options);
        loop.window_options.size = page->size;
        loop.window_options.title = "Jorvane gallery: " + page->title;
        loop.on_started = [&](jv::MainLoop& l) { tree.set_current_scene(page->build(*l.viewport())); };
        code = loop.run();
    }
    return code;
}
