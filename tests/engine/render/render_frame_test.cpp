// The frame flattening shared by both renderers, checked through the null renderer's record.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <map>
#include <optional>

#include "engine/render/camera_2d.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/viewport.hpp"
#include "support/test_env.hpp"

namespace jv {
namespace {

// Draws one filled rect of its colour.
class Box : public CanvasItem {
public:
    // White is the default because the recorded colour is a product: whatever tint the modulates
    // apply can then be read straight from the record.
    explicit Box(std::string name, Color c = {1, 1, 1, 1}) : CanvasItem(std::move(name)), color(c) {}
    Color color;
    // Counts calls of draw(), not frames, so a test can tell a reused draw list from a rebuilt
    // one.
    int draws = 0;

protected:
    void draw(Canvas& canvas) override {
        ++draws;
        canvas.draw_rect(Rect2(-4, -4, 8, 8), color);
    }
};

// Gives each test a 320 x 240 viewport over the headless tree that draws into a NullRenderer.
// Tests build nodes, step a frame and then read the renderer's commands; changes to the tree show
// up in that record after the next step.
class RenderFrameTest : public test::HeadlessTreeTest {
protected:
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        viewport = std::make_unique<Viewport>(tree(), &renderer, Vec2i{320, 240});
    }
    void TearDown() override {
        // The viewport was built on the tree, so it goes before the base class tears the tree
        // down.
        viewport.reset();
        HeadlessTreeTest::TearDown();
    }
    // Names of the items in drawing order.
    std::vector<std::string> order() {
        // One name per recorded command. Box records a single rect, so here an item appears once
        // for each time it is drawn in the frame.
        std::vector<std::string> out;
        for (const auto& c : renderer.commands()) out.push_back(c.item->name());
        return out;
    }
    // Declared before the viewport, which is given its address: members are destroyed in reverse
    // order, so the renderer outlives it.
    NullRenderer renderer;
    std::unique_ptr<Viewport> viewport;
};

TEST_F(RenderFrameTest, WalkerPassesInFrontOfAndBehindBuildingUnderAnotherParent) {
    auto* world = root()->make_child<CanvasItem>("World");
    // World and both of its groups are y-sorted, so Hall and Walker are compared with each other
    // by y although they have different parents.
    world->set_y_sort_enabled(true);
    auto* buildings = world->make_child<CanvasItem>("Buildings");
    buildings->set_y_sort_enabled(true);
    auto* agents = world->make_child<CanvasItem>("Agents");
    agents->set_y_sort_enabled(true);
    auto* hall = buildings->make_child<Box>("Hall");
    hall->set_position({100, 100});
    auto* walker = agents->make_child<Box>("Walker");
    // A child that is not y-sorted travels with its parent.
    auto* hat = walker->make_child<Box>("Hat");
    // With the walker at y 120 the hat sits at 70, above the hall's 100. It still draws after the
    // walker, because Walker itself does not sort its children.
    hat->set_position({0, -50});

    struct Case {
        float walker_y;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {80.0f, {"Walker", "Hat", "Hall"}},   // above (behind) the hall
        {120.0f, {"Hall", "Walker", "Hat"}},  // below (in front of) it
        {100.0f, {"Hall", "Walker", "Hat"}},  // same y: tree order, buildings come first
        {60.0f, {"Walker", "Hat", "Hall"}},
    };
    // The same nodes are moved between cases, so the order has to be worked out anew from the
    // current positions in each frame.
    for (const Case& c : cases) {
        walker->set_position({100, c.walker_y});
        step_frames(1);
        EXPECT_EQ(order(), c.expected) << "walker y " << c.walker_y;
    }
}

TEST_F(RenderFrameTest, ZIndexIsRelativeAndBeatsTreeOrder) {
    auto* a = root()->make_child<Box>("A");
    a->set_z_index(2);
    auto* a_child = a->make_child<Box>("AChild");
    a_child->set_z_index(-1);  // 2 - 1 = 1
    auto* b = root()->make_child<Box>("B");
    b->set_z_index(1);
    [[maybe_unused]] auto* c = root()->make_child<Box>("C");
    auto* abs = root()->make_child<Box>("Abs");
    abs->set_z_index(5);
    auto* abs_child = abs->make_child<Box>("AbsChild");
    // Without the relative flag the parent's 5 is not added, so this child ends at z 0.
    abs_child->set_z_as_relative(false);
    abs_child->set_z_index(0);
    step_frames(1);
    // The final z values are C 0, AbsChild 0, AChild 1, B 1, A 2 and Abs 5. Equal values fall back
    // to tree order, which puts C before AbsChild and AChild before B.
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "AbsChild", "AChild", "B", "A", "Abs"}));
}

TEST_F(RenderFrameTest, LayersDrawByNumberWhereverTheyAre) {
    auto* world = root()->make_child<Box>("World");
    // A plain Node between World and the layer: the layer must be found through it. Top also comes
    // before Hud in the tree, yet its number 12 draws it after Hud's 5.
    auto* deep = world->make_child<Node>("Holder");
    auto* top = deep->add_child(std::make_unique<CanvasLayer>("Top", 12));
    top->make_child<Box>("Card");
    auto* hud = root()->add_child(std::make_unique<CanvasLayer>("Hud", 5));
    hud->make_child<Box>("Bar");
    auto* hidden = root()->add_child(std::make_unique<CanvasLayer>("Hidden", 7));
    hidden->make_child<Box>("Gone");
    hidden->set_visible(false);
    step_frames(1);
    EXPECT_EQ(order(), (std::vector<std::string>{"World", "Bar", "Card"}));
    // World, outside any layer, is marked as lit, while the Hud layer's Bar is not.
    EXPECT_TRUE(renderer.commands()[0].lit);
    EXPECT_FALSE(renderer.commands()[1].lit);

    // A layer with a render target is drawn first, into its texture, whatever its number.
    TextureRef mini = Texture::from_image(Image(16, 16));
    auto* map = root()->add_child(std::make_unique<CanvasLayer>("Minimap", 50));
    map->set_render_target(mini);
    map->make_child<Box>("Dot");
    step_frames(1);
    EXPECT_EQ(order(), (std::vector<std::string>{"Dot", "World", "Bar", "Card"}));
    // The record names the texture a command draws into; null stands for drawing to the window.
    EXPECT_EQ(renderer.commands()[0].target, mini.get());
    EXPECT_EQ(renderer.commands()[1].target, nullptr);
}

TEST_F(RenderFrameTest, AKeptTargetIsDrawnOnlyWhenItsDrawingIsStale) {
    root()->make_child<Box>("World");
    TextureRef baked = Texture::from_image(Image(16, 16));
    auto* layer = root()->add_child(std::make_unique<CanvasLayer>("Baked", 0));
    layer->set_render_target(baked);
    layer->set_keep_target(true);
    layer->make_child<Box>("Inside");
    struct Case {
        const char* what;
        std::function<void()> before;
        bool drawn;
    };
    // Renderers made in turn in one place: each new one is a renderer the target was not drawn for.
    std::optional<NullRenderer> other;
    const NullRenderer* current = &renderer;
    // The viewport goes first because it draws with the old renderer. The optional then builds the
    // next one in the same storage, so on the second use the new renderer has the address of the
    // one before it, and comparing addresses would not tell them apart.
    auto use_new = [&] {
        viewport.reset();
        other.reset();
        other.emplace();
        current = &*other;
        viewport = std::make_unique<Viewport>(tree(), &*other, Vec2i{320, 240});
    };
    // The rows run in order and each starts from the state the previous one left. The stale mark
    // set while the layer is hidden must survive that frame, so that showing the layer draws the
    // target without another redraw_target.
    const Case cases[] = {
        {"its first frame", [] {}, true},
        {"a frame with nothing changed", [] {}, false},
        {"another quiet frame", [] {}, false},
        {"after redraw_target", [&] { layer->redraw_target(); }, true},
        {"hidden while stale: left for later", [&] { layer->redraw_target(); layer->set_visible(false); }, false},
        {"shown again", [&] { layer->set_visible(true); }, true},
        {"a new renderer", use_new, true},
        {"the new renderer's next frame", [] {}, false},
        {"another renderer where the last one was", use_new, true},
    };
    for (const Case& c : cases) {
        c.before();
        step_frames(1);
        const NullRenderer& r = *current;
        // Searches for a command aimed at the baked texture; finding one means the target was
        // drawn this frame.
        const auto& targets = std::find_if(r.commands().begin(), r.commands().end(),
                                           [&](const RecordedCommand& k) { return k.target == baked.get(); });
        EXPECT_EQ(targets != r.commands().end(), c.drawn) << c.what;
        // World is recorded last whether or not the target was drawn, so skipping the target does
        // not skip the window.
        EXPECT_EQ(r.commands().back().item->name(), "World") << c.what;
    }
    // `other` is local to this test and is destroyed when the body ends, so the reset in TearDown
    // would come too late.
    viewport.reset();  // before the renderer it draws with goes
}

TEST_F(RenderFrameTest, ModulateInheritsSelfModulateDoesNotAndHiddenSubtreesVanish) {
    auto* parent = root()->make_child<Box>("Parent", Color(1, 1, 1, 1));
    parent->set_modulate({0.5f, 1, 1, 1});
    parent->set_self_modulate({1, 0.5f, 1, 1});
    parent->set_position({10, 20});
    parent->set_scale({2, 2});
    auto* child = parent->make_child<Box>("Child", Color(1, 1, 1, 0.5f));
    child->set_position({5, 0});
    auto* hidden = parent->make_child<Box>("Hidden");
    hidden->make_child<Box>("UnderHidden");
    // UnderHidden is not hidden itself, so its absence from the order shows that hiding reaches
    // down the subtree.
    hidden->hide();
    step_frames(1);
    ASSERT_EQ(order(), (std::vector<std::string>{"Parent", "Child"}));
    // White times modulate (0.5, 1, 1) times self-modulate (1, 0.5, 1) gives (0.5, 0.5, 1). The
    // child takes over the 0.5 red but not the 0.5 green, and keeps its own alpha of 0.5.
    EXPECT_EQ(renderer.commands()[0].color, Color(0.5f, 0.5f, 1, 1));
    EXPECT_EQ(renderer.commands()[1].color, Color(0.5f, 1, 1, 0.5f));
    // The child's offset is scaled by its parent before the parent's position is added: 10 + 2 x 5
    // = 20 across and 20 + 0 down.
    EXPECT_EQ(renderer.commands()[1].xform.origin, Vec2(20, 20));
    EXPECT_EQ(renderer.commands()[1].xform.get_scale(), Vec2(2, 2));
}

TEST_F(RenderFrameTest, DrawListIsRetainedUntilRedrawQueued) {
    auto* box = root()->make_child<Box>("Box");
    // Three frames cost one draw() call, since the recorded list is reused. The single queued
    // redraw below adds one call over two frames, not two.
    step_frames(3);
    EXPECT_EQ(box->draws, 1);
    box->queue_redraw();
    step_frames(2);
    EXPECT_EQ(box->draws, 2);
}

TEST_F(RenderFrameTest, CameraMapsWorldToScreenAndLayersIgnoreIt) {
    auto* cam = root()->add_child(std::make_unique<Camera2D>("Cam"));
    cam->set_position({1000, 500});
    cam->set_zoom(2.0f);
    auto* thing = root()->make_child<Box>("Thing");
    thing->set_position({1010, 500});
    auto* ui = root()->add_child(std::make_unique<CanvasLayer>("Ui", 5));
    ui->make_child<Box>("Label")->set_position({3, 4});
    viewport->set_content_scale(2.0f);
    step_frames(1);
    ASSERT_EQ(order().size(), 2u);
    // The camera's position lands on the window centre (160, 120). The box is 10 units to its
    // right, which zoom 2 makes 20 pixels; the content scale does not enter here, or it would be
    // 40.
    EXPECT_EQ(renderer.commands()[0].xform.origin, Vec2(160 + 20, 120));
    // The layer ignores the camera and takes the content scale instead: (3, 4) x 2 = (6, 8).
    EXPECT_EQ(renderer.commands()[1].xform.origin, Vec2(6, 8));
    EXPECT_EQ(cam->screen_to_world({160, 120}), Vec2(1000, 500));
    // At zoom 2 the 320 x 240 window shows 160 x 120 world units, centred on (1000, 500), so the
    // corner is at (920, 440).
    EXPECT_EQ(cam->visible_rect(), Rect2(920, 440, 160, 120));
    // Moving the camera shows at once in its queries.
    cam->set_position({0, 0});
    // No frame is stepped after the move, so the query must use the camera's present position and
    // not the one last drawn.
    EXPECT_EQ(cam->world_to_screen({0, 0}), Vec2(160, 120));
}

TEST_F(RenderFrameTest, LightGroupsFollowSharedMaskBits) {
    auto* a = root()->make_child<Box>("A");  // mask 1 (default)
    auto* b = root()->make_child<Box>("B");
    b->set_light_mask(0b10);
    auto* both = root()->make_child<Box>("Both");
    both->set_light_mask(0b11);
    auto* none = root()->make_child<Box>("None");
    none->set_light_mask(0b100);
    auto* l1 = root()->add_child(std::make_unique<PointLight2D>("L1"));
    l1->set_cull_mask(0b01);
    auto* l2 = root()->add_child(std::make_unique<PointLight2D>("L2"));
    l2->set_cull_mask(0b10);
    auto* off = root()->add_child(std::make_unique<PointLight2D>("Off"));
    off->set_cull_mask(0b100);
    off->set_enabled(false);
    step_frames(1);
    // Off is disabled and so is left out of the frame's lights, although its mask matches that of
    // None.
    ASSERT_EQ(renderer.lights().size(), 2u);
    const auto& groups = renderer.light_groups();
    // Goes from an item to its first command, then to that command's light group, and collects the
    // lights which belong to the group. A negative group index means the item has no lights and
    // gives an empty list.
    auto lights_of = [&](const CanvasItem* item) {
        std::vector<std::string> names;
        int g = renderer.commands()[size_t(renderer.first_index_of(item))].light_group;
        if (g < 0) return names;
        for (const RenderLight& l : renderer.lights())
            if (RenderFrame::light_in_group(l, groups[size_t(g)])) names.push_back(l.light->name());
        return names;
    };
    EXPECT_EQ(lights_of(a), (std::vector<std::string>{"L1"}));
    EXPECT_EQ(lights_of(b), (std::vector<std::string>{"L2"}));
    EXPECT_EQ(lights_of(both), (std::vector<std::string>{"L1", "L2"}));
    EXPECT_TRUE(lights_of(none).empty());
    EXPECT_EQ(l1->light_mask(), 1u);
    b->set_light_mask(0xFFFFFFFF);
    // Light masks keep their low 20 bits; the higher ones are dropped on setting.
    EXPECT_EQ(b->light_mask(), 0xFFFFFu);
}

}  // namespace
}  // namespace jv

namespace jv {
namespace {

TEST_F(RenderFrameTest, ClipRectanglesNestInWindowPixelsAtTheInterfaceScale) {
    viewport->set_content_scale(2.0f);
    auto* hud = root()->add_child(std::make_unique<CanvasLayer>("Hud", 5));
    auto* outer = hud->make_child<Box>("Outer");
    outer->set_position({10, 10});
    // The rectangle is in the item's own coordinates. With position (10, 10) and scale 2 it
    // becomes (20, 20) with size 100 x 80 in window pixels.
    outer->set_clip(true, Rect2(0, 0, 50, 40));
    auto* inner = outer->make_child<Box>("Inner");
    inner->set_position({20, 20});
    inner->set_clip(true, Rect2(0, 0, 100, 100));
    auto* leaf = inner->make_child<Box>("Leaf");
    auto* free = hud->make_child<Box>("Free");
    (void)leaf;
    (void)free;
    step_frames(1);
    std::map<std::string, RecordedCommand> by_name;
    for (const auto& c : renderer.commands()) by_name[c.item->name()] = c;
    // Looking up an absent name in the map would insert an empty record, so the count is settled
    // before the lookups below.
    ASSERT_EQ(by_name.size(), 4u);
    EXPECT_TRUE(by_name["Outer"].clipped);
    EXPECT_EQ(by_name["Outer"].clip, Rect2i(20, 20, 100, 80));
    // The inner rectangle (60..260 on screen) is cut to the outer one (20..120).
    EXPECT_EQ(by_name["Leaf"].clip, Rect2i(60, 60, 60, 40));
    // A clip applies to the item's own drawing as well as to its children. Leaf sets none and gets
    // the combined rectangle of Inner and Outer.
    EXPECT_EQ(by_name["Inner"].clip, by_name["Leaf"].clip);
    EXPECT_FALSE(by_name["Free"].clipped);
}

}  // namespace
}  // namespace jv

namespace jv {
namespace {

// Draws its texture over a rect twice the texture's size (coordinates past the edge).
class Tiled : public CanvasItem {
public:
    Tiled(std::string name, TextureRef t) : CanvasItem(std::move(name)), texture(std::move(t)) {}
    TextureRef texture;

protected:
    void draw(Canvas& canvas) override {
        // The region is 8 x 8, so on the 4 x 4 textures used here the coordinates run to 2, where
        // clamping and repeating give different results.
        canvas.draw_texture_rect_region(texture, Rect2(0, 0, 8, 8), Rect2(0, 0, 8, 8));
    }
};

TEST_F(RenderFrameTest, TexturesClampUnlessSetToRepeatAndTheRecordCarriesTheMode) {
    TextureRef plain = Texture::from_image(Image(4, 4));
    TextureRef water = Texture::from_image(Image(4, 4));
    EXPECT_EQ(plain->wrap(), TextureWrap::CLAMP);
    // Clears the marks left by creation, so the flag checked after set_wrap can only come from the
    // mode change.
    water->clear_gpu_dirty();
    const uint64_t before = water->version();
    water->set_wrap(TextureWrap::REPEAT);
    EXPECT_TRUE(water->gpu_filter_dirty()) << "the GPU copy takes the new mode";
    EXPECT_GT(water->version(), before);
    water->clear_gpu_dirty();
    water->set_wrap(TextureWrap::REPEAT);
    EXPECT_FALSE(water->gpu_filter_dirty()) << "the same mode again changes nothing";

    root()->make_child<Tiled>("Plain", plain);
    root()->make_child<Tiled>("Water", water);
    step_frames(1);
    ASSERT_EQ(renderer.commands().size(), 2u);
    // Both items draw the same way, so the difference in the record comes from the mode set on the
    // texture.
    EXPECT_EQ(renderer.commands()[0].wrap, TextureWrap::CLAMP);
    EXPECT_EQ(renderer.commands()[1].wrap, TextureWrap::REPEAT);
    EXPECT_EQ(renderer.commands()[1].texture, water.get());
}

}  // namespace
}  // namespace jv
