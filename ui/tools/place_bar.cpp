/*
 * Builds the small bar of touch buttons and places it just above a given floor line. Button
 * presses are passed on as the bar's own signals, so its owner decides what they mean. The owner
 * also shows and hides the bar; show_state() only fills in the texts, measures the panel and
 * positions it, and may be called each frame.
 */
#include "ui/tools/place_bar.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"

namespace jv {

namespace {
// The lambda holds a reference to the signal, not a copy, so the signal must live as long as the
// button can be pressed.
Button* bar_button(HBoxContainer* row, const char* name, Signal<>& fired) {
    auto* b = row->make_child<Button>(name);
    b->set_custom_minimum_size(PlaceBar::BUTTON_SIZE);
    b->set_focus_mode(FocusMode::NONE);
    b->pressed.connect(row, [&fired] { fired.emit(); });
    return b;
}

// The comparisons are strict, so rectangles that only share an edge do not meet: x 0 to 10 beside
// x 10 to 20 is no overlap.
bool meets(const Rect2& a, const Rect2& b) {
    return a.position.x < b.position.x + b.size.x && b.position.x < a.position.x + a.size.x &&
           a.position.y < b.position.y + b.size.y && b.position.y < a.position.y + a.size.y;
}
}  // namespace

PlaceBar::PlaceBar() : CanvasLayer("PlaceBar", LAYER) {
    set_visible(false);
    auto p = std::make_unique<PanelContainer>("PlaceBarPanel");
    panel = p.get();
    Cards::paper(panel);
    panel->set_anchors_and_offsets_preset(LayoutPreset::CENTER_BOTTOM);
    panel->set_h_grow(GrowDirection::BOTH);
    panel->set_v_grow(GrowDirection::BEGIN);
    add_child(std::move(p));
    auto* col = panel->make_child<VBoxContainer>("Column");
    col->set_separation(3);
    col->set_mouse_filter(MouseFilter::IGNORE);
    hint = col->make_child<Label>("Hint");
    hint->set_horizontal_alignment(TextAlign::CENTER);
    hint->set_autowrap(true);
    hint->add_theme_font_size_override("font_size", Fonts::CAPTION);
    hint->set_mouse_filter(MouseFilter::IGNORE);
    _row = col->make_child<HBoxContainer>("Buttons");
    _row->set_separation(4);
    _row->set_alignment(BoxAlignment::CENTER);
    _row->set_mouse_filter(MouseFilter::IGNORE);
    ok = bar_button(_row, "Ok", ok_pressed);
    Cards::main_button(ok);
    turn = bar_button(_row, "Turn", turn_pressed);
    next_look = bar_button(_row, "NextLook", next_pressed);
    cancel = bar_button(_row, "Cancel", cancel_pressed);
    for (Button* b : {turn, next_look, cancel}) Cards::plain_button(b);
}

PlaceBar::~PlaceBar() = default;

Vec2 PlaceBar::screen_size() const {
    const Viewport* vp = Viewport::of(tree());
    // Outside a viewport a size of 1280 by 720 stands in, so layout sums still work.
    return vp ? vp->virtual_size() : Vec2(1280.0f, 720.0f);
}

void PlaceBar::show_state(const String& hint_text, const String& ok_text, bool ok_ready, const String& turn_text,
                          bool next_shown, float floor_y) {
    // Texts that change with the state are set only when they differ, which spares needless work
    // when the call repeats each frame.
    if (hint->text() != hint_text) hint->set_text(hint_text);
    if (ok->text() != ok_text) ok->set_text(ok_text);
    ok->set_disabled(!ok_ready);
    // An empty turn text hides the button and leaves its old label untouched.
    turn->set_visible(!turn_text.empty());
    if (!turn_text.empty() && turn->text() != turn_text) turn->set_text(turn_text);
    next_look->set_visible(next_shown);
    next_look->set_text(TranslationServer::tr("PLACE_BAR_NEXT"));
    cancel->set_text(TranslationServer::tr("PLACE_BAR_CANCEL"));

    // The hint wraps within the width of the buttons.
    hint->set_custom_minimum_size({_row->minimum_size().x, 0.0f});
    // Measured only after texts, visible buttons and the hint's width are settled, since all of
    // them affect the size.
    panel->reset_size();
    const Vec2 size = panel->minimum_size();
    const Vec2 screen = screen_size();
    // Centred, with the lower edge GAP above the floor: on a screen 640 wide, a panel 200 wide
    // starts at x 220.
    Vec2 at((screen.x - size.x) * 0.5f, floor_y - GAP - size.y);

    // Out of the way of the tutorial's speech box.
    SceneTree* t = tree();
    // Only a visible box that overlaps the bar moves it, and only sideways: a box at x 300 puts a
    // panel 200 wide at 100 - GAP, but no further left than GAP.
    if (Node* n = t ? t->first_node_in_group(TUTORIAL_BOX_GROUP) : nullptr) {
        const auto* box = dynamic_cast<const Control*>(n);
        if (box && box->is_visible_in_tree() && meets(Rect2(at, size), box->global_rect()))
            at.x = std::max(GAP, box->global_rect().position.x - GAP - size.x);
    }
    panel->set_size(size);
    panel->set_position(at);
}

}  // namespace jv
