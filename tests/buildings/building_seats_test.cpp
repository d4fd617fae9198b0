// Building drawing over a small set of pictures: seats and the seated, seating a picture on its
// footprint or on its feet, the roof row, look variants, the shadow outline, and the labels and
// colours of damaged or unusual data.

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/activity_icon.hpp"
#include "world/art_caches.hpp"
#include "agents/agent.hpp"
#include "buildings/building.hpp"
#include "buildings/building_drawing.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "tests/support/world_env.hpp"
#include "world/hd_art.hpp"
#include "world/tile_art.hpp"

namespace jv::test {
namespace {

using Record = BuildingArt::Record;

// A 32 by 20 picture in a 40 wide image (the 8 columns on the right are empty): columns 0 to 7 are
// opaque down to row 19, the others down to row 11.
Image legged_picture() {
    Image img(40, 20);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y <= (x < 8 ? 19 : 11); ++y) img.set_pixel(x, y, Color(0.3f, 0.6f, 0.2f, 1));
    return img;
}

// The footprint diamond of one cell around its centre: top, right, bottom, left.
constexpr std::array<Vec2, 4> ONE_CELL{Vec2(0, -8), Vec2(16, 0), Vec2(0, 8), Vec2(-16, 0)};

class BuildingArtFixture : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
        Paths::set_data_root_override(_root.path());
        clear_caches();
        auto def = [this](const char* id, Dictionary d) {
            d.set("id", id);
            db().buildings.set(id, d);
        };
        // A hall with front and back pictures and seats; seated pictures for "monk" only.
        def("seat_hall", {{"size", Array{2, 2}},
                          {"seat_spots", Array{Array{10, 30, "south-east"}, Array{50, 30, "north-west"}}},
                          {"seat_spots_hd", Array{Array{5, 15, "south-east"}}},
                          {"seat_spots_back", Array{Array{20, 25, "south-west"}}},
                          {"seat_spots_back_hd", Array{Array{6, 6, "north-east"}}}});
        solid("assets/buildings/seat_hall_lv1.png", 64, 40);
        solid("assets/buildings/seat_hall_lv1_back.png", 64, 40);
        solid("assets/buildings/seat_hall_lv1_open.png", 64, 40);
        for (const char* f : {"south-east", "south-west", "north-east", "north-west"})
            solid(String("assets/characters/monk_sit_") + f + ".png", 8, 12, 2);
        // A hall whose pictures have no back and no seats.
        def("front_hall", {{"size", Array{2, 2}}});
        solid("assets/buildings/front_hall_lv1.png", 64, 40);
        // A tree standing on its feet.
        def("feet_tree", {{"seat", "feet"}, {"trunk_drop", 3}});
        save(legged_picture(), "assets/buildings/feet_tree_lv1.png");
        // Look variants: three of its own, none plain; a plain one with variants; a single variant;
        // a shared set of two among the trees.
        def("var_shrine", {});
        def("var_plain", {});
        def("var_one", {});
        def("set_palm", {{"art_set", "palm"}});
        for (int n = 0; n < 3; ++n) solid("assets/buildings/var_shrine_lv1_" + std::to_string(n) + ".png", 32, 24);
        for (const char* f : {"lv1", "lv1_0", "lv1_1"}) solid(String("assets/buildings/var_plain_") + f + ".png", 32, 24);
        solid("assets/buildings/var_one_lv1_0.png", 32, 24);
        for (int n = 0; n < 2; ++n) solid("assets/trees/palm_" + std::to_string(n) + ".png", 32, 24);
        // Activity icons for the roof row (16 by 16), "study" left without a picture.
        for (const char* a : {"merit", "chant", "sleep"}) solid(String("assets/ui/activity/") + a + ".png", 16, 16);
    }
    void TearDown() override {
        clear_caches();
        Paths::set_data_root_override("");
        WorldTest::TearDown();
    }
    static void clear_caches() { ArtCaches::reset_all(); }
    // A picture opaque from row `top` down.
    void solid(const String& rel, int w, int h, int top = 0) {
        Image img(w, h);
        for (int y = top; y < h; ++y)
            for (int x = 0; x < w; ++x) img.set_pixel(x, y, Color(0.8f, 0.4f, 0.2f, 1));
        save(img, rel);
    }
    void save(const Image& img, const String& rel) {
        const String full = _root.file(rel);
        Files::make_dirs(full.substr(0, full.rfind('/')));
        ASSERT_TRUE(img.save_png(full));
    }
    // The textured draws of a canvas: the picture file's base name and where it landed.
    static std::vector<std::pair<String, Rect2>> pictures(const Canvas& c) {
        std::vector<std::pair<String, Rect2>> out;
        for (const CanvasCommand& cmd : c.commands()) {
            if (cmd.kind != CanvasCommandKind::TEXTURE_REGION || !cmd.texture) continue;
            const String& src = cmd.texture->source();
            if (src.size() < 4 || src.compare(src.size() - 4, 4, ".png") != 0) continue;  // text glyphs
            const size_t slash = src.rfind('/');
            out.emplace_back(src.substr(slash + 1, src.size() - slash - 5), cmd.rect);
        }
        return out;
    }
    static String shown(const Building& b) {
        const Record* r = BuildingDrawing::shown_picture(b);
        if (!r) return "none";
        const String& src = r->texture->source();
        return src.substr(src.rfind('/') + 1, src.size() - src.rfind('/') - 5);
    }
    TempDir _root;
};

// ---------------------------------------------------------------------------------------------
// Seats

TEST_F(BuildingArtFixture, SeatsFollowFacingMirrorAndBackPicture) {
    struct Seat {
        const char* picture;
        Vec2 feet;  // relative to the picture's corner
    };
    struct Case {
        const char* what;
        int facing;
        bool door;
        std::vector<String> seated;
        const char* building_picture;
        std::vector<Seat> seats;
    };
    const std::vector<Case> cases{
        {"front", 0, false, {"monk", "monk", "monk"}, "seat_hall_lv1",
         {{"monk_sit_south-east", {10, 30}}, {"monk_sit_north-west", {50, 30}}}},
        {"fewer seated than seats", 0, false, {"monk"}, "seat_hall_lv1", {{"monk_sit_south-east", {10, 30}}}},
        {"mirrored: x from the right, east and west swapped", 1, false, {"monk", "monk"}, "seat_hall_lv1",
         {{"monk_sit_south-west", {53, 30}}, {"monk_sit_north-east", {13, 30}}}},
        {"front with the door open", 0, true, {"monk"}, "seat_hall_lv1_open", {{"monk_sit_south-east", {10, 30}}}},
        {"back", 2, false, {"monk", "monk"}, "seat_hall_lv1_back", {{"monk_sit_south-west", {20, 25}}}},
        {"back ignores the open door", 2, true, {"monk"}, "seat_hall_lv1_back", {{"monk_sit_south-west", {20, 25}}}},
        {"back mirrored", 3, false, {"monk"}, "seat_hall_lv1_back", {{"monk_sit_south-east", {43, 25}}}},
        {"a missing seated picture is skipped", 0, false, {"nun", "monk"}, "seat_hall_lv1",
         {{"monk_sit_north-west", {50, 30}}}},
        {"a look that is not a name is skipped", 0, false, {"../monk", "monk"}, "seat_hall_lv1",
         {{"monk_sit_north-west", {50, 30}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Building b;
        b.setup("seat_hall", {3, 3}, c.facing);
        b.set_door_open(c.door);
        for (const String& look : c.seated) b.sit(look);
        const Record* pic = BuildingDrawing::shown_picture(b);
        ASSERT_NE(pic, nullptr);
        const Vec2 corner = BuildingDrawing::picture_corner(b, *pic);
        auto drawn = pictures(b.canvas());
        // The roof row's "merit" icon is drawn too; only the pictures count here.
        drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const auto& d) { return d.first == "merit"; }),
                    drawn.end());
        ASSERT_EQ(drawn.size(), 1 + c.seats.size());
        EXPECT_EQ(drawn[0].first, c.building_picture);
        for (size_t i = 0; i < c.seats.size(); ++i) {
            // An 8 by 12 seated picture opaque from row 2: its middle and lowest row on the seat.
            const Vec2 feet = corner + c.seats[i].feet;
            EXPECT_EQ(drawn[i + 1].first, c.seats[i].picture) << i;
            EXPECT_EQ(drawn[i + 1].second, Rect2(feet.x - 4, feet.y - 11, 8, 12)) << i;
        }
    }

    // Seats show only on a complete building that is not a ghost.
    Building site;
    site.setup("seat_hall", {3, 3});
    site.sit("monk");
    site.set_ghost(Building::Ghost::VALID);
    EXPECT_EQ(pictures(site.canvas()).size(), 1u);
}

TEST_F(BuildingArtFixture, SeatListByFacingAndPictureScale) {
    struct Case {
        const char* id;
        int facing;
        double scale;
        Variant first_x;
    };
    const Case cases[] = {
        {"seat_hall", 0, 1.0, 10}, {"seat_hall", 0, 0.5, 5},  {"seat_hall", 1, 0.5, 5},
        {"seat_hall", 2, 1.0, 20}, {"seat_hall", 3, 0.5, 6},
        {"front_hall", 2, 1.0, Variant()},  // no back picture and no seats
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.facing) + " " + std::to_string(c.scale));
        Building b;
        b.setup(c.id, {3, 3}, c.facing);
        Record pic;
        pic.scale = c.scale;
        const Array seats = BuildingDrawing::seat_list(b, pic);
        if (c.first_x.is_nil()) {
            EXPECT_TRUE(seats.empty());
            continue;
        }
        ASSERT_FALSE(seats.empty());
        EXPECT_EQ(seats[0].as_array()[0], c.first_x);
    }
    // A back picture's list falls back to the front one when the definition has none.
    db().buildings.get_dict("seat_hall").erase("seat_spots_back");
    Building b;
    b.setup("seat_hall", {3, 3}, 2);
    EXPECT_EQ(BuildingDrawing::seat_list(b, Record()).size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Seating a picture

TEST_F(BuildingArtFixture, SeatOnAndStandOnFeet) {
    const Record plain = BuildingArt::record_of(Texture::from_image(legged_picture()), 1);
    ASSERT_EQ(plain.rect, Rect2i(0, 0, 32, 20));
    ASSERT_EQ(plain.columns(), 40);
    Record dropped = plain;
    dropped.drop = 3;
    // A picture of one opaque column in the middle, short of the bottom corner.
    Image post(32, 20);
    for (int y = 0; y < 20; ++y) post.set_pixel(16, y, Color(1, 1, 1, 1));
    const Record single = BuildingArt::record_of(Texture::from_image(post), 1);
    struct Case {
        const char* what;
        const Record* art;
        bool mirrored;
        Vec2 corner;
    } cases[] = {
        // The left leg's lowest row meets the front outline near the left corner: row 19 at column
        // 0 sits at y 0.25, so the corner goes up to -20, above the bottom corner's -11.
        {"plain", &plain, false, {-16, -20}},
        // Mirrored, the used rectangle starts 8 columns in from the left of the flipped image.
        {"mirrored", &plain, true, {-24, -20}},
        {"with the high-resolution drop", &dropped, false, {-16, -17}},
        // One column, centred at x -0.5: the outline there is at 7.75, so the corner is at
        // floor(7.75 - 19.5) = -12, one above the bottom corner's -11.
        {"one column", &single, false, {-17, -12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildingArt::seat_on(*c.art, ONE_CELL, c.mirrored), c.corner);
    }
    // On its feet: the used rectangle centred, its lowest row 2 + trunk_drop below the centre.
    EXPECT_EQ(BuildingArt::stand_on_feet(plain, false, 0.0), Vec2(-16, -17));
    EXPECT_EQ(BuildingArt::stand_on_feet(plain, false, 3.0), Vec2(-16, -14));
    EXPECT_EQ(BuildingArt::stand_on_feet(plain, true, 3.0), Vec2(-24, -14));

    // A definition with "seat": "feet" draws that way, mirrored at odd facings.
    Building tree;
    tree.setup("feet_tree", {5, 5}, 1);
    ASSERT_NE(BuildingDrawing::shown_picture(tree), nullptr);
    EXPECT_EQ(BuildingDrawing::picture_corner(tree, *BuildingDrawing::shown_picture(tree)), Vec2(-24, -14));
    const auto drawn = pictures(tree.canvas());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].second, Rect2(-24, -14, 40, 20));
}

// ---------------------------------------------------------------------------------------------
// The roof row

TEST_F(BuildingArtFixture, RoofEntriesCountTheSeatedThenActivitiesInside) {
    Building hall, other;
    hall.setup("seat_hall", {3, 3});
    other.setup("front_hall", {8, 3});
    struct Person {
        const char* activity;
        bool elsewhere;  // listed in the hall but inside the other building
    };
    struct Case {
        const char* what;
        int seated;
        std::vector<Person> people;
        std::vector<std::pair<String, int>> row;
    };
    const std::vector<Case> cases{
        {"nobody", 0, {}, {}},
        {"seated only", 2, {}, {{"merit", 2}}},
        {"in the order first met",
         1,
         {{"study", false}, {"chant", false}, {"study", false}, {"sleep", false}},
         {{"merit", 1}, {"study", 2}, {"chant", 1}, {"sleep", 1}}},
        {"others' walkers and activities without an icon are left out",
         0,
         {{"chant", true}, {"dance", false}, {"", false}, {"chant", false}},
         {{"chant", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Agent>> people;
        for (int i = 0; i < c.seated; ++i) hall.sit("monk");
        for (const Person& p : c.people) {
            people.push_back(std::make_unique<Agent>());
            Agent& a = *people.back();
            a.set_activity(p.activity);
            if (p.elsewhere) {
                hall.enter(&a);
                a.go_inside(&other);
            } else {
                a.go_inside(&hall);
            }
        }
        EXPECT_EQ(BuildingDrawing::roof_entries(hall), c.row);
        for (auto& a : people) a->come_out();
        for (int i = 0; i < c.seated; ++i) hall.stand("monk");
        people.clear();
        ASSERT_TRUE(BuildingDrawing::roof_entries(hall).empty());
    }
}

TEST_F(BuildingArtFixture, RoofRowLaysNumbersRightOfTheirIcons) {
    // Each entry: icon, 1, number; entries 4 apart; the row centred on the middle.
    struct Case {
        std::vector<std::pair<float, float>> widths;  // icon, number
        float mid;
        std::vector<std::pair<float, float>> at;  // icon centre, number's left edge
    };
    const Case cases[] = {
        {{{16, 6}}, 0, {{-3.5f, 5.5f}}},
        {{{16, 6}, {16, 12}}, 0, {{-20, -11}, {7, 16}}},
        // 47 wide: an entry without an icon picture is its number alone.
        {{{16, 6}, {0, 6}, {8, 0}}, 10, {{-5.5f, 3.5f}, {13.5f, 14.5f}, {28.5f, 33.5f}}},
    };
    for (const Case& c : cases) {
        std::vector<BuildingDrawing::RoofSlot> slots;
        for (const auto& [icon, number] : c.widths) slots.push_back({icon, number});
        BuildingDrawing::lay_out_roof_row(slots, c.mid);
        for (size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_FLOAT_EQ(slots[i].icon_x, c.at[i].first) << i;
            EXPECT_FLOAT_EQ(slots[i].number_x, c.at[i].second) << i;
        }
        // Centred: the row's left edge and right edge are as far from the middle.
        const auto& last = slots.back();
        const float left = slots.front().icon_x - slots.front().icon_width * 0.5f;
        const float right = last.number_x + last.number_width;
        EXPECT_FLOAT_EQ(c.mid - left, right - c.mid);
    }

    // Drawn: two icons over the picture of a hall (64 wide, centred on x 0), 8 above its top.
    Building hall;
    hall.setup("seat_hall", {3, 3});
    hall.sit("monk");
    hall.sit("monk");
    Agent chanting;
    chanting.set_activity("chant");
    chanting.go_inside(&hall);
    const auto font = FontLibrary::body();
    const float w2 = font ? font->string_size("2", BuildingDrawing::ROOF_TEXT_SIZE).x : 0.0f;
    const float w1 = font ? font->string_size("1", BuildingDrawing::ROOF_TEXT_SIZE).x : 0.0f;
    std::vector<Rect2> icons;
    for (const auto& [name, rect] : pictures(hall.canvas()))
        if (name == "merit" || name == "chant") icons.push_back(rect);
    ASSERT_EQ(icons.size(), 2u);
    const float top = BuildingDrawing::top_y(hall);
    const float total = 16 + 1 + w2 + 4 + 16 + 1 + w1;
    EXPECT_NEAR(icons[0].position.x, std::round(-total * 0.5f), 0.51f);
    EXPECT_NEAR(icons[1].position.x - icons[0].position.x, 16 + 1 + w2 + 4, 1.01f);
    EXPECT_EQ(icons[0].position.y, top - 8 - 8);
    chanting.come_out();
}

// ---------------------------------------------------------------------------------------------
// Look variants

TEST_F(BuildingArtFixture, LookVariantsByNumberOrAnchor) {
    struct Case {
        const char* id;
        int variant;
        Vec2i anchor;
        String picture;
    };
    const Vec2i anchor{7, 11};
    const String by_cell = "var_shrine_lv1_" + std::to_string(TileArt::cell_hash(anchor) % 3);
    const Case cases[] = {
        {"var_shrine", 0, anchor, "var_shrine_lv1_0"},
        {"var_shrine", 2, anchor, "var_shrine_lv1_2"},
        {"var_shrine", 4, anchor, "var_shrine_lv1_1"},  // modulo the count
        {"var_shrine", -1, anchor, by_cell},
        {"var_plain", 1, anchor, "var_plain_lv1"},  // the plain picture is packaged
        {"var_one", 3, anchor, "var_one_lv1_0"},    // one variant: no pick, the first stands in
        {"set_palm", 3, anchor, "palm_1"},
        {"set_palm", -1, anchor, "palm_" + std::to_string(TileArt::cell_hash(anchor) % 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.variant));
        Building b;
        b.variant = c.variant;
        b.setup(c.id, c.anchor);
        EXPECT_EQ(shown(b), c.picture);
    }
    EXPECT_EQ(BuildingArt::variant_count("var_shrine"), 3);
    EXPECT_EQ(BuildingArt::variant_count("set_palm"), 2);
    EXPECT_EQ(BuildingArt::variant_count("front_hall"), 0);

    // Different anchors pick by their own cell.
    for (Vec2i at : {Vec2i{0, 0}, Vec2i{1, 0}, Vec2i{3, 9}}) {
        Building b;
        b.setup("var_shrine", at);
        EXPECT_EQ(shown(b), "var_shrine_lv1_" + std::to_string(TileArt::cell_hash(at) % 3)) << at.x << "," << at.y;
    }
}

// ---------------------------------------------------------------------------------------------
// Shadow

TEST_F(BuildingArtFixture, ShadowOutlines) {
    db().buildings.set("box_hut", Dictionary{{"id", "box_hut"}});
    db().buildings.set("yard", Dictionary{{"id", "yard"}, {"ground_art", true}});
    db().balance.set("construction_plan_fraction", 0.5);

    // A box of height 12 on one cell: the footprint drawn in to 80% and swept by (6, -0.48).
    Building box;
    box.setup("box_hut", {4, 4});
    const Vec2 at = box.position();
    const std::vector<Vec2> hull = box.shadow_polygon();
    ASSERT_EQ(hull.size(), 6u);  // two corners of the eight lie inside
    float x0 = 1e9f, x1 = -1e9f;
    for (const Vec2& p : hull) {
        EXPECT_EQ(p, Vec2(std::round(p.x), std::round(p.y))) << "snapped to whole pixels";
        x0 = std::min(x0, p.x - at.x), x1 = std::max(x1, p.x - at.x);
    }
    EXPECT_EQ(x0, -13.0f);  // the left corner at -12.8
    EXPECT_EQ(x1, 19.0f);   // the right corner at 12.8, swept by 6

    // A tree on its feet: a crown of 14 points around 0.7 of the sweep, 2 + trunk_drop down.
    Building tree;
    tree.setup("feet_tree", {6, 6});
    const std::vector<Vec2> crown = tree.shadow_polygon();
    ASSERT_EQ(crown.size(), 14u);
    const Record& pic = *BuildingDrawing::shown_picture(tree);
    const float top = -(BuildingDrawing::picture_corner(tree, pic).y + float(pic.rect.position.y));
    ASSERT_FLOAT_EQ(top, 14.0f);
    const Vec2 centre = tree.position() + Vec2(0.5f, -0.04f) * top * 0.7f + Vec2(0, 5);
    float left = 1e9f, right = -1e9f;
    for (const Vec2& p : crown) left = std::min(left, p.x), right = std::max(right, p.x);
    EXPECT_NEAR(left, centre.x - 0.45f * 32, 0.51f);
    EXPECT_NEAR(right, centre.x + 0.45f * 32, 0.51f);
    EXPECT_NEAR(crown[0].y, centre.y, 0.51f);

    // None for a ghost, for ground art when complete, and for a plan.
    Building ghost;
    ghost.setup("box_hut", {4, 4});
    ghost.set_ghost(Building::Ghost::VALID);
    EXPECT_TRUE(ghost.shadow_polygon().empty());
    Building yard;
    yard.setup("yard", {4, 4});
    EXPECT_TRUE(yard.shadow_polygon().empty());
    Building plan;
    plan.setup("box_hut", {4, 4});
    plan.total_days = 2;
    plan.set_work_left(plan.total_days * Building::work_hours_per_day());
    ASSERT_EQ(plan.stage(), Building::Stage::PLANNING);
    EXPECT_TRUE(plan.shadow_polygon().empty());
    yard.total_days = 2;
    yard.set_work_left(1);  // a yard being built casts the shadow of its rising box
    EXPECT_FALSE(yard.shadow_polygon().empty());
    EXPECT_TRUE(Building().shadow_polygon().empty());
}

// ---------------------------------------------------------------------------------------------
// Labels and damaged values

TEST_F(BuildingArtFixture, FloodLabelHasNoNumber) {
    Building b;
    b.setup("front_hall", {3, 3});
    b.set_out_of_use("flood");
    b.set_repair_hours(30);  // a flood never sets this; a stray value shows no number either
    const String before = TranslationServer::locale();
    for (const char* lang : {"th", "en"}) {
        SCOPED_TRACE(lang);
        TranslationServer::set_locale(lang);
        const String text = BuildingDrawing::label_text(b);
        EXPECT_EQ(text, TranslationServer::tr("BUILDING_OUT_FLOOD"));
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("0123456789{}"), String::npos) << text;
    }
    EXPECT_EQ(BuildingDrawing::look(b), Color(0.78f, 0.86f, 0.95f, 1.0f));
    TranslationServer::set_locale(before);
}

TEST_F(BuildingArtFixture, NonFiniteCleanlinessIsRefused) {
    Building b;
    b.setup("front_hall", {3, 3});
    b.set_cleanliness(42.5);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        log().clear();
        b.set_cleanliness(bad);
        EXPECT_EQ(b.cleanliness(), 42.5);
        EXPECT_EQ(log().count("Building: cleanliness"), 1);
    }
    b.set_cleanliness(120);
    EXPECT_EQ(b.cleanliness(), 100.0);
}

TEST_F(BuildingArtFixture, GroundColourOfTheWrongFormIsToldOnce) {
    struct Case {
        const char* id;
        Variant colour;
        Color fill;
        bool told;
    };
    const Color any = BuildingDrawing::zone_color("any");
    const Case cases[] = {
        {"g_hash", "#336699", Color::hex(0x336699), false}, {"g_bare", "a0B0c0", Color::hex(0xA0B0C0), false},
        {"g_word", "red", any, true},                         {"g_short", "#fff", any, true},
        {"g_long", "#1234567", any, true},                    {"g_number", 336699, any, true},
        {"g_sign", "#-12345", any, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        db().buildings.set(c.id, Dictionary{{"id", c.id}, {"ground_color", c.colour}});
        log().clear();
        Building b;
        b.setup(c.id, {3, 3});
        b.canvas();
        b.queue_redraw();
        const Canvas& canvas = b.canvas();
        ASSERT_FALSE(canvas.empty());
        EXPECT_EQ(canvas.commands()[0].color, c.fill);
        EXPECT_EQ(log().count("BuildingDrawing: \"ground_color\" of " + String(c.id)), c.told ? 1 : 0);
    }
}

}  // namespace
}  // namespace jv::test
