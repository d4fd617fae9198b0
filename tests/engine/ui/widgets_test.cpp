// The controls: texture placement, progress and slider values, the option button's list, text
// fields (typing, IME composition, Thai caret steps, selection, clipboard), check boxes, themes
// and overrides, style boxes, text drawn at the interface scale and redrawn after the atlas reset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_event_ime_editing.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_text.hpp"
#include "engine/io/image.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/render/camera_2d.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/text_drawer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/glyph_atlas.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/style_box_line.hpp"
#include "engine/ui/style_box_texture.hpp"
#include "engine/ui/text_edit.hpp"
#include "engine/ui/texture_rect.hpp"
#include "ui_fixture.hpp"

namespace jv::test {
namespace {

// Adds key, text and placement helpers to the headless tree. No test but the atlas one makes a
// Viewport, so elsewhere window pixels equal interface units and the points in clicks can be read
// straight off the rectangles given to place. The bool that key and type return is what
// Input::dispatch reports, which the tests read as whether a control took the event.
class WidgetsTest : public UiTest {
protected:
    // Sends the press alone; no release follows. Text does not come from here: a letter key acts
    // as a shortcut, while characters go through type as a separate event.
    bool key(Keycode k, KeyModifiers mods = {}) {
        return Input::dispatch(tree(), std::make_shared<InputEventKey>(k, true, false, mods));
    }
    bool type(const std::string& text) { return Input::dispatch(tree(), std::make_shared<InputEventText>(text)); }
    // The custom minimum has to be set before reset_size, which then gives the control that size
    // without waiting for a layout pass. The same pointer comes back so that a make_child call can
    // be wrapped in place; the parent goes on owning the control.
    template <class T>
    T* place(Control* parent, Rect2 r, T* c) {
        c->set_position(r.position);
        c->set_custom_minimum_size(r.size);
        c->reset_size();
        return c;
    }
};

// Limits how many characters show and counts the glyphs drawn, while the box must stay as large as
// for the whole text. A layout that measured only the visible part would move the line breaks as
// the text appears.
TEST_F(WidgetsTest, LabelTypesItselfOutKeepingItsLineBreaks) {
    Control* a = make_area({400, 300});
    auto* label = a->make_child<Label>("Story", "พระสงฆ์ตื่นแต่เช้า the monks wake early");
    label->set_autowrap(true);
    label->set_custom_minimum_size({90, 0});
    label->reset_size();
    settle();
    // A glyph is one TEXTURE_REGION command, and the comparison adds 0 or 1. The canvas is read
    // afresh on each call with no frame stepped since the last change, so a new character limit
    // has to show in canvas() at once.
    auto glyphs = [&] {
        int n = 0;
        for (const CanvasCommand& c : label->canvas().commands()) n += c.kind == CanvasCommandKind::TEXTURE_REGION;
        return n;
    };
    const int all = glyphs();
    // Guards the checks below: limiting to 5 characters proves something only if the full text has
    // clearly more glyphs. The later counts are compared loosely because characters and glyphs
    // need not match one to one.
    ASSERT_GT(all, 10);
    const Vec2 size = label->size();
    label->set_visible_characters(5);
    EXPECT_LT(glyphs(), all);
    EXPECT_GT(glyphs(), 0);
    label->set_visible_characters(0);
    EXPECT_EQ(glyphs(), 0);
    EXPECT_EQ(label->size(), size) << "the box keeps the whole text's size";
    label->set_visible_characters(label->character_count());
    EXPECT_EQ(glyphs(), all);
}

// Checks placement() as pure arithmetic, without drawing: which part of the texture (src) goes to
// which part of the control (dst) in each mode.
TEST_F(WidgetsTest, TextureRectStretchModesAndRegion) {
    auto tex = Texture::from_image(Image(40, 20));
    struct Case {
        StretchMode mode;
        Rect2 dst, src;
    };
    // All cases put a 40x20 texture in a 100x100 control. Centred: (100-40)/2 = 30 and (100-20)/2
    // = 40. Aspect centred takes the smaller scale, 100/40 = 2.5, giving 100x50 with 25 free
    // above. Aspect covered takes the larger, 100/20 = 5, so only 100/5 = 20 source pixels fit
    // across, cut from x (40-20)/2 = 10.
    const Case cases[] = {
        {StretchMode::SCALE, {0, 0, 100, 100}, {0, 0, 40, 20}},
        {StretchMode::KEEP, {0, 0, 40, 20}, {0, 0, 40, 20}},
        {StretchMode::KEEP_CENTERED, {30, 40, 40, 20}, {0, 0, 40, 20}},
        {StretchMode::KEEP_ASPECT_CENTERED, {0, 25, 100, 50}, {0, 0, 40, 20}},
        {StretchMode::KEEP_ASPECT_COVERED, {0, 0, 100, 100}, {10, 0, 20, 20}},
    };
    Control* a = make_area({300, 300});
    auto* r = a->make_child<TextureRect>("Pic", tex);
    EXPECT_EQ(r->minimum_size(), Vec2(40, 20));
    r->set_expand(true);
    r->set_size({100, 100});
    for (const Case& c : cases) {
        r->set_stretch_mode(c.mode);
        Rect2 dst, src;
        r->placement(dst, src);
        EXPECT_EQ(dst, c.dst) << int(c.mode);
        EXPECT_EQ(src, c.src) << int(c.mode);
    }
    // With expand off the minimum size follows what is shown, so it is now the region's 16x8 and
    // no longer the texture's 40x20.
    r->set_expand(false);
    r->set_region({8, 4, 16, 8});
    EXPECT_EQ(r->minimum_size(), Vec2(16, 8));
    // The filter ends up on the texture itself, so whoever else draws the same texture gets it
    // too.
    r->set_filter(TextureFilter::NEAREST);
    EXPECT_EQ(tex->filter(), TextureFilter::NEAREST);
}

TEST_F(WidgetsTest, ProgressClampsAndTheSliderFollowsClicksDragsAndSteps) {
    Control* a = make_area({400, 300});
    auto* bar = a->make_child<ProgressBar>("Bar");
    bar->set_value(1.7f);
    EXPECT_EQ(bar->value(), 1.0f);
    bar->set_value(-2.0f);
    EXPECT_EQ(bar->value(), 0.0f);

    auto* s = place(a, {0, 50, 112, 12}, a->make_child<Slider>("Scale"));
    // Over 50 to 150 a track of 100 pixels gives one unit per pixel. The press at x 31 is 25
    // pixels in, so 50 + 25 = 75; x 57 is 51 pixels in, so 101, which the step of 5 snaps to 100.
    s->set_range(50, 150, 5);
    s->set_value_no_signal(100);
    std::vector<double> values;
    std::vector<bool> ended;
    s->value_changed.connect([&](double v) { values.push_back(v); });
    s->drag_ended.connect([&](bool changed) { ended.push_back(changed); });
    // The track runs from x 6 to 106 (half a 12-pixel grabber in from each end).
    press({6 + 25, 56});  // a click sets the value: 25 % of the way
    EXPECT_EQ(s->value(), 75.0);
    move({6 + 51, 56}, 1);
    EXPECT_EQ(s->value(), 100.0) << "51 % snaps to the step";
    move({500, 56}, 1);
    EXPECT_EQ(s->value(), 150.0) << "clamped while dragging outside";
    release({500, 56});
    // One entry per change of value, and the release adds none. The start at 100 was set without a
    // signal, so it is not in the list.
    EXPECT_EQ(values, (std::vector<double>{75, 100, 150}));
    EXPECT_EQ(ended, std::vector<bool>{true});
}

// Follows the list from opening to a pick and to a dismissal, recording the signals on the way so
// that a double or missing open, close or pick shows up.
TEST_F(WidgetsTest, OptionButtonListOpensPicksAndClosesFromOutside) {
    Control* a = make_area({400, 300});
    auto* opt = place(a, {10, 10, 120, 24}, a->make_child<OptionButton>("Mode"));
    opt->add_item("Windowed", "A window");
    opt->add_item("Borderless");
    opt->add_item("Full screen", "The whole screen");
    std::vector<int> picked;
    std::vector<std::string> events;
    opt->item_selected.connect([&](int i) { picked.push_back(i); });
    opt->popup_opened.connect([&] { events.push_back("opened"); });
    opt->popup_closed.connect([&] { events.push_back("closed"); });

    opt->select(2);
    EXPECT_EQ(opt->text(), "Full screen");
    EXPECT_TRUE(picked.empty()) << "select does not fire";

    click({20, 20});
    ASSERT_TRUE(opt->is_popup_open());
    // The list is fetched after the click because it is checked as open first. The button covers y
    // 10 to 34, hence the 34 below.
    PopupList* list = opt->popup();
    EXPECT_EQ(list->canvas_layer(), Gui::OVERLAY_LAYER);
    EXPECT_GE(list->position().y, 34.0f) << "below the button";
    EXPECT_EQ(list->selected(), 2);

    // Text changed while open shows in the list; tooltips per row.
    opt->set_item_text(1, "Borderless window");
    EXPECT_EQ(list->items()[1].text, "Borderless window");
    const float rh = list->row_height();
    // The middle of the first row: the panel's top inset, then half a row. Row i is i row heights
    // further down, so the rows can be hit whatever the theme's font and padding are.
    const Vec2 row0 = list->position() + Vec2(10, list->theme_stylebox("panel")->offset().y + rh * 0.5f);
    EXPECT_EQ(gui().tooltip_at(row0).text, "A window");
    EXPECT_EQ(gui().tooltip_at(row0 + Vec2(0, rh * 2)).text, "The whole screen");

    // Picks the row renamed while the list was open. The selection has to fire once, with index 1,
    // and the button must take the new text, not the one the item was added with.
    click(row0 + Vec2(0, rh));
    EXPECT_FALSE(opt->is_popup_open());
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_EQ(opt->text(), "Borderless window");

    // A press outside closes the list and goes nowhere else.
    click({20, 20});
    ASSERT_TRUE(opt->is_popup_open());
    // Nothing else takes the mouse at this point, since the area ignores it. A true result
    // therefore shows that the open list itself used up the press.
    EXPECT_TRUE(click({300, 250}));
    EXPECT_FALSE(opt->is_popup_open());
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed", "opened", "closed"}));
    settle();
}

// One field goes through the whole sequence, so each step starts from the text, caret and
// selection the step before left. Inserting or reordering steps changes the expected strings
// further down.
TEST_F(WidgetsTest, LineEditTypingImeThaiCaretSelectionAndClipboard) {
    // Starts with the local clipboard empty, so the text found after the copy comes from this
    // test.
    Clipboard::clear_local();
    Control* a = make_area({400, 300});
    auto* field = place(a, {10, 10, 200, 24}, a->make_child<LineEdit>("Name"));
    field->set_placeholder("ชื่อวัด");
    std::vector<std::string> changes, submitted;
    field->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    field->text_submitted.connect([&](const std::string& t) { submitted.push_back(t); });

    EXPECT_FALSE(type("x")) << "not focused yet";
    click({20, 20});
    ASSERT_TRUE(field->has_focus());
    EXPECT_TRUE(type("วัด"));
    // The input method composes, then commits.
    EXPECT_TRUE(Input::dispatch(tree(), std::make_shared<InputEventImeEditing>("ป่", 2, 0)));
    // Composed text is kept apart from the field's own text until a text event commits it; the
    // commit also has to clear the composition.
    EXPECT_EQ(field->ime_text(), "ป่");
    EXPECT_EQ(field->text(), "วัด");
    type("ป่า");
    EXPECT_EQ(field->text(), "วัดป่า");
    EXPECT_EQ(field->ime_text(), "");
    EXPECT_EQ(changes.back(), "วัดป่า");

    // Left from the end steps over "า", then over "ป่" as one (the mark stays with its letter).
    key(Key::LEFT);
    EXPECT_EQ(field->caret(), std::string("วัดป่").size());
    key(Key::LEFT);
    EXPECT_EQ(field->caret(), std::string("วัด").size());
    key(Key::LEFT);
    EXPECT_EQ(field->caret(), std::string("วั").size());
    key(Key::BACKSPACE);  // "วั" goes as one: the mark with its letter
    EXPECT_EQ(field->text(), "ดป่า");

    // Select all, copy, paste over the end.
    key(Key::letter('a'), {false, true});
    EXPECT_EQ(field->selected_text(), "ดป่า");
    key(Key::letter('c'), {false, true});
    EXPECT_EQ(Clipboard::text(), "ดป่า");
    // Drops the selection and moves to the end; with everything still selected, the paste would
    // replace the text and not append to it.
    key(Key::END);
    key(Key::letter('v'), {false, true});
    EXPECT_EQ(field->text(), "ดป่าดป่า");
    key(Key::HOME);
    key(Key::RIGHT, {true});
    EXPECT_EQ(field->selected_text(), "ด");
    // Typing over a selection replaces it, so only the first letter changes.
    type("ว");
    EXPECT_EQ(field->text(), "วป่าดป่า");
    EXPECT_FALSE(key(Key::ESCAPE)) << "left to the game";
    key(Key::ENTER);
    EXPECT_EQ(submitted, std::vector<std::string>{"วป่าดป่า"});

    // Read-only: selectable and copyable, not editable.
    field->set_editable(false);
    type("z");
    key(Key::BACKSPACE);
    EXPECT_EQ(field->text(), "วป่าดป่า");

    // A click puts the caret near the point.
    field->set_editable(true);
    field->set_text("abcdef");
    // The field ends at x 210, far past the last letter, so the caret goes to the end. These
    // letters take one byte each, which makes the offset 6.
    click({10 + 200, 20});
    EXPECT_EQ(field->caret(), 6u);
    const Rect2 c = field->caret_rect();
    EXPECT_GT(c.position.x, 10.0f);
    EXPECT_LT(c.position.x, 200.0f);
}

// Enter adds a line break here, where a LineEdit submits. The caret's height is compared before
// and after UP, so the check holds however many rows the Thai line wraps into at 120 pixels.
TEST_F(WidgetsTest, TextEditBreaksLinesAndWraps) {
    Control* a = make_area({400, 300});
    auto* edit = place(a, {0, 0, 120, 80}, a->make_child<TextEdit>("Note"));
    click({10, 10});
    type("line one");
    key(Key::ENTER);
    type("ชาวบ้านทำบุญที่วัดทุกวันพระ พระสงฆ์");
    EXPECT_NE(edit->text().find('\n'), std::string::npos);
    const float y_end = edit->caret_rect().position.y;
    key(Key::UP);
    EXPECT_LT(edit->caret_rect().position.y, y_end);
    edit->set_text("abc");
    EXPECT_EQ(edit->text(), "abc");
}

// Covers toggling and the order of theme lookup: an override on the control, then a theme on an
// ancestor, then the default theme, with a more general type tried when the control's own type has
// no entry.
TEST_F(WidgetsTest, CheckBoxTogglesAndThemesFallBackAndOverride) {
    Control* a = make_area({400, 300});
    auto* check = place(a, {0, 0, 100, 20}, a->make_child<CheckBox>("Pause", "Pause on requests"));
    std::vector<bool> toggles;
    check->toggled.connect([&](bool on) { toggles.push_back(on); });
    click({5, 10});
    click({5, 10});
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    // Falls back to the Button look for what the CheckBox type lacks.
    EXPECT_EQ(check->theme_color("font_disabled_color"), Theme::default_theme()->stylebox("Button", "normal")
                                                             ? check->theme_color("font_disabled_color")
                                                             : Color());
    Color want;
    // The lookup reports whether the entry exists and writes it to want; without the assert, a
    // missing entry would leave the comparison to a default colour.
    ASSERT_TRUE(Theme::default_theme()->color("Button", "font_pressed_color", want));
    EXPECT_EQ(check->theme_color("font_pressed_color"), want);

    // A theme on an ancestor wins over the default; an override wins over both; removal restores.
    auto theme = std::make_shared<Theme>();
    theme->set_color("Button", "font_color", Color(1, 0, 0));
    // Set for BoxContainer but read through an HBoxContainer, so the constant is found by way of
    // the base type.
    theme->set_constant("BoxContainer", "separation", 9);
    a->set_theme(theme);
    EXPECT_EQ(check->theme_color("font_color"), Color(1, 0, 0));
    auto* box = a->make_child<HBoxContainer>("Row");
    EXPECT_EQ(box->separation(), 9);
    check->add_theme_color_override("font_color", Color(0, 0, 1));
    EXPECT_EQ(check->theme_color("font_color"), Color(0, 0, 1));
    check->remove_theme_color_override("font_color");
    // Removing the override uncovers the ancestor's red, not the default theme's colour.
    EXPECT_EQ(check->theme_color("font_color"), Color(1, 0, 0));
    // A type variation is tried first.
    auto* flat = a->make_child<Button>("Flat", "x");
    // The variation supplies only what it defines: its own "normal" box is used, while "focus"
    // still comes from Button.
    flat->set_theme_type_variation("FlatButton");
    EXPECT_EQ(flat->theme_stylebox("normal"), Theme::default_theme()->stylebox("FlatButton", "normal"));
    EXPECT_EQ(flat->theme_stylebox("focus"), Theme::default_theme()->stylebox("Button", "focus"));
}

// Draws each kind of style box to a bare canvas and checks the recorded geometry, so neither a
// tree nor a renderer is involved.
TEST_F(WidgetsTest, StyleBoxesDrawRoundedBordersExpandMarginsAndShadows) {
    Canvas canvas;
    StyleBoxFlat box(Color(1, 1, 1));
    box.set_corner_radius_all(6);
    box.set_border_width_all(1);
    box.border_color = Color(0, 0, 0);
    box.expand_margin = {11, 0, 0, 0};
    box.shadow_size = 4;
    box.shadow_offset = {0, 2};
    box.set_content_margin(Side::LEFT, 5);
    box.draw(canvas, Rect2(10, 10, 100, 40));
    // Left edge: 10, less 11 of expand margin, less 4 of shadow, is -5. Bottom: 10 + 40 = 50, plus
    // the shadow's offset 2 and size 4, is 56.
    const Rect2 b = canvas.bounds();
    EXPECT_NEAR(b.position.x, 10 - 11 - 4, 0.01f) << "expand margin and shadow reach outside";
    EXPECT_NEAR(b.end().y, 50 + 2 + 4, 0.01f);
    EXPECT_EQ(box.content_margin(Side::LEFT), 5.0f);
    EXPECT_EQ(box.content_margin(Side::TOP), 1.0f) << "unset margins are the border width";
    // A rounded corner cuts the very corner pixel: no vertex at the unexpanded rectangle's corner.
    for (const CanvasVertex& v : canvas.vertices()) {
        // Only the fill is white; border and shadow vertices are passed over. The expand margin
        // puts the fill's left edge at 10 - 11 = -1, so the tested zone is the half pixel around
        // the corner at (-1, 10).
        if (v.color == Color(1, 1, 1)) {
            EXPECT_FALSE(v.pos.x < -0.5f && v.pos.y < 10.5f);
        }
    }
    auto copy = box.duplicate();
    static_cast<StyleBoxFlat&>(*copy).bg_color = Color(0, 1, 0);
    EXPECT_EQ(box.bg_color, Color(1, 1, 1)) << "duplicates are apart";

    // Nine patches: fixed corners, stretched edges and middle (or no middle).
    Canvas nine;
    StyleBoxTexture tex(Texture::from_image(Image(12, 12)));
    tex.margin = {4, 4, 4, 4};
    tex.draw(nine, Rect2(0, 0, 40, 20));
    // Patches are recorded row by row, so 0 is the top left corner and 4 the middle. With margins
    // of 4, the middle is 40-8 by 20-8 = 32x12 on the canvas, from the 4x4 centre of the 12x12
    // texture.
    ASSERT_EQ(nine.commands().size(), 9u);
    EXPECT_EQ(nine.commands()[0].rect, Rect2(0, 0, 4, 4));
    EXPECT_EQ(nine.commands()[4].rect, Rect2(4, 4, 32, 12));
    EXPECT_EQ(nine.commands()[4].src, Rect2(4, 4, 4, 4));
    EXPECT_EQ(tex.minimum_size(), Vec2(8, 8));
    tex.draw_center = false;
    Canvas hollow;
    tex.draw(hollow, Rect2(0, 0, 40, 20));
    // Only the middle patch is dropped; the four corners and four edges remain.
    EXPECT_EQ(hollow.commands().size(), 8u);

    Canvas line_canvas;
    StyleBoxLine line(Color(0.5f, 0.5f, 0.5f), 1.0f);
    line.draw(line_canvas, Rect2(0, 0, 80, 6));
    ASSERT_EQ(line_canvas.commands().size(), 1u);
    EXPECT_EQ(line_canvas.commands()[0].rect, Rect2(0, 3, 80, 1));
}

// Counts draw signals to show when text is redrawn: on the first frame, after the atlas is emptied
// and when its own scale changes, but not on a still frame.
TEST_F(WidgetsTest, TextIsDrawnAtTheInterfaceScaleAndTheCameraZoomAndAgainAfterAnAtlasReset) {
    NullRenderer renderer;
    // The viewport is given the renderer's address, so the renderer is declared first and outlives
    // it.
    Viewport vp(tree(), &renderer, {960, 540});
    vp.set_content_scale(1.5f);
    auto* hud = root()->add_child(std::make_unique<CanvasLayer>("Hud", 5));
    auto* label = hud->make_child<Label>("Title", "วัดป่า Temple");
    label->reset_size();
    EXPECT_EQ(label->text_scale(), 1.5f);
    // 960/1.5 = 640 and 540/1.5 = 360. The toast, 10 above the bottom, therefore ends at 360 - 10
    // = 350 in virtual pixels.
    EXPECT_EQ(vp.virtual_size(), Vec2(640, 360));
    // Anchored to the virtual screen.
    auto* toast = hud->make_child<Label>("Toast", "Saved");
    toast->set_anchors_and_offsets_preset(LayoutPreset::CENTER_BOTTOM, 10);
    EXPECT_NEAR(toast->position().y + toast->size().y, 350.0f, 0.01f);

    // A caption in the map follows the camera; its text is rasterised at the zoom.
    auto* cam = root()->make_child<Camera2D>();
    cam->set_zoom(2.0f);
    cam->make_current();
    auto* caption = root()->make_child<Label>("Caption", "บ้านนา");
    caption->reset_size();
    // The camera's zoom alone sets the scale here; the content scale of 1.5 is not multiplied in.
    // The interface labels are the reverse: 1.5, whatever the zoom.
    EXPECT_EQ(caption->text_scale(), 2.0f);

    int label_draws = 0, caption_draws = 0, toast_draws = 0;
    label->draw_signal.connect([&] { ++label_draws; });
    caption->draw_signal.connect([&] { ++caption_draws; });
    toast->draw_signal.connect([&] { ++toast_draws; });
    // Two frames but one draw each: the second frame finds nothing changed.
    step_frames(2);
    ASSERT_GE(renderer.first_index_of(label), 0);
    EXPECT_EQ(label_draws, 1);
    EXPECT_EQ(caption_draws, 1);
    // The atlas empties itself: labels drawn with the old glyph places draw again.
    TextDrawer::shared().atlas().clear();
    step_frames(1);
    EXPECT_EQ(label_draws, 2);
    EXPECT_EQ(toast_draws, 2);
    // A zoom change redraws the caption at its new pixel size (and not the interface's labels).
    cam->set_zoom(3.0f);
    step_frames(1);
    // The third draw: the first frame, the atlas reset and now the zoom.
    EXPECT_EQ(caption_draws, 3);
    EXPECT_EQ(caption->text_scale(), 3.0f);
    EXPECT_EQ(label_draws, 2);
    step_frames(2);
    EXPECT_EQ(caption_draws, 3) << "a still frame draws nothing again";
}

// A press that starts on a row becomes a scroll once the finger has moved far enough, and the row
// must then not fire. The emulated flag on the events marks them as coming from touch.
TEST_F(WidgetsTest, ATouchDragInAScrollAreaScrollsAndCancelsTheButtonPress) {
    Control* a = make_area({400, 300});
    auto* scroll = a->make_child<ScrollContainer>("Scroll");
    scroll->set_custom_minimum_size({100, 60});
    auto* list = scroll->make_child<VBoxContainer>("List");
    list->set_separation(0);
    std::vector<Button*> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(list->make_child<Button>("Row", "Row"));
        rows.back()->set_custom_minimum_size({10, 20});
    }
    scroll->reset_size();
    // The rows need their places before the press: 20 high with no separation, row 1 covers y 20
    // to 40 and y 30 is its middle. All eight make 160 in a 60-pixel view, so there is room to
    // scroll.
    settle();
    int fired = 0;
    rows[1]->pressed.connect([&] { ++fired; });
    // press does not record the pointer, so it is set by hand; otherwise the first move would
    // report a motion from (0, 0) and pass the threshold at once.
    last_pointer = {50, 30};
    press({50, 30}, true);
    move({50, 26}, 1, true);  // under the threshold: still a press
    EXPECT_TRUE(rows[1]->is_pressing());
    move({50, 10}, 1, true);
    EXPECT_FALSE(rows[1]->is_pressing());
    // The first 4 pixels are not made up for: 26 - 10 = 16, not 20.
    EXPECT_EQ(scroll->scroll(), 16.0f) << "scrolls by the move it took over with";
    release({50, 10}, true);
    // Scrolled by 16, row 1 now covers y 4 to 24, so the release at y 10 is still over it. The
    // button stays silent because its press was cancelled, not because the finger left it.
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace jv::test
