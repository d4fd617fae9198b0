// The "interface" pages: every control of the interface kit in its states, with Thai and English
// text, in three panels. "interface" is drawn at interface scale 1.0 (720x480 window pixels),
// "interface_large" at 1.5 (1080x720): the same virtual layout, text rasterised at the larger size.
// The screenshot test reads regions at the virtual places noted here (times the scale), so keep
// them in step: panels at x 12, 250 and 488, y 12, 220 wide and 456 tall, content 8 pixels in,
// rows 6 pixels apart (buttons 28 high, fields 30); the Thai paragraph first in the middle panel,
// the scroll area at y 194..264 in the right one.

#include <string>

#include "engine/io/image.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/font_library.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text_edit.hpp"
#include "engine/ui/texture_rect.hpp"
#include "gallery_pages.hpp"

namespace jv {
namespace {

// Gives a 16x16 gold square with an 8x8 dark square in the middle: x and y both run 4 to 11, which
// leaves a gold border 4 pixels wide. NEAREST keeps those edges hard when the page is drawn at
// 1.5.
TextureRef icon_texture() {
    Image img(16, 16);
    img.fill(Palette::GOLD);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) img.set_pixel(x, y, Palette::ACCENT_DARK);
    return Texture::from_image(img, TextureFilter::NEAREST);
}

// Cells are 4 pixels square and coloured by the parity of x / 4 + y / 4: pixel (5, 2) gives 1 + 0,
// odd, so GREEN, and (5, 6) gives 1 + 1, even, so PAPER. The image is twice as wide as it is high,
// so stretching it out of proportion shows in the picture.
TextureRef checker_texture() {
    Image img(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) img.set_pixel(x, y, ((x / 4 + y / 4) % 2) ? Palette::GREEN : Palette::PAPER);
    return Texture::from_image(img, TextureFilter::NEAREST);
}

// Fixes only the minimum height; the width of 0 leaves the width to the column. It returns the
// same pointer with its own type, so a call such as set_disabled can follow directly.
template <class T>
T* row(Control* parent, T* c, float height) {
    c->set_custom_minimum_size({0, height});
    return c;
}

// Returns the inner column, not the panel, so whatever a caller adds is stacked downwards in the
// order of the calls. The three panels fit the 720x480 layout with equal margins: the last one
// ends at 488 + 220 = 708 and the height at 12 + 456 = 468, 12 short of each edge.
VBoxContainer* panel(Control* root, float x, const char* name) {
    auto* p = root->make_child<PanelContainer>(name);
    p->set_position({x, 12});
    p->set_custom_minimum_size({220, 456});
    p->reset_size();
    auto* col = p->make_child<VBoxContainer>("Column");
    col->set_separation(6);
    return col;
}

// The order of the calls fixes where each control lands. A 28 high row plus the gap of 6 moves the
// next one down 34, so "Pressed", the third, starts at 20 + 2 * 34 = 88. A row added or resized
// here shifts those below it.
void buttons_panel(Control* root) {
    VBoxContainer* col = panel(root, 12, "Buttons");
    row(col, col->make_child<Button>("Normal", "ทำบุญ Make merit"), 28);
    auto* hover = row(col, col->make_child<Button>("Hover", "ชี้ Hover"), 28);
    hover->_set_hovered(true);  // shown as if the pointer were over it
    auto* pressed = row(col, col->make_child<Button>("Pressed", "กดค้าง Pressed"), 28);
    // Toggle mode comes first because it lets a button stay down with no pointer holding it. The
    // no-signal setter then changes the state without notifying listeners.
    pressed->set_toggle_mode(true);
    pressed->set_pressed_no_signal(true);
    row(col, col->make_child<Button>("Disabled", "ปิดอยู่ Disabled"), 28)->set_disabled(true);
    auto* flat = row(col, col->make_child<Button>("Flat", "แบน Flat"), 28);
    flat->set_theme_type_variation("FlatButton");
    flat->set_text_alignment(TextAlign::LEFT);
    auto* icons = row(col, col->make_child<HBoxContainer>("Icons"), 28);
    icons->set_separation(6);
    auto icon = icon_texture();
    auto* only = icons->make_child<Button>("IconOnly");
    only->set_icon(icon);
    only->set_custom_minimum_size({30, 24});
    auto* both = icons->make_child<Button>("IconText", "ระฆัง Bell");
    both->set_icon(icon);
    // The text button takes what the row has left: 204 of content width, less 30 for the icon
    // button and 6 for the gap, gives 168.
    both->set_h_size_flags(SizeFlags::EXPAND_FILL);
    row(col, col->make_child<CheckBox>("On", "เปิด On"), 28)->set_pressed_no_signal(true);
    row(col, col->make_child<CheckBox>("Off", "ปิด Off"), 28);
    auto* opt = row(col, col->make_child<OptionButton>("Mode"), 28);
    opt->add_item("หน้าต่าง Windowed");
    opt->add_item("เต็มจอ Full screen");
    auto* slider = row(col, col->make_child<Slider>("Scale"), 16);
    // The range goes in before the value, so 100 is measured against 50..150 and the handle stands
    // halfway: (100 - 50) / (150 - 50) = 0.5.
    slider->set_range(50, 150, 5);
    slider->set_value_no_signal(100);
    row(col, col->make_child<ProgressBar>("Low"), 6)->set_value(0.3f);
    row(col, col->make_child<ProgressBar>("High"), 6)->set_value(0.8f);
    // No row() here: the height has to follow the number of wrapped lines. Being last in the
    // column, it can grow without moving another control.
    auto* wrapped = col->make_child<Button>("Wrapped", "ปุ่มนี้มีข้อความยาวจนต้องขึ้นบรรทัดใหม่ A long label wraps");
    wrapped->set_autowrap(true);
}

// Few rows here have a set height, so each control's place depends on how tall the text above it
// comes out. Only the paragraph's top is fixed by the panel alone, which is why it has to stay
// first.
void text_panel(Control* root) {
    VBoxContainer* col = panel(root, 250, "Text");
    auto* para = col->make_child<Label>("Paragraph",
                                        "ชาวบ้านทำบุญที่วัดทุกวันพระ พระสงฆ์ในวัดนี้ตื่นแต่เช้า the monks wake early "
                                        "เพื่อบิณฑบาตรอบหมู่บ้าน");
    // Thai puts no spaces between words, so this text shows line breaks inside a run of Thai as
    // well as at the spaces around the English.
    para->set_autowrap(true);
    auto* heading = col->make_child<Label>("Heading", "วัดป่าริมน้ำ Temple");
    heading->add_theme_font_override("font", FontLibrary::heading());
    heading->add_theme_font_size_override("font_size", 22);
    for (auto [name, text, align] : {std::tuple{"Left", "ซ้าย Left", TextAlign::LEFT},
                                     std::tuple{"Centre", "กลาง Centre", TextAlign::CENTER},
                                     std::tuple{"Right", "ขวา Right", TextAlign::RIGHT}})
        col->make_child<Label>(name, text)->set_horizontal_alignment(align);
    auto* clipped = col->make_child<Label>("Clipped", "ชื่อโครงการที่ยาวมากจนถูกตัด A very long project name");
    clipped->set_clip_text(true);
    auto* band = row(col, col->make_child<ColorRect>("Band", Palette::INK_SOFT), 30);
    auto* outlined = band->make_child<Label>("Outlined", "ขอบ Outline");
    outlined->add_theme_color_override("font_color", Palette::WHITE);
    outlined->add_theme_color_override("font_outline_color", Palette::INK);
    outlined->add_theme_constant_override("outline_size", 4);
    outlined->add_theme_font_size_override("font_size", 16);
    // A ColorRect is not a container and does not lay out its child, so the label is stretched
    // over the band by its anchors. Without this the centring below would have no band width to
    // work with.
    outlined->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    outlined->set_horizontal_alignment(TextAlign::CENTER);
    auto* shadowed = col->make_child<Label>("Shadow", "เงา Shadow");
    shadowed->add_theme_color_override("font_shadow_color", Palette::SHADOW.with_alpha(0.6f));
    auto* typing = col->make_child<Label>("Typing", "พิมพ์ทีละตัว Typing out");
    typing->set_visible_characters(9);
    col->make_child<HSeparator>("Rule");
    auto* grid = col->make_child<GridContainer>("Grid", 2);
    grid->add_theme_constant_override("h_separation", 10);
    grid->add_theme_constant_override("v_separation", 1);
    // The grid has two columns and fills them in the order of creation, so each pass makes one
    // row: key, then value. The expanding key pushes the value column to the right edge.
    for (auto [k, v] : {std::pair{"ผู้ใหญ่บ้าน Headman", "12"}, std::pair{"บุญ Merit", "1,250"}}) {
        grid->make_child<Label>("Key", k)->set_h_size_flags(SizeFlags::EXPAND_FILL);
        grid->make_child<Label>("Value", v)->set_horizontal_alignment(TextAlign::RIGHT);
    }
    auto* flow = col->make_child<FlowContainer>("Requests");
    flow->set_alignment(BoxAlignment::END);
    for (const char* t : {"▲", "▼", "ขอฝน Rain", "ทำบุญ Merit", "บวช Ordain"}) flow->make_child<Button>("Req", t);
    auto* tip = col->make_child<PanelContainer>("Tip");
    // The tooltip's look is put on an ordinary panel, so it shows in the column without any
    // pointer hovering.
    tip->set_theme_type_variation("TooltipPanel");
    tip->make_child<Label>("Text", "เคล็ดลับ Tooltip")->set_theme_type_variation("TooltipLabel");
}

// The heights above the scroll area decide where the screenshot test finds it: 20 + three fields
// of 30 + a note of 60 + four gaps of 6 = 194, and its own 70 ends it at 264. Change one of them
// and the noted place must change too.
void fields_panel(Control* root) {
    VBoxContainer* col = panel(root, 488, "Fields");
    row(col, col->make_child<LineEdit>("Empty"), 30)->set_placeholder("ชื่อวัด Temple name");
    auto* focused = row(col, col->make_child<LineEdit>("Focused"), 30);
    focused->set_text("วัดป่า Forest");
    focused->grab_focus();
    focused->set_caret(0);
    // size() counts UTF-8 bytes, not letters: six Thai code points of three bytes each give 18.
    // The select_all after it makes the final selection the whole text.
    focused->set_caret(std::string("วัดป่า").size());
    focused->select_all();
    auto* ro = row(col, col->make_child<LineEdit>("ReadOnly"), 30);
    ro->set_text("อ่านอย่างเดียว Read only");
    ro->set_editable(false);
    row(col, col->make_child<TextEdit>("Note"), 60)
        ->set_text("บันทึก: พระสงฆ์ตื่นแต่เช้า\nNotes wrap inside the field at its width");
    // The cast is unchecked, so it holds only while "Note" names the text field above and TextEdit
    // derives from LineEdit.
    static_cast<LineEdit*>(col->get_node("Note"))->set_caret(0);
    auto* scroll = row(col, col->make_child<ScrollContainer>("Scroll"), 70);
    auto* list = scroll->make_child<VBoxContainer>("List");
    list->set_separation(2);
    for (int i = 1; i <= 8; ++i)
        list->make_child<Label>("Row", "แถว " + std::to_string(i) + " Row " + std::to_string(i));
    // Deferred because the list has not been laid out while the page is being built, so there is
    // no scroll range yet. The eight rows overflow the 70 pixels as soon as a label is taller than
    // 7: (70 - 7 * 2) / 8 = 7.
    scroll->call_deferred([scroll] { scroll->set_scroll(12); });
    auto* pics = row(col, col->make_child<HBoxContainer>("Pictures"), 40);
    pics->set_separation(6);
    auto checker = checker_texture();
    // Each backing is (204 - 2 * 6) / 3 = 64 wide and 40 high, and the inset of 2 leaves 60x36 for
    // the picture. The 16x8 checker stays 16x8 when only centred, grows by 3.75 to 60x30 when its
    // aspect is kept, and fills 60x36 under SCALE.
    for (StretchMode m : {StretchMode::KEEP_CENTERED, StretchMode::KEEP_ASPECT_CENTERED, StretchMode::SCALE}) {
        auto* back = pics->make_child<ColorRect>("Back", Palette::EDGE_SOFT);
        back->set_h_size_flags(SizeFlags::EXPAND_FILL);
        auto* pic = back->make_child<TextureRect>("Pic", checker);
        pic->set_expand(true);
        pic->set_stretch_mode(m);
        pic->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT, 2);
    }
    auto* split = row(col, col->make_child<HBoxContainer>("Split"), 24);
    split->make_child<Label>("A", "ซ้าย");
    split->make_child<VSeparator>("Bar");
    split->make_child<Label>("B", "Right");
    row(col, col->make_child<ColorRect>("Dim", Palette::INK.with_alpha(0.35f)), 20);
}

// The scale is set before any control exists. Dividing the window by it gives the same layout for
// both pages: 1080 / 1.5 = 720. The returned node owns the whole tree; the raw pointers used while
// building only borrow from it.
std::unique_ptr<Node> build(Viewport& vp, float scale) {
    vp.set_content_scale(scale);
    vp.set_clear_color(Palette::PAPER_DARK);
    auto scene = std::make_unique<Node>("Interface");
    auto* layer = scene->add_child(std::make_unique<CanvasLayer>("Hud", 5));
    auto* root = layer->make_child<Control>("Root");
    // The root covers the whole screen, so it must not take the pointer events itself.
    root->set_mouse_filter(MouseFilter::IGNORE);
    root->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    buttons_panel(root);
    text_panel(root);
    fields_panel(root);
    return scene;
}

// The initialiser does the work: it runs at program start, so the pages are in the list when main
// looks one up. The second page is added only if the first add returns true. Four frames leave
// room for layout and the deferred scroll.
const bool registered =
    GalleryPages::add({"interface", "Interface kit", {720, 480}, 4, [](Viewport& vp) { return build(vp, 1.0f); }}) &&
    GalleryPages::add(
        {"interface_large", "Interface kit at 1.5", {1080, 720}, 4, [](Viewport& vp) { return build(vp, 1.5f); }});

}  // namespace
}  // namespace jv
