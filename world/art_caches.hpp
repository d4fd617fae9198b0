#pragma once
// ArtCaches: the one reset point of the picture caches: the engine's texture cache and every art
// helper's own (tile art, high-resolution art, activity icons, building art, character art). Each
// helper adds its reset once, when its file is linked in; tests call `reset_all()` instead of
// listing the caches.

namespace jv {

class ArtCaches {
public:
    using Reset = void (*)();
    // Adds a cache's reset; true, so that a file can add it while its statics are made.
    static bool add(Reset reset);
    // Empties the texture cache and every cache added, and zeroes the fallback count.
    static void reset_all();
};

}  // namespace jv
