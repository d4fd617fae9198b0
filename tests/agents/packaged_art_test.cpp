// The packaged art: every picture the game names is there with its high-resolution twin, tiles
// fill the cell diamond, buildings sit on their footprints, and a founded temple with every
// building and figure draws without a single shape in place of a picture. Then the fallbacks:
// missing and broken pictures log once, count once and draw the shape.

#include <algorithm>
#include <filesystem>
#include <set>

#include "agents/agent.hpp"
#include "agents/character_art.hpp"
#include "buildings/building.hpp"
#include "buildings/building_art.hpp"
#include "buildings/road_drawing.hpp"
#include "buildings/building_drawing.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/art_fallbacks.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "tests/support/world_env.hpp"
#include "world/activity_icon.hpp"
#include "world/art_caches.hpp"
#include "world/hd_art.hpp"
#include "world/iso_grid.hpp"
#include "world/tile_art.hpp"

namespace jv::test {
namespace {

namespace fs = std::filesystem;

// The figure sets walkers are made with, and who among them is human (walks, sweeps, pays
// respect and sits in halls).
const char* const FIGURES[] = {"monk_young",     "luang_ta",       "temple_boy",    "villager_man",
                               "villager_woman", "villager_elder", "villager_youth", "village_child",
                               "temple_dog",     "temple_dog_puppy"};
// The sheets for walking, running, sweeping and paying respect and the seated pictures are asked
// for in these four directions only. South is asked for besides, as a still picture.
const char* const DIAGONALS[] = {"south-east", "south-west", "north-east", "north-west"};
// Resource and count icons of the interface, and the interface symbols besides the buildings'.
const char* const ICON_KINDS[] = {"funds",   "faith",   "food",      "monks", "calm",  "wan_phra", "request",
                                  "warning", "villagers", "boys",     "renown", "built", "village"};
const char* const SYMBOLS[] = {"upgrade", "sema", "gate"};
const char* const TILES[] = {"dirt", "dirt_road", "grass_1", "grass_2", "paddy"};
const char* const GROUND_TEXTURES[] = {"grass_tex_light", "grass_tex_dark", "grass_tex_mid", "road_tex",
                                       "water_tex"};
const char* const PROPS[] = {"props/sema",         "props/luk_nimit",   "props/luk_nimit_plain",
                             "props/sand_stupa",   "props/krathong",    "props/flame",
                             "props/rains_candle", "props/pha_pa_tree", "decor/klot",
                             "decor/funeral_wreath"};
const char* const VILLAGE_HOUSES[] = {"village_house_1", "village_house_2"};

// Searching backwards from position 0 can match only at the start, so this is a starts-with test
// that catches the dog and the puppy alike. A new animal whose name starts otherwise would count
// as human and be asked for sweep, wai and seated pictures.
bool is_human(const String& figure) { return figure.rfind("temple_dog", 0) != 0; }
// Who takes a seat in a hall: monks and grown villagers.
bool sits(const String& figure) { return is_human(figure) && figure != "temple_boy" && figure != "village_child"; }

// The footprint test undoes this name by cutting 17 characters of folder and 4 of extension, so a
// change of folder here must be made there too.
String building_picture(const String& name) { return "assets/buildings/" + name + ".png"; }

// Two lists meet in this fixture: named_pictures() comes from the game data and needs the services
// created first, while plain_pictures() comes from the folder on disk and works without them.
class PackagedArtTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The caches are reached through a static call and outlast a single test, so they are
        // emptied at both ends. Otherwise a picture or a miss remembered from an earlier test
        // could answer in this one.
        ArtCaches::reset_all();
    }
    void TearDown() override {
        ArtCaches::reset_all();
        WorldTest::TearDown();
    }
    static bool there(const String& rel) { return Files::exists(Paths::data_path(rel)); }

    // Every picture the game asks for by name, from the packaged data.
    std::vector<String> named_pictures() {
        std::vector<String> out;
        for (const String& id : building_ids()) {
            // A building with an art_set takes its finished look from two numbered tree pictures,
            // and one without it from its own _lv1 picture. The site picture and the interface
            // symbol are asked for in both cases.
            const Dictionary def = db().buildings.get_dict(id);
            const String set = def.get_string("art_set", "");
            if (!set.empty()) {
                out.push_back("assets/trees/" + set + "_0.png");
                out.push_back("assets/trees/" + set + "_1.png");
            } else {
                out.push_back(building_picture(id + "_lv1"));
            }
            out.push_back(building_picture(id + "_lv1_build"));
            // A missing upgrade_levels counts as 1, so only buildings that state 2 or more need a
            // second-level picture.
            if (def.get_int("upgrade_levels", 1) >= 2) {
                out.push_back(building_picture(id + "_lv2"));
                // The back picture is optional, but it must come in pairs: once level 1 has one,
                // level 2 is required to have one as well.
                if (there(building_picture(id + "_lv1_back"))) out.push_back(building_picture(id + "_lv2_back"));
            }
            // The loop stops before the last stage, because a building with all its stages built
            // is complete and shows the finished picture. A count of 3 asks for _stage1 and
            // _stage2, and a count of 1 asks for none.
            for (int n = 1; n < Building::stage_count(id); ++n)
                out.push_back(building_picture(id + "_stage" + std::to_string(n)));
            out.push_back("assets/ui/symbols/" + id + ".png");
        }
        for (const char* h : VILLAGE_HOUSES) out.push_back(building_picture(h));
        for (const char* t : TILES) out.push_back(String("assets/tiles/") + t + ".png");
        for (const char* t : GROUND_TEXTURES) out.push_back(String("assets/tiles/") + t + ".png");
        for (const Dictionary& v : villages())
            for (const Variant& f : v.get_array("paddy_fields")) {
                const Array r = f.as_array();
                // Entries 2 and 3 of a field give the size in the file name, so a field [5, 7, 3,
                // 2] needs paddy_field_3x2.png. Fields of equal size ask for the same file, and
                // the repeat is dropped at the end.
                out.push_back("assets/tiles/paddy_field_" + std::to_string(r.get_int(2)) + "x" +
                              std::to_string(r.get_int(3)) + ".png");
            }
        for (const char* p : PROPS) out.push_back(String("assets/") + p + ".png");
        for (const char* f : FIGURES) {
            const String name = f;
            out.push_back(CharacterArt::picture_path(name, "south"));
            for (const char* d : DIAGONALS) {
                out.push_back(CharacterArt::picture_path(name, d));
                out.push_back(CharacterArt::sheet_path(name, "walk", d));
                // The child is the one figure that needs a running sheet besides the walking one.
                if (name == "village_child") out.push_back(CharacterArt::sheet_path(name, "run", d));
                if (is_human(name)) {
                    out.push_back(CharacterArt::sheet_path(name, "sweep", d));
                    out.push_back(CharacterArt::sheet_path(name, "wai", d));
                    if (sits(name)) out.push_back(BuildingDrawing::seated_path(name, d));
                }
            }
        }
        const Dictionary portraits = db().balance.get_dict("portraits");
        for (const Variant& k : portraits.keys()) {
            const String key = k.as_string();
            // Keys that start with an underscore are not portraits and are passed over. The value
            // of any other key may be one name or a list of names, and values of other kinds add
            // nothing.
            if (key.rfind('_', 0) == 0) continue;
            const Variant& v = portraits.get(key);
            if (v.is_string()) out.push_back("assets/characters/" + v.as_string() + ".png");
            if (v.is_array())
                for (const Variant& p : v.as_array())
                    if (p.is_string()) out.push_back("assets/characters/" + p.as_string() + ".png");
        }
        for (const auto& e : ActivityIcon::PICTURES) out.push_back(ActivityIcon::path_of(e.activity));
        for (const char* k : ICON_KINDS) out.push_back(String("assets/ui/icons/") + k + ".png");
        for (const char* s : SYMBOLS) out.push_back(String("assets/ui/symbols/") + s + ".png");
        out.push_back("assets/ui/characters/luang_ta_calm.png");
        out.push_back("assets/ui/characters/luang_ta_happy.png");
        out.push_back("assets/ui/portraits/luang_ta.png");
        // Removing repeats works only on neighbours, so the list has to be sorted first. Without
        // repeats the size of the list is the number of different files, which the test on it
        // relies on.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    std::vector<String> building_ids() {
        std::vector<String> out;
        for (const Variant& k : db().buildings.keys()) out.push_back(k.as_string());
        return out;
    }

    std::vector<Dictionary> villages() {
        std::vector<Dictionary> out;
        for (const Variant& v : db().all_villages()) out.push_back(v.as_dict());
        return out;
    }

    // Every 1x picture under assets/ (the high-resolution folder left out), relative paths.
    static std::vector<String> plain_pictures() {
        std::vector<String> out;
        const fs::path root = fs::path(Paths::data_root()) / "assets";
        // The walk throws when the assets folder cannot be opened, so a wrong data root ends the
        // test with an error and not with an empty list.
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file() || e.path().extension() != ".png") continue;
            // The generic form has forward slashes on every platform, which the prefix comparisons
            // here and in the tests need.
            const String rel = fs::relative(e.path(), Paths::data_root()).generic_string();
            if (rel.rfind(HdArt::HD_DIR, 0) != 0) out.push_back(rel);
        }
        // The order of a directory walk is unspecified. Sorting makes failures come in the same
        // order on each run.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Checks names against files: the names come from the data, so a building or village added there
// without its pictures fails here before anyone sees it in the game.
TEST_F(PackagedArtTest, EveryNamedPictureIsPackaged) {
    create_services(root());
    std::vector<String> missing;
    const std::vector<String> names = named_pictures();
    for (const String& p : names)
        if (p.empty() || !there(p)) missing.push_back(p);
    // The misses are gathered and reported together, so one run shows the whole list of pictures
    // still to be made.
    String list;
    for (const String& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << names.size() << " pictures missing:" << list;
    // An empty or much shortened list would pass the check above without testing anything, and
    // this floor prevents that.
    EXPECT_GT(names.size(), 300u);
}

// Goes from files to files and needs no services. The first loop takes each ordinary picture to
// its twin, the second goes back from the twins, so neither folder can hold a leftover.
TEST_F(PackagedArtTest, EveryPictureHasItsTwinAtTwiceTheSizeWithinTheBudget) {
    const std::vector<String> plain = plain_pictures();
    ASSERT_GT(plain.size(), 100u);
    uintmax_t total = 0;
    for (const String& rel : plain) {
        // The twin keeps the path below ART_DIR and only the folder in front changes, so
        // tiles/dirt.png in one belongs to tiles/dirt.png in the other.
        const String twin = String(HdArt::HD_DIR) + rel.substr(std::char_traits<char>::length(HdArt::ART_DIR));
        const Image a = Image::load_png(Paths::data_path(rel));
        // This must come before the sizes are compared: two empty images would agree, since twice
        // zero is zero.
        ASSERT_FALSE(a.is_empty()) << rel << " does not decode";
        ASSERT_TRUE(there(twin)) << rel << " has no twin " << twin;
        const Image b = Image::load_png(Paths::data_path(twin));
        EXPECT_EQ(b.size(), a.size() * 2) << twin;
        for (const String& f : {rel, twin}) {
            const uintmax_t bytes = fs::file_size(Paths::data_path(f));
            // The limit for one file is 1 MiB, 1048576 bytes, and a file of exactly that size
            // already fails. The total below takes in both sizes of each picture.
            EXPECT_LT(bytes, 1u << 20) << f;
            total += bytes;
        }
    }
    // No twin without its ordinary picture.
    const fs::path hd = fs::path(Paths::data_root()) / "assets" / "hd";
    for (const auto& e : fs::recursive_directory_iterator(hd)) {
        // There is no test of the extension here, so any other file left in the high-resolution
        // folder needs a counterpart too.
        if (!e.is_regular_file()) continue;
        const String rel = fs::relative(e.path(), hd).generic_string();
        EXPECT_TRUE(there(String(HdArt::ART_DIR) + rel)) << "assets/hd/" << rel << " has no 1x picture";
    }
    EXPECT_LT(total, uintmax_t(10) << 20) << "all art together";
}

// Checks the shape of the art and not just its presence. Tiles are compared pixel by pixel with
// the diamond, then buildings are seated by BuildingArt and measured column by column against the
// lower edges of their footprint.
TEST_F(PackagedArtTest, TilesFillTheDiamondAndBuildingsSitOnTheirFootprints) {
    create_services(root());
    for (const char* t : TILES)
        for (int k : {1, 2}) {
            const String rel = String(k == 1 ? HdArt::ART_DIR : HdArt::HD_DIR) + "tiles/" + t + ".png";
            const Image img = Image::load_png(Paths::data_path(rel));
            // A fatal check, because the pixel loop compares against a diamond of exactly this
            // size: 32 by 16 for the ordinary tile and 64 by 32 for its twin.
            ASSERT_EQ(img.size(), Vec2i(32 * k, 16 * k)) << rel;
            // Wrong pixels are counted and reported once per picture. A pixel is wrong when it is
            // not fully opaque inside the diamond or is fully opaque outside it, and an alpha of
            // 254 counts as not opaque. In the twin each 2 by 2 block answers to one ordinary
            // pixel, so (37, 10) is judged as (18, 5).
            int wrong = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    wrong += (img.pixel_ptr(x, y)[3] == 255) != TileArt::in_diamond(x / k, y / k);
            EXPECT_EQ(wrong, 0) << rel;
        }

    // Each building picture is as wide as its footprint, and seated by the game's rule its lowest
    // opaque pixels rest on the footprint's lower edges (no gap of more than 2 pixels).
    std::vector<std::pair<String, Vec2i>> ids;
    for (const String& id : building_ids()) ids.push_back({id, Building::footprint_size(id, 0)});
    for (const char* h : VILLAGE_HOUSES) ids.push_back({h, Vec2i(2, 2)});
    // Longest names first, because the search below takes the first name that the picture's name
    // begins with. With "hall" ahead of "hall_large", the picture hall_large_lv1 would be measured
    // against the wrong footprint.
    std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    int checked = 0;
    for (const String& rel : plain_pictures()) {
        // An animation sheet holds several frames, so its width says nothing about the width of a
        // footprint.
        if (rel.rfind("assets/buildings/", 0) != 0 || rel.find("_anim") != String::npos) continue;
        // The road map's gate stands on a cell's edge, not seated on a footprint.
        if (rel == RoadDrawing::GATE_PICTURE) continue;
        // Cuts off the folder (17 characters) and ".png" (4): from assets/buildings/hut_lv1.png,
        // 28 characters long, the 7 of hut_lv1 remain.
        const String name = rel.substr(17, rel.size() - 21);
        auto it = std::find_if(ids.begin(), ids.end(), [&](const auto& e) { return name.rfind(e.first, 0) == 0; });
        // Fatal because the iterator is read on the next line, and the end iterator must not be.
        ASSERT_NE(it, ids.end()) << rel << " belongs to no building";
        const Vec2i s = it->second;
        const TextureRef tex = Texture::from_image(Image::load_png(Paths::data_path(rel)));
        // Each cell along either side adds half a tile, 16 pixels, to the width: one cell gives
        // 32, and a footprint of 2 by 3 gives 80.
        EXPECT_EQ(tex->width(), (s.x + s.y) * 16) << rel;
        const BuildingArt::Record r = BuildingArt::record_of(tex, 1);
        const Vec2i last = s - Vec2i(1, 1);
        // The middle of the footprint lies halfway between its first and last cell. For 2 by 3 the
        // last cell is (1, 2) and the middle is (0.5, 1).
        const Vec2 centre = IsoGrid::grid_to_world_f(Vec2(float(last.x) * 0.5f, float(last.y) * 0.5f));
        // The outline of the whole footprint is put together from one corner of each outermost
        // cell: top, right, bottom, left. Measuring from the middle makes it independent of where
        // the building stands.
        const std::array<Vec2, 4> base = {IsoGrid::cell_polygon({0, 0})[0] - centre,
                                          IsoGrid::cell_polygon({last.x, 0})[1] - centre,
                                          IsoGrid::cell_polygon(last)[2] - centre,
                                          IsoGrid::cell_polygon({0, last.y})[3] - centre};
        // The result is the place of the picture's top left corner in the same coordinates as the
        // outline, so column c and row b of the picture can be added to it directly.
        const Vec2 corner = BuildingArt::seat_on(r, base, false);
        const Vec2 L = base[3], B = base[2], R = base[1];
        float worst = 0;
        for (int c = 0; c < r.columns(); ++c) {
            const float X = corner.x + float(c) + 0.5f;
            // Columns within 2 pixels of the left and right corners are left out, as the footprint
            // runs to a point there.
            if (X < L.x + 2 || X > R.x - 2) continue;
            // Height of the lower edge under this column, by straight interpolation from the left
            // corner to the bottom one and on to the right. With L at (-16, 0) and B at (0, 8), X
            // = -8 gives 4.
            const float edge = X <= B.x ? L.y + (B.y - L.y) * (X - L.x) / (B.x - L.x)
                                        : B.y + (R.y - B.y) * (X - B.x) / (R.x - B.x);
            const int b = r.bottoms[size_t(c)];
            // The gap runs from the lower side of the lowest opaque pixel, hence the + 1, down to
            // the edge. With edge 4, corner.y -20 and b 21 it is 2, which just passes. A column
            // with no opaque pixel counts as 99 and fails, while a picture reaching below the edge
            // gives a negative gap and is accepted.
            worst = std::max(worst, b < 0 ? 99.0f : edge - (corner.y + float(b) + 1));
        }
        EXPECT_LE(worst, 2.0f) << rel << " floats above its footprint";
        ++checked;
    }
    // The loop skips some pictures, so this makes sure that enough were really measured.
    EXPECT_GT(checked, 40);
}

// A walker that only stands and shows its figure.
class Figure : public Agent {
public:
    // Empty, so the figure stays on the cell the test gives it.
    void advance(double) override {}
};

TEST_F(PackagedArtTest, FoundedTempleWithEveryBuildingAndFigureDrawsNoFallback) {
    // The whole play scene (ground, forest, villages, the HUD's icons and the sound it starts),
    // drawn frame by frame as the game draws it.
    NullRenderer renderer;
    // The viewport keeps a pointer to the renderer, which is therefore declared before it and
    // destroyed after it.
    Viewport vp(tree(), &renderer, {1280, 720});
    start_play();
    std::vector<Building*> placed;
    int x = 2;
    for (const String& id : building_ids()) {
        const Vec2i s = Building::footprint_size(id, 0);
        placed.push_back(place(id, {x, 40}, 0));
        // With all stages set as built, a staged building counts as complete and shows its
        // finished picture.
        placed.back()->set_stage_built(Building::stage_count(id));
        placed.push_back(place(id, {x, 40 + 6}, 1, 5.0));
        // A staged building shows each built stage on its way.
        for (int n = 1; n < Building::stage_count(id); ++n) {
            // The copies of one building stand six rows apart: the first at row 40, the second at
            // 46, then stage 1 at 52 and stage 2 at 58.
            placed.push_back(place(id, {x, 40 + 6 * (n + 1)}, 2));
            placed.back()->set_stage_built(n);
        }
        // The longer side plus one free column keeps neighbours apart whichever way a footprint
        // lies: 2 by 3 moves on by 4.
        x += std::max(s.x, s.y) + 1;
    }
    for (Building* b : placed) b->queue_redraw();
    int n = 0;
    for (const char* f : FIGURES) {
        auto a = std::make_unique<Figure>();
        a->set_grid_pos(Vec2(float(2 + n++), 62.0f));
        // The parent node takes ownership, and the plain pointer is only for use while the figure
        // stays in the tree.
        Agent* raw = world()->get_node("Entities/Agents")->add_child(std::move(a));
        raw->set_character_art(f);
        EXPECT_NE(raw->figure(), nullptr) << f;
    }
    // The textures are asked for and dropped. The play scene need not show each activity, and this
    // way a missing icon can still turn up in the counts below.
    for (const auto& e : ActivityIcon::PICTURES) ActivityIcon::texture_of(e.activity);
    step_frames(3);
    EXPECT_GT(renderer.frames(), 0);
    // A whole frame of pictures was drawn (few calls: the small pictures share the atlas).
    EXPECT_GT(renderer.commands().size(), 100u);
    EXPECT_GT(renderer.draw_calls(), 0);
    for (Building* b : placed) {
        // A complete temple yard lies on the ground and shows no picture.
        const bool on_ground = b->building_id() == "temple_yard" && b->is_complete();
        // Works in both directions: a complete yard must show no picture, and everything else must
        // show one.
        EXPECT_EQ(BuildingDrawing::shown_picture(*b) != nullptr, !on_ground)
            << b->building_id() << (b->is_complete() ? " complete" : " site");
        // Built sites animate their work: a sheet of frames beside the still picture.
        if (!b->is_complete() && Files::exists(Paths::data_path(
                                     "assets/buildings/" + b->building_id() + "_lv1_build_anim.png"))) {
            // Checked only where the sheet is packaged, since a site without one is allowed to
            // stand still.
            EXPECT_EQ(b->art()->site.frames, 4) << b->building_id();
        }
    }
    String things;
    for (const String& t : ArtFallbacks::things()) things += "\n  " + t;
    EXPECT_EQ(ArtFallbacks::count(), 0) << things;
    EXPECT_EQ(log().count("missing picture"), 0);
    // Sounds, villages and the ground are checked through the log, each by the words its messages
    // start with, as a count of picture fallbacks alone would not tell of them.
    EXPECT_EQ(log().count("Sound:"), 0) << "no missing or unreadable sound";
    EXPECT_EQ(log().count("VillageView:"), 0);
    EXPECT_EQ(log().count("Ground: missing"), 0);
}

// ---- fallbacks --------------------------------------------------------------------------------

class ArtFallbackTest : public WorldTest {
protected:
    // The order matters. The services are created while the data root is still the packaged one,
    // then the root moves to an empty temporary folder. From there on a picture exists only if the
    // test has written it, and the caches are emptied so that nothing found earlier is served.
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
        Paths::set_data_root_override(_root.path());
        ArtCaches::reset_all();
        // One cell with two upgrade levels: the second level lets a test see that a missing level
        // 2 picture is passed over quietly.
        db().buildings.set("pic_hut", Dictionary{{"id", "pic_hut"}, {"size", Array{1, 1}}, {"upgrade_levels", 2}});
        picture("assets/tiles/dirt.png", 32, 16);  // the plot under every site
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp. The temporary folder is a member and is still
        // there at this point, as the fixture is destroyed only after TearDown.
        ArtCaches::reset_all();
        Paths::set_data_root_override("");
        WorldTest::TearDown();
    }
    void write(const String& rel, const std::string& bytes) {
        const String full = _root.file(rel);
        Files::make_dirs(full.substr(0, full.rfind('/')));
        // A fatal check inside a helper leaves only the helper. The test itself goes on, with the
        // failure already recorded.
        ASSERT_TRUE(Files::write_atomic(full, std::string_view(bytes)));
    }
    void picture(const String& rel, int w, int h) {
        Image img(w, h);
        // Each pixel is opaque, so the whole rectangle counts as picture when the building is
        // seated.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.set_pixel(x, y, Color(0.8f, 0.4f, 0.2f, 1));
        const String full = _root.file(rel);
        Files::make_dirs(full.substr(0, full.rfind('/')));
        ASSERT_TRUE(img.save_png(full));
    }
    // True only if something was drawn and none of it came from a texture. An empty canvas is not
    // a box, so a building that draws nothing fails the check too.
    static bool draws_box(Building& b) {
        for (const CanvasCommand& cmd : b.canvas().commands())
            if (cmd.kind == CanvasCommandKind::TEXTURE_REGION) return false;
        return !b.canvas().commands().empty();
    }
    TempDir _root;
};

TEST_F(ArtFallbackTest, CompleteArtProbesOptionalPicturesQuietly) {
    // Only the finished and site pictures: no back, door, level-2 or sheet, and nothing is said.
    picture("assets/buildings/pic_hut_lv1.png", 32, 30);
    picture("assets/buildings/pic_hut_lv1_build.png", 32, 20);
    Building done, site;
    done.setup("pic_hut", {3, 3});
    // Work left is set before setup, so that the building is already a site when setup runs. The
    // other one has none and is finished.
    site.set_work_left(2.0);
    site.setup("pic_hut", {5, 3});
    EXPECT_NE(BuildingDrawing::shown_picture(done), nullptr);
    EXPECT_EQ(done.art()->back.empty() && done.art()->level2.empty() && done.art()->open.empty(), true);
    EXPECT_EQ(log().count("missing picture"), 0);
    EXPECT_EQ(ArtFallbacks::count(), 0);
}

TEST_F(ArtFallbackTest, MissingRequiredPicturesWarnOnceAndCountOnce) {
    // The finished picture is there, the site is not: the site draws its rising box.
    picture("assets/buildings/pic_hut_lv1.png", 32, 30);
    // Three sites one after another lack the same picture, so only the first may log and count it.
    // Each is gone before the next is made, which shows that the miss is remembered outside the
    // building.
    for (int k = 0; k < 3; ++k) {
        Building b;
        b.set_work_left(2.0);
        b.setup("pic_hut", {3 + k, 3});
        b.queue_redraw();
        EXPECT_EQ(BuildingDrawing::shown_picture(b), nullptr);
    }
    EXPECT_EQ(log().count("missing picture assets/buildings/pic_hut_lv1_build.png"), 1);
    EXPECT_EQ(ArtFallbacks::things(), std::vector<std::string>{"assets/buildings/pic_hut_lv1_build.png"});

    // A walker without its south picture keeps its placeholder: one more thing, once.
    EXPECT_EQ(CharacterArt::load("nobody"), nullptr);
    // The repeat must give the same answer without a second entry, so the count below is 2: the
    // site picture and this walker.
    EXPECT_EQ(CharacterArt::load("nobody"), nullptr);
    EXPECT_EQ(ArtFallbacks::count(), 2);
    EXPECT_TRUE(ArtFallbacks::has("assets/characters/nobody_south.png"));

    // A texture served the checker counts; the quiet lookup does not.
    EXPECT_EQ(TextureCache::find("assets/ui/none.png"), nullptr);
    EXPECT_EQ(ArtFallbacks::count(), 2);
    // The lookup by find has already logged the path. Clearing the log here means that a count of
    // 0 below proves the two loads added no line.
    log().clear();
    EXPECT_EQ(TextureCache::load("assets/ui/none.png"), TextureCache::fallback());
    EXPECT_EQ(TextureCache::load("assets/ui/none.png"), TextureCache::fallback());
    // Two loads add one to the earlier 2, as a path is counted once however often it is asked for.
    EXPECT_EQ(ArtFallbacks::count(), 3);
    EXPECT_EQ(log().count("missing picture assets/ui/none.png"), 0) << "logged once, at the first lookup";
}

TEST_F(ArtFallbackTest, BrokenPicturesLogOneLineAndDrawTheShape) {
    // A PNG cut short, and one that is no PNG at all: each read once, one line each, the box drawn.
    picture("assets/buildings/pic_hut_lv1.png", 32, 30);
    std::string bytes;
    // The bytes of a good picture are read back so that the first case can be its first half. That
    // half still has the PNG signature and fails later, while the second case fails from its first
    // byte.
    ASSERT_TRUE(Files::read_bytes(_root.file("assets/buildings/pic_hut_lv1.png"), bytes));
    struct Case {
        const char* id;
        std::string contents;
    } cases[] = {{"cut_hut", bytes.substr(0, bytes.size() / 2)}, {"junk_hut", "not a picture at all"}};
    for (const Case& c : cases) {
        // Each case has a building id of its own, so its art is looked up afresh and does not come
        // from pic_hut or from the case before.
        db().buildings.set(c.id, Dictionary{{"id", c.id}, {"size", Array{1, 1}}});
        const String rel = building_picture(String(c.id) + "_lv1");
        write(rel, c.contents);
        // The number of lines is taken before setup, so that only what this case adds is counted.
        const int lines = int(log().lines().size());
        Building a, b;
        a.setup(c.id, {3, 3});
        // The second building of the same id makes the check meaningful: both together may log one
        // line, so the broken file must not be reported again.
        b.setup(c.id, {4, 3});
        EXPECT_FALSE(a.art()->has_picture()) << c.id;
        EXPECT_TRUE(draws_box(a)) << c.id;
        EXPECT_EQ(int(log().lines().size()) - lines, 1) << c.id;
        EXPECT_TRUE(ArtFallbacks::has(rel)) << c.id;
    }
    EXPECT_EQ(ArtFallbacks::count(), 2);
}

}  // namespace
}  // namespace jv::test
