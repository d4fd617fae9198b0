/*
 * Builds a character's animation set by collecting frames from separate pictures, copying them
 * into one atlas and naming runs of frame indexes as animations. CharacterArt::load checks the
 * names, looks in the cache, and on a miss uses Builder to gather the standing, walking and action
 * frames in turn. The south picture sets the frame side, the scale and the choice of
 * high-resolution art for the whole set. Missing pictures fall back to a standing frame, except
 * for actions, which are left out. The cache and the list of logged misses are shared by all
 * callers until clear_cache.
 */
#include "agents/character_art.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "agents/agent.hpp"
#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/art_fallbacks.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"

namespace jv {

namespace {

std::unordered_map<String, std::shared_ptr<const CharacterArt::Set>>& sets() {
    static std::unordered_map<String, std::shared_ptr<const CharacterArt::Set>> cache;
    return cache;
}

std::unordered_set<String>& logged() {
    static std::unordered_set<String> names;
    return names;
}

// The insert succeeds only for a new key, so repeated calls with the same key log nothing.
void log_once(const String& key, const String& line) {
    if (logged().insert(key).second) log_warning("%s", line.c_str());
}

// Fills each %s in turn from the parts; once they run out, further ones are copied as they stand.
String fill(const char* pattern, std::initializer_list<const String*> parts) {
    String out;
    auto part = parts.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && part != parts.end()) {
            out += **part++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The visible (non-transparent) rows of a picture: first and last, or {-1, -1} when none.
std::pair<int, int> visible_rows(const Image& img) {
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel_ptr(x, y)[3] != 0) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

bool is_once(std::string_view action) {
    for (std::string_view a : Agent::ONCE_ACTIONS)
        if (a == action) return true;
    return false;
}

// The action animation names of the walker's activities, each once, in table order.
std::vector<std::string_view> action_names() {
    // "sweep" and "clean" share one animation, so the table gives sweep and wai.
    std::vector<std::string_view> out;
    for (const Agent::Action& a : Agent::ACTIONS)
        if (std::find(out.begin(), out.end(), a.animation) == out.end()) out.push_back(a.animation);
    return out;
}

// Gathers the frames of one set: each a picture and the rectangle of it to use.
class Builder {
public:
    Builder(bool hd, int frame) : _hd(hd), _frame(frame) {}

    // The picture through the high-resolution lookup in use, or null when it is missing.
    TextureRef picture(const String& path) const { return _hd ? HdArt::hd_or_doubled(path) : HdArt::load_texture(path); }

    // The returned index is the frame's place in the atlas, because finish lays frames out in the
    // order added. Animations can therefore be put together before the atlas exists.
    int add_frame(const TextureRef& tex, int column) {
        _frames.push_back({tex, column});
        return int(_frames.size()) - 1;
    }
    // The frames of a sheet cut into squares of the frame side; none when it holds no whole one.
    std::vector<int> add_sheet(const TextureRef& sheet) {
        std::vector<int> out;
        // Whole frames only: a sheet 100 wide with a frame side of 32 gives 3, and the last 4
        // columns are dropped.
        const int n = _frame > 0 ? sheet->width() / _frame : 0;
        for (int i = 0; i < n; ++i) out.push_back(add_frame(sheet, i));
        return out;
    }

    SpriteSheetRef finish() const {
        const int count = std::max(1, int(_frames.size()));
        const int columns = std::min(count, 16);
        // Rounds up: 20 frames make 16 columns and 2 rows, and frame 17 lands in column 1 of row
        // 1. With no frames the atlas still has one cell.
        const int rows = (count + columns - 1) / columns;
        Image atlas(columns * _frame, rows * _frame);
        for (size_t i = 0; i < _frames.size(); ++i) {
            const Frame& f = _frames[i];
            const Image& src = f.texture->image();
            const Vec2i at{int(i % size_t(columns)) * _frame, int(i / size_t(columns)) * _frame};
            // Pictures smaller than the frame side are copied at their own size, so the copy never
            // reads past the source.
            const int w = std::min(_frame, src.width() - f.column * _frame);
            atlas.blit_rect(src, Rect2i(f.column * _frame, 0, w, std::min(_frame, src.height())), at);
        }
        auto tex = Texture::from_image(atlas, TextureFilter::NEAREST);
        return std::make_shared<SpriteSheet>(tex, columns, rows);
    }

private:
    struct Frame {
        TextureRef texture;
        int column = 0;
    };
    bool _hd;
    int _frame;
    std::vector<Frame> _frames;
};

}  // namespace

String CharacterArt::picture_path(const String& art_name, const String& direction) {
    return fill(Agent::CHARACTER_ART, {&art_name, &direction});
}

String CharacterArt::sheet_path(const String& art_name, const String& kind, const String& direction) {
    return fill(SHEET, {&art_name, &kind, &direction});
}

std::shared_ptr<const CharacterArt::Set> CharacterArt::load(const String& art_name, const String& moving) {
    // Both names become part of file paths, so they are checked before any path is built.
    if (!Paths::is_safe_name(art_name) || !Paths::is_safe_name(moving)) {
        String shown;
        // Cuts the name to 80 bytes and replaces control characters, so a bad name cannot break up
        // the log line.
        for (char c : (art_name + " " + moving).substr(0, 80))
            shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        log_once("bad\n" + art_name + "\n" + moving, "Agent: character art \"" + shown + "\" is not a name");
        return nullptr;
    }
    const String south = picture_path(art_name, "south");
    // Decided once by the south picture, so all frames of a set come through the same lookup.
    const bool hd = !HdArt::hd_path(south).empty();
    // The choice of high-resolution art is part of the key, so both kinds can be cached side by
    // side.
    const String key = art_name + "\n" + moving + (hd ? "\nhd" : "");
    auto& cache = sets();
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    // A miss is logged once but not cached as a set, so a later call looks for the picture again.
    if (!HdArt::load_texture(south)) {
        log_once(art_name, "Agent: no character art " + south + "; the placeholder figure is drawn");
        ArtFallbacks::note(south);
        return nullptr;
    }
    const TextureRef south_tex = hd ? HdArt::hd_or_doubled(south) : HdArt::load_texture(south);
    if (!south_tex || south_tex->height() <= 0) return nullptr;

    auto set = std::make_shared<Set>();
    set->scale = hd ? HdArt::SCALE : 1.0;
    set->frame = south_tex->height();
    // A fully transparent picture gives no rows, and height and feet row then stay 0.
    const auto [top, bottom] = visible_rows(south_tex->image());
    if (top >= 0) {
        // Visible rows 9 to 58 are 50 rows, or 25 world pixels at scale 0.5, while feet_row stays
        // 58 in picture pixels.
        set->figure_height = int(std::lround(double(bottom - top + 1) * set->scale));
        set->feet_row = bottom;
    }

    Builder b(hd, set->frame);
    const int south_frame = b.add_frame(south_tex, 0);
    struct Anim {
        String name;
        std::vector<int> frames;
        float fps;
        bool loop;
    };
    std::vector<Anim> anims;
    // Each diagonal starts with the south frame, which stays where its own picture is missing.
    std::vector<int> standing(4, south_frame);
    for (int d = 0; d < 4; ++d) {
        const String dir(Agent::DIAGONALS[d]);
        if (TextureRef t = b.picture(picture_path(art_name, dir))) standing[size_t(d)] = b.add_frame(t, 0);
        anims.push_back({"idle_" + dir, {standing[size_t(d)]}, float(Agent::WALK_FPS), true});
    }
    anims.push_back({"idle_south", {south_frame}, float(Agent::WALK_FPS), true});
    for (int d = 0; d < 4; ++d) {
        const String dir(Agent::DIAGONALS[d]);
        std::vector<int> frames;
        if (TextureRef t = b.picture(sheet_path(art_name, moving, dir))) frames = b.add_sheet(t);
        // One standing frame replaces a missing sheet, so every walk name exists and Agent can
        // play it without asking.
        if (frames.empty()) frames = {standing[size_t(d)]};
        anims.push_back({"walk_" + dir, std::move(frames), float(Agent::WALK_FPS), true});
    }
    for (std::string_view action_view : action_names())
        for (int d = 0; d < 4; ++d) {
            const String action(action_view);
            const String dir(Agent::DIAGONALS[d]);
            const String name = action + "_" + dir;
            // An animation name already taken, by an action called "walk" for instance, keeps its
            // first entry.
            if (std::any_of(anims.begin(), anims.end(), [&](const Anim& a) { return a.name == name; })) continue;
            TextureRef t = b.picture(sheet_path(art_name, action, dir));
            // Left out without a substitute: Agent asks has_animation and shows the idle picture
            // instead.
            if (!t) continue;
            std::vector<int> frames = b.add_sheet(t);
            if (frames.empty()) continue;
            anims.push_back({name, std::move(frames), float(Agent::ACTION_FPS), !is_once(action)});
        }

    // The sheet must exist before animations are added to it, and by now all their frame indexes
    // are final.
    set->sheet = b.finish();
    for (Anim& a : anims) set->sheet->add_animation(a.name, std::move(a.frames), a.fps, a.loop);
    cache.emplace(key, set);
    return set;
}

// Exists for its initialiser, which registers clear_cache with ArtCaches during static
// initialisation.
[[maybe_unused]] const bool characterart_reset_added = ArtCaches::add(&CharacterArt::clear_cache);

void CharacterArt::clear_cache() {
    sets().clear();
    logged().clear();
}

}  // namespace jv
