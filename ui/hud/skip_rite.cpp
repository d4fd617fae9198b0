#include "ui/hud/skip_rite.hpp"

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "systems/rites/running_rite.hpp"

namespace jv {

SkipRite::SkipRite() : Button(NODE_NAME) {
    set_text(TranslationServer::tr("SKIP_RITE"));
    set_tooltip_text(TranslationServer::tr("SKIP_RITE_TIP"));
    set_focus_mode(FocusMode::NONE);
    set_visible(false);
    // The check counts real seconds, so it runs when the game stands still too.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    pressed.connect(this, [this] { _press(); });
    resized.connect(this, [this] { _place(); });
}

RunningRite* SkipRite::_running() const {
    // The rites live in the world scene, some levels up from the play screen.
    for (const Node* n = parent(); n; n = n->parent())
        for (const char* name : RunningRite::NODES)
            if (n->get_node(name)) return RunningRite::running(n);
    return nullptr;
}

void SkipRite::check() {
    const bool on = _running() != nullptr;
    if (on != is_visible()) set_visible(on);
    if (on) _place();  // also after the banner came or went
}

void SkipRite::process(double delta) {
    _check_left -= tree() ? tree()->frame_delta() : delta;
    if (_check_left > 1e-6) return;  // frame times do not add up to a quarter exactly
    _check_left = CHECK_SECONDS;
    check();
}

void SkipRite::_place() {
    const auto* area = dynamic_cast<const Control*>(parent());
    if (!area || !is_visible()) return;
    if (size() != minimum_size()) reset_size();
    // The map banner stands at the same height: while it shows, the button goes just under it.
    float y = TOP;
    if (const auto* banner = dynamic_cast<const Control*>(area->get_node("MapBanner")); banner && banner->is_visible())
        y = std::round(banner->position().y + banner->size().y + BANNER_GAP);
    const Vec2 at(std::round((area->size().x - size().x) * 0.5f), y);
    if (position() != at) set_position(at);
}

void SkipRite::_press() {
    if (RunningRite* rite = _running()) rite->skip();
    set_visible(false);
}

}  // namespace jv
