// Monk profiles: the roll (names, traits, years), the protagonist, the texts shown, trait effects,
// the calm a monk needs, and profiles of the wrong shape.

#include <map>
#include <set>

#include "agents/monk_profile.hpp"
#include "engine/io/json.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_modifiers.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

// Three degrees of completeness: a full entry, one without meanings and one with only a Thai name.
// The order matters, because the text test picks entries 0 and 2 by index. A change to the Thai
// spellings must be carried into the lists of taken names passed to roll().
constexpr const char* NAMES = R"({"names": [
  {"chaya_th": "ธัมมวโร", "chaya_en": "Dhammavaro", "meaning_th": "ผู้ประเสริฐด้วยธรรม", "meaning_en": "excellent in the Dhamma"},
  {"chaya_th": "สุจิตโต", "chaya_en": "Sucitto"},
  {"chaya_th": "อนาลโย"}]})";

// The %s is filled by start(), so this is not valid JSON until then. The weights 1, 3 and 0 set
// the expected shares: city_born comes first in 3 of 4 rolls and "never" in none. city_born has no
// Thai name and no description, which the text test relies on.
constexpr const char* TRAITS = R"({"second_trait_chance": %s, "traits": [
  {"id": "preacher", "name_th": "นักเทศน์", "name_en": "Preacher", "desc_th": "เทศน์ดี", "desc_en": "Good sermons.",
   "effects": {"sermon_faith": 1.5}, "weight": 1.0},
  {"id": "city_born", "name_en": "City-raised", "effects": {"calm_need_extra": 10, "receive_faith": 0.5}, "weight": 3},
  {"id": "never", "effects": {"sermon_faith": 2}, "weight": 0}]})";

// Fixture that leaves starting the services to each test, so that a test can choose its own trait
// table and second-trait chance first.
class MonkProfileTest : public ServicesTest {
protected:
    // Writes the data files and balance values before start_services(), so the services load them
    // as they start. A test that changes the balance afterwards has to call db().reload() itself.
    void start(const std::string& chance = "0.5", const std::string& traits = TRAITS) {
        std::string text = traits;
        // Needs a %s in every table passed in: without one, find() gives npos and replace()
        // throws.
        text.replace(text.find("%s"), 2, chance);
        write_data("data/traits.json", text);
        write_data("data/monk_names.json", NAMES);
        write_data("i18n/strings.csv",
                   "key,th,en\nMONK_CHAYA_NAME,พระ{chaya},Phra {chaya}\n"
                   "MONK_CALM_NEEDS,ต้องการความสงบอย่างน้อย {need},Needs calm of at least {need}\n");
        merge_balance("monk_profile", R"({"pansa": [2, 4]})");
        merge_balance("monk_practice", R"({"calm_good": 60})");
        start_services();
        // Holds the time that modifiers read at 0, so results do not hang on a running clock.
        EventModifiers::set_now_source([] { return 0.0; });
    }
    static Dictionary with_traits(Array traits) {
        // A profile with nothing but traits, which is enough for the trait, effect and calm
        // functions.
        Dictionary p;
        p.set("traits", traits);
        return p;
    }
};

TEST_F(MonkProfileTest, RollDrawsFreeNamesWeightedTraitsAndYearsInRange) {
    start("0.5");
    Rng rng(7);
    std::map<String, int> first, names;
    std::set<int64_t> pansa;
    int two = 0;
    for (int i = 0; i < 2000; ++i) {
        Dictionary p = MonkProfile::roll(rng, {"สุจิตโต"});
        Array traits = p.get_array("traits");
        ASSERT_GE(traits.size(), 1u);
        ASSERT_LE(traits.size(), 2u);
        if (traits.size() == 2) {
            ++two;
            EXPECT_NE(traits[0], traits[1]);
        }
        // Only the first trait shows the weights. Two traits can be drawn here, so a monk with two
        // has both of them whatever their weights.
        ++first[traits[0].as_string()];
        ++names[p.get_dict("chaya").get_string("chaya_th")];
        // A missing value would enter the set as -1 and fail the comparison below.
        pansa.insert(p.get_int("pansa", -1));
        EXPECT_FALSE(p.has("portrait"));
    }
    // Both ends of the configured [2, 4] can be rolled.
    EXPECT_EQ(pansa, (std::set<int64_t>{2, 3, 4}));
    EXPECT_EQ(names.count("สุจิตโต"), 0u);  // taken
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(first.count("never"), 0u);    // weight 0
    EXPECT_NEAR(first["city_born"] / 2000.0, 0.75, 0.04);
    EXPECT_NEAR(two / 2000.0, 0.5, 0.04);
    EXPECT_TRUE(log().errors().empty());

    // The same seed rolls the same monk.
    Rng a(99), b(99);
    EXPECT_EQ(MonkProfile::roll(a, {}), MonkProfile::roll(b, {}));
}

TEST_F(MonkProfileTest, SecondTraitChanceAndSmallTables) {
    // `same` marks the cases where the one trait must be "solo". It is false for the last table,
    // where no weight is above zero: a monk still gets one trait, but the test does not fix which.
    struct Case {
        const char* chance;
        const char* traits;
        size_t count;
        bool same;
    };
    const Case cases[] = {
        {"0", TRAITS, 1, false},
        {"1", TRAITS, 2, false},
        // No other trait to draw: the monk keeps one, and its effects count once.
        {"1", R"({"second_trait_chance": %s, "traits": [{"id": "solo", "effects": {"x": 2}}]})", 1, true},
        {"1", R"({"second_trait_chance": %s, "traits": [{"id": "solo", "effects": {"x": 2}},
                  {"id": "never", "weight": 0}]})", 1, true},
        {"1", R"({"second_trait_chance": %s, "traits": [{"id": "solo", "effects": {"x": 2}, "weight": 0},
                  {"id": "also_never", "weight": -3}]})", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chance);
        // The trait table is read when the services start, so each case stops them and starts
        // again with its own file.
        stop_services();
        start(c.chance, c.traits);
        Rng rng(3);
        for (int i = 0; i < 200; ++i) {
            Array traits = MonkProfile::roll(rng, {}).get_array("traits");
            ASSERT_EQ(traits.size(), c.count);
            if (c.count == 2) {
                EXPECT_EQ(traits[0] == traits[1], c.same);
            }
            if (c.same) {
                EXPECT_EQ(traits[0], Variant("solo"));
                // Counted twice, the factor of 2 would come out as 4.
                EXPECT_DOUBLE_EQ(MonkProfile::effect(with_traits(traits), "x"), 2.0);
            }
        }
    }
}

TEST_F(MonkProfileTest, RollWithoutNamesTraitsOrBoundsFallsBack) {
    start("0", R"({"second_trait_chance": %s, "traits": []})");
    // A text where a pair of bounds belongs makes roll() use its default range. The reload is
    // needed because start() has already loaded the balance.
    merge_balance("monk_profile", R"({"pansa": "many"})");
    ASSERT_TRUE(db().reload());
    Rng rng(1);
    // All three names are taken, so the roll has none left to give.
    Dictionary p = MonkProfile::roll(rng, {"ธัมมวโร", "สุจิตโต", "อนาลโย"});
    // With no name left the key still holds a dictionary, not null.
    EXPECT_TRUE(p.get("chaya").is_dict());
    EXPECT_TRUE(p.get_dict("chaya").empty());
    EXPECT_EQ(MonkProfile::display_name(p), "");
    EXPECT_EQ(MonkProfile::meaning(p), "");
    EXPECT_TRUE(p.get_array("traits").empty());
    EXPECT_GE(p.get_int("pansa", -1), MonkProfile::DEFAULT_PANSA_LOW);
    EXPECT_LE(p.get_int("pansa", -1), MonkProfile::DEFAULT_PANSA_HIGH);
    EXPECT_TRUE(log().contains("MonkProfile: the trait table is empty"));
    EXPECT_TRUE(log().contains("MonkProfile: balance \"monk_profile\" \"pansa\" is not [lowest, highest]"));
}

TEST_F(MonkProfileTest, Protagonist) {
    start();
    Dictionary p = MonkProfile::protagonist();
    EXPECT_TRUE(p.get_dict("chaya").empty());
    EXPECT_EQ(p.get_int("pansa"), 1);  // the fixture's start has no profile
    EXPECT_TRUE(p.get_array("traits").empty());
    // The "?" would come back if the key were absent, so this shows that the protagonist carries a
    // portrait entry even when none is configured, unlike a rolled monk.
    EXPECT_EQ(p.get_string("portrait", "?"), "");

    // The number 3 among the traits is dropped with a log message while "preacher" stays. The
    // portrait comes from its own balance section, not from the profile.
    merge_balance("start", R"({"protagonist_profile": {"pansa": 5, "traits": ["preacher", 3]}})");
    merge_balance("portraits", R"({"protagonist": "luang_ta"})");
    ASSERT_TRUE(db().reload());
    p = MonkProfile::protagonist();
    EXPECT_EQ(p.get_int("pansa"), 5);
    EXPECT_EQ(p.get_array("traits"), (Array{"preacher"}));
    EXPECT_EQ(p.get_string("portrait"), "luang_ta");
    EXPECT_TRUE(log().contains("MonkProfile: a protagonist trait is not a text"));
    // A fresh dictionary each time: one monk's changes never reach another's.
    EXPECT_FALSE(p.same_as(MonkProfile::protagonist()));
}

TEST_F(MonkProfileTest, TextsInThaiAndEnglish) {
    start();
    // "ghost" is not in the trait table, so it is shown by its id.
    Dictionary full = with_traits(Array{"preacher", "city_born", "ghost"});
    full.set("chaya", db().monk_names[0]);
    Dictionary bare;
    bare.set("chaya", db().monk_names[2]);  // Thai name only, no meanings

    struct Case {
        const char* locale;
        String name, meaning, bare_name, traits, lines;
    };
    // The fallbacks differ. In Thai, city_born shows its id and not its English name, while in
    // English a monk without an English name keeps his Thai one behind the English title. A trait
    // without a description still gets its line, ending after the colon and space. The locale
    // en_GB uses the English texts.
    const Case cases[] = {
        {"th", "พระธัมมวโร", "ผู้ประเสริฐด้วยธรรม", "พระอนาลโย", "นักเทศน์ · city_born · ghost",
         "นักเทศน์: เทศน์ดี\ncity_born: \nghost: "},
        {"en_GB", "Phra Dhammavaro", "excellent in the Dhamma", "Phra อนาลโย", "Preacher · City-raised · ghost",
         "Preacher: Good sermons.\nCity-raised: \nghost: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TranslationServer::set_locale(c.locale);
        EXPECT_EQ(MonkProfile::display_name(full), c.name);
        EXPECT_EQ(MonkProfile::meaning(full), c.meaning);
        EXPECT_EQ(MonkProfile::display_name(bare), c.bare_name);
        EXPECT_EQ(MonkProfile::meaning(bare), "");
        EXPECT_EQ(MonkProfile::trait_names(full), c.traits);
        EXPECT_EQ(MonkProfile::trait_lines(full), c.lines);
        EXPECT_EQ(MonkProfile::trait_names(Dictionary()), "");
    }
}

TEST_F(MonkProfileTest, EffectsAndCalmNeeded) {
    start();
    // `relief` is fed in as an event modifier; the other numbers are what the profile functions
    // must answer.
    struct Case {
        Array traits;
        double relief;
        double sermon, receive, extra, needed;
        String need;
    };
    // Effects are factors with 1 as neutral, extras are sums with 0 as neutral. The calm needed is
    // 60 plus the extra less the relief: 60 + 10 = 70, 60 - 15.4 = 44.6 (shown as 45), and 60 + 10
    // - 10 = 60. The text stays empty when the result is the usual 60.
    const Case cases[] = {
        {Array{}, 0, 1.0, 1.0, 0, 60, ""},
        {Array{"preacher"}, 0, 1.5, 1.0, 0, 60, ""},
        {Array{"preacher", "city_born"}, 0, 1.5, 0.5, 10, 70, "Needs calm of at least 70"},
        {Array{"ghost"}, 0, 1.0, 1.0, 0, 60, ""},  // unknown trait counts as none
        {Array{}, 15.4, 1.0, 1.0, 0, 44.6, "Needs calm of at least 45"},
        {Array{"city_born"}, 10, 1.0, 0.5, 10, 60, ""},  // his extra makes up for the relief
    };
    TranslationServer::set_locale("en");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relief);
        // Modifiers outlive a case. Left in place, the relief of 15.4 would bring the last case
        // down from 60 to 44.6.
        EventModifiers::clear();
        if (c.relief != 0) EventModifiers::add("calm_need_relief", c.relief, 24, "test_event");
        Dictionary p = with_traits(c.traits);
        EXPECT_DOUBLE_EQ(MonkProfile::effect(p, "sermon_faith"), c.sermon);
        EXPECT_DOUBLE_EQ(MonkProfile::effect(p, "receive_faith"), c.receive);
        EXPECT_DOUBLE_EQ(MonkProfile::extra(p, "calm_need_extra"), c.extra);
        EXPECT_NEAR(MonkProfile::calm_needed(p), c.needed, 1e-9);
        EXPECT_EQ(MonkProfile::need_text(p), c.need);
    }
}

TEST_F(MonkProfileTest, ProfilesOfTheWrongShapeFallBackSafely) {
    start();
    write_data("assets/characters/monk_old_south.png", "not really a picture");
    // Wrong types, a list and a dictionary swapped, unusable portrait names, a well-formed name
    // with no picture, and an empty profile. All must end in the same neutral answers, so one set
    // of checks serves them all.
    const char* damaged[] = {
        R"({"chaya": "ธัมมวโร", "traits": "preacher", "portrait": 5, "pansa": "x"})",
        R"({"chaya": {"chaya_th": 3}, "traits": [1, null, {"id": "preacher"}], "portrait": "../../etc/passwd"})",
        R"({"chaya": [], "traits": {"0": "preacher"}, "portrait": "/tmp/x.png"})",
        R"({"portrait": "Monk_Old"})",
        R"({"portrait": "nobody_here"})",
        "{}",
    };
    TranslationServer::set_locale("en");
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        Variant v;
        // Each text is valid JSON; only the shape of the profile inside is wrong.
        ASSERT_TRUE(json_parse(text, v));
        Dictionary p = v.as_dict();
        EXPECT_EQ(MonkProfile::display_name(p), "");
        EXPECT_EQ(MonkProfile::meaning(p), "");
        EXPECT_EQ(MonkProfile::trait_names(p), "");
        EXPECT_EQ(MonkProfile::trait_lines(p), "");
        EXPECT_DOUBLE_EQ(MonkProfile::effect(p, "sermon_faith"), 1.0);
        EXPECT_DOUBLE_EQ(MonkProfile::extra(p, "calm_need_extra"), 0.0);
        // The plain calm_good value set by start(), with no extra from the unreadable traits.
        EXPECT_DOUBLE_EQ(MonkProfile::calm_needed(p), 60.0);
        EXPECT_EQ(MonkProfile::need_text(p), "");
        EXPECT_EQ(MonkProfile::portrait_path(p), MonkProfile::DEFAULT_PORTRAIT);
    }
    EXPECT_TRUE(log().contains("MonkProfile: portrait \"../../etc/passwd\" is not a name"));

    Dictionary named;
    named.set("portrait", "monk_old_south");
    // The file holds no real picture and its path is still returned, so choosing a portrait does
    // not depend on decoding it.
    EXPECT_EQ(MonkProfile::portrait_path(named), "assets/characters/monk_old_south.png");
    // Damaged profiles may leave messages in the log, but none at error level.
    EXPECT_TRUE(log().errors().empty());
}

TEST_F(MonkProfileTest, PortraitAsNameOrPackagedPath) {
    start();
    write_data("assets/characters/monk_old_south.png", "not really a picture");
    // A real file outside the characters folder, so the cases pointing at it get the default
    // picture because of how the path is written, not because nothing is there.
    write_data("assets/monk_old_south.png", "elsewhere");
    // A bare name and its full packaged path lead to the same picture. A well-formed value without
    // a file falls back silently; a value of any other form also logs a warning.
    struct Case {
        const char* portrait;
        const char* path;  // nullptr: the default picture
        bool warned;
    } cases[] = {
        {"monk_old_south", "assets/characters/monk_old_south.png", false},
        {"assets/characters/monk_old_south.png", "assets/characters/monk_old_south.png", false},
        {"assets/characters/nobody.png", nullptr, false},  // a name that names nothing
        {"assets/characters/../monk_old_south.png", nullptr, true},
        {"assets/characters/sub/monk_old_south.png", nullptr, true},
        {"assets/monk_old_south.png", nullptr, true},
        {"assets/characters/monk_old_south.jpg", nullptr, true},
        {"assets/characters/.png", nullptr, true},
        {"/assets/characters/monk_old_south.png", nullptr, true},
        {"monk_old_south.png", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portrait);
        // Empties the log so that the count below covers this case alone.
        log().clear();
        Dictionary p;
        p.set("portrait", c.portrait);
        EXPECT_EQ(MonkProfile::portrait_path(p), c.path ? String(c.path) : String(MonkProfile::DEFAULT_PORTRAIT));
        // The repeated call is deliberate: the second lookup of the same value must give the same
        // path without a second warning.
        EXPECT_EQ(MonkProfile::portrait_path(p), c.path ? String(c.path) : String(MonkProfile::DEFAULT_PORTRAIT));
        EXPECT_EQ(log().count("MonkProfile: portrait"), c.warned ? 1 : 0) << "one warning per value";
    }
}

}  // namespace
}  // namespace jv::test
