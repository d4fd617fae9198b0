/*
 * Looks an activity up in the PICTURES table, loads its picture through HdArt and draws it centred
 * on a point. Loaded textures sit in one cache shared by both draw methods, which ArtCaches can
 * empty.
 */
#include "world/activity_icon.hpp"

#include <cmath>
#include <unordered_map>

#include "world/art_caches.hpp"
#include "world/hd_art.hpp"

namespace jv {

namespace {

std::unordered_map<String, TextureRef>& loaded() {
    static std::unordered_map<String, TextureRef> cache;
    return cache;
}

Vec2 centred_corner(const TextureRef& tex, double scale, Vec2 at) {
    const Vec2 size = tex->sizef() * float(scale);
    // A picture 15 pixels wide centred on x = 100 would start at 92.5, so its corner goes to 93.
    return {std::round(at.x - size.x * 0.5f), std::round(at.y - size.y * 0.5f)};
}

}  // namespace

std::string_view ActivityIcon::picture_of(std::string_view activity) {
    for (const Entry& e : PICTURES)
        if (e.activity == activity) return e.picture;
    return {};
}

String ActivityIcon::path_of(std::string_view activity) {
    const std::string_view name = picture_of(activity);
    if (name.empty()) return String();
    String path = PATH;
    // PATH must contain "%s", as the position found is used unchecked.
    path.replace(path.find("%s"), 2, name);
    return path;
}

TextureRef ActivityIcon::texture_of(std::string_view activity) {
    const std::string_view name = picture_of(activity);
    if (name.empty()) return nullptr;
    auto& cache = loaded();
    // The key is the picture's name, so "clean" and "sweep" share one entry.
    auto it = cache.find(String(name));
    if (it != cache.end()) return it->second;
    const String path = path_of(activity);
    TextureRef tex = HdArt::load_texture(path);
    if (!tex) HdArt::missing(path);  // logged and counted once; the icon is left out
    // A null texture is stored too, which keeps later calls from trying the load again.
    return cache.emplace(String(name), std::move(tex)).first->second;
}

void ActivityIcon::draw(Canvas& canvas, std::string_view activity, Vec2 at) {
    TextureRef tex = texture_of(activity);
    if (!tex) return;
    HdArt::draw(canvas, tex, SCALE, centred_corner(tex, SCALE, at));
}

void ActivityIcon::draw_world(Canvas& canvas, std::string_view activity, Vec2 at) {
    // The ordinary picture must load even if a sharper one would be drawn; a miss is also recorded
    // here.
    if (!texture_of(activity)) return;
    const HdArt::Picture pic = HdArt::picture(path_of(activity));
    if (!pic.texture) return;
    HdArt::draw(canvas, pic.texture, pic.scale, centred_corner(pic.texture, pic.scale, at));
}

// Initialising this constant registers clear_cache at program start, so ArtCaches::reset_all also
// empties this cache.
[[maybe_unused]] const bool activityicon_reset_added = ArtCaches::add(&ActivityIcon::clear_cache);

void ActivityIcon::clear_cache() { loaded().clear(); }

}  // namespace jv
