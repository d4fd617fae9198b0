// The routine table: hours as text and the keys derived into the balance.

#include "engine/io/json.hpp"
#include "services/data_db.hpp"
#include "services/routines.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

// A bad text only marks the test as failed; EXPECT_TRUE does not stop it, so parsing goes on with
// whatever v holds. Pass texts whose top level is a JSON object, because the result is taken as a
// dictionary.
Dictionary parse(const char* text) {
    Variant v;
    EXPECT_TRUE(json_parse(text, v));
    return v.as_dict();
}

TEST(RoutinesText, HoursAsClockText) {
    struct Case {
        const char* entry;
        const char* text;
    };
    // Hours are rounded to whole minutes and wrapped at 24. 23.999 is 23:59.94, which rounds to
    // 24:00 and shows as 00:00, the same text as a plain 24. 7 and 7.0000001 fall in the same
    // minute, so a single time is shown instead of a span. An entry without hours reads as 00:00.
    const Case cases[] = {
        {R"({"hours": [6.5, 6.5]})", "06:30"},
        {R"({"hours": [22, 24]})", "22:00–00:00"},
        {R"({"hours": [5.25, 7]})", "05:15–07:00"},
        {R"({"hours": [7, 7.0000001]})", "07:00"},
        {R"({"hours": [23.999, 1]})", "00:00–01:00"},
        {R"({})", "00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Routines::hours_text(parse(c.entry)), c.text) << c.entry;
    // Compares the whole vector, so the order of the names is fixed here as well as the names
    // themselves.
    EXPECT_EQ(Routines::WHO, (std::vector<String>{"monk", "temple_boy", "villager", "elder", "child", "temple_dog"}));
}

class RoutinesTest : public ServicesTest {};

// The test never calls apply itself: the derived keys must already stand in the balance when
// start_services returns.
TEST_F(RoutinesTest, ApplyDerivesEveryKey) {
    start_services();
    const Dictionary& b = db().balance;
    EXPECT_EQ(b.get_dict("alms").get("hour"), Variant(6));
    EXPECT_EQ(b.get_dict("alms").get("back_by_hour"), Variant(7.5));
    EXPECT_EQ(b.get_dict("alms").get_int("walk_cells_per_hour"), 8);  // other keys stay
    // One start hour for each monk "eat" entry, in order; the two hours here match the two entries
    // that all_of finds at the end of this test.
    EXPECT_EQ(b.get_dict("meals").get("hours"), Variant(Array{8, 11}));
    EXPECT_EQ(b.get_dict("meals").get("hours_at_table"), Variant(1));
    EXPECT_EQ(b.get_dict("food").get("meal_hour"), Variant(12));
    EXPECT_EQ(b.get_dict("temple_boys").get("work_hours"), Variant(Array{8, 16}));
    EXPECT_EQ(b.get_dict("temple_boys").get("meal_hours"), Variant(Array{Array{7, 8}, Array{12, 13}}));
    // A span over midnight keeps its plain clock hours, so from (21) may be larger than to (5).
    EXPECT_EQ(b.get_dict("temple_boys").get("sleep_hours"), Variant(Array{21, 5}));
    Array waves = b.get_dict("villagers").get_array("visit_waves");
    ASSERT_EQ(waves.size(), 2u);
    // The whole wave is compared, so a further key in it would fail the test too.
    EXPECT_EQ(waves[0], Variant(Dictionary{{"hours", Array{8, 10}}, {"share", 0.6}}));
    EXPECT_EQ(waves[1], Variant(Dictionary{{"hours", Array{15, 17}}, {"share", 1.0}}));
    EXPECT_EQ(b.get_dict("food").get("offering_hours"), Variant(Array{6, 8}));
    EXPECT_EQ(b.get_dict("villagers").get("leave_hour"), Variant(18));
    Dictionary life = b.get_dict("life");
    EXPECT_EQ(life.get_dict("leftovers").get("hour"), Variant(12));
    EXPECT_EQ(life.get_dict("leftovers").get("stay_hours"), Variant(1.5));
    EXPECT_EQ(life.get_dict("leftovers").get("dog_hours"), Variant(0.5));
    EXPECT_EQ(life.get_dict("kids").get("hour"), Variant(16));
    EXPECT_EQ(life.get_dict("kids").get("chance_per_day"), Variant(0.5));
    EXPECT_EQ(life.get("dog_sleep_hours"), Variant(Array{22.0, 5.5}));

    EXPECT_EQ(Routines::entries("monk").size(), 4u);
    // Unknown people and unknown activities give an empty result, so callers test with empty().
    EXPECT_TRUE(Routines::entries("abbot").empty());
    // An entry may start and end at the same hour; [18, 18] is kept, and leave_hour above is 18 as
    // well.
    EXPECT_EQ(Routines::find("villager", "go_home").get_array("hours"), (Array{18, 18}));
    EXPECT_TRUE(Routines::find("villager", "fly").empty());
    EXPECT_EQ(Routines::all_of("monk", "eat", b).size(), 2u);
}

TEST_F(RoutinesTest, ApplyLeavesWhatHasNoEntries) {
    // No "routines": nothing changes.
    Dictionary plain = parse(R"({"alms": {"hour": 4}, "villagers": {"visit_waves": [1]}})");
    // Apply works in place on its argument, so the copy has to be deep: nested dictionaries shared
    // with it would change along, and the comparison would prove nothing.
    Dictionary before = plain.duplicate(true);
    Routines::apply(plain);
    EXPECT_EQ(plain, before);

    // No villager visits: the balance's own waves stay; a play entry without "chance" gives 1.0;
    // without "kids" nothing is written for the children; "temple_boys" absent stays absent.
    Dictionary b = parse(R"({"alms": {}, "meals": {}, "food": {}, "villagers": {"visit_waves": [{"hours": [1, 2]}]},
        "life": {"leftovers": {}},
        "routines": {"child": [{"activity": "play", "hours": [16, 17]}],
                     "temple_boy": [{"activity": "work", "hours": [8, 16]}]}})");
    Routines::apply(b);
    // Parse returns a dictionary, so the expected array is wrapped under "w" and taken out again.
    // Its numbers pass through the same parser as those in the balance.
    EXPECT_EQ(b.get_dict("villagers").get("visit_waves"), Variant(parse(R"({"w": [{"hours": [1, 2]}]})").get("w")));
    EXPECT_FALSE(b.get_dict("life").has("kids"));
    EXPECT_FALSE(b.has("temple_boys"));
    Dictionary kids = parse(R"({"life": {"kids": {}}, "routines": {"child": [{"activity": "play", "hours": [16, 17]}]}})");
    Routines::apply(kids);
    EXPECT_EQ(kids.get_dict("life").get_dict("kids").get("chance_per_day"), Variant(1.0));
    // The log covers every apply call in this test, including the last one, whose balance has no
    // alms, meals, food or villagers section.
    EXPECT_TRUE(log().errors().empty());
}

TEST_F(RoutinesTest, BrokenEntriesAndMissingSectionsAreReported) {
    // Three entries are unusable: an "alms" without hours, an "alms" with one hour and an "eat"
    // whose start is text. Each activity also has one good entry after the bad ones.
    Dictionary b = parse(R"({"routines": {
        "monk": [{"activity": "alms"}, {"activity": "alms", "hours": [5]}, {"activity": "alms", "hours": [6, 8]},
                 {"activity": "eat", "hours": ["x", 9]}, {"activity": "eat", "hours": [11, 12]}],
        "villager": [{"activity": "visit", "hours": [9, 10]}]}})");
    Routines::apply(b);
    // Each broken entry is reported on its own, so the two bad "alms" entries give the same
    // message twice.
    EXPECT_EQ(log().count("Routines: monk \"alms\" entry has no [from, to] hours; skipped"), 2);
    EXPECT_EQ(log().count("Routines: monk \"eat\" entry has no [from, to] hours; skipped"), 1);
    // Skipping goes on to the next entry: 6 comes from the third "alms", [6, 8].
    EXPECT_EQ(b.get_dict("alms").get("hour"), Variant(6));
    EXPECT_EQ(b.get_dict("meals").get("hours"), Variant(Array{11}));
    // The balance holds nothing but "routines", so these sections have to be made before the
    // derived keys can be written into them.
    for (const char* section : {"alms", "meals", "food", "villagers"})
        EXPECT_TRUE(log().contains(String("Routines: balance has no \"") + section + "\" section; made an empty one"))
            << section;
    EXPECT_EQ(b.get_dict("food").get("meal_hour"), Variant(12));
    EXPECT_EQ(b.get_dict("villagers").get_array("visit_waves").size(), 1u);
}

}  // namespace
}  // namespace jv::test
