#include "gallery_pages.hpp"

namespace jv {

static std::vector<GalleryPage>& pages() {
    static std::vector<GalleryPage> list;
    return list;
}

bool GalleryPages::add(GalleryPage page) {
    for (GalleryPage& p : pages()) {
        if (p.name == page.name) {
            p = std::move(page);
            return true;
        }
    }
    pages().push_back(std::move(page));
    return true;
}

const GalleryPage* GalleryPages::find(const std::string& name) {
    for (const GalleryPage& p : pages())
        if (p.name == name) return &p;
    return nullptr;
}

const std::vector<GalleryPage>& GalleryPages::all() { return pages(); }

}  // namespace jv
