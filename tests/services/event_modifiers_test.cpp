// Event modifiers: stacking, expiry by the running hour count, removal by source, saving.

#include "services/event_modifiers.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

// Checks timed modifiers under a clock that the tests move by hand: EventModifiers asks the
// fixture's now field for the hour, so assigning now is what makes time pass. Entries go in under
// a key with a value, a length in hours and a source name, and are read back as a product through
// factor or as a sum through amount.
class EventModifiersTest : public ServicesTest {
protected:
    double now = 0.0;
    void SetUp() override {
        ServicesTest::SetUp();
        EventModifiers::set_now_source([this] { return now; });
    }
};

TEST_F(EventModifiersTest, FactorsMultiplyAndAmountsAdd) {
    EventModifiers::add("visitors", 0.5, 10, "fair");
    EventModifiers::add("visitors", 0.8, 10, "rain");
    EventModifiers::add("food_per_day", 0.5, 10, "fair");
    EventModifiers::add("food_per_day", 0.8, 10, "rain");
    // The same two values are read both ways: 0.5 * 0.8 = 0.4 and 0.5 + 0.8 = 1.3. A key without
    // entries gives the neutral value of each reading, 1 and 0.
    EXPECT_DOUBLE_EQ(EventModifiers::factor("visitors"), 0.4);
    EXPECT_DOUBLE_EQ(EventModifiers::amount("food_per_day"), 1.3);
    EXPECT_DOUBLE_EQ(EventModifiers::factor("nothing"), 1.0);
    EXPECT_DOUBLE_EQ(EventModifiers::amount("nothing"), 0.0);
}

TEST_F(EventModifiersTest, EntriesExpireExactlyAtTheirEnd) {
    now = 100.0;
    // Ends at 100 + 2 = 102, so it still counts at 101.999 and is gone at 102.0 itself.
    EventModifiers::add("alms_food", 0.5, 2, "drought");
    now = 101.999;
    EXPECT_DOUBLE_EQ(EventModifiers::factor("alms_food"), 0.5);
    EXPECT_TRUE(EventModifiers::has("drought"));
    now = 102.0;
    EXPECT_DOUBLE_EQ(EventModifiers::factor("alms_food"), 1.0);
    EXPECT_DOUBLE_EQ(EventModifiers::amount("alms_food"), 0.0);
    EXPECT_FALSE(EventModifiers::has("drought"));
    EXPECT_TRUE(EventModifiers::snapshot().get_array("alms_food").empty());  // pruned
}

TEST_F(EventModifiersTest, RemoveTakesOneSourceOnly) {
    EventModifiers::add("rumour_faith", 0.5, EventModifiers::FOREVER, "money_rumour");
    EventModifiers::add("pause_new_building", 1, EventModifiers::FOREVER, "money_rumour");
    EventModifiers::add("rumour_faith", 0.9, 5, "abbot_talk");
    // Removal goes by source across keys: both money_rumour entries go, and rumour_faith is left
    // with 0.9 instead of 0.45.
    EventModifiers::remove("money_rumour");
    EXPECT_DOUBLE_EQ(EventModifiers::factor("rumour_faith"), 0.9);
    EXPECT_DOUBLE_EQ(EventModifiers::amount("pause_new_building"), 0.0);
    EXPECT_FALSE(EventModifiers::has("money_rumour"));
}

TEST_F(EventModifiersTest, SnapshotAndMergeRoundTrip) {
    now = 50.0;
    EventModifiers::add("visitors", 1.5, 24, "festival");
    EventModifiers::add("sala_noise", -2, 6, "quiet_week");
    Dictionary saved = EventModifiers::snapshot();
    EventModifiers::clear();
    EXPECT_DOUBLE_EQ(EventModifiers::factor("visitors"), 1.0);
    // One entry has text for its value and the other is a bare number; merge has to drop both and
    // still take the good keys.
    saved.set("broken", Array{Dictionary{{"value", "x"}, {"until", 1}}, 3});
    EventModifiers::merge(saved);
    EXPECT_DOUBLE_EQ(EventModifiers::factor("visitors"), 1.5);
    EXPECT_DOUBLE_EQ(EventModifiers::amount("sala_noise"), -2.0);
    EXPECT_EQ(EventModifiers::snapshot().get_dict("visitors"), saved.get_dict("visitors"));
    EXPECT_TRUE(EventModifiers::snapshot().get_array("broken").empty());
    // quiet_week was added at hour 50 for 6 hours, so after the round trip it must still end at
    // 56.
    now = 56.0;
    EXPECT_DOUBLE_EQ(EventModifiers::amount("sala_noise"), 0.0);
}

}  // namespace
}  // namespace jv::test
