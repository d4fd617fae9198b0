/*
 * Remembers whether text input is wanted and passes start, caret and stop to SDL while its video
 * system runs.
 */
#include "engine/os/text_input.hpp"

#include <SDL.h>

namespace jv {
namespace {
bool active = false;
}

void TextInput::start(Rect2 caret) {
    // Set before the video check, so is_active is true even without video.
    active = true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    set_caret(caret);
    SDL_StartTextInput();
}

void TextInput::set_caret(Rect2 caret) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // One pixel wider, so a zero-width caret still has an area.
    SDL_Rect r{int(caret.position.x), int(caret.position.y), int(caret.size.x) + 1, int(caret.size.y)};
    SDL_SetTextInputRect(&r);
}

void TextInput::stop() {
    active = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

bool TextInput::is_active() { return active; }

}  // namespace jv
