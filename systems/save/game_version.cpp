#include "systems/save/game_version.hpp"

namespace jv {
const char* game_version() { return JORVANE_VERSION; }
}  // namespace jv
