// The packaged data (data/, i18n/ under the data root) loads without a single error line, and holds
// the structure the core services rely on.

#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "tests/support/test_env.hpp"

namespace jv::test {
namespace {

// Starts the core services on the real data files and checks what DataDB and TranslationServer
// hold afterwards. The fixture does the loading in SetUp, so the test bodies only read, and the
// log they look at already holds the lines written while loading. Translations, locale, data and
// bus are global, which is why they are cleared around each test.
class PackagedDataTest : public HeadlessTreeTest {
protected:
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        // A locale set in the shell that runs the tests must not decide the outcome;
        // LoadsWithoutErrors expects "th".
        unsetenv("GAME_LOCALE");
        TranslationServer::clear();
        // The skip returns from SetUp at once, so no services are created and the test body does
        // not run; TearDown still does.
        if (!Files::exists(Paths::data_path("data/balance.json")))
            GTEST_SKIP() << "no packaged data yet under " << Paths::data_root();
        create_services(root());
    }
    void TearDown() override {
        // The tree is taken down first, while the data and bus pointers are still set.
        HeadlessTreeTest::TearDown();
        set_data(nullptr);
        set_bus(nullptr);
        TranslationServer::clear();
        TranslationServer::set_locale("th");
    }
};

TEST_F(PackagedDataTest, LoadsWithoutErrors) {
    // One failure for each logged error, so a single run shows every bad entry with its text.
    for (const std::string& e : log().errors()) ADD_FAILURE() << e;
    DataDB& d = *data();
    EXPECT_GT(d.buildings.size(), 0u);
    EXPECT_GT(d.villages.size(), 0u);
    EXPECT_GT(d.monk_names.size(), 0u);
    EXPECT_GT(d.traits.size(), 0u);
    EXPECT_GT(d.festivals.size(), 0u);
    EXPECT_GT(d.events.size(), 0u);
    EXPECT_TRUE(log().contains("DataDB: loaded "));
    EXPECT_EQ(TranslationServer::locale(), "th");
}

TEST_F(PackagedDataTest, DefaultMapStartsWithTheFounding) {
    DataDB& d = *data();
    EXPECT_EQ(d.map_id, "beta");
    EXPECT_EQ(d.map_generation, 1) << "data/maps/beta.json was not applied";
    EXPECT_EQ(d.balance.get_dict("map").get_cell("size"), Vec2i(64, 64));
    EXPECT_FALSE(d.balance.get_dict("temple").has("gate")) << "the default map must not preset a gate";
    EXPECT_TRUE(d.balance.get_dict("start").get_bool("found"));
    bool listed = false;
    // Looks through the whole list, so the place of "beta" among the maps does not matter.
    for (const Variant& m : d.maps()) listed = listed || m.as_dict().get_string("id") == "beta";
    EXPECT_TRUE(listed);
}

TEST_F(PackagedDataTest, BalanceHoldsTheCoreSections) {
    const Dictionary& b = data()->balance;
    for (const char* section : {"time", "start", "expenses", "debt", "alms", "meals", "food", "villagers",
                                "temple_boys", "life", "routines"})
        EXPECT_TRUE(b.get(section).is_dict()) << "balance \"" << section << "\"";
    EXPECT_TRUE(b.get_dict("life").get("leftovers").is_dict());
    EXPECT_TRUE(b.get_dict("life").get("kids").is_dict());
    EXPECT_TRUE(b.get_dict("era2").get_dict("renown").has("stars"));
    Dictionary time = b.get_dict("time");
    for (const char* key : {"days_per_month", "hours_per_day", "months_per_year", "rains_season", "seasons", "speeds",
                            "start_hour", "start_speed_index", "wan_phra_interval_days"})
        EXPECT_TRUE(time.has(key)) << "balance time \"" << key << "\"";
    // The name of the rains season must be one of the listed seasons; a typo in either would pass
    // the key checks above.
    EXPECT_TRUE(time.get_array("seasons").has(time.get("rains_season")));
    for (const char* who : {"monk", "temple_boy", "villager", "elder", "child", "temple_dog"})
        EXPECT_FALSE(b.get_dict("routines").get_array(who).empty()) << "routines \"" << who << "\"";
    EXPECT_TRUE(b.get_dict("temple_boys").has("work_hours"));
    EXPECT_TRUE(b.get_dict("temple_boys").has("meal_hours"));
}

TEST_F(PackagedDataTest, TranslationTableHasBothLanguages) {
    EXPECT_GT(data()->string_rows(), 0);
    EXPECT_NE(TranslationServer::catalogue("th"), nullptr);
    // A null catalogue means the language was not loaded at all; a row count alone would not show
    // which one is absent.
    EXPECT_NE(TranslationServer::catalogue("en"), nullptr);
}

}  // namespace
}  // namespace jv::test
