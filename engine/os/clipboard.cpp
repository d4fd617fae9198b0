/*
 * Keeps the last text set in a process-wide string and mirrors it to SDL while video is up.
 */
#include "engine/os/clipboard.hpp"

#include <SDL.h>

namespace jv {
namespace {
std::string& local() {
    static std::string text;
    return text;
}
}  // namespace

void Clipboard::set_text(const std::string& text) {
    local() = text;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::text() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        if (char* t = SDL_GetClipboardText()) {
            std::string out(t);
            SDL_free(t);
            // An empty answer from SDL falls through to the in-process text.
            if (!out.empty()) return out;
        }
    }
    return local();
}

void Clipboard::clear_local() { local().clear(); }

}  // namespace jv
