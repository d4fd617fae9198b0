// Map overlays: the toggle's cycle, the signals, the reading colours, the redraw limit, tags and
// the legends.

#include <gtest/gtest.h>

#include "engine/ui/control.hpp"
#include "tests/view/view_env.hpp"
#include "view/calm_overlay.hpp"
#include "world/calm_map.hpp"
#include "world/iso_grid.hpp"

namespace jv::test {
namespace {

// Switches the map overlay between its readings and checks what it announces, draws and writes on
// buildings. A mode change is announced at once, while drawing and tags are looked at only after a
// frame has passed. The last test assembles its world by hand, since the calm map must be gone
// before the map view is added.
class CalmOverlayTest : public ViewTest {
protected:
    CalmOverlay* overlay() { return node<CalmOverlay>("CalmOverlay"); }
};

TEST_F(CalmOverlayTest, TheToggleCyclesAndEveryModeIsAnnounced) {
    start();
    CalmOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    std::vector<String> modes;
    std::vector<bool> shown;
    auto a = bus()->overlay_mode_changed.connect([&](const String& m) { modes.push_back(m); });
    auto b = bus()->calm_overlay_visibility_changed.connect([&](bool v) { shown.push_back(v); });
    o->_toggle();
    o->_toggle();
    o->_toggle();
    // The cycle runs from off to calm, to clean and back to off; the visibility signal is false
    // only for the empty mode.
    EXPECT_EQ(modes, (std::vector<String>{"calm", "clean", ""}));
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
    o->set_mode("access");
    o->set_mode("access");  // the same again: announced again
    // Three toggles and two equal set_mode calls make five. The access reading is not part of the
    // cycle, and toggling from it leads to calm.
    EXPECT_EQ(modes.size(), 5u);
    o->_toggle();
    EXPECT_EQ(o->mode, "calm");
    // Without a cleanliness node the clean reading is skipped.
    o->cleanliness_path = "";
    o->_toggle();
    EXPECT_EQ(o->mode, "");
    a.disconnect();
    b.disconnect();
}

TEST_F(CalmOverlayTest, ReadingColours) {
    start();
    const double good = 60.0, bad = section("monk_practice").get_float("calm_bad");
    // A shortfall of 0.001 still counts as good, so rounding does not drop the colour. The lower
    // bound is inclusive: exactly bad is MID, 0.01 less is LOW.
    EXPECT_EQ(CalmOverlay::calm_color(good - 0.001, good), CalmOverlay::HIGH);
    EXPECT_EQ(CalmOverlay::calm_color(bad, good), CalmOverlay::MID);
    EXPECT_EQ(CalmOverlay::calm_color(bad - 0.01, good), CalmOverlay::LOW);
    EXPECT_EQ(CalmOverlay::clean_color(0), CalmOverlay::LOW);
    EXPECT_EQ(CalmOverlay::clean_color(50), CalmOverlay::MID);
    EXPECT_EQ(CalmOverlay::clean_color(100), CalmOverlay::HIGH);
    EXPECT_EQ(CalmOverlay::clean_color(140), CalmOverlay::HIGH);
    // Two cells wide and one high, this covers (2,3) and (3,3). The ring starts at the top corner
    // of the first, goes to the right and bottom corners of the second, and repeats its first
    // point to close.
    const std::vector<Vec2> ring = CalmOverlay::rect_outline(Rect2i(2, 3, 2, 1));
    ASSERT_EQ(ring.size(), 5u);
    EXPECT_EQ(ring.front(), ring.back());
    EXPECT_EQ(ring[0], IsoGrid::grid_to_world({2, 3}) + Vec2(0, -8));
    EXPECT_EQ(ring[1], IsoGrid::grid_to_world({3, 3}) + Vec2(16, 0));
    EXPECT_EQ(ring[2], IsoGrid::grid_to_world({3, 3}) + Vec2(0, 8));
}

TEST_F(CalmOverlayTest, RedrawsAreLimitedToFourASecond) {
    start();
    CalmOverlay* o = overlay();
    o->set_mode("calm");
    step_frames(1);
    const int first = o->redraws();
    EXPECT_EQ(first, 1);
    ASSERT_TRUE(o->calm_texture());
    // One texture pixel for each map cell.
    EXPECT_EQ(o->calm_texture()->size(), IsoGrid::map_size());
    bus()->calm_changed.emit();
    step_frames(2);
    bus()->calm_changed.emit();
    step_seconds(0.1);
    // Two changes have come in, but a quarter of a second has not passed since the first drawing.
    // Once it has, a single redraw serves both, and without a new change none follows.
    EXPECT_EQ(o->redraws(), first);
    step_seconds(0.2);
    EXPECT_EQ(o->redraws(), first + 1);
    step_seconds(0.5);
    EXPECT_EQ(o->redraws(), first + 1);
}

TEST_F(CalmOverlayTest, TheCleanReadingTagsBuildingsAndOffGivesTheirLabelsBack) {
    start();
    Building* restroom = place("restroom", {15, 17});
    CalmOverlay* o = overlay();
    o->set_mode("clean");
    step_frames(1);
    EXPECT_TRUE(restroom->map_tag());
    ASSERT_FALSE(o->tag_list().empty());
    EXPECT_EQ(o->tag_list()[0].text, "100%");
    EXPECT_TRUE(o->legend("clean")->is_visible());
    EXPECT_FALSE(o->legend("calm")->is_visible());
    o->set_mode("");
    // The label comes back inside set_mode itself; no frame is stepped before this check.
    EXPECT_FALSE(restroom->map_tag());
    EXPECT_FALSE(o->legend("clean")->is_visible());
}

TEST_F(CalmOverlayTest, TheAccessReadingTagsBuildingsWithoutAccess) {
    start();
    Building* restroom = place("restroom", {3, 3});
    restroom->set_has_access(false);
    CalmOverlay* o = overlay();
    o->set_mode("access");
    step_frames(1);
    EXPECT_TRUE(restroom->map_tag());
    bool tagged = false;
    // Other buildings may have tags too, so the whole list is searched for this one in the LOW
    // colour.
    for (const auto& t : o->tag_list()) tagged |= t.building == restroom && t.colour == CalmOverlay::LOW;
    EXPECT_TRUE(tagged);
}

TEST_F(CalmOverlayTest, WithoutACalmMapTheOverlayStaysOff) {
    start_services();
    auto scene = WorldScene::build();
    // Removed before MapView::add_to and before the scene enters the tree, so the overlay never
    // finds a calm map. It must log that once and refuse the mode requested later.
    scene->remove_child(scene->get_node("CalmMap"));
    MapView::add_to(scene.get());
    Node* w = root()->add_child(std::move(scene));
    step_frames(1);
    auto* o = w->get<CalmOverlay>("CalmOverlay");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(errors_with("CalmOverlay: no calm map"), 1);
    o->set_mode("calm");
    step_frames(2);
    EXPECT_EQ(o->mode, "");
    root()->remove_child(w);
}

}  // namespace
}  // namespace jv::test
