#pragma once

namespace jv {
// The game's version text (the newest release of the patch notes for this device), as shown to
// players, written into saves, crash markers and reports, and sent with feedback. Valid for the run.
const char* game_version();
}  // namespace jv
