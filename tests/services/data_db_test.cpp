// The game data service on the small fixture data set.

#include <cstdlib>
#include <filesystem>

#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

// Runs the game data service on a writable copy of the fixture files and checks its tables, its
// lookups and the lines it logs. Files written or removed before start_services() shape the
// start-up; changes made later are seen when reload() or select_map() reads the files again. Tests
// clear the log before a step whose messages they check, so that lines from the start-up cannot
// satisfy them. The refusal tests also compare the state before and after, because a failed switch
// or reload has to leave the previous data in force.
class DataDBTest : public ServicesTest {
protected:
    // Keeps the order of the list, so one comparison checks both which records are present and how
    // they are sorted. Entries are expected to be dictionaries.
    Array ids(const Array& list) {
        Array out;
        for (const Variant& v : list) out.push_back(v.as_dict().get("id"));
        return out;
    }
};

TEST_F(DataDBTest, StartUpReadsEverythingAndPrintsItsCounts) {
    start_services();
    // The streamed part is evaluated only when the check fails, which is when errors() has a first
    // element to show.
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
    EXPECT_TRUE(log().contains("DataDB: loaded 3 buildings, 2 villages (+2 locked), 2 monk names, 2 traits, "
                               "3 festivals, 2 events, 15 balance sections, 6 strings"));
    // Services are nodes under the root, data first.
    EXPECT_EQ(root()->child(0)->name(), "DataDB");
    EXPECT_EQ(root()->child(1)->name(), "EventBus");
    EXPECT_EQ(root()->child(2)->name(), "GameClock");
    EXPECT_EQ(root()->child(3)->name(), "Resources");
    EXPECT_EQ(&db(), root()->get<DataDB>("DataDB"));

    EXPECT_EQ(db().map_id, "beta");
    // Applying the default map at start-up counts as the first generation, yet map_chosen stays
    // false until select_map() succeeds.
    EXPECT_EQ(db().map_generation, 1);
    EXPECT_FALSE(db().map_chosen);
    EXPECT_DOUBLE_EQ(db().second_trait_chance, 0.25);
    EXPECT_EQ(db().festival_settings.get_int("gather_hours"), 3);
    // The settings are what the file holds besides its record list; the records themselves are in
    // db().festivals.
    EXPECT_FALSE(db().festival_settings.has("festivals"));
    EXPECT_DOUBLE_EQ(db().event_settings.get_float("chance_per_day"), 0.1);
    EXPECT_TRUE(db().tutorial.has("lessons"));
    // The default map was applied over the balance; the routine keys were derived.
    EXPECT_EQ(db().balance.get_dict("map").get_cell("size"), Vec2i(64, 64));
    EXPECT_TRUE(db().balance.get_dict("start").get_bool("found"));
    EXPECT_EQ(db().balance.get_dict("start").get_int("merit_funds"), 500);
    EXPECT_EQ(db().balance.get_dict("alms").get_int("hour"), 6);
    EXPECT_EQ(TranslationServer::locale(), "th");
}

TEST_F(DataDBTest, GameLocaleChoosesTheStartingLanguage) {
    struct Case {
        const char* env;
        const char* locale;
    };
    for (Case c : {Case{"en", "en"}, Case{"", "th"}, Case{nullptr, "th"}}) {
        // A null pointer stands for an unset variable, which setenv() cannot express. Unset and
        // empty must both end in Thai.
        if (c.env)
            setenv("GAME_LOCALE", c.env, 1);
        else
            unsetenv("GAME_LOCALE");
        // A locale that no case expects, so the result can come only from start() and not from the
        // previous round.
        TranslationServer::set_locale("xx");
        // Used directly, without being added to the tree; start() alone is enough to choose the
        // language.
        DataDB local;
        local.start();
        EXPECT_EQ(TranslationServer::locale(), c.locale) << (c.env ? c.env : "(unset)");
    }
    setenv("GAME_LOCALE", "en", 1);
    start_services();
    EXPECT_EQ(TranslationServer::tr("MENU_NEW_GAME"), "New game");
}

TEST_F(DataDBTest, LocalisedNamesFallBack) {
    start_services();
    DataDB& d = db();
    struct Case {
        const char* locale;
        const char* id;
        const char* name;
        const char* short_name;
    };
    const Case cases[] = {
        {"th", "kuti", "กุฏิ", "กุฏิ"},          // English short name only: the Thai full name
        {"en", "kuti", "Monk's hut", "Hut"},
        {"th", "sala", "Sala", "ศาลา"},           // no Thai name: the English one
        {"en", "sala", "Sala", "Sala"},           // no English short name: the full name
        {"th", "well", "well", "well"},           // no names at all: the id
        {"th", "nowhere", "nowhere", "nowhere"},  // unknown building
    };
    for (const Case& c : cases) {
        // Set before the lookups because names follow the locale at the time of the call. The data
        // is loaded once for the whole table.
        TranslationServer::set_locale(c.locale);
        EXPECT_EQ(d.building_name(c.id), c.name) << c.locale << " " << c.id;
        EXPECT_EQ(d.building_short_name(c.id), c.short_name) << c.locale << " " << c.id;
    }
    // The region part does not matter: th_TH finds the same name as th.
    TranslationServer::set_locale("th_TH");
    EXPECT_EQ(d.building_name("kuti"), "กุฏิ");

    TranslationServer::set_locale("th");
    // The fallback runs from the current language to English, then to the id, and ends at a
    // question mark for a record that has nothing to show.
    EXPECT_EQ(d.village_name(d.village_data("ban_tha")), "Ban Tha");
    EXPECT_EQ(d.village_name(d.village_data("ban_khok")), "ban_khok");
    EXPECT_EQ(d.village_name(Dictionary()), "?");
    EXPECT_EQ(d.ceremony_text("consecration", "RITE_OPEN"), "เปิดพิธี");
    EXPECT_EQ(d.ceremony_text("consecration", "RITE_END"), "The rite ends");
    // An unknown ceremony key comes back as it is, so a gap shows up on screen instead of as blank
    // text.
    EXPECT_EQ(d.ceremony_text("consecration", "RITE_NONE"), "RITE_NONE");
    EXPECT_EQ(d.festival_text(d.festival("songkran"), "name"), "สงกรานต์");
    EXPECT_EQ(d.festival_text(d.festival("kathin"), "name"), "Kathin");
    // Festival texts end differently from names: with neither language present the answer is an
    // empty string, not the id.
    EXPECT_EQ(d.festival_text(d.festival("kathin"), "about"), "");
}

TEST_F(DataDBTest, LookupsAnswerWithDefaults) {
    start_services();
    DataDB& d = db();
    EXPECT_EQ(d.get_building("kuti").get_int("cost"), 120);
    EXPECT_EQ(d.building_size("kuti"), Vec2i(2, 2));
    EXPECT_EQ(d.building_size("well"), Vec2i(1, 1));
    log().clear();
    EXPECT_TRUE(d.get_building("pagoda").empty());
    EXPECT_TRUE(log().contains("DataDB: unknown building id 'pagoda'"));
    // An unknown building still has a footprint of one cell, so code that loops over or divides by
    // the size does not meet a zero.
    EXPECT_EQ(d.building_size("pagoda"), Vec2i(1, 1));

    EXPECT_EQ(d.event("flood").get_string("kind"), "crisis");
    EXPECT_TRUE(d.event("fire").empty());
    EXPECT_TRUE(d.festival("nope").empty());
    EXPECT_DOUBLE_EQ(d.trait_effect("diligent", "work"), 1.2);
    // A missing effect or trait answers 1.0, the neutral value for a factor, where 0.0 would wipe
    // out what it is multiplied with.
    EXPECT_DOUBLE_EQ(d.trait_effect("diligent", "faith"), 1.0);
    EXPECT_DOUBLE_EQ(d.trait_effect("lazy", "work"), 1.0);

    // Open villages come first and locked ones after them, which makes the two plus two counted at
    // start-up.
    EXPECT_EQ(ids(d.all_villages()), (Array{"ban_nong", "ban_tha", "ban_khok", "ban_pa"}));
    EXPECT_EQ(d.village_data("ban_pa").get_cell("cell"), Vec2i(2, 28));
    EXPECT_TRUE(d.village_data("ban_none").empty());

    // Day 5 of "hot": Songkran runs days 3 to 5; the one-day festival on day 3 is over.
    EXPECT_EQ(ids(d.festivals_on("hot", 5)), (Array{"songkran"}));
    EXPECT_EQ(ids(d.festivals_on("hot", 3)), (Array{"songkran", "wan_phra_yai"}));
    // One day past the end: a festival on days 3 to 5 includes both of those days and nothing
    // later.
    EXPECT_EQ(ids(d.festivals_on("hot", 6)), Array());
    // Day 3 matches two festivals by number, but the season has to match as well.
    EXPECT_EQ(ids(d.festivals_on("rains", 3)), Array());
}

TEST_F(DataDBTest, MapListsSortAndFilter) {
    start_services();
    // The plain list leaves out the proving map, and passing true brings it in. map_cards() is the
    // list that also has maps still to come, here hills.
    EXPECT_EQ(ids(db().maps()), (Array{"beta", "lake"}));
    EXPECT_EQ(ids(db().maps(true)), (Array{"proving", "beta", "lake"}));
    EXPECT_EQ(ids(db().map_cards()), (Array{"beta", "lake", "hills"}));

    TranslationServer::set_locale("th");
    // Fetched after the locale is set, because the entries carry text already chosen for the
    // current language. The Thai name is found, while the description falls back to English.
    Dictionary beta = db().maps()[0].as_dict();
    EXPECT_EQ(beta.get_string("name"), "เบตา");
    EXPECT_EQ(beta.get_string("about"), "The first valley.");
    EXPECT_EQ(beta.get("size"), Variant(Vec2i(64, 64)));
    EXPECT_EQ(beta.get("terrain"), Variant(Array{"forest"}));
    // Counts the villages that the map file itself names. None does not mean an empty map:
    // selecting beta gives all four villages of the villages file.
    EXPECT_EQ(beta.get_int("villages"), 0);
    Dictionary lake = db().maps()[1].as_dict();
    EXPECT_EQ(lake.get_int("villages"), 2);
    EXPECT_EQ(lake.get_string("about"), "");
    Dictionary hills = db().map_cards()[2].as_dict();
    EXPECT_TRUE(hills.get_bool("coming_soon"));
    // A map to come without a size reports zero by zero, so a card has to cope with that.
    EXPECT_EQ(hills.get("size"), Variant(Vec2i(0, 0)));
    EXPECT_EQ(hills.get_int("order"), 3);
}

TEST_F(DataDBTest, SelectMapMergesVillagesStartAndTerrain) {
    start_services();
    db().balance.get_dict("start").set("merit_funds", 1);  // play changed the live balance
    EXPECT_TRUE(db().select_map("lake"));
    EXPECT_TRUE(db().map_chosen);
    EXPECT_EQ(db().map_id, "lake");
    // One for the default map at start-up and one for this switch.
    EXPECT_EQ(db().map_generation, 2);
    // The two named villages are kept; the locked one whose unlock the map clears is open now.
    EXPECT_EQ(ids(db().villages), (Array{"ban_nong", "ban_khok"}));
    // ban_khok has moved to the open villages and ban_pa is not named by this map, so nothing
    // stays locked.
    EXPECT_TRUE(db().locked_villages.empty());
    EXPECT_EQ(db().village_data("ban_nong").get_int("faith"), 40);
    EXPECT_EQ(db().village_data("ban_nong").get_cell("cell"), Vec2i(4, 4));
    // Start: the map's keys win, the balance's other keys stay; the balance was read afresh.
    Dictionary start = db().balance.get_dict("start");
    // 900 is the map's own value. Neither the 1 written during play nor the 500 seen under the
    // default map survives the switch.
    EXPECT_EQ(start.get_int("merit_funds"), 900);
    EXPECT_EQ(start.get_int("monks"), 1);
    // No terrain in the map: balance terrain is gone although the balance file has one.
    EXPECT_FALSE(db().balance.has("terrain"));
    // The temple section follows the map in the same way as terrain: a map without one leaves it
    // empty, whatever the balance file says.
    EXPECT_TRUE(db().balance.get_dict("temple").empty());
    EXPECT_EQ(db().balance.get_dict("map").get_cell("size"), Vec2i(48, 40));
    EXPECT_EQ(db().balance.get_dict("meals").get("hours"), Variant(Array{8, 11}));
    // The villages file is untouched by the merge: back to beta gives all four again.
    EXPECT_TRUE(db().select_map("beta"));
    EXPECT_EQ(db().all_villages().size(), 4u);
    EXPECT_TRUE(log().errors().empty());
}

TEST_F(DataDBTest, SelectMapRefusalsChangeNothing) {
    // Four files that fail for different reasons: no content, JSON that is not an object, an id
    // that differs from the file name, and a name with a capital letter.
    write_data("data/maps/blank.json", "");
    write_data("data/maps/broken.json", "[1, 2]");
    write_data("data/maps/other.json", R"({"id": "lake", "name_en": "Other"})");
    write_data("data/maps/Upper.json", R"({"id": "Upper"})");
    start_services();
    Dictionary balance_before = db().balance;
    const int generation = db().map_generation;
    struct Case {
        const char* id;
        const char* error;
    };
    // An empty file is reported as unreadable. Ids with path parts or capitals and the empty id
    // get the same line as an unknown name, although Upper.json exists and its id matches.
    const Case cases[] = {
        {"hills", "DataDB: map hills is still to come"},
        {"blank", "DataDB: cannot read"},
        {"broken", "is not a JSON object"},
        {"other", "has id 'lake'"},
        {"nowhere", "DataDB: no map nowhere"},
        {"../data/maps/lake", "DataDB: no map ../data/maps/lake"},
        {"Upper", "DataDB: no map Upper"},
        {"", "DataDB: no map "},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so the expected line must come from this id.
        log().clear();
        EXPECT_FALSE(db().select_map(c.id)) << c.id;
        EXPECT_TRUE(log().contains(c.error)) << c.id;
        EXPECT_EQ(db().map_id, "beta") << c.id;
        EXPECT_FALSE(db().map_chosen) << c.id;
        EXPECT_EQ(db().map_generation, generation) << c.id;
        EXPECT_TRUE(db().balance.same_as(balance_before)) << c.id;
        EXPECT_EQ(db().all_villages().size(), 4u) << c.id;
    }
    // The listing skips the file whose id differs from its name, with a line saying so.
    log().clear();
    // The blank, broken and capitalised files do not appear in the listing either.
    EXPECT_EQ(ids(db().maps(true)), (Array{"proving", "beta", "lake"}));
    EXPECT_TRUE(log().contains("other.json has id 'lake'"));
}

TEST_F(DataDBTest, MissingDefaultMapKeepsTheBalanceFileKeys) {
    remove_data("data/maps/beta.json");
    start_services();
    EXPECT_EQ(db().map_id, "beta");
    // No map was applied, so the count has not begun, although map_id already holds the default's
    // name.
    EXPECT_EQ(db().map_generation, 0);
    // The balance file's own size; with beta applied it would be 64 x 64.
    EXPECT_EQ(db().balance.get_dict("map").get_cell("size"), Vec2i(32, 32));
    EXPECT_TRUE(db().balance.has("terrain"));
    EXPECT_FALSE(db().balance.get_dict("temple").empty());
}

TEST_F(DataDBTest, ReloadRereadsAndAnnounces) {
    start_services();
    int announced = 0;
    events().data_reloaded.connect([&] { ++announced; });
    // The replacement differs from the fixture in content and in number, so old buildings left
    // behind would show in the keys.
    write_data("data/buildings.json", R"({"buildings": [{"id": "ubosot", "name_en": "Ordination hall"}]})");
    write_data("data/traits.json", R"({"traits": [{"id": "calm"}]})");
    log().clear();
    EXPECT_TRUE(db().reload());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(db().buildings.keys(), (Array{"ubosot"}));
    EXPECT_EQ(db().traits.size(), 1u);
    // The new traits file does not give the chance. It has to fall to 0.0 instead of keeping the
    // 0.25 of the first load.
    EXPECT_DOUBLE_EQ(db().second_trait_chance, 0.0);
    EXPECT_EQ(db().monk_names.size(), 2u);  // re-read, not doubled
    EXPECT_EQ(db().festivals.size(), 3u);
    // The map is applied again on reload, which raises the generation as a switch does, but this
    // is not a choice by the player and map_chosen stays false.
    EXPECT_EQ(db().map_generation, 2);
    EXPECT_FALSE(db().map_chosen);
    EXPECT_TRUE(log().contains("DataDB: reloaded 1 buildings, 15 balance sections"));
}

TEST_F(DataDBTest, ReloadWithAnEmptyCoreFileKeepsEverything) {
    // Failing to read one of these four rejects the reload as a whole; no part of the new data is
    // taken over.
    for (const char* file : {"data/buildings.json", "data/balance.json", "data/villages.json", "data/maps/beta.json"}) {
        SCOPED_TRACE(file);
        // Emptied before the start, so the data to be kept is what a start without this file
        // gives. The reload must refuse even then, and must not announce anything.
        write_data(file, "");
        start_services();
        int announced = 0;
        events().data_reloaded.connect([&] { ++announced; });
        Dictionary buildings = db().buildings, balance = db().balance;
        Array villages = db().villages;
        // Read here instead of being written as a number, because a start without a usable default
        // map leaves it at 0.
        const int generation = db().map_generation;
        log().clear();
        EXPECT_FALSE(db().reload());
        EXPECT_TRUE(log().contains("DataDB: reload failed, keeping the previous data"));
        EXPECT_EQ(announced, 0);
        EXPECT_TRUE(db().buildings.same_as(buildings));
        EXPECT_TRUE(db().balance.same_as(balance));
        EXPECT_TRUE(db().villages.same_as(villages));
        EXPECT_EQ(db().map_generation, generation);
        root()->get_node("DataDB")->queue_free();
        root()->get_node("EventBus")->queue_free();
        // queue_free() puts the removal off, so a frame has to pass before the next round starts
        // services under the same names.
        step_frames(1);
        // Puts the fixture's file back so the next round fails on its own file alone. The emptied
        // file is still there, and without overwrite_existing copy_file() would report an error.
        std::filesystem::copy_file(fixture_root() + "/" + file, data_root() + "/" + file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(DataDBTest, ReloadKeepsTheFoundingWrittenDuringPlay) {
    start_services();
    // Writes through this dictionary reach the live balance, as founding the temple in play would
    // do.
    Dictionary temple = db().balance.get_dict("temple");
    temple.set("gate", Array{30, 10});
    temple.set("gate_dir", Array{0, 1});
    temple.set("temple_road", Array{Array{30, 11}, Array{30, 14}});
    db().balance.get_dict("start").set("camp_cell", Array{31, 15});
    EXPECT_TRUE(db().reload());
    // Fetched again because the reload builds the balance anew from the files; what was written in
    // play must have been carried over into the new one.
    Dictionary after = db().balance.get_dict("temple");
    EXPECT_EQ(after.get_cell("gate"), Vec2i(30, 10));
    EXPECT_EQ(after.get_cell("gate_dir"), Vec2i(0, 1));
    EXPECT_EQ(after.get_array("temple_road").size(), 2u);
    EXPECT_TRUE(after.has("main_road"));  // the rest comes from the map again
    EXPECT_EQ(db().balance.get_dict("start").get_cell("camp_cell"), Vec2i(31, 15));
    EXPECT_TRUE(db().balance.get_dict("start").get_bool("found"));
}

TEST_F(DataDBTest, BadRecordsAreSkippedWithTheirLines) {
    write_data("data/buildings.json", R"({"buildings": [
        {"id": "kuti", "cost": 1}, 7, {"name_en": "no id"}, {"id": "../etc"}, {"id": "Hall"}, {"id": 5},
        {"id": "flat", "size": [0, 3]}, {"id": "kuti", "cost": 2}, {"id": "neg", "size": [-2, 0.5]}]})");
    write_data("data/villages.json", R"({"villages": [{"id": "a", "cell": [1, 1]}, {"id": "b"}, "c"]})");
    write_data("data/monk_names.json", R"({"names": [{"chaya_en": "x"}, {"chaya_th": "y"}]})");
    write_data("data/traits.json", R"({"traits": [{"id": "t", "effects": {"a": 2}}, {}, {"id": "t", "effects": {}}]})");
    write_data("data/festivals.json", R"({"festivals": [{"id": "f"}, {"id": "g", "season": "hot"}]})");
    write_data("data/events.json", R"({"events": [{"id": "e"}, {"id": "k", "kind": "event"}]})");
    start_services();
    const String dir = data_root() + "/data/";
    // The five are the number 7, the entry without an id, the id with a path in it, the
    // capitalised id and the numeric id.
    EXPECT_EQ(log().count("DataDB: invalid building entry in " + dir + "buildings.json"), 5);
    EXPECT_TRUE(log().contains("DataDB: duplicate building id 'kuti'"));
    EXPECT_EQ(db().buildings.keys(), (Array{"flat", "kuti", "neg"}));
    EXPECT_EQ(db().get_building("kuti").get_int("cost"), 2);
    // Each side is raised to one cell by itself: [0, 3] becomes 1 x 3 and [-2, 0.5] becomes 1 x 1.
    // Both buildings are kept, with one line logged for each.
    EXPECT_EQ(db().building_size("flat"), Vec2i(1, 3));
    EXPECT_EQ(db().building_size("neg"), Vec2i(1, 1));
    EXPECT_EQ(log().count("has a size below one cell"), 2);
    // Village b has no cell and the third entry is not an object.
    EXPECT_EQ(log().count("DataDB: invalid village entry in " + dir + "villages.json"), 2);
    EXPECT_EQ(db().villages.size(), 1u);
    // A Thai name is required; the entry that has just the English one is dropped.
    EXPECT_EQ(log().count("DataDB: invalid monk name in "), 1);
    EXPECT_EQ(db().monk_names.size(), 1u);
    EXPECT_EQ(log().count("DataDB: invalid trait in "), 1);
    EXPECT_DOUBLE_EQ(db().trait_effect("t", "a"), 1.0);  // the later record replaced the earlier
    // Festival f has no season, so no day could be found for it.
    EXPECT_EQ(log().count("DataDB: invalid festival in "), 1);
    // Event e has no kind.
    EXPECT_EQ(log().count("DataDB: invalid event in "), 1);
    EXPECT_EQ(db().events.size(), 1u);
}

TEST_F(DataDBTest, FestivalSceneHoursThatAreNoHourOfTheDayAreLogged) {
    write_data("data/festivals.json", R"({"festivals": [{"id": "f", "season": "hot", "scenes": [
        {"kind": "wian_thian", "hour": 19, "gather_hour": 18}, {"kind": "alms_line", "hour": 24},
        {"kind": "krathong", "hour": 7.5, "gather_hour": -1}, {"kind": "monk_assembly", "hour": "noon"}]}]})");
    start_services();
    // Hour 24, hour 7.5, gather_hour -1 and the text "noon". The krathong scene accounts for two
    // of these lines; 19 and 18 pass, since hours are whole numbers from 0 to 23.
    EXPECT_EQ(log().count("which is not an hour of the day"), 4);
    EXPECT_TRUE(log().contains("festival 'f' scene 'alms_line' has hour 24"));
    // The faults are logged, but the festival stays in the data.
    EXPECT_EQ(db().festivals.size(), 1u);
}

TEST_F(DataDBTest, PaintRectBuildingsLargerThanOneCellAreLogged) {
    write_data("data/buildings.json", R"({"buildings": [
        {"id": "yard", "size": [1, 1], "paint_rect": true}, {"id": "plain", "paint_rect": true},
        {"id": "pond", "size": [2, 2], "paint_rect": true}, {"id": "hall", "size": [3, 3]}]})");
    start_services();
    // Just the pond: yard is 1 x 1, plain has no size and counts as 1 x 1, and hall is larger but
    // does not ask for paint_rect.
    EXPECT_EQ(log().count("has \"paint_rect\" but is not 1x1"), 1);
    EXPECT_TRUE(log().contains("building 'pond' has \"paint_rect\""));
}

TEST_F(DataDBTest, UnreadableFilesGiveEmptyData) {
    write_data("data/traits.json", "{ not json");
    write_data("data/quests.json", "[]");
    remove_data("data/events.json");
    start_services();
    EXPECT_TRUE(log().contains("DataDB: " + data_root() + "/data/traits.json is not a JSON object"));
    // A valid JSON array gets the same message as text that does not parse, because the top level
    // must be an object.
    EXPECT_TRUE(log().contains("DataDB: " + data_root() + "/data/quests.json is not a JSON object"));
    EXPECT_TRUE(log().contains("DataDB: cannot read " + data_root() + "/data/events.json (No such file or directory)"));
    EXPECT_TRUE(db().traits.empty());
    EXPECT_TRUE(db().quests.empty());
    EXPECT_TRUE(db().events.empty());
    // A file that cannot be used empties its own table and leaves the others to load as usual.
    EXPECT_EQ(db().buildings.size(), 3u);
}

TEST_F(DataDBTest, MapsLargerThanTheLimitAreRefused) {
    // 3000000 * 3000000 is nine million million cells, far beyond a 32-bit product, so the sides
    // have to be judged before they are multiplied.
    write_data("data/maps/vast.json", R"({"id": "vast", "map": {"size": [3000000, 3000000]}})");
    // Just 513 * 8 = 4104 cells: the limit holds for each side, not for the area.
    write_data("data/maps/wide.json", R"({"id": "wide", "map": {"size": [513, 8]}})");
    // 1e300 fits no integer type, and C++ leaves such a conversion undefined, so the range has to
    // be checked on the number as it was read.
    write_data("data/maps/deep.json", R"({"id": "deep", "map": {"size": [8, 1e300]}})");
    // Exactly at the limit, and still accepted.
    write_data("data/maps/edge.json", R"({"id": "edge", "map": {"size": [512, 512]}})");
    start_services();
    // Moves away from the default first, so the line about keeping lake shows that the current map
    // is kept and not beta.
    ASSERT_TRUE(db().select_map("lake"));
    const Dictionary balance_before = db().balance;
    const int generation = db().map_generation;
    for (const char* id : {"vast", "wide", "deep"}) {
        SCOPED_TRACE(id);
        log().clear();
        EXPECT_FALSE(db().select_map(id));
        EXPECT_TRUE(log().contains(String("DataDB: map ") + id + " has the size"));
        EXPECT_TRUE(log().contains("a map is at most 512 by 512 cells"));
        EXPECT_TRUE(log().contains("DataDB: keeping map lake"));
        EXPECT_EQ(db().map_id, "lake");
        EXPECT_EQ(db().map_generation, generation);
        EXPECT_TRUE(db().balance.same_as(balance_before));
    }
    EXPECT_TRUE(db().select_map("edge"));
    EXPECT_EQ(db().balance.get_dict("map").get_cell("size"), Vec2i(512, 512));
    // The map grown past the limit while in play: the reload keeps what it had.
    write_data("data/maps/edge.json", R"({"id": "edge", "map": {"size": [600, 600]}})");
    EXPECT_FALSE(db().reload());
    EXPECT_EQ(db().balance.get_dict("map").get_cell("size"), Vec2i(512, 512));
}

TEST_F(DataDBTest, CalendarCheckLogsSeasonFaults) {
    start_services();
    EXPECT_TRUE(log().errors().empty());
    // Two seasons for three months, one of them twice, and festivals on seasons not listed.
    write_data("data/balance.json", R"({"_c": 1, "time": {"months_per_year": 3, "seasons": ["hot", "hot"]}})");
    // Returns true: calendar faults are reported but do not make the data unusable.
    ASSERT_TRUE(db().reload());
    EXPECT_TRUE(log().contains("DataDB: season 'hot' is listed twice in balance time.seasons"));
    EXPECT_TRUE(log().contains("DataDB: balance time.seasons has 2 entries for 3 months a year"));
    EXPECT_TRUE(log().contains("DataDB: festival 'kathin' has season 'cool', which is not in balance time.seasons"));
    // Songkran's season is hot, which the list does contain, so the doubled entry is no fault of
    // the festival.
    EXPECT_FALSE(log().contains("festival 'songkran'"));
    // The written file has a single real section; the other four come from applying map beta.
    EXPECT_EQ(db().balance_sections(), 5);  // time, map, temple, start, terrain; "_c" is no section
}

}  // namespace
}  // namespace jv::test
