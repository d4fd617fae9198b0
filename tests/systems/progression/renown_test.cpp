// Renown: the value the completed eras earn, its stars and their notice, the visitor factor, the
// quiet load, and the settings that keep a star out of reach.

#include <algorithm>

#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/renown.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"

namespace jv::test {
namespace {

using TS = TranslationServer;

// Sets the save node's flag as a load does.
struct Loading : SaveGame {
    explicit Loading(bool on) { _loading = on; }
    ~Loading() override { _loading = false; }
};

class RenownTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start_world();
        BalanceKeys::clear_logged();
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
    }

    EraGoals& goals() { return *world()->get<EraGoals>("EraGoals"); }
    Renown& renown() { return *world()->get<Renown>("Renown"); }

    // The star list and the share per star, read again as on a data reload.
    void stars(const char* list, double per_star = 0.1) {
        Array a;
        std::string s = list;
        for (char c : s)
            if (c >= '0' && c <= '9') a.push_back(int64_t(c - '0'));
        db().balance.get_dict("era2").set("renown", Dictionary{{"stars", a}, {"visitors_per_star", per_star}});
        events().data_reloaded.emit();
        step_frames(1);
    }
    // Ends the current era as the era state does (granted, then announced).
    void complete_era() {
        goals().granted = true;
        events().era_completed.emit(goals().summary());
    }
    // On to era n with its end of frame.
    void to_era(int n) {
        goals().set_era(n);
        step_frames(1);
    }
    int star_notices() const {
        int n = 0;
        for (const String& t : notices)
            for (int s = 1; s <= 9; ++s)
                n += t == TS::format(TS::tr("NOTIFY_RENOWN_STAR"), {{"stars", int64_t(s)}});
        return n;
    }

    std::vector<String> notices;
};

TEST_F(RenownTest, EachCompletedEraFromTheSecondEarnsOnePointUpToTheListsLength) {
    struct Case {
        const char* what;
        const char* list;
        int era;
        bool completed;
        double value;
        int notices;
    };
    const Case cases[] = {
        {"era 1 completed earns nothing", "[1, 2, 3]", 1, true, 0.0, 0},
        {"era 2 before its end", "[1, 2, 3]", 2, false, 0.0, 0},
        {"era 2 completed: the first star", "[1, 2, 3]", 2, true, 1.0, 1},
        {"era 3 holds the star of era 2", "[1, 2, 3]", 3, false, 1.0, 0},
        {"era 3 completed", "[1, 2, 3]", 3, true, 2.0, 1},
        {"era 4 completed, two thresholds: capped", "[1, 2]", 4, true, 2.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stars(c.list);
        {
            Loading quiet(true);  // the way there is not what is checked
            to_era(c.era);
        }
        resources()->set_renown(renown().total());
        notices.clear();
        if (c.completed) complete_era();
        EXPECT_DOUBLE_EQ(resources()->renown, c.value);
        EXPECT_DOUBLE_EQ(renown().total(), c.value);
        EXPECT_EQ(star_notices(), c.notices);
        EXPECT_EQ(renown().active(), c.era >= 2);
        goals().granted = false;
        to_era(1);
    }
}

TEST_F(RenownTest, TheFirstStarIsToldAndRaisesTheVisitors) {
    stars("[1, 2, 3]", 0.1);
    to_era(2);
    EXPECT_DOUBLE_EQ(Renown::visitor_factor(), 1.0);
    complete_era();
    EXPECT_EQ(star_notices(), 1);
    EXPECT_EQ(std::count(notices.begin(), notices.end(),
                         TS::format(TS::tr("NOTIFY_RENOWN_STAR"), {{"stars", int64_t(1)}})),
              1);
    EXPECT_EQ(resources()->renown_stars(), 1);
    EXPECT_NEAR(Renown::visitor_factor(), 1.1, 1e-12);
    // The next era's start keeps the value and tells nothing new.
    to_era(3);
    EXPECT_DOUBLE_EQ(resources()->renown, 1.0);
    EXPECT_EQ(star_notices(), 1);
}

TEST_F(RenownTest, ThePackagedStarsAreReachedOneACompletedEra) {
    // One threshold a completed era: every star can be earned (thresholds of 50 and more never were).
    for (int era = 2; era <= 6; ++era) {
        to_era(era);
        complete_era();
        EXPECT_EQ(resources()->renown_stars(), era - 1) << "era " << era;
    }
    EXPECT_EQ(star_notices(), 5);
    EXPECT_NEAR(Renown::visitor_factor(), 1.0 + 5 * 0.05, 1e-12);
    EXPECT_EQ(log_problems(), "");
}

TEST_F(RenownTest, ASaveOfTheThirdEraLoadsWithItsStarAndNoNotice) {
    {
        Loading quiet(true);
        resources()->renown = 1.0;  // the resources' section
        goals().set_era(3);
        step_frames(1);
        EXPECT_EQ(resources()->renown_stars(), 1);
    }
    events().game_loaded.emit();
    step_frames(2);
    EXPECT_EQ(resources()->renown_stars(), 1);
    EXPECT_EQ(star_notices(), 0);
    // A fresh world put straight into era 3 while loading: the star comes without a word.
    resources()->renown = 0.0;
    {
        Loading quiet(true);
        to_era(4);
        EXPECT_DOUBLE_EQ(resources()->renown, 2.0);
    }
    EXPECT_EQ(star_notices(), 0);
}

TEST_F(RenownTest, AThresholdAboveTheListsLengthIsLogged) {
    stars("[1, 5]");
    EXPECT_TRUE(log().contains("Renown: era2.renown.stars holds 5, above the highest renown 2"));
    EXPECT_FALSE(log().contains("holds 1,"));
}

TEST_F(RenownTest, WithoutItsSettingsRenownStaysZeroAndBringsNoVisitors) {
    db().balance.get_dict("era2").erase("renown");
    events().data_reloaded.emit();
    step_frames(1);
    EXPECT_EQ(log().count("era2.renown"), 1) << log_problems();
    to_era(3);
    complete_era();
    EXPECT_DOUBLE_EQ(resources()->renown, 0.0);
    EXPECT_DOUBLE_EQ(Renown::visitor_factor(), 1.0);
    EXPECT_EQ(star_notices(), 0);
}

TEST_F(RenownTest, WithoutTheShareAStarBringsNoVisitors) {
    db().balance.get_dict("era2").set("renown", Dictionary{{"stars", Array{1, 2}}});
    events().data_reloaded.emit();
    step_frames(1);
    EXPECT_EQ(log().count("visitors_per_star"), 1);
    to_era(2);
    complete_era();
    EXPECT_EQ(resources()->renown_stars(), 1);
    EXPECT_DOUBLE_EQ(Renown::visitor_factor(), 1.0);
    EXPECT_EQ(log().count("visitors_per_star"), 1) << "told once";
}

TEST_F(RenownTest, WithoutTheEraStateRenownIsLeftAlone) {
    without_node("Renown");
    without_node("EraGoals");
    resources()->renown = 1.0;
    world()->make_child<Renown>();
    step_frames(1);
    EXPECT_TRUE(log().contains("Renown: no era state"));
    EXPECT_DOUBLE_EQ(resources()->renown, 1.0);
}

}  // namespace
}  // namespace jv::test
