// The year book: its counters and firsts as the signals raise them, the new year's line, summary
// and reset, and the saved section given back twice around the rebuilding of the world.

#include "buildings/building.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/progression/year_book.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

using TS = TranslationServer;

struct Loading : SaveGame {
    explicit Loading(bool on) { _loading = on; }
    ~Loading() override { _loading = false; }
};

class YearBookTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        EventBus& b = events();
        b.notification_posted.connect([this, &b](const String& t) {
            if (b.notice_category == EventBus::BOOK_FIRST) first_notes.push_back(t);
        });
        b.book_written.connect([this](const String& t, const String& c) { books.push_back(c + " " + t); });
        b.year_ended.connect([this](const Dictionary& s) { ended.push_back(s.duplicate(true)); });
        // Start from an empty book: what the world's own start reported is not what is checked.
        book().restore(Variant());
    }

    YearBook& book() { return *world()->get<YearBook>("YearBook"); }
    String note(const char* first) {
        return TS::format(TS::tr("FIRST_NOTE"), {{"what", TS::tr(String("FIRST_") + first)}});
    }
    void completed(const std::string& id, Vec2i cell) { events().building_completed.emit(place(id, cell)); }
    // A roster report, judged at the end of its frame (`settle`) or left with the frame's others.
    void monks(int n, bool settle = true) {
        events().monks_changed.emit(Dictionary{{"count", int64_t(n)}});
        if (settle) step_frames(1);
    }
    void boys(int n, bool settle = true) {
        Array a;
        for (int i = 0; i < n; ++i) a.push_back(Dictionary{{"name", "boy"}});
        events().boys_changed.emit(a);
        if (settle) step_frames(1);
    }
    Array firsts_noted() {
        Array ids;
        for (auto [k, v] : book().firsts) ids.push_back(k);
        return ids;
    }

    std::vector<String> first_notes, books;
    std::vector<Dictionary> ended;
};

TEST_F(YearBookTest, FinishedBuildingsCountButTreesAndPaintedGroundDoNot) {
    // A tree whose definition is not paintable still counts as a tree by its id.
    db().buildings.get_dict("tree_grove").set("paintable", false);
    db().buildings.get_dict("tree_grove").set("group", "");
    struct Case {
        const char* id;
        int buildings;  // the counter after it
        std::vector<String> firsts;
    };
    const Case cases[] = {
        {"tree_large", 0, {}},
        {"tree_grove", 0, {}},
        {"temple_yard", 0, {}},
        {"sala_small", 1, {"sala"}},
        {"sala_kanparian", 2, {"sala", "sermon_hall"}},
        {"kuti", 3, {"sala", "sermon_hall", "kuti"}},
        {"sala_suat", 4, {"sala", "sermon_hall", "kuti"}},
    };
    int x = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        completed(c.id, {x, 4});
        x += 6;
        EXPECT_EQ(book().count("buildings"), c.buildings);
        Array want;
        for (const String& f : c.firsts) want.push_back(f);
        EXPECT_EQ(firsts_noted(), want);
    }
    // One notice a first, in the order noted.
    EXPECT_EQ(first_notes, (std::vector<String>{note("SALA"), note("SERMON_HALL"), note("KUTI")}));
}

TEST_F(YearBookTest, RosterReportsCountTheRiseAfterTheFirstReport) {
    monks(1);  // the first report after a new game sets the baseline
    boys(2);
    EXPECT_EQ(book().count("monks_joined"), 0);
    EXPECT_TRUE(book().firsts.empty());
    monks(3);  // two monks in one report
    EXPECT_EQ(book().count("monks_joined"), 2);
    monks(2);
    monks(3);
    EXPECT_EQ(book().count("monks_joined"), 3);
    boys(1);
    boys(2);
    EXPECT_EQ(first_notes, (std::vector<String>{note("MONK"), note("BOY")}));
    EXPECT_EQ(book()._last_monks, 3);
    EXPECT_EQ(book()._last_boys, 2);
}

TEST_F(YearBookTest, AFramesReportsAreOneReport) {
    // A new game's start boys come one by one in its first frame: that is the baseline, no first.
    boys(1, false);
    boys(2, false);
    step_frames(1);
    EXPECT_EQ(book()._last_boys, 2);
    EXPECT_TRUE(book().firsts.empty());
    // A monk who leaves and two who join in one frame: one more than before.
    monks(2);
    monks(1, false);
    monks(3, false);
    step_frames(1);
    EXPECT_EQ(book().count("monks_joined"), 1);
}

TEST_F(YearBookTest, AlmsMorningsVisitsQuestsAndMilestones) {
    for (int i = 0; i < 3; ++i) events().alms_set_out.emit(nullptr, Vec2i{1, 1});
    EXPECT_EQ(book().count("alms_mornings"), 1) << "three monks setting out on one morning";
    ++game_clock()->total_days;
    events().alms_set_out.emit(nullptr, Vec2i{1, 1});
    EXPECT_EQ(book().count("alms_mornings"), 2);

    events().villager_donated.emit("nong_bua", 10.0, 1.0);
    events().villager_donated.emit("nong_bua", 10.0, 1.0);
    events().quest_completed.emit(Dictionary{{"id", "q"}});
    EXPECT_EQ(book().count("visits"), 2);
    EXPECT_EQ(book().count("quests"), 1);

    for (const char* kind : {"funeral_done", "sermon", "merit_procession", "children_play", "bell_rung", "funeral_done"})
        events().milestone.emit(kind);
    EXPECT_EQ(book().count("funerals"), 2);
    EXPECT_EQ(firsts_noted(), (Array{"funeral", "sermon", "merit_procession", "children"}));
}

TEST_F(YearBookTest, AFestivalDayIsJudgedReadyAtTheEndOfItsFrame) {
    // The festival system sets the readiness while the day's signal runs, after the book heard it.
    events().festival_day_began.connect([](const String&) { game_clock()->festival_ready = 1.0; });
    events().festival_day_began.emit("songkran");
    EXPECT_EQ(book().count("festivals"), 1);
    EXPECT_EQ(book().count("festivals_ready"), 0) << "not before the end of the frame";
    step_frames(1);
    EXPECT_EQ(book().count("festivals_ready"), 1);
    EXPECT_EQ(first_notes, (std::vector<String>{note("FESTIVAL"), note("FESTIVAL_READY")}));
}

TEST_F(YearBookTest, AFestivalDayShortOfReadyCountsOnlyAsAFestival) {
    events().festival_day_began.connect([](const String&) { game_clock()->festival_ready = 0.99; });
    events().festival_day_began.emit("songkran");
    step_frames(1);
    EXPECT_EQ(book().count("festivals"), 1);
    EXPECT_EQ(book().count("festivals_ready"), 0);
    EXPECT_FALSE(book().firsts.has("festival_ready"));
}

TEST_F(YearBookTest, TheRainsFirstComesWithTheMonthOfTheRainsSeason) {
    game_clock()->month = 1;  // hot
    events().month_passed.emit(1);
    EXPECT_FALSE(book().firsts.has("rains"));
    game_clock()->month = 2;  // rain
    events().month_passed.emit(2);
    EXPECT_TRUE(book().firsts.has("rains"));
}

TEST_F(YearBookTest, TheNewYearWritesItsLineSumsUpAndStartsAfresh) {
    GameClock& c = *game_clock();
    c.year = 3;
    c.total_days = 200;
    completed("sala_small", {4, 4});
    events().villager_donated.emit("nong_bua", 1.0, 1.0);
    resources()->monk_count = 2;
    // A first of the first day of year 4 belongs to year 4.
    c.year = 4;
    c.total_days = 270;
    events().milestone.emit("sermon");
    books.clear();
    const int baseline = book()._last_monks;
    events().year_passed.emit(4);

    ASSERT_EQ(ended.size(), 1u);
    const Dictionary s = ended[0];
    EXPECT_EQ(s.get_int("year"), 3);
    EXPECT_EQ(s.get_int("monks"), 2);
    EXPECT_EQ(s.get_int("visits"), 1);
    EXPECT_EQ(s.get_int("buildings"), 1);
    EXPECT_EQ(s.get_int("boys"), int64_t(world()->get<TempleBoys>("TempleBoys")->boys.size()));
    EXPECT_EQ(s.get_array("firsts"), (Array{"sala"}));
    for (const char* k : {"monks_joined", "alms_mornings", "festivals", "festivals_ready", "funerals", "quests"})
        EXPECT_TRUE(s.has(k)) << k;
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0], String("first ") + TS::format(TS::tr("YEAR_BOOK_LINE"), {{"year", int64_t(3)},
                                                                                {"monks", int64_t(2)},
                                                                                {"visits", int64_t(1)},
                                                                                {"festivals", int64_t(0)},
                                                                                {"buildings", int64_t(1)}}));
    for (const String& k : YearBook::COUNTERS) EXPECT_EQ(book().count(k), 0) << k;
    EXPECT_EQ(book().firsts.size(), 2u) << "the firsts stay";
    EXPECT_EQ(book()._last_monks, baseline) << "and so does the baseline";
    EXPECT_EQ(book().summary(4).get_array("firsts"), (Array{"sermon"}));
}

TEST_F(YearBookTest, GivenBackBeforeAndAfterTheRosterIsRebuiltItKeepsItsCountsAndFirsts) {
    without_node("MonkManager");  // the reports here are the test's own
    monks(1);
    monks(1);
    events().villager_donated.emit("nong_bua", 1.0, 1.0);
    completed("kuti", {4, 4});
    const Dictionary saved = book().snapshot();
    ASSERT_FALSE(saved.get_dict("firsts").has("monk"));

    // A fresh book, given the section at both of its steps with the roster rebuilt between them.
    book().restore(Variant());
    first_notes.clear();
    {
        Loading loading(true);
        book().restore_section(saved, SaveLinks{});
        monks(3);  // two monks added back by the load, after the saved one
        EXPECT_EQ(book().count("monks_joined"), 2);
        EXPECT_TRUE(book().firsts.has("monk"));
        book().restore_section(saved, SaveLinks{});
    }
    EXPECT_EQ(book().snapshot(), saved);
    EXPECT_TRUE(first_notes.empty()) << "no FIRST_NOTE from the load";
    EXPECT_EQ(book().restore_steps(), (std::vector<int>{4, 26}));
    EXPECT_EQ(book().section_key(), "YearBook");
    EXPECT_TRUE(book().is_in_group(SavedSection::GROUP));
}

TEST_F(YearBookTest, ADamagedSectionKeepsWhatIsSound) {
    const Dictionary saved{
        {"counts", Dictionary{{"visits", 12}, {"quests", -3}, {"funerals", 2.5}, {"festivals", "x"}, {"stars", 4},
                              {"buildings", 7.0}}},
        {"firsts", Dictionary{{"sala", Dictionary{{"year", 1}, {"day", 4}}},
                              {"dragon", Dictionary{{"year", 1}, {"day", 4}}},
                              {"kuti", Dictionary{{"year", 1.5}, {"day", 4}}},
                              {"monk", Dictionary{{"year", 2}}},
                              {"boy", 3}}},
        {"_alms_day", "today"},
        {"_last_monks", 4},
        {"_last_boys", -9}};
    book().restore(saved);
    EXPECT_EQ(book().count("visits"), 12);
    EXPECT_EQ(book().count("quests"), 0);
    EXPECT_EQ(book().count("funerals"), 0);
    EXPECT_EQ(book().count("festivals"), 0);
    EXPECT_EQ(book().count("buildings"), 7);
    EXPECT_FALSE(book().counts.has("stars"));
    EXPECT_EQ(book().counts.size(), YearBook::COUNTERS.size());
    EXPECT_EQ(firsts_noted(), (Array{"sala"}));
    EXPECT_EQ(book()._alms_day, -1);
    EXPECT_EQ(book()._last_monks, 4);
    EXPECT_EQ(book()._last_boys, -1);
    for (const char* line : {"counter \"quests\" is -3, below 0", "counter \"funerals\" is not a whole number",
                             "counter \"stars\" is not one the book keeps", "first \"dragon\" is not one",
                             "first \"kuti\" has no whole year and day", "first \"monk\" has no whole year",
                             "first \"boy\" has no whole", "_alms_day is not a whole number"})
        EXPECT_TRUE(log().contains(line)) << line;
    // Not a record at all: a new book.
    book().restore(Variant(int64_t(5)));
    EXPECT_TRUE(book().firsts.empty());
    EXPECT_EQ(book().count("visits"), 0);
}

TEST_F(YearBookTest, WithoutTheTempleBoysTheSummaryCountsNone) {
    without_node("TempleBoys");
    without_node("YearBook");
    YearBook* lone = world()->make_child<YearBook>();
    EXPECT_TRUE(log().contains("YearBook: no temple boys"));
    EXPECT_EQ(lone->summary(1).get_int("boys"), 0);
}

}  // namespace
}  // namespace jv::test
