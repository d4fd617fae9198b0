#pragma once
// TextureCache: packaged pictures loaded on first use and kept by path. A picture that cannot be
// loaded logs once and gives the fallback texture (a magenta and black checker), and that miss is
// cached too, so a missing file is not looked for every frame. A path served the checker counts
// once as an art fallback. Pictures from the user folder (save screenshots) are never cached.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/texture.hpp"

namespace jv {

class TextureCache {
public:
    // `relative` is a packaged path such as "assets/buildings/hall.png". Never null.
    static TextureRef load(const std::string& relative, TextureFilter filter = TextureFilter::LINEAR);
    // The same lookup for callers that draw their own fallback: null where `load` gives the checker.
    static TextureRef find(const std::string& relative, TextureFilter filter = TextureFilter::LINEAR);
    // A picture from anywhere on disk (the user folder), loaded fresh each call. Null when it fails.
    static TextureRef load_uncached(const std::string& path, TextureFilter filter = TextureFilter::LINEAR);
    // True when the last load of this path failed (it is then served the fallback).
    static bool is_miss(const std::string& relative);
    static bool contains(const std::string& relative);
    static void invalidate(const std::string& relative);
    static void clear();
    static size_t size();
    // How many times a file was actually read (tests use it to see the cache at work).
    static uint64_t disk_loads();
    static TextureRef fallback();

private:
    struct Entry {
        TextureRef texture;
        bool miss = false;
    };
    static std::unordered_map<std::string, Entry>& entries();
    static const Entry& entry(const std::string& relative, TextureFilter filter);
};

}  // namespace jv
