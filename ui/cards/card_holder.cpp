/*
 * Keeps one modal card at a time over a dimmed screen, from building it to letting the next
 * waiting one in. A derived holder calls _new_card, fills the column it returns and ends with
 * _show, which shows the dim, pauses the clock and centres the card. close() undoes this, and from
 * then on process() asks the derived class for its next queued card. A non-null _card is the one
 * sign of being open; _scroll and _scroll_body point inside that card and are cleared together
 * with it. The static functions at the end build the pictures, labels and buttons that go into a
 * card.
 */
#include "ui/cards/card_holder.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/ui_scale.hpp"

namespace jv {

CardHolder::CardHolder(std::string name, int layer, float content_width)
    : CanvasLayer(std::move(name), layer), _content_width(content_width) {
    // The dim is the first child and lives as long as the holder; each card is added after it and
    // so comes later in child order.
    auto dim = std::make_unique<ColorRect>("Dim", DIM_COLOR);
    dim->set_mouse_filter(MouseFilter::STOP);
    dim->set_visible(false);
    _dim = add_child(std::move(dim));
    _dim->gui_input.connect(this, [this](const InputEventRef& e) {
        if (!e) return;
        // A wheel turn counts as a press whatever its pressed state, so it reaches _dim_pressed
        // too. Button releases and pointer movement end here without a reaction.
        const bool press = (e->type() == InputEventType::MOUSE_BUTTON && e->is_pressed()) ||
                           e->type() == InputEventType::MOUSE_WHEEL;
        if (!press) return;
        _dim->accept_event();
        if (is_open()) _dim_pressed();
    });
}

CardHolder::~CardHolder() = default;

void CardHolder::ready() {
    set_process(true);
    set_process_input(true);
}

Vec2 CardHolder::screen_size() const {
    // Outside a tree, or without a viewport, the size is worked out from the window and the saved
    // interface scale, so a caller gets a usable size in either case.
    if (const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr) return vp->virtual_size();
    return UiScale::area_for(Screen::window_size(), UiScale::saved_factor());
}

bool CardHolder::_other_open() const { return Cards::other_open(this); }

// ---- opening and closing ------------------------------------------------------------------------

void CardHolder::_detach_card() {
    // Only the card and the pointers into it go. The dim, the pause and _speed_before stay as they
    // are, which lets _new_card swap cards without the clock running in between.
    if (!_card) return;
    std::unique_ptr<Node> owned = remove_child(_card);
    _card = nullptr;
    _scroll = nullptr;
    _scroll_body = nullptr;
    // A button of this card may be the one whose signal runs now: it lives to the frame's end.
    if (owned) owned.release()->queue_free();
}

// Replaces the card on show without passing through close(), so neither _forget nor _give_back
// runs. From the moment the panel is added is_open() is true, although the dim and the pause come
// only with _show.
VBoxContainer* CardHolder::_new_card(const std::string& name, Color stripe) {
    _detach_card();
    auto panel = std::make_unique<PanelContainer>(name);
    Cards::paper(panel.get());
    panel->set_mouse_filter(MouseFilter::STOP);
    _card = add_child(std::move(panel));
    auto* column = _card->make_child<VBoxContainer>("Column");
    column->set_separation(COLUMN_SPACING);
    column->set_mouse_filter(MouseFilter::IGNORE);
    column->add_child(Cards::stripe(stripe));
    // Resizes of the card re-centre it at the frame's end.
    _card->minimum_size_changed.connect(this, [this] {
        // Several size changes in one frame lead to a single deferred pass; _show shares the flag.
        // It is dropped before centre() runs, so a size change during that pass can queue another.
        if (_centre_queued) return;
        _centre_queued = true;
        call_deferred([this] {
            _centre_queued = false;
            centre();
        });
    });
    return column;
}

VBoxContainer* CardHolder::_scrolled(Container* parent, int spacing) {
    // The holder remembers one scroll area per card: a second call on the same card would redirect
    // both pointers, and centre() would fit only the later area.
    auto* scroll = parent->make_child<ScrollContainer>("Scroll");
    auto* body = scroll->make_child<VBoxContainer>("Body");
    body->set_separation(spacing);
    body->set_mouse_filter(MouseFilter::IGNORE);
    _scroll = scroll;
    _scroll_body = body;
    return body;
}

VBoxContainer* CardHolder::_picture_row(Container* parent, std::unique_ptr<Control> picture, int spacing) {
    auto* row = parent->make_child<HBoxContainer>("Row");
    row->set_separation(ROW_SPACING);
    row->set_mouse_filter(MouseFilter::IGNORE);
    // A null picture is accepted and leaves the content box alone in the row. A frame from
    // picture_frame arrives centred vertically; here it is moved to the top of the row.
    if (picture) {
        picture->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
        row->add_child(std::move(picture));
    }
    auto* box = row->make_child<VBoxContainer>("Content");
    box->set_separation(spacing);
    box->set_mouse_filter(MouseFilter::IGNORE);
    box->set_custom_minimum_size({_content_width, 0});
    box->set_h_size_flags(SizeFlags::EXPAND_FILL);
    return box;
}

void CardHolder::_show() {
    _dim->set_visible(true);
    _fit_dim();
    _pause();
    // The card is centred twice: at once below, so that it has a size and place from the start,
    // and again deferred, to take in sizes that change later in the frame.
    if (!_centre_queued) {
        _centre_queued = true;
        call_deferred([this] {
            _centre_queued = false;
            centre();
        });
    }
    centre();
}

void CardHolder::_pause() {
    GameClock* clock = game_clock();
    // With speed index 3 this stores 3 and sets 0. When a second card replaces the first, _paused
    // is already true and the stored 3 is not overwritten by 0. A clock that already stood leaves
    // _paused false, so closing will not start it.
    if (!clock || clock->speed_index == 0 || _paused) return;
    _speed_before = clock->speed_index;
    _paused = true;
    clock->set_speed_index(0);
}

void CardHolder::_give_back() {
    if (!_paused) return;
    _paused = false;
    GameClock* clock = game_clock();
    if (clock && clock->speed_index == 0) clock->set_speed_index(_speed_before);
}

void CardHolder::close() {
    // The card goes first, so _forget and whatever reacts to the returning clock speed already
    // find is_open() false.
    if (!_card) return;
    _detach_card();
    _dim->set_visible(false);
    // A derived holder may have coloured the dim for a fade; the next card starts from the usual
    // colour.
    _dim->set_color(DIM_COLOR);
    _forget();
    _give_back();
}

void CardHolder::_fit_dim() {
    // A control straight under a layer keeps its minimum size through the layout passes.
    const Vec2 screen = screen_size();
    _dim->set_custom_minimum_size(screen);
    _dim->set_position({0, 0});
    _dim->set_size(screen);
    _dim->queue_redraw();
}

// ---- centring -------------------------------------------------------------------------------------

void CardHolder::centre() {
    const Vec2 screen = screen_size();
    // Recorded even with no card, because process() compares against it to notice a changed screen
    // size.
    _last_screen = screen;
    _fit_dim();
    if (!_card) return;
    if (_scroll && _scroll_body) {
        // The body scrolls when the card would not fit the screen with its margins.
        _scroll->set_custom_minimum_size({0, 0});
        const Vec2 body = _scroll_body->minimum_size();
        _scroll->set_custom_minimum_size({body.x, 0});
        // The card's minimum less the scroll's leaves the height of all that stands around the
        // body. On a screen 360 high with a frame of 60, room is 360 - 8 - 60 = 292: a body of 150
        // keeps 150, a body of 400 gets 292 and scrolls. MIN_ROOM keeps a strip of 40 on very low
        // screens, even if the card then passes the bottom edge.
        const float frame = _card->minimum_size().y - _scroll->minimum_size().y;
        const float room = std::max(screen.y - 2.0f * SCREEN_MARGIN - frame, MIN_ROOM);
        _scroll->set_custom_minimum_size({body.x, std::min(body.y, room)});
    }
    const Vec2 size = _card->minimum_size();
    _card->set_size(size);
    // A card 285 wide on a screen 640 wide lands at 177.5, rounded to 178, so that it starts on a
    // whole pixel. One wider than the screen gives a negative value, is clamped to the margin and
    // runs off on the right.
    Vec2 at((screen.x - size.x) / 2.0f, (screen.y - size.y) / 2.0f);
    at = Vec2(std::round(at.x), std::round(at.y));
    // Never above or left of the screen: the buttons stay in reach.
    at.x = std::max(at.x, SCREEN_MARGIN);
    at.y = std::max(at.y, SCREEN_MARGIN);
    _card->set_position(at);
}

// ---- frames and keys ------------------------------------------------------------------------------

void CardHolder::process(double) {
    if (_card && screen_size() != _last_screen) centre();
    // At most one waiting element is released per call, and only into an empty family; the count
    // rises only if _release_next reports success.
    if (!_card && queued() > 0 && !_other_open()) {
        if (_release_next()) ++opened_count;
    }
}

void CardHolder::input(const InputEvent& event) {
    if (!_card || event.type() != InputEventType::KEY) return;
    // Only the event type is tested, so key releases are stopped as well as presses. The event is
    // marked handled before _cancel, which may take the card away.
    const bool cancel = Input::is_action_pressed(event, "ui_cancel");
    Input::set_input_as_handled();
    if (cancel) _cancel();
}

// ---- pictures and blocks --------------------------------------------------------------------------

TextureRef CardHolder::art(const std::string& folder, const std::string& name) {
    if (name.empty()) return nullptr;
    if (!ResourceIcon::is_picture_name(name)) {
        static std::set<std::string> told;
        // The set lasts for the whole run and is keyed by folder and name together; insert reports
        // true only the first time, so a card rebuilt often does not fill the log.
        if (told.insert(folder + "/" + name).second)
            log_warning("Cards: \"%s\" is not a picture name; no picture in %s", name.c_str(), folder.c_str());
        return nullptr;
    }
    return Cards::picture(folder + "/" + name + ".png");
}

std::unique_ptr<Control> CardHolder::picture_frame(const TextureRef& picture, Vec2 box, bool shadow) {
    // Callers must be ready for null: _picture_row tests for it before adding the frame.
    if (!picture) return nullptr;
    auto frame = std::make_unique<PanelContainer>("Picture");
    auto style = std::make_shared<StyleBoxFlat>(Palette::PAPER_LIGHT);
    style->border_color = Palette::EDGE;
    style->set_border_width_all(1);
    style->set_corner_radius_all(3);
    style->set_content_margin_all(3);
    if (shadow) {
        style->shadow_color = Color(0.275f, 0.176f, 0.086f, 0.3f);
        style->shadow_size = 1;
        style->shadow_offset = {0, 2};
    }
    frame->add_theme_stylebox_override("panel", style);
    frame->set_mouse_filter(MouseFilter::IGNORE);
    frame->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    auto* rect = frame->make_child<TextureRect>("Art", picture);
    rect->set_expand(true);
    rect->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    rect->set_filter(TextureFilter::NEAREST);
    rect->set_custom_minimum_size(box);
    rect->set_mouse_filter(MouseFilter::IGNORE);
    return frame;
}

std::unique_ptr<Control> CardHolder::icon_of(const TextureRef& picture, float px, Color tint) {
    if (!picture) return nullptr;
    auto rect = std::make_unique<TextureRect>("Icon", picture);
    rect->set_expand(true);
    rect->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    rect->set_filter(TextureFilter::NEAREST);
    rect->set_custom_minimum_size({px, px});
    rect->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    rect->set_mouse_filter(MouseFilter::IGNORE);
    rect->set_self_modulate(tint);
    return rect;
}

std::unique_ptr<Control> CardHolder::icon(const std::string& kind, float px, Color tint) {
    if (kind.empty()) return nullptr;
    // A picture wins over a drawn figure, and a kind with neither gives null. The tint is passed
    // on only with a picture. The figure is scaled from its base size, so px at half of SIZE gives
    // a scale of 0.5.
    if (TextureRef tex = ResourceIcon::texture(kind)) return icon_of(tex, px, tint);
    if (!ResourceIcon::has_figure(kind)) return nullptr;
    return ResourceIcon::make(kind, px / float(ResourceIcon::SIZE));
}

Label* CardHolder::add_text(Container* parent, const std::string& text, int size, Color color, float wrap_width,
                            const char* name) {
    auto* l = parent->make_child<Label>(name ? name : "Text", text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", color);
    l->set_mouse_filter(MouseFilter::IGNORE);
    // Wrapping needs a fixed width to break lines at; with 0 the label stays unwrapped and takes
    // its width from the text.
    if (wrap_width > 0.0f) {
        l->set_autowrap(true);
        l->set_custom_minimum_size({wrap_width, 0});
    }
    return l;
}

Label* CardHolder::add_title(Container* parent, const std::string& text, int size) {
    auto* l = add_text(parent, text, size, Palette::HEAD, 0.0f, "Title");
    Fonts::as_heading(l);
    return l;
}

Button* CardHolder::add_button(Container* parent, const std::string& name, const std::string& text, bool main,
                               int size) {
    auto* b = parent->make_child<Button>(name, text);
    // Buttons take no keyboard focus; while a card is shown, keys are dealt with in input().
    b->set_focus_mode(FocusMode::NONE);
    b->add_theme_font_size_override("font_size", size);
    if (main)
        Cards::main_button(b);
    else
        Cards::plain_button(b);
    return b;
}

}  // namespace jv
