/*
 * Keeps a row of round buttons, their badges and their tips in step with open requests and raised
 * warnings. Status announcements from the bus become translated texts, and some statuses also
 * raise a warning that any other status takes away again. Changes to the warning list end in
 * _redo_warnings, which refreshes the button and emits content_changed. The tutor's press goes out
 * on the bus, while the other two use callbacks that may be unset.
 */
#include "ui/hud/notices.hpp"

#include <algorithm>

#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "engine/ui/panel_container.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// Changes only the ASCII letters a to z; underscores and the bytes of other UTF-8 characters stay
// as they are, so "no_kuti" becomes "NO_KUTI".
String upper(String s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The text of a key made of a prefix and an id in capitals ("ACT_" and "sweep": "ACT_SWEEP").
String keyed(const char* prefix, const String& id) { return tr(String(prefix) + upper(id)); }

// A picture centred in a round button, letting the mouse through.
Control* centred_picture(Button* b, TextureRef tex, float size) {
    auto* rect = b->make_child<TextureRect>("Picture");
    rect->set_texture(std::move(tex));
    rect->set_expand(true);
    rect->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    rect->set_mouse_filter(MouseFilter::IGNORE);
    // A 16 px picture in the 24 px button leaves 4 px on each side. The right and bottom offsets
    // are negative because they count from the far edges.
    const float inset = (Notices::BUTTON_SIZE - size) * 0.5f;
    rect->set_anchors_preset(LayoutPreset::FULL_RECT);
    rect->set_offset(Side::LEFT, inset);
    rect->set_offset(Side::TOP, inset);
    rect->set_offset(Side::RIGHT, -inset);
    rect->set_offset(Side::BOTTOM, -inset);
    return rect;
}

}  // namespace

Notices::Notices() : HBoxContainer("Notices") {
    set_separation(GAP);
    set_mouse_filter(MouseFilter::IGNORE);
    _tutor = _round_button("TutorialButton", tr("TUTORIAL_BUTTON"));
    if (TextureRef face = Cards::picture(TUTOR_ART)) centred_picture(_tutor, face, BUTTON_SIZE - 2.0f);
    else _tutor->set_text("?");
    _tutor->pressed.connect([] {
        if (EventBus* b = bus()) b->tutorial_requested.emit();
    });
    _requests = _round_button("RequestNotice", "");
    if (TextureRef icon = ResourceIcon::texture(ResourceIcon::REQUEST)) centred_picture(_requests, icon, 16.0f);
    _request_badge = _badge(_requests);
    _requests->set_visible(false);
    _requests->pressed.connect([this] {
        // The check is needed because calling an empty std::function throws.
        if (open_requests) open_requests();
    });
    _warning = _round_button("WarningNotice", "");
    if (TextureRef icon = ResourceIcon::texture(ResourceIcon::WARNING)) centred_picture(_warning, icon, 16.0f);
    _warning_badge = _badge(_warning);
    _warning->set_visible(false);
    _warning->pressed.connect([this] {
        // The tooltip already holds the heading and every warning, so the press shows the same
        // text as the tip.
        if (toast) toast(_warning->tooltip_text());
    });
}

Button* Notices::_round_button(const char* name, const std::string& tip) {
    auto* b = make_child<Button>(name);
    b->set_focus_mode(FocusMode::NONE);
    b->set_custom_minimum_size({BUTTON_SIZE, BUTTON_SIZE});
    // The badge sticks out above the button's top edge and would be cut off by clipping.
    b->set_clip_contents(false);
    Palette::round_button(b, int(BUTTON_SIZE / 2));
    b->set_tooltip_text(tip);
    TipText::attach(b);
    return b;
}

Label* Notices::_badge(Button* on) {
    auto* chip = on->make_child<PanelContainer>("Badge");
    auto* l = chip->make_child<Label>("BadgeText", "0");
    l->add_theme_font_size_override("font_size", Fonts::BADGE);
    l->add_theme_color_override("font_color", Palette::PAPER_LIGHT);
    Fonts::as_bold(l);
    auto box = std::make_shared<StyleBoxFlat>(Palette::BAD);
    box->set_corner_radius_all(3);
    box->set_content_margin(Side::LEFT, 2);
    box->set_content_margin(Side::RIGHT, 2);
    chip->add_theme_stylebox_override("panel", box);
    chip->set_mouse_filter(MouseFilter::IGNORE);
    l->set_mouse_filter(MouseFilter::IGNORE);
    // Pinned to the top-right corner, 2 px left and 4 px up.
    chip->set_anchors_preset(LayoutPreset::TOP_RIGHT);
    // Equal left and right offsets give the chip no width of its own; its content sets the width,
    // and the growth goes left, so a longer count keeps the right edge in place.
    chip->set_h_grow(GrowDirection::BEGIN);
    chip->set_offset(Side::RIGHT, -2);
    chip->set_offset(Side::LEFT, -2);
    chip->set_offset(Side::TOP, -4);
    chip->set_offset(Side::BOTTOM, -4);
    return l;
}

void Notices::ready() {
    EventBus* b = bus();
    if (!b) return;
    // The status picks the text key: "full" reads BOYS_STATUS_FULL. The text is kept for every
    // status, but only "full" makes a warning; others pass an empty text, which removes it.
    _links.push_back(b->boy_request_status_changed.connect(this, [this](const String& status, int free_beds) {
        _boys_status = TranslationServer::format(keyed("BOYS_STATUS_", status), {{"beds", free_beds}});
        set_warning("boys", status == "full" ? _boys_status : std::string());
    }));
    _links.push_back(b->transfer_status_changed.connect(this, [this](const String& status, int free_kutis) {
        // Asked at the moment of the announcement, so the text keeps this number until the next
        // one arrives.
        const int supported = monks_supported ? monks_supported() : 0;
        _transfer_status = TranslationServer::format(keyed("TRANSFER_", status),
                                                     {{"free", free_kutis}, {"supported", supported}});
        // The line is optional, and it is filled here, on an announcement, not when it is handed
        // over. Without a monk_line_shown callback it counts as shown.
        if (_transfer_line) {
            _transfer_line->set_text(_transfer_status);
            _transfer_line->set_visible(!monk_line_shown || monk_line_shown());
        }
        set_warning("transfer", status == "no_kuti" ? _transfer_status : std::string());
    }));
}

void Notices::set_warning(const std::string& key, const std::string& text) {
    // A list searched by key, not a map, keeps the order in which warnings were raised. A changed
    // text stays in its place; a warning removed and raised again goes to the end.
    auto it = std::find_if(_warnings.begin(), _warnings.end(), [&](const auto& w) { return w.first == key; });
    if (text.empty()) {
        // Removing what is not there, or setting the same text again, returns before
        // _redo_warnings, so a repeated status does not make the column re-size.
        if (it == _warnings.end()) return;
        _warnings.erase(it);
    } else if (it != _warnings.end()) {
        if (it->second == text) return;
        it->second = text;
    } else {
        _warnings.push_back({key, text});
    }
    _redo_warnings();
}

std::string Notices::warning_tip() const {
    std::string tip = tr("NOTICE_WARNINGS_TIP");
    for (const auto& [key, text] : _warnings) tip += "\n\xC2\xB7 " + text;
    return tip;
}

void Notices::_redo_warnings() {
    const bool any = !_warnings.empty();
    _warning->set_visible(any);
    _warning->set_tooltip_text(any ? warning_tip() : std::string());
    _warning_badge->set_text(std::to_string(_warnings.size()));
    // Sent for a changed text as well as for a warning added or removed.
    content_changed.emit();
}

// Zero or less hides the button and empties its tip. Going from 3 to 4 updates only the badge and
// tip; content_changed is sent only when the button appears or disappears, as from 0 to 1.
void Notices::set_request_count(int n) {
    const bool was = _requests->is_visible();
    _requests->set_visible(n > 0);
    _request_badge->set_text(std::to_string(std::max(n, 0)));
    _requests->set_tooltip_text(n > 0 ? TranslationServer::format(tr("NOTICE_REQUESTS_TIP"), {{"n", n}}) : std::string());
    if (was != (n > 0)) content_changed.emit();
}

}  // namespace jv
