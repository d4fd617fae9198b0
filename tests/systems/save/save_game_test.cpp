// The save node and its slot files: the balance's save settings, slot names refused everywhere, a
// whole round trip through the slot files into a fresh world, a section of another system saved
// and given back at its step (nil when the file lacks it), damaged and oversized files refused with
// the other slots untouched, a failed write keeping the old slot, the descriptions, the latest
// slot, the older single save's take-over, the refusals, the autosave's day, a phone sent away,
// and a load that ends with its world.

#include <cmath>
#include <filesystem>

#include "app/world_scene.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/rng.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/value_store.hpp"
#include "engine/input/input_event_window.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/sound.hpp"
#include "services/touch.hpp"
#include "engine/os/os.hpp"
#include "systems/balance_keys.hpp"
#include "systems/events/event_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/save/save_game.hpp"
#include "systems/save/saved_section.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

// A system of another part that keeps a section of its own.
class FakeSection : public Node, public SavedSection {
public:
    FakeSection() : Node("FakeSection") { add_to_group(GROUP); }
    String section_key() const override { return "Fake"; }
    // Two steps mean two restore_section calls for each load, so a test expects two entries in
    // `given`.
    std::vector<int> restore_steps() const override { return {4, 26}; }
    Variant save_section(const SaveLinks& links) const override {
        return Dictionary{{"count", count}, {"monks", int64_t(links.monks.size())}};
    }
    void restore_section(const Variant& saved, const SaveLinks& links) override {
        // Recorded before the type is looked at, so a nil shows up in the list too, while `count`
        // keeps its starting 0.
        given.push_back(saved);
        monks_seen.push_back(int(links.monks.size()));
        if (saved.is_dict()) count = saved.as_dict().get_int("count");
    }
    void load_begins() override { ++begun; }

    int64_t count = 0;
    int begun = 0;
    std::vector<Variant> given;
    std::vector<int> monks_seen;
};

class SaveGameTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The pending state, the loading flag and the record of the older save's take-over belong
        // to the run and not to a node, so they are cleared on both sides of a test.
        SaveGame::reset_run();
        BalanceKeys::clear_logged();
        // Seeded, so the hours played on bring the same events on every run.
        Rng::set_seed_source(7);
        create_services(root());
        ASSERT_TRUE(db().select_map(TEST_MAP));
        fresh_world();
    }
    void TearDown() override {
        SaveGame::reset_run();
        WorldTest::TearDown();
        Rng::clear_seed_source();
    }
    // A world as the running scene, with its save node, one frame on.
    void fresh_world(bool with_fake = false) {
        Node* w = tree().set_current_scene(WorldScene::build());
        if (with_fake) w->make_child<FakeSection>();
        w->make_child<SaveGame>();
        // With a prepared state waiting, the new save node takes it when added and this frame
        // applies it. The load is not over yet: loading() stays true until one more frame.
        step_frames(1);
    }
    Node* scene() { return tree().current_scene(); }
    SaveGame& saver() { return *scene()->get<SaveGame>("SaveGame"); }
    GameClock& clock() { return *game_clock(); }
    // What the state saves, but for the camera.
    Dictionary state() {
        Dictionary s = saver().save_state();
        s.erase("camera");
        return s;
    }
    // load_file, prepare, a fresh world, the new save node applies.
    void load(const String& slot, bool with_fake = false) {
        // An ASSERT in this helper leaves the helper and not the test, so after a failed load the
        // calling test goes on with the old world.
        const Dictionary s = SaveGame::load_file(slot);
        ASSERT_FALSE(s.empty()) << slot << "\n" << log_problems();
        ASSERT_TRUE(SaveGame::prepare(s));
        fresh_world(with_fake);
    }
    std::string bytes_of(const String& path) {
        std::string out;
        Files::read_bytes(path, out);
        return out;
    }
    void set_save(const char* key, const Variant& v) {
        // Copies of a Dictionary share their contents, so setting a key on the local one changes
        // the balance. A missing section comes back as an unattached empty one and must be put in
        // first.
        Dictionary save = db().balance.get_dict("save");
        if (!db().balance.has("save")) db().balance.set("save", save);
        save.set(key, v);
    }
};

TEST_F(SaveGameTest, TheSaveSettingsAreCheckedAndLoggedOnce) {
    struct Case {
        Variant slots;
        size_t count;
    };
    // The count includes "auto". So 3 gives 4, zero and below leave the autosave alone, 12 is held
    // to nine numbered slots, and text falls back to the usual three.
    for (const Case& c : {Case{int64_t(-1), 1}, Case{int64_t(0), 1}, Case{int64_t(3), 4}, Case{int64_t(12), 10},
                          Case{"two", 4}}) {
        set_save("slots", c.slots);
        EXPECT_EQ(SaveGame::slots().size(), c.count) << c.slots.to_string();
    }
    set_save("slots", int64_t(3));
    EXPECT_EQ(SaveGame::slots(), (std::vector<String>{"auto", "1", "2", "3"}));
    set_save("hour", int64_t(24));
    // One side is too large and the other too small; the pair as a whole comes back as 192 by 108.
    set_save("shot_size", Array{int64_t(2000), int64_t(50)});
    log().clear();
    // Reading the settings repeatedly must give the same corrected values but one log line per
    // key. That works because SetUp cleared the list of keys already reported.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SaveGame::settings().hour, 23);
        EXPECT_EQ(SaveGame::settings().shot_size, Vec2i(192, 108));
    }
    EXPECT_EQ(log().count("save.hour"), 1);
    EXPECT_EQ(log().count("save.shot_size"), 1);
}

TEST_F(SaveGameTest, ASlotThatIsNotOneIsRefusedAndNothingOutsideTheFolderIsTouched) {
    const String outside = Paths::user_path("keep.dat");
    ASSERT_TRUE(Files::write_atomic(outside, "mine"));
    ASSERT_TRUE(Files::write_atomic(Paths::user_path("saves/keep.json"), "{}"));
    // The names cover a parent path, a number past the three slots, a path that starts with a real
    // slot name, and a file name in place of a slot.
    for (const String bad : {"../keep", "4", "", "auto/../../keep", "1.dat"}) {
        if (!bad.empty()) EXPECT_FALSE(saver().write(bad)) << bad;
        EXPECT_FALSE(SaveGame::slot_used(bad.empty() ? String("x") : bad));
        // delete_slot reports nothing, so its refusal is proved after the loop by the two files
        // that are still there.
        SaveGame::delete_slot(bad);
        EXPECT_TRUE(SaveGame::slot_info(bad.empty() ? String("x") : bad).empty());
    }
    EXPECT_TRUE(SaveGame::load_file("../keep").empty());
    EXPECT_EQ(bytes_of(outside), "mine");
    EXPECT_TRUE(Files::exists(Paths::user_path("saves/keep.json")));
    EXPECT_TRUE(log().contains("no slot \"../keep\""));
}

TEST_F(SaveGameTest, ASavedGameComesBackWholeInAFreshWorld) {
    // A day and a half on (no event on the way, so saving is not refused), with a second monk and
    // money spent.
    scene()->get<EventSystem>(EventSystem::NODE_NAME)->set_extra_settings(
        Dictionary{{"random_chance_per_day", 0.0}, {"crisis_chance_per_day", 0.0}}, {});
    clock().set_speed_index(3);
    clock().fast_forward(30.0);
    auto* monks = scene()->get<MonkManager>(MonkManager::NODE_NAME);
    monks->add_monk("Phra Test", Dictionary());
    resources()->merit_funds = 1234.5;
    // The era goals work out the unlocks the second monk opens, as the next day would.
    scene()->get<EraGoals>(EraGoals::NODE_NAME)->refresh();
    // Taken before the write, as the yardstick for the comparison after the load.
    const Dictionary before = state();
    ASSERT_TRUE(saver().write("1")) << log_problems();
    for (const String& path : {SaveGame::slot_path("1"), SaveGame::meta_path("1")})
        EXPECT_TRUE(Files::is_file(path)) << path;

    const Dictionary info = SaveGame::slot_info("1");
    EXPECT_EQ(info.get_int("format"), 2);
    EXPECT_TRUE(info.get_bool("loadable"));
    EXPECT_EQ(info.get_string("slot"), "1");
    EXPECT_EQ(info.get_string("map"), TEST_MAP);
    EXPECT_EQ(info.get_int("monks"), int64_t(monks->monks.size()));
    // Nineteen characters: ten for the date, one separator and eight for the time.
    EXPECT_EQ(info.get_string("saved_local").size(), 19u);
    EXPECT_EQ(info.get_dict("date").get_int("total_days"), clock().total_days);
    EXPECT_TRUE(log().contains("saved day 1 (1)"));
    // The description file: tabs, keys in order, and nothing only the page adds.
    const String text = *Files::read_text(SaveGame::meta_path("1"));
    EXPECT_NE(text.find("\n\t\"date\""), String::npos);
    EXPECT_LT(text.find("\"date\""), text.find("\"era\""));
    EXPECT_EQ(text.find("loadable"), String::npos);

    // The fresh world is a new game until the saved one is applied at the end of its first frame.
    const int hour = clock().hour, day = clock().total_days;
    // The clock and the resources are services that survive the change of world. Moving them on
    // here means that matching values after the load must have come from the file, not from what
    // was left standing.
    clock().fast_forward(5.0);
    resources()->merit_funds = 0.0;
    load("1");
    EXPECT_TRUE(SaveGame::loading());
    EXPECT_TRUE(events().quiet);
    EXPECT_EQ(clock().hour, hour);
    EXPECT_EQ(clock().total_days, day);
    // The clock comes back exactly on the hour, with no fraction carried over.
    EXPECT_DOUBLE_EQ(clock().time_of_day(), double(hour));
    // The speed was set to 3 before saving, yet the loaded game starts at 1.
    EXPECT_EQ(clock().speed_index, 1);
    // The loaded day counts as already saved, which is what keeps the autosave from running again
    // that evening.
    EXPECT_EQ(saver().saved_day(), day);
    // An empty result means that no difference was found; on a failure the returned text appears
    // in the test's output.
    EXPECT_EQ(SaveGame::first_difference(before, state(), ""), "");
    int loaded = 0;
    // Connected after the state was applied and before the closing frame, so the count shows that
    // game_loaded comes with the end of the load.
    events().game_loaded.connect([&] { ++loaded; });
    step_frames(1);
    EXPECT_FALSE(SaveGame::loading());
    EXPECT_FALSE(events().quiet);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(SaveGame::pending().empty());
}

TEST_F(SaveGameTest, AnotherSystemsSectionIsSavedAndGivenBackAtItsStepsOrNilWhenMissing) {
    fresh_world(true);
    auto* fake = scene()->get<FakeSection>("FakeSection");
    fake->count = 7;
    const Dictionary s = saver().save_state();
    EXPECT_EQ(s.get_dict("systems").get_dict("Fake").get_int("count"), 7);
    ASSERT_TRUE(saver().write("2"));
    load("2", true);
    // The old pointer died with its world; the load built a second FakeSection, whose count
    // started at 0, so the 7 below can come from the file alone.
    fake = scene()->get<FakeSection>("FakeSection");
    // load_begins runs once per load, however many steps a section asks for.
    EXPECT_EQ(fake->begun, 1);
    ASSERT_EQ(fake->given.size(), 2u);
    EXPECT_EQ(fake->count, 7);
    // Step 4 comes before the monks are back, step 26 after.
    EXPECT_EQ(fake->monks_seen[0], 0);
    EXPECT_GE(fake->monks_seen[1], 1);

    // An older file without the section: nil at each step. A world without the system writes none.
    fresh_world();
    ASSERT_TRUE(saver().write("3"));
    // The key is absent from the file altogether, rather than present with a nil value.
    EXPECT_FALSE(SaveGame::load_file("3").get_dict("systems").has("Fake"));
    load("3", true);
    fake = scene()->get<FakeSection>("FakeSection");
    ASSERT_EQ(fake->given.size(), 2u);
    EXPECT_TRUE(fake->given[0].is_nil());
    EXPECT_TRUE(fake->given[1].is_nil());
    EXPECT_EQ(fake->count, 0);
}

TEST_F(SaveGameTest, ADamagedStateIsRefusedNamingTheFileAndTheRestIsUntouched) {
    ASSERT_TRUE(saver().write("1"));
    ASSERT_TRUE(saver().write("2"));
    // Slot 2 has two uses: its bytes are the source of the truncated case and later the proof that
    // damage in slot 1 did not spread.
    const std::string good = bytes_of(SaveGame::slot_path("2"));
    const String settings_before = bytes_of(Paths::user_path("settings.cfg"));
    const double funds = resources()->merit_funds;
    struct Case {
        const char* what;
        std::string bytes;
    };
    Dictionary no_version = saver().save_state();
    no_version.erase("version");
    Dictionary future = saver().save_state();
    // One above the version 2 that current states carry.
    future.set("version", 3);
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"garbage", "not a saved game at all"},
        {"a list", ValueStore::encode(Array{int64_t(1), int64_t(2)})},
        {"an empty dictionary", ValueStore::encode(Dictionary())},
        {"no version", ValueStore::encode(no_version)},
        {"a later version", ValueStore::encode(future)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Files::write_atomic(SaveGame::slot_path("1"), c.bytes));
        log().clear();
        EXPECT_TRUE(SaveGame::load_file("1").empty()) << c.what;
        EXPECT_TRUE(log().contains(SaveGame::slot_path("1"))) << c.what;
        // load_file answers damage with an empty dictionary, and prepare turns that down without
        // leaving anything pending. The two can therefore be chained without a check between them.
        EXPECT_FALSE(SaveGame::prepare(SaveGame::load_file("1"))) << c.what;
        EXPECT_TRUE(SaveGame::pending().empty()) << c.what;
        // A damaged file still occupies its slot: the refusal does not delete it or make the slot
        // look free.
        EXPECT_TRUE(SaveGame::slot_used("1")) << c.what;
    }
    // Far bigger than any saved game: refused before it is read.
    ASSERT_TRUE(Files::write_atomic(SaveGame::slot_path("1"), good));
    // 65 << 20 is 68,157,440 bytes. Growing the file keeps its valid beginning, so the size is
    // what gets it refused and not its contents.
    std::filesystem::resize_file(SaveGame::slot_path("1"), uint64_t(65) << 20);
    log().clear();
    EXPECT_TRUE(SaveGame::load_file("1").empty());
    EXPECT_TRUE(log().contains("too big"));
    // Reading and preparing leave the running game alone; values reach the services once a new
    // world's save node applies them.
    EXPECT_EQ(resources()->merit_funds, funds);
    EXPECT_EQ(bytes_of(SaveGame::slot_path("2")), good);
    EXPECT_EQ(bytes_of(Paths::user_path("settings.cfg")), settings_before);
    EXPECT_FALSE(SaveGame::load_file("2").empty());
}

TEST_F(SaveGameTest, AFailedWriteKeepsTheOldSlotByteForByte) {
    ASSERT_TRUE(saver().write("1"));
    const std::string state = bytes_of(SaveGame::slot_path("1")), meta = bytes_of(SaveGame::meta_path("1"));
    // Changes the state, so that a write which went through by mistake would show as different
    // bytes.
    resources()->merit_funds += 100.0;
    // The flag is static and would break later writes if it stayed on. The checks up to its reset
    // are EXPECTs, which carry on after a failure, so the reset is reached.
    SaveGame::fail_writes_for_test = true;
    EXPECT_FALSE(saver().write("1"));
    EXPECT_EQ(bytes_of(SaveGame::slot_path("1")), state);
    EXPECT_EQ(bytes_of(SaveGame::meta_path("1")), meta);
    EXPECT_TRUE(log().contains("SaveGame: cannot write " + SaveGame::slot_path("1")));
    SaveGame::fail_writes_for_test = false;
    // A state that the store cannot write is refused before any file is opened.
    resources()->merit_funds = 5.0;
    // The byte 0xFF cannot occur in UTF-8, so this name makes the state impossible to encode. The
    // slot must then keep its bytes, as it did with the failed write.
    scene()->get<MonkManager>(MonkManager::NODE_NAME)->monks.front()->display_name = std::string("\xff\xfe", 2);
    EXPECT_FALSE(saver().write("1"));
    EXPECT_EQ(bytes_of(SaveGame::slot_path("1")), state);
}

TEST_F(SaveGameTest, ADescriptionThatCannotBeWrittenLeavesNoOtherSavesFacts) {
    ASSERT_TRUE(saver().write("1"));
    // The description's place is taken by a folder: it cannot be replaced.
    ASSERT_TRUE(Files::remove_file(SaveGame::meta_path("1")));
    // The inner folder keeps the outer one from being empty, so neither a rename over it nor a
    // plain removal can clear the way.
    ASSERT_TRUE(Files::make_dirs(SaveGame::meta_path("1") + "/x"));
    EXPECT_FALSE(saver().write("1"));
    EXPECT_TRUE(log().contains("cannot write " + SaveGame::meta_path("1")));
    const Dictionary info = SaveGame::slot_info("1");
    // The slot still counts as taken, but without a readable description it is not offered for
    // loading.
    EXPECT_FALSE(info.empty());
    EXPECT_FALSE(info.get_bool("loadable"));
}

TEST_F(SaveGameTest, DescriptionsDecideWhatIsLoadableAndLatest) {
    ASSERT_TRUE(saver().write("1"));
    ASSERT_TRUE(saver().write("2"));
    ASSERT_TRUE(saver().write("3"));
    auto set_meta = [&](const String& slot, const String& text) {
        ASSERT_TRUE(Files::write_atomic(SaveGame::meta_path(slot), text));
    };
    struct Case {
        const char* meta;
        bool loadable;
    };
    // Formats 1 and 2 are loadable, also when written as 1.0. Too low, too high, missing, not a
    // dictionary, broken JSON and a number far beyond any integer all give false instead of an
    // error.
    for (const Case& c : {Case{R"({"format": 2})", true}, Case{R"({"format": 1.0})", true},
                          Case{R"({"format": 3})", false}, Case{R"({"format": 0})", false},
                          Case{R"({"saved_at": 5})", false}, Case{R"([1, 2])", false}, Case{"{broken", false},
                          Case{R"({"format": 1e300})", false}}) {
        set_meta("1", c.meta);
        const Dictionary info = SaveGame::slot_info("1");
        EXPECT_EQ(info.get_bool("loadable"), c.loadable) << c.meta;
        // The slot name is filled in by slot_info itself, so it is right even when the description
        // cannot be parsed.
        EXPECT_EQ(info.get_string("slot"), "1");
    }
    ASSERT_TRUE(Files::remove_file(SaveGame::meta_path("1")));
    EXPECT_FALSE(SaveGame::slot_info("1").get_bool("loadable"));
    // Nothing was saved here, so the answer is empty, unlike slot 1, which has a state but no
    // description.
    EXPECT_TRUE(SaveGame::slot_info("auto").empty());
    // Ties go to the earlier slot; a later time wins.
    set_meta("2", R"({"format": 2, "saved_at": 100, "date": {"day": 4}})");
    set_meta("3", R"({"format": 2, "saved_at": 100})");
    EXPECT_EQ(SaveGame::latest_slot(), "2");
    EXPECT_EQ(SaveGame::saved_date().get_int("day"), 4);
    set_meta("3", R"({"format": 2, "saved_at": 101})");
    EXPECT_EQ(SaveGame::latest_slot(), "3");
    EXPECT_TRUE(SaveGame::has_save());
    SaveGame::delete_slot("2");
    SaveGame::delete_slot("3");
    // Slot 1 still holds its state file, yet with no loadable slot left there is no latest one.
    EXPECT_EQ(SaveGame::latest_slot(), "");
    EXPECT_TRUE(SaveGame::load_file("").empty());
    EXPECT_FALSE(Files::exists(SaveGame::meta_path("2")));
}

TEST_F(SaveGameTest, DescriptionNumbersAreClampedBeforeTheyAreMadeWhole) {
    struct Case {
        Variant faith;
        int64_t expect;
    };
    // 12.6 rounds to 13, huge values stop at a million million either way, and infinity, NaN and
    // text become 0. The clamp has to come before the conversion, because casting a double outside
    // the integer's range is undefined in C++.
    for (const Case& c : {Case{12.6, 13}, Case{1e300, int64_t(1e12)}, Case{-1e300, int64_t(-1e12)},
                          Case{double(INFINITY), 0}, Case{double(NAN), 0}, Case{"x", 0}}) {
        const Dictionary state{{"version", 2},
                               {"villages", Array{Dictionary{{"faith", c.faith}}}},
                               {"systems", Dictionary{{"EraGoals", Dictionary{{"era", 1e40}}}}}};
        const Dictionary d = SaveGame::describe(state, 0, "x");
        EXPECT_EQ(d.get_int("faith"), c.expect) << c.faith.to_string();
        EXPECT_EQ(d.get_int("era"), 1000);
    }
    const Dictionary empty = SaveGame::describe(Dictionary(), 0, "");
    // The fallback of -1 tells a stored 0 from a missing key: describe writes these fields even
    // for an empty state.
    EXPECT_EQ(empty.get_int("faith", -1), 0);
    EXPECT_EQ(empty.get_int("monks", -1), 0);
    EXPECT_EQ(empty.get_int("era"), 1);
}

TEST_F(SaveGameTest, TheOlderSingleSaveIsTakenOverOncePerRunWhenTheAutosaveIsEmpty) {
    ASSERT_TRUE(saver().write("1"));
    // A valid state from a numbered slot serves as the older save, since the take-over checks the
    // contents before it copies them.
    const std::string legacy = bytes_of(SaveGame::slot_path("1"));
    ASSERT_TRUE(Files::write_atomic(Paths::user_path(SaveGame::PATH), legacy));
    // The take-over is tried once per run, so the run has to be reset before it looks for the file
    // just placed.
    SaveGame::reset_run();
    EXPECT_TRUE(SaveGame::slot_used("auto"));
    EXPECT_EQ(bytes_of(SaveGame::slot_path("auto")), legacy);
    EXPECT_TRUE(SaveGame::slot_info("auto").get_bool("loadable"));
    // The description made for the taken-over save dates it by the older file's modification time,
    // so it ranks by its real age and not as the newest.
    EXPECT_EQ(SaveGame::slot_info("auto").get_int("saved_at"), Files::modified_time(Paths::user_path(SaveGame::PATH)));
    // The older file is copied, not moved, which is why a later run can take it over again.
    EXPECT_TRUE(Files::exists(Paths::user_path(SaveGame::PATH)));
    // Deleted in this run: not again until the next run.
    SaveGame::delete_slot("auto");
    EXPECT_FALSE(SaveGame::slot_used("auto"));
    SaveGame::reset_run();
    EXPECT_TRUE(SaveGame::slot_used("auto"));
    // An autosave of its own is never replaced; a broken older save is not taken.
    ASSERT_TRUE(Files::write_atomic(SaveGame::slot_path("auto"), "mine"));
    SaveGame::reset_run();
    EXPECT_EQ(bytes_of(SaveGame::slot_path("auto")), "mine");
    SaveGame::delete_slot("auto");
    ASSERT_TRUE(Files::write_atomic(Paths::user_path(SaveGame::PATH), "broken"));
    SaveGame::reset_run();
    EXPECT_FALSE(SaveGame::slot_used("auto"));
}

TEST_F(SaveGameTest, PrepareLaysOnlyTheCheckedTempleKeysIntoTheBalance) {
    ASSERT_TRUE(saver().write("1"));
    Dictionary s = SaveGame::load_file("1");
    // A deep copy is needed: prepare changes the balance in place, and a shared handle would
    // change along with it and make the comparisons below meaningless.
    const Dictionary temple = db().balance.get_dict("temple").duplicate(true);
    // Four different fates: a gate with a negative cell and an unknown road keep the balance's own
    // values, a valid direction is taken over, and "price" is no key that a save may set.
    s.set("temple", Dictionary{{"gate", Array{int64_t(-5), int64_t(3)}},
                               {"gate_dir", Array{int64_t(0), int64_t(1)}},
                               {"temple_road", "nowhere"},
                               {"price", 5}});
    // A nil camp cell must leave the key out of the "start" section, not store a nil there.
    s.set("camp_cell", Variant());
    ASSERT_TRUE(SaveGame::prepare(s));
    const Dictionary now = db().balance.get_dict("temple");
    EXPECT_EQ(now.get("gate"), temple.get("gate"));
    EXPECT_EQ(now.get("gate_dir"), Variant(Array{int64_t(0), int64_t(1)}));
    EXPECT_EQ(now.get("temple_road"), temple.get("temple_road"));
    EXPECT_FALSE(now.has("price"));
    EXPECT_FALSE(db().balance.get_dict("start").has("camp_cell"));
    // A map that cannot be chosen changes nothing.
    SaveGame::reset_run();
    s.set("map", "../maps/x");
    EXPECT_FALSE(SaveGame::prepare(s));
    s.set("map", "no_such_map");
    EXPECT_FALSE(SaveGame::prepare(s));
    EXPECT_TRUE(SaveGame::pending().empty());
    EXPECT_FALSE(SaveGame::prepare(Dictionary()));
}

TEST_F(SaveGameTest, SavingIsRefusedForTheFirstReasonThatHolds) {
    EXPECT_EQ(saver().busy(), "");
    auto* events_node = scene()->get<EventSystem>(EventSystem::NODE_NAME);
    events_node->current = Dictionary{{"id", "x"}};
    EXPECT_EQ(saver().busy(), "an event");
    EXPECT_FALSE(saver().write("1"));
    EXPECT_TRUE(log().contains("SaveGame: not saved on day 0 (an event)"));
    EXPECT_FALSE(SaveGame::slot_used("1"));
    // The event is still current, so two reasons hold at once; the missing gate is reported
    // because it is tested first.
    db().balance.get_dict("temple").erase("gate");
    EXPECT_EQ(saver().busy(), "not founded");
}

TEST_F(SaveGameTest, TheAutosaveRunsOnceADayAtItsHourButNotOnTheDayOfLoading) {
    // The default autosave hour is 23, so an hour earlier nothing is written.
    saver().on_hour(22);
    EXPECT_FALSE(SaveGame::slot_used("auto"));
    saver().on_hour(23);
    EXPECT_TRUE(SaveGame::slot_used("auto"));
    EXPECT_EQ(saver().saved_day(), clock().total_days);
    // A refusal at 23 waits for the next day's 23.
    SaveGame::delete_slot("auto");
    // Day 1 is refused at 23 because of the event. On day 2 hour 0 does not make up for it, and 23
    // saves as usual.
    clock().total_days += 1;
    auto* events_node = scene()->get<EventSystem>(EventSystem::NODE_NAME);
    events_node->current = Dictionary{{"id", "x"}};
    saver().on_hour(23);
    events_node->current = Dictionary();
    clock().total_days += 1;
    saver().on_hour(0);
    EXPECT_FALSE(SaveGame::slot_used("auto"));
    saver().on_hour(23);
    EXPECT_TRUE(SaveGame::slot_used("auto"));
    SaveGame::delete_slot("auto");
    // A hand save leaves the evening's autosave alone; a loaded day has none.
    clock().total_days += 1;
    // A save by hand does not mark the day as saved, so the autosave at 23 still runs.
    ASSERT_TRUE(saver().write("1"));
    saver().on_hour(23);
    EXPECT_TRUE(SaveGame::slot_used("auto"));
    SaveGame::delete_slot("auto");
    // The load replaces the world that events_node points into, so that pointer must not be used
    // from here on.
    load("1");
    // This frame ends the load, so the missing autosave below is down to the loaded day and not to
    // a load still under way.
    step_frames(1);
    saver().on_hour(23);
    EXPECT_FALSE(SaveGame::slot_used("auto"));
    set_save("auto", false);
    clock().total_days += 1;
    saver().on_hour(23);
    EXPECT_FALSE(SaveGame::slot_used("auto"));
}

TEST_F(SaveGameTest, APhoneSentAwayIsPausedAndSavedButNotDuringAnEvent) {
    InputEventWindow away(WindowEventKind::BACKGROUND);
    // On a desktop nothing happens.
    clock().set_speed_index(2);
    saver().input(away);
    EXPECT_EQ(clock().speed_index, 2);
    EXPECT_FALSE(SaveGame::slot_used("auto"));
    // The --mobile argument makes the same event count as a phone being put away.
    OS::set_cmdline({"jorvane", "--mobile"}, {"--mobile"});
    auto* events_node = scene()->get<EventSystem>(EventSystem::NODE_NAME);
    events_node->current = Dictionary{{"id", "x"}};
    saver().input(away);
    // The pause comes even when an event blocks the save, so time does not run on while the app is
    // in the background.
    EXPECT_EQ(clock().speed_index, 0);
    EXPECT_FALSE(SaveGame::slot_used("auto"));
    events_node->current = Dictionary();
    // Set the clock going again, or the second pause would pass without having done anything.
    clock().set_speed_index(2);
    saver().input(away);
    EXPECT_EQ(clock().speed_index, 0);
    EXPECT_TRUE(SaveGame::slot_used("auto"));
    // Still -1: saving on leaving does not use up the day, so the autosave at 23 can follow.
    EXPECT_EQ(saver().saved_day(), -1);
    EXPECT_TRUE(log().contains("SaveGame: saved on leaving the app (day 0, "));
    // The command line is global; later tests must find a desktop again.
    OS::set_cmdline({"jorvane"}, {});
}

TEST_F(SaveGameTest, TheShotIsCutAboveTheMiddleAndScaled) {
    Image screen(1280, 720);
    screen.fill(Color(0, 0, 1, 1));
    // A red mark at the cut's centre: (640, 345).
    for (int y = 335; y < 355; ++y)
        for (int x = 630; x < 650; ++x) screen.set_pixel(x, y, Color(1, 0, 0, 1));
    // The mark's centre, y 345, lies 15 pixels above the screen's middle at 360. It should land in
    // the shot's own middle, (96, 54), half of 192 by 108.
    const Image shot = SaveGame::shot_from(screen, {192, 108});
    ASSERT_EQ(shot.size(), Vec2i(192, 108));
    EXPECT_GT(shot.get_pixel(96, 54).r, 0.9f);
    EXPECT_LT(shot.get_pixel(10, 10).r, 0.1f);
    // A screen smaller than the shot gives an empty image and is not enlarged; so does an empty
    // screen.
    EXPECT_TRUE(SaveGame::shot_from(Image(100, 60), {192, 108}).is_empty());
    EXPECT_TRUE(SaveGame::shot_from(Image(), {192, 108}).is_empty());
}

TEST_F(SaveGameTest, ALoadEndsWithItsWorldAndTheMuteGivesBackThePlayersSetting) {
    AudioServer audio;
    audio.init(AudioDevice::NULL_DEVICE, &tree());
    sound()->set_volume("master", 0.5);
    ASSERT_TRUE(saver().write("1"));
    load("1");
    // The master bus is muted for the length of the load, while the player's volume of 0.5 stays
    // stored for afterwards.
    EXPECT_TRUE(audio.is_bus_mute("Master"));
    // The world goes before the frame that ends the load.
    tree().set_current_scene(std::make_unique<Node>("Elsewhere"));
    // No frame was stepped since the change of scene, so it is the save node's leaving that clears
    // the flags and lifts the mute.
    EXPECT_FALSE(SaveGame::loading());
    EXPECT_FALSE(events().quiet);
    EXPECT_FALSE(audio.is_bus_mute("Master"));
    EXPECT_DOUBLE_EQ(sound()->volume("master"), 0.5);
    // A pending state taken but not yet applied ends the same way.
    ASSERT_TRUE(SaveGame::prepare(SaveGame::load_file("1")));
    Node* w = tree().set_current_scene(WorldScene::build());
    // Adding the node takes the pending state, but without a frame it is not applied. Leaving at
    // this point must still reset the loading flag.
    w->make_child<SaveGame>();
    EXPECT_TRUE(SaveGame::loading());
    tree().set_current_scene(std::make_unique<Node>("Elsewhere"));
    EXPECT_FALSE(SaveGame::loading());
    // One more frame gives anything the removed node might have left queued a chance to run while
    // the audio server still exists.
    step_frames(1);
    // The server is a local that was given the tree's address, so it is shut down here, before
    // TearDown.
    audio.shutdown();
}

}  // namespace
}  // namespace jv::test
