#include "world/art_caches.hpp"

#include <vector>

#include "engine/render/art_fallbacks.hpp"
#include "engine/render/texture_cache.hpp"

namespace jv {

namespace {

std::vector<ArtCaches::Reset>& resets() {
    static std::vector<ArtCaches::Reset> list;
    return list;
}

}  // namespace

bool ArtCaches::add(Reset reset) {
    resets().push_back(reset);
    return true;
}

void ArtCaches::reset_all() {
    TextureCache::clear();
    // The pictures are looked up afresh, so each missing one counts again.
    ArtFallbacks::reset();
    for (Reset r : resets()) r();
}

}  // namespace jv
