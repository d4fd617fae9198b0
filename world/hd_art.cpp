/*
 * Finds, remembers and draws map pictures, choosing between an ordinary file and its
 * high-resolution twin. A lookup goes through the path check, the file check and the texture
 * cache, and its result, null included, is kept with the scale to draw it at. Callers must pass
 * texture and scale on together, since a twin drawn at 1.0 would come out twice as large. Lookups,
 * reported paths and foot rows are kept in separate tables that live for the whole run and are
 * emptied together.
 */
#include "world/hd_art.hpp"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/art_fallbacks.hpp"
#include "engine/render/texture_cache.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "world/art_caches.hpp"

namespace jv {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation.
std::unordered_map<String, HdArt::Picture>& pictures() {
    static std::unordered_map<String, HdArt::Picture> cache;
    return cache;
}

std::unordered_set<String>& warned() {
    static std::unordered_set<String> paths;
    return paths;
}

// Foot rows by picture; the weak reference tells a picture apart from a later one at its address.
struct FootRow {
    std::weak_ptr<Texture> texture;
    uint64_t version = 0;
    int row = 0;
};
// Keyed by raw address, which keeps no texture alive; an entry counts only after foot_row has
// checked its weak reference and version.
std::unordered_map<const Texture*, FootRow>& foot_rows() {
    static std::unordered_map<const Texture*, FootRow> rows;
    return rows;
}

bool starts_with(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool file_there(const String& path) { return Files::exists(Paths::data_path(path)); }

}  // namespace

bool HdArt::enabled() {
    const DataDB* db = data();
    return db && db->balance.get_dict("art").get_bool("hd", false);
}

bool HdArt::is_art_path(const String& path) {
    return starts_with(path, ART_DIR) && path.size() > std::char_traits<char>::length(ART_DIR) &&
           Paths::is_safe_relative_path(path);
}

// For example "assets/props/flame.png" becomes "assets/hd/props/flame.png". A path already under
// the twin folder gets no twin, so the folder is never inserted twice.
String HdArt::hd_path(const String& path) {
    if (!enabled() || !is_art_path(path) || starts_with(path, HD_DIR)) return String();
    const String twin = String(HD_DIR) + path.substr(std::char_traits<char>::length(ART_DIR));
    return file_there(twin) ? twin : String();
}

TextureRef HdArt::load_texture(const String& path) {
    if (!is_art_path(path)) {
        String shown;
        // Cut to 200 characters with control characters replaced, so a refused path stays within
        // one readable log line.
        for (char c : path.substr(0, 200)) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        log_error("HdArt: refused picture path \"%s\" (only relative paths under assets/)", shown.c_str());
        return nullptr;
    }
    if (!file_there(path)) return nullptr;
    // A file that does not decode is logged by the reader and served as null here.
    return TextureCache::find(path, TextureFilter::NEAREST);
}

// The insert doubles as the test: it fails for a path reported before, so both the warning and the
// fallback count happen once.
void HdArt::missing(const String& path) {
    if (!warned().insert(path).second) return;
    // A file that is there but does not decode was logged by the reader already: one line per fault.
    if (!is_art_path(path) || !file_there(path))
        log_warning("HdArt: missing picture %s; a shape is drawn in its place", path.c_str());
    ArtFallbacks::note(path);
}

HdArt::Picture HdArt::picture(const String& path, Optional optional) {
    const bool hd = enabled();
    // The setting is part of the key, so switching high-resolution art on or off does not return a
    // picture remembered under the other setting.
    const String key = hd ? path + "\n" + "hd" : path;
    auto& cache = pictures();
    auto it = cache.find(key);
    if (it == cache.end()) {
        Picture p{load_texture(path), 1.0};
        const String twin = hd_path(path);
        if (!twin.empty())
            if (TextureRef t = load_texture(twin)) p = {t, SCALE};
        it = cache.emplace(key, p).first;
    }
    // Checked on remembered misses too: a path first probed as optional is still reported when a
    // later caller requires it. Refused paths are left out because load_texture has logged them.
    if (!it->second.texture && optional == Optional::no && is_art_path(path)) missing(path);
    return it->second;
}

// With high-resolution art the step is 0.5, so 3.3 becomes 7 steps, or 3.5; without it 3.3 becomes
// 3.
Vec2 HdArt::snap(Vec2 point) {
    const float step = enabled() ? float(SCALE) : 1.0f;
    return {std::round(point.x / step) * step, std::round(point.y / step) * step};
}

void HdArt::draw(Canvas& canvas, const TextureRef& texture, double art_scale, Vec2 at, bool mirrored) {
    if (!texture) return;
    const Vec2 size = texture->sizef() * float(art_scale);
    // With at.x = -8 and a width of 20 the picture spans -8 to 12; mirrored, its corner is 8 - 20
    // = -12 and it spans -12 to 8.
    const Vec2 corner = mirrored ? Vec2(-at.x - size.x, at.y) : at;
    canvas.draw_texture_rect_region(texture, Rect2(corner, size), Rect2(Vec2(), texture->sizef()), {1, 1, 1, 1},
                                    mirrored);
}

TextureRef HdArt::hd_or_doubled(const String& path) {
    const String twin = hd_path(path);
    if (!twin.empty())
        if (TextureRef t = load_texture(twin)) return t;
    TextureRef plain = load_texture(path);
    if (!plain) return nullptr;
    TextureRef doubled = Texture::from_image(plain->image().scaled_nearest(2), TextureFilter::NEAREST);
    doubled->set_source(path + " (doubled)");
    return doubled;
}

int HdArt::foot_row(const TextureRef& texture) {
    if (!texture) return 0;
    auto& rows = foot_rows();
    auto it = rows.find(texture.get());
    // All three tests are needed: a new texture may reuse a freed one's address, and the same
    // texture may have changed its pixels.
    if (it != rows.end() && it->second.texture.lock() == texture && it->second.version == texture->version())
        return it->second.row;
    const Image& img = texture->image();
    int row = 0;
    // Scans upwards from the bottom and stops at the first row with a visible pixel. Row 0 is not
    // read, because 0 is the answer in any case once the rows below it are empty.
    for (int y = img.height() - 1; y > 0 && row == 0; --y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel_ptr(x, y)[3] != 0) {
                row = y;
                break;
            }
    rows[texture.get()] = FootRow{texture, texture->version(), row};
    return row;
}

// Registers the reset during static initialisation; the constant exists only to make that call
// happen.
[[maybe_unused]] const bool hdart_reset_added = ArtCaches::add(&HdArt::clear_cache);

void HdArt::clear_cache() {
    pictures().clear();
    warned().clear();
    foot_rows().clear();
}

}  // namespace jv
