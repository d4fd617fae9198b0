/*
 * Keeps one label in step with the current overlay mode. A mode arrives from the bus, show_mode
 * looks up its text key, and the banner either hides or takes the new text and is centred again.
 * Centring needs the parent's width, so the parent is held only between enter_tree and exit_tree,
 * and a size change of either control runs _place. A tap on mobile sets the mode on the overlay
 * found in the tree; the banner's own text changes only through show_mode.
 */
#include "ui/hud/map_banner.hpp"

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "view/calm_overlay.hpp"

namespace jv {

namespace {

struct ModeKey {
    const char* mode;
    const char* key;
};
// A mode missing from this table, the empty one included, gets "" from key_for and so hides the
// banner.
constexpr ModeKey MODES[] = {
    {"calm", "OVERLAY_SHORT_CALM"},
    {"clean", "OVERLAY_SHORT_CLEAN"},
    {"access", "OVERLAY_SHORT_ACCESS"},
};

}  // namespace

MapBanner::MapBanner() : PanelContainer(NODE_NAME) {
    set_visible(false);
    // Only mobile handles taps here; elsewhere the mouse goes through to what lies beneath.
    set_mouse_filter(Touch::is_mobile() ? MouseFilter::STOP : MouseFilter::IGNORE);
    auto box = std::make_shared<StyleBoxFlat>(Palette::PAPER);
    box->border_color = Palette::EDGE;
    box->set_border_width_all(1);
    box->set_corner_radius_all(6);
    box->set_content_margin(Side::LEFT, 14);
    box->set_content_margin(Side::RIGHT, 14);
    box->set_content_margin(Side::TOP, 3);
    box->set_content_margin(Side::BOTTOM, 4);
    add_theme_stylebox_override("panel", box);
    _name = make_child<Label>("MapName");
    _name->set_mouse_filter(MouseFilter::IGNORE);
    _name->add_theme_color_override("font_color", Palette::HEAD);
    Fonts::sized(Fonts::as_bold(_name), Fonts::BODY);
    // Every change of size (a new text, a new scale) centres it again.
    resized.connect(this, [this] { _place(); });
    if (EventBus* b = bus())
        b->overlay_mode_changed.connect(this, [this](const String& mode) { show_mode(mode); });
}

const char* MapBanner::key_for(const std::string& mode) {
    for (const ModeKey& m : MODES)
        if (mode == m.mode) return m.key;
    return "";
}

void MapBanner::show_mode(const std::string& mode) {
    // Stored before the lookup, so a mode without a banner is remembered too; the next tap is
    // worked out from it.
    _mode = mode;
    const std::string key = key_for(mode);
    if (key.empty()) {
        set_visible(false);
        return;
    }
    _name->set_text(TranslationServer::tr(key));
    set_visible(true);
    reset_size();  // shrink to the new text
    // _place reads size(), so the size for the new text must be settled first.
    update_layout();
    _place();
}

void MapBanner::enter_tree() {
    PanelContainer::enter_tree();
    // A parent that is not a Control gives null here, and _place then leaves the position alone.
    _watched = dynamic_cast<Control*>(parent());
    if (_watched) _parent_resized = _watched->resized.connect(this, [this] { _place(); });
    _place();
}

void MapBanner::exit_tree() {
    // Each entry into the tree connects anew, so the old link has to go or the former parent would
    // still call _place.
    _parent_resized.disconnect();
    _watched = nullptr;
    PanelContainer::exit_tree();
}

const char* MapBanner::tapped_mode(const std::string& mode) {
    return mode == CalmOverlay::ACCESS ? CalmOverlay::CALM : CalmOverlay::ACCESS;
}

void MapBanner::handle_gui_input(const InputEvent& event) {
    if (!Touch::is_mobile() || event.type() != InputEventType::MOUSE_BUTTON) return;
    const auto& mb = static_cast<const InputEventMouseButton&>(event);
    if (mb.button != MouseButton::LEFT) return;
    accept_event();
    // The press is accepted but changes nothing; the release acts, and only if it ended a tap.
    if (mb.pressed || !Touch::was_tap()) return;
    SceneTree* t = tree();
    Node* root = t ? t->root() : nullptr;
    auto* overlay = root ? dynamic_cast<CalmOverlay*>(root->find_node(CalmOverlay::NODE_NAME)) : nullptr;
    if (overlay) overlay->set_mode(tapped_mode(_mode));
}

void MapBanner::_place() {
    if (!_watched) return;
    // Rounded to a whole pixel: a parent 640 wide and a banner 101 wide give 269.5, so x is 270.
    const float x = std::round((_watched->size().x - size().x) * 0.5f);
    if (position() != Vec2(x, TOP)) set_position({x, TOP});
}

}  // namespace jv
