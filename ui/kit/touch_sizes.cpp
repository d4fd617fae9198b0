/*
 * Raises the minimum size of buttons in touch mode. One walk over the tree handles the buttons
 * present at ready, and a signal link handles later ones; both end in fit, which takes its limits
 * from setting. The set of reported keys is shared by the whole process, so callers outside this
 * class use up the same single warning per key.
 */
#include "ui/kit/touch_sizes.hpp"

#include <cmath>
#include <set>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "ui/kit/ui_scale.hpp"

namespace jv {

namespace {
std::set<std::string>& reported() {
    static std::set<std::string> keys;
    return keys;
}
}  // namespace

void TouchSizes::reset_reports() { reported().clear(); }

// A missing database leaves `v` empty, so it takes the same path as a missing, non-numeric,
// infinite or non-positive value: one warning, then `def`.
double TouchSizes::setting(const char* key, double def) {
    const DataDB* db = data();
    Variant v;
    if (db) v = db->balance.get("touch", Variant()).as_dict().get(key, Variant());
    if (v.is_number() && std::isfinite(v.as_float()) && v.as_float() > 0.0) return v.as_float();
    // insert reports true for a new key alone, which keeps a value read again and again, such as a
    // drag limit, from flooding the log.
    if (reported().insert(key).second)
        log_warning("TouchSizes: balance \"touch\" \"%s\" is missing or not above 0; using %g", key, def);
    return def;
}

void TouchSizes::fit(Button* button) {
    if (!button || !Touch::is_mobile()) return;
    const float least_w = float(setting("button_min", DEFAULT_BUTTON_MIN));
    const float least_h =
        button->text().empty() ? least_w : float(setting("button_min_text", DEFAULT_BUTTON_MIN_TEXT));
    // Sizes grow and never shrink: with the default limits a text button of 50x20 becomes 50x30,
    // and an empty one of 20x20 becomes 36x36.
    const Vec2 own = button->custom_minimum_size();
    const Vec2 want(std::fmax(own.x, least_w), std::fmax(own.y, least_h));
    if (want != own) button->set_custom_minimum_size(want);
}

void TouchSizes::ready() {
    if (!Touch::is_mobile() || !tree()) return;
    const Vec2i screen = Screen::size();
    const Rect2i safe = Screen::safe_area();
    const Viewport* vp = Viewport::of(tree());
    const Vec2 area = vp ? vp->virtual_size() : UiScale::area_for(Screen::window_size(), UiScale::saved_factor());
    log_info("TouchSizes: screen %dx%d at %d dpi, safe area %d,%d %dx%d, UI area %dx%d", screen.x, screen.y,
             int(std::lround(Screen::dpi())), safe.position.x, safe.position.y, safe.size.x, safe.size.y,
             int(std::lround(area.x)), int(std::lround(area.y)));
    _fit_tree(tree()->root());
    _added = tree()->node_added.connect(this, [this](Node* n) {
        auto* b = dynamic_cast<Button*>(n);
        if (!b) return;
        // The button may be gone when the deferred call runs; the weak reference then yields null,
        // which fit ignores.
        WeakRef<Button> weak(b);
        call_deferred([weak] { fit(weak.get()); });
    });
}

void TouchSizes::exit_tree() { _added.disconnect(); }

void TouchSizes::_fit_tree(Node* node) {
    if (auto* b = dynamic_cast<Button*>(node)) fit(b);
    for (Node* c : node->children()) _fit_tree(c);
}

}  // namespace jv
