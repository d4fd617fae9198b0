// Layout: minimum sizes, boxes with expand and fill, separations, anchors, flow wrapping, grids,
// margins, scroll areas and hidden children, all headless.

#include <gtest/gtest.h>

#include <vector>

#include "engine/text/font.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/center_container.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/margin_container.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "ui_fixture.hpp"

namespace jv::test {
namespace {

// One child of a box case. The initialisers are positional and the defaults fill in the rest, so
// {{20, 10}} is a visible child that fills across; reordering the fields would change the meaning
// of the table below.
struct Kid {
    Vec2 min;
    int flags = SizeFlags::FILL;  // along the box
    // Weighs this child's share against the other expanding ones; it plays no part without the
    // expand flag.
    float ratio = 1.0f;
    bool visible = true;
    int cross_flags = SizeFlags::FILL;
};

// One row of the table. kids lists hidden children too while want leaves them out, so indices into
// want match the visible children and not kids.
struct BoxCase {
    const char* what;
    bool vertical;
    int separation;
    BoxAlignment align;
    Vec2 box;
    std::vector<Kid> kids;
    Vec2 want_min;
    std::vector<Rect2> want;  // visible children, in order
};

class LayoutTest : public UiTest {};

// A box's minimum is the sum of its children's along it plus the separations, and the largest
// across it. Expanding children divide the room left after separations and fixed children by
// ratio, but none drops below its minimum. Without an expanding child the free room stays empty
// and the alignment decides on which side.
TEST_F(LayoutTest, BoxesShareTheirLengthByMinimumExpandAndRatio) {
    const int E = SizeFlags::EXPAND_FILL, F = SizeFlags::FILL;
    // Some of the sums: one expanding child gets 100 - 2 * 2 - 20 - 20 = 56. Ratios 1 and 3 split
    // 100 into 25 and 75. Equal ratios would give 50 each, but the first child needs 70, so the
    // other gets 30. The centred column needs 20 + 10 + 20 = 50 of 100 and starts at 25; the end
    // aligned one needs 41 and starts at 59. A hidden child takes its separation away as well: 20
    // + 6 + 20 = 46.
    const BoxCase cases[] = {
        {"row at minimum, separation 4", false, 4, BoxAlignment::BEGIN, {200, 30},
         {{{20, 10}}, {{30, 20}}}, {54, 20}, {{0, 0, 20, 30}, {24, 0, 30, 30}}},
        {"one expands and takes the free width", false, 2, BoxAlignment::BEGIN, {100, 10},
         {{{20, 10}}, {{10, 10}, E}, {{20, 10}}}, {54, 10}, {{0, 0, 20, 10}, {22, 0, 56, 10}, {80, 0, 20, 10}}},
        {"ratios 1 and 3 share equally by ratio", false, 0, BoxAlignment::BEGIN, {100, 10},
         {{{0, 10}, E, 1}, {{0, 10}, E, 3}}, {0, 10}, {{0, 0, 25, 10}, {25, 0, 75, 10}}},
        {"a share below its minimum keeps the minimum", false, 0, BoxAlignment::BEGIN, {100, 10},
         {{{70, 10}, E, 1}, {{0, 10}, E, 1}}, {70, 10}, {{0, 0, 70, 10}, {70, 0, 30, 10}}},
        {"column, centre aligned", true, 10, BoxAlignment::CENTER, {50, 100},
         {{{10, 20}}, {{10, 20}}}, {10, 50}, {{0, 25, 50, 20}, {0, 55, 50, 20}}},
        {"column, end aligned", true, 1, BoxAlignment::END, {50, 100},
         {{{10, 20}}, {{10, 20}}}, {10, 41}, {{0, 59, 50, 20}, {0, 80, 50, 20}}},
        {"hidden children take no space", false, 6, BoxAlignment::BEGIN, {200, 10},
         {{{20, 10}}, {{50, 10}, F, 1, false}, {{20, 10}}}, {46, 10}, {{0, 0, 20, 10}, {26, 0, 20, 10}}},
        {"across: shrink centre and end", false, 0, BoxAlignment::BEGIN, {100, 30},
         {{{10, 10}, F, 1, true, SizeFlags::SHRINK_CENTER}, {{10, 10}, F, 1, true, SizeFlags::SHRINK_END}},
         {20, 10}, {{0, 10, 10, 10}, {10, 20, 10, 10}}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        Control* a = make_area(c.box);
        auto* box = a->add_child(std::make_unique<BoxContainer>("Box", c.vertical));
        box->set_separation(c.separation);
        box->set_alignment(c.align);
        std::vector<Control*> shown;
        for (const Kid& k : c.kids) {
            auto* kid = box->make_child<Control>("Kid");
            kid->set_custom_minimum_size(k.min);
            // Along and across swap with the direction: in a column the vertical flags share out
            // the length and the horizontal ones place the child across.
            kid->set_h_size_flags(c.vertical ? k.cross_flags : k.flags);
            kid->set_v_size_flags(c.vertical ? k.flags : k.cross_flags);
            kid->set_stretch_ratio(k.ratio);
            kid->set_visible(k.visible);
            if (k.visible) shown.push_back(kid);
        }
        // Makes the box as large as its area, so there is room beyond the minimum to share out.
        box->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        settle();
        EXPECT_EQ(box->minimum_size(), c.want_min);
        EXPECT_EQ(box->size(), c.box);
        // Has to hold before the loop, which indexes want by the position in shown.
        ASSERT_EQ(shown.size(), c.want.size());
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i]->rect(), c.want[i]) << "child " << i;
        // The deletion is deferred, and settling lets it happen before the next case builds its
        // own area.
        a->queue_free();
        settle();
    }
}

TEST_F(LayoutTest, AnchorsOffsetsAndGrowDirections) {
    struct Case {
        const char* what;
        LayoutPreset preset;
        float margin;
        Rect2 want;
    };
    // The child is 40 by 20 in a 400 by 300 parent. Top right with margin 4 puts its left edge at
    // 400 - 4 - 40 = 356; bottom centre with margin 6 gives x (400 - 40) / 2 = 180 and y 300 - 6 -
    // 20 = 274.
    const Case cases[] = {
        {"full rect", LayoutPreset::FULL_RECT, 0, {0, 0, 400, 300}},
        {"full rect with margin", LayoutPreset::FULL_RECT, 10, {10, 10, 380, 280}},
        {"top right grows left", LayoutPreset::TOP_RIGHT, 4, {356, 4, 40, 20}},
        {"centred", LayoutPreset::CENTER, 0, {180, 140, 40, 20}},
        {"bottom centre", LayoutPreset::CENTER_BOTTOM, 6, {180, 274, 40, 20}},
        {"top wide", LayoutPreset::TOP_WIDE, 0, {0, 0, 400, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Control* a = make_area({400, 300});
        auto* kid = a->make_child<Control>("Kid");
        kid->set_custom_minimum_size({40, 20});
        kid->set_anchors_and_offsets_preset(c.preset, c.margin);
        // Read without settling: anchors and offsets take effect at once, while containers wait
        // for the layout.
        EXPECT_EQ(kid->rect(), c.want);
        a->queue_free();
        settle();
    }

    // A badge pinned to its parent's top-right corner, and what a larger minimum does to it:
    // growing left keeps its right edge, growing both keeps its centre.
    Control* a = make_area({400, 300});
    auto* badge = a->make_child<Control>("Badge");
    badge->set_anchors_preset(LayoutPreset::TOP_RIGHT);
    // Both horizontal offsets count from the right edge of the parent, 400: the left side is at
    // 400 - 12 = 388 and the right at 400 - 2 = 398, 10 wide.
    badge->set_offset(Side::LEFT, -2 - 10);
    badge->set_offset(Side::RIGHT, -2);
    badge->set_offset(Side::TOP, -4);
    badge->set_offset(Side::BOTTOM, 6);
    badge->set_h_grow(GrowDirection::BEGIN);
    EXPECT_EQ(badge->rect(), Rect2(388, -4, 10, 10));
    badge->set_custom_minimum_size({16, 10});
    settle();
    // The minimum of 16 exceeds the 10 between the offsets. Growing towards the beginning keeps
    // the right edge at 398, so the left one moves to 398 - 16 = 382.
    EXPECT_EQ(badge->rect(), Rect2(382, -4, 16, 10));
    badge->set_h_grow(GrowDirection::BOTH);
    // The offsets still span 388 to 398 with the centre at 393, and half of 16 to the left of that
    // is 385.
    EXPECT_EQ(badge->rect(), Rect2(385, -4, 16, 10));
    // The parent resized: anchored children follow.
    a->set_custom_minimum_size({500, 300});
    a->reset_size();
    // The right edge moved by 100 and took the anchored badge along, from 385 to 485.
    EXPECT_EQ(badge->rect(), Rect2(485, -4, 16, 10));
}

TEST_F(LayoutTest, FlowWrapsOntoLinesAndAlignsThemAtTheEnd) {
    Control* a = make_area({100, 200});
    auto* flow = a->make_child<FlowContainer>("Flow");
    flow->add_theme_constant_override("h_separation", 4);
    flow->add_theme_constant_override("v_separation", 2);
    std::vector<Control*> kids;
    for (int i = 0; i < 5; ++i) {
        auto* k = flow->make_child<Control>("K");
        // The second child is taller than the rest, so the first line's height differs from its
        // other children's own.
        k->set_custom_minimum_size({30, i == 1 ? 14.0f : 10.0f});
        kids.push_back(k);
    }
    flow->set_anchors_and_offsets_preset(LayoutPreset::TOP_WIDE);
    settle();
    // 30 + 4 + 30 + 4 + 30 = 98 fits 100; the fourth wraps.
    EXPECT_EQ(flow->line_count(), 2);
    // A line is as high as its tallest child, 14, and the others are stretched to it. The next
    // line starts at 14 + 2 = 16.
    EXPECT_EQ(kids[2]->rect(), Rect2(68, 0, 30, 14));
    EXPECT_EQ(kids[3]->rect(), Rect2(0, 16, 30, 10));
    // The minimum width is that of the widest child, as everything may wrap. The height is for the
    // present two lines: 14 + 2 + 10 = 26.
    EXPECT_EQ(flow->minimum_size(), Vec2(30, 26));
    EXPECT_EQ(flow->size().y, 26.0f);

    flow->set_alignment(BoxAlignment::END);
    settle();
    // Each line is aligned by its own free room: the first has 100 - 98 = 2, the second 100 - (30
    // + 4 + 30) = 36, which puts its second child at 36 + 34 = 70.
    EXPECT_EQ(kids[0]->rect().position, Vec2(2, 0));
    EXPECT_EQ(kids[3]->rect().position, Vec2(36, 16));
    EXPECT_EQ(kids[4]->rect().position, Vec2(70, 16));

    // Narrower: one per line... of two.
    a->set_custom_minimum_size({64, 200});
    a->set_size({64, 200});
    settle();
    // Two children need 30 + 4 + 30 = 64, an exact fit, so five make lines of 2, 2 and 1.
    EXPECT_EQ(flow->line_count(), 3);
}

TEST_F(LayoutTest, GridMarginPanelAndCentre) {
    Control* a = make_area({300, 200});
    auto* grid = a->make_child<GridContainer>("Grid", 2);
    grid->add_theme_constant_override("h_separation", 10);
    grid->add_theme_constant_override("v_separation", 1);
    // In two columns, row by row: the widths are 50 and 20, the largest of each column, and the
    // row heights 12, 10 and 5. The last row has a single cell.
    const Vec2 mins[] = {{40, 10}, {20, 12}, {50, 8}, {10, 10}, {5, 5}};
    std::vector<Control*> cells;
    for (Vec2 m : mins) {
        auto* k = grid->make_child<Control>("C");
        k->set_custom_minimum_size(m);
        cells.push_back(k);
    }
    grid->reset_size();
    settle();
    EXPECT_EQ(grid->minimum_size(), Vec2(50 + 10 + 20, 12 + 1 + 10 + 1 + 5));
    // The second column starts at 50 + 10 = 60 and the second row at 12 + 1 = 13. The cell is
    // stretched from 10 to the column's 20.
    EXPECT_EQ(cells[3]->rect(), Rect2(60, 13, 20, 10));
    EXPECT_EQ(cells[4]->rect(), Rect2(0, 24, 50, 5));

    auto* margin = a->make_child<MarginContainer>("Margin");
    // The order is left, top, right, bottom: the width comes to 3 + 10 + 5 = 18 and the height to
    // 4 + 10 + 6 = 20.
    margin->set_margins(3, 4, 5, 6);
    auto* inner = margin->make_child<Control>("Inner");
    inner->set_custom_minimum_size({10, 10});
    margin->reset_size();
    settle();
    EXPECT_EQ(margin->size(), Vec2(18, 20));
    EXPECT_EQ(inner->rect(), Rect2(3, 4, 10, 10));

    auto* panel = a->make_child<PanelContainer>("Panel");
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_content_margin_all(7);
    panel->add_theme_stylebox_override("panel", style);
    auto* body = panel->make_child<Control>("Body");
    body->set_custom_minimum_size({20, 5});
    panel->reset_size();
    settle();
    // The style's content margin counts on both sides: 7 + 20 + 7 = 34 by 7 + 5 + 7 = 19.
    EXPECT_EQ(panel->size(), Vec2(34, 19));
    EXPECT_EQ(body->rect(), Rect2(7, 7, 20, 5));
    // Removing the override goes back to the theme's panel.
    panel->remove_theme_stylebox_override("panel");
    // Needs no settling, as the minimum is worked out afresh when asked for. It relies on the
    // theme's own panel having margins that give another size.
    EXPECT_NE(panel->minimum_size(), Vec2(34, 19));

    auto* centre = a->make_child<CenterContainer>("Centre");
    auto* dot = centre->make_child<Control>("Dot");
    dot->set_custom_minimum_size({10, 4});
    centre->set_custom_minimum_size({50, 50});
    centre->reset_size();
    settle();
    // Half of the free room goes before the child: (50 - 10) / 2 = 20 and (50 - 4) / 2 = 23.
    EXPECT_EQ(dot->rect(), Rect2(20, 23, 10, 4));
}

TEST_F(LayoutTest, AMinimumSizeChangeLaysTheTreeOutAgainAtTheEndOfTheFrame) {
    Control* a = make_area({300, 100});
    auto* row = a->make_child<HBoxContainer>("Row");
    row->set_separation(3);
    auto* label = row->make_child<Label>("Title", "Short");
    auto* value = row->make_child<Label>("Value", "12");
    label->set_h_size_flags(SizeFlags::EXPAND_FILL);
    row->set_anchors_and_offsets_preset(LayoutPreset::TOP_WIDE);
    settle();
    const float first_min = row->minimum_size().x;
    const float value_x = value->position().x;
    EXPECT_EQ(value_x + value->size().x, 300.0f) << "the expanding label pushes the value to the end";

    int resized = 0;
    // Connected after the first layout, so that one is not counted.
    value->resized.connect([&] { ++resized; });
    value->set_text("12345678");
    // The new minimum can be read at once, but the positions change only when the layout runs in
    // settle().
    EXPECT_GT(row->minimum_size().x, first_min);
    settle();
    EXPECT_LT(value->position().x, value_x);
    EXPECT_EQ(value->position().x + value->size().x, 300.0f);
    // The text change and the new layout together give a single resize, so listeners are not
    // called for states in between.
    EXPECT_EQ(resized, 1);

    // Hiding a child gives its room to the others.
    value->hide();
    settle();
    // The full 300 and not 297: the separation of 3 goes away with the hidden child.
    EXPECT_EQ(label->size().x, 300.0f);
    value->show();
    settle();
    EXPECT_LT(label->size().x, 300.0f);
}

TEST_F(LayoutTest, WrappedLabelsGrowTallerAndClippedOnesNeedNoWidth) {
    Control* a = make_area({400, 400});
    auto* col = a->make_child<VBoxContainer>("Col");
    auto* text = col->make_child<Label>("Text", "ชาวบ้านทำบุญที่วัดทุกวันพระ พระสงฆ์ในวัดนี้ตื่นแต่เช้า the monks wake early");
    text->set_autowrap(true);
    // Fixes the width and leaves the height free, so the column's height can only come from the
    // wrapped text.
    col->set_custom_minimum_size({154, 0});
    col->reset_size();
    settle();
    EXPECT_EQ(text->size().x, 154.0f);
    EXPECT_GE(text->line_count(), 3);
    const float one_line = text->theme_font().line_height(float(text->theme_font_size()));
    // At least three lines are expected; asking for 2.5 line heights leaves some slack for how
    // lines are spaced.
    EXPECT_GE(text->size().y, one_line * 2.5f);
    EXPECT_EQ(col->size().y, text->size().y);

    // Wrap only when exceeding: a short text keeps its own width under a limit.
    auto* tip = a->make_child<Label>("Tip", "Short");
    tip->set_autowrap(true);
    tip->set_wrap_width_limit(200);
    // The limit is an upper bound and not a wish: a short text asks for its one-line width, give
    // or take a pixel of rounding.
    EXPECT_NEAR(tip->minimum_size().x, tip->one_line_width(), 1.0f);
    // Sixty letters without a space offer no word boundary to wrap at, yet the minimum width still
    // has to respect the limit.
    tip->set_text(std::string(60, 'w') + " " + std::string(10, 'w'));
    EXPECT_LE(tip->minimum_size().x, 200.0f);

    auto* clipped = a->make_child<Label>("Clip", "A long project name that is cut");
    clipped->set_clip_text(true);
    // A label that may be cut asks for no width, so a long name cannot push its container wider.
    EXPECT_EQ(clipped->minimum_size().x, 0.0f);
    EXPECT_TRUE(clipped->clips());
}

TEST_F(LayoutTest, ScrollAreaClipsItsTallChildAndScrollsWithinRange) {
    Control* a = make_area({300, 300});
    auto* scroll = a->make_child<ScrollContainer>("Scroll");
    scroll->set_custom_minimum_size({100, 50});
    auto* list = scroll->make_child<VBoxContainer>("List");
    list->set_separation(0);
    for (int i = 0; i < 10; ++i) list->make_child<Control>("Row")->set_custom_minimum_size({10, 20});
    scroll->reset_size();
    settle();
    EXPECT_EQ(scroll->size(), Vec2(100, 50)) << "its height is the caller's";
    // The list gets the width of the area, 100, although its rows need 10, but keeps its full
    // height of 10 * 20 = 200.
    EXPECT_EQ(list->size(), Vec2(100, 200));
    EXPECT_TRUE(scroll->clips());
    EXPECT_EQ(scroll->clip_rect(), Rect2(0, 0, 100, 50));
    // The content's height less the visible height: 200 - 50 = 150.
    EXPECT_EQ(scroll->max_scroll(), 150.0f);
    scroll->set_scroll(30);
    // Scrolling moves the child at once, upwards by the offset, without waiting for a layout.
    EXPECT_EQ(list->position().y, -30.0f);
    scroll->set_scroll(1000);
    EXPECT_EQ(scroll->scroll(), 150.0f);
    // The area shows 150 to 200 of the list and row 0 lies at 0 to 20, so it has to scroll all the
    // way back.
    scroll->ensure_visible(static_cast<Control*>(list->child(0)));
    EXPECT_EQ(scroll->scroll(), 0.0f);
}

}  // namespace
}  // namespace jv::test
