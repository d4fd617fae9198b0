/*
 * Hands out the version text PatchNotes keeps, without copying it.
 */
#include "systems/save/game_version.hpp"

#include "systems/save/patch_notes.hpp"

namespace jv {
const char* game_version() { return PatchNotes::version().c_str(); }
}  // namespace jv
