#pragma once

namespace jv {
// The game's version text, as shown to players and sent with reports.
const char* game_version();
}  // namespace jv
