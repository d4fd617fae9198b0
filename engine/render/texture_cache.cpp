/*
 * Loads packaged pictures by path and remembers both successes and failures in one map. load and
 * find share entry(), which does the lookup and the first read; they differ only in what a miss
 * gives, the checker or null. load_uncached bypasses the map but still adds to the disk counter.
 */
#include "engine/render/texture_cache.hpp"

#include "engine/core/log.hpp"
#include "engine/render/art_fallbacks.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"

namespace jv {

static uint64_t g_disk_loads = 0;

std::unordered_map<std::string, TextureCache::Entry>& TextureCache::entries() {
    static std::unordered_map<std::string, Entry> map;
    return map;
}

TextureRef TextureCache::fallback() {
    // Built on first use and then shared: squares of 4 pixels, magenta at (0, 0) and black at (4,
    // 0). NEAREST keeps their edges hard when scaled.
    static TextureRef tex = [] {
        Image img(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                img.set_pixel(x, y, ((x / 4 + y / 4) & 1) ? Color(0, 0, 0, 1) : Color(1, 0, 1, 1));
        auto t = Texture::from_image(img, TextureFilter::NEAREST);
        t->set_source("<fallback>");
        return t;
    }();
    return tex;
}

TextureRef TextureCache::load(const std::string& relative, TextureFilter filter) {
    const Entry& e = entry(relative, filter);
    if (!e.miss) return e.texture;
    // Runs on each load that ends in the fallback, cached misses included; find does not report.
    ArtFallbacks::note(relative);
    return fallback();
}

TextureRef TextureCache::find(const std::string& relative, TextureFilter filter) {
    const Entry& e = entry(relative, filter);
    return e.miss ? nullptr : e.texture;
}

// The returned reference stays valid while other paths are added, since unordered_map does not
// move its elements, but ends when the entry is erased.
const TextureCache::Entry& TextureCache::entry(const std::string& relative, TextureFilter filter) {
    auto& map = entries();
    auto it = map.find(relative);
    // The path alone is the key, so `filter` takes effect only when the picture is first read.
    if (it != map.end()) return it->second;
    Entry e;
    std::string full = Paths::resolve_packaged(relative);
    Image img;
    if (!full.empty()) {
        ++g_disk_loads;
        if (Files::exists(full)) {
            img = Image::load_png(full);
        } else {
            log_error("TextureCache: missing picture %s", relative.c_str());
        }
    }
    // An unresolved path, an absent file and a failed decode all arrive here as an empty image and
    // are stored as a miss.
    if (img.is_empty()) {
        e.miss = true;
    } else {
        e.texture = Texture::from_image(img, filter);
        e.texture->set_source(relative);
    }
    return map.emplace(relative, std::move(e)).first->second;
}

TextureRef TextureCache::load_uncached(const std::string& path, TextureFilter filter) {
    ++g_disk_loads;
    Image img = Image::load_png(path);
    if (img.is_empty()) return nullptr;
    auto t = Texture::from_image(img, filter);
    t->set_source(path);
    return t;
}

bool TextureCache::is_miss(const std::string& relative) {
    auto it = entries().find(relative);
    return it != entries().end() && it->second.miss;
}

bool TextureCache::contains(const std::string& relative) { return entries().count(relative) > 0; }
// Textures already handed out live on through their shared references; the next load reads the
// file again.
void TextureCache::invalidate(const std::string& relative) { entries().erase(relative); }
void TextureCache::clear() { entries().clear(); }
size_t TextureCache::size() { return entries().size(); }
uint64_t TextureCache::disk_loads() { return g_disk_loads; }

}  // namespace jv
