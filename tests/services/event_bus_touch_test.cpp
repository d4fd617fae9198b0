// The event bus's notices and announcements, and the touch mode flags.

#include "engine/os/os.hpp"
#include "services/event_bus.hpp"
#include "services/touch.hpp"
#include "tests/support/test_env.hpp"

namespace jv::test {
namespace {

// Gives each bus test a fresh EventBus and lambdas that record what they hear, then compares the
// record with the calls made. A notice goes from notify to the notification_posted listeners,
// which read its category from the bus while they run; book_written carries its category as an
// argument. The touch tests work on static state in Touch and OS instead, so their fixture has to
// put it back.
TEST(EventBusTest, NoticeCategoryHoldsOnlyDuringTheAnnouncement) {
    EventBus bus;
    std::vector<String> seen;
    bus.notification_posted.connect([&](const String& text) { seen.push_back(text + ":" + bus.notice_category); });
    bus.notify("NOTIFY_A", EventBus::BOOK_MONK);
    bus.notify("NOTIFY_B");
    // NOTIFY_B is sent without a category and is heard as "other", the value the field also
    // returns to once notify is done.
    EXPECT_EQ(seen, (std::vector<String>{"NOTIFY_A:monk", "NOTIFY_B:other"}));
    EXPECT_EQ(bus.notice_category, "other");
    EXPECT_EQ(EventBus::BOOK_CATEGORIES,
              (std::vector<String>{"festival", "event", "request", "monk", "build", "first", "other"}));
}

TEST(EventBusTest, QuietStopsNoticesButNotTheBook) {
    EventBus bus;
    int notices = 0;
    std::vector<String> book;
    bus.notification_posted.connect([&](const String&) { ++notices; });
    bus.book_written.connect([&](const String& text, const String& cat) { book.push_back(text + ":" + cat); });
    bus.quiet = true;
    bus.notify("NOTIFY_A", EventBus::BOOK_EVENT);
    // Emitted on the signal itself, not through notify, so quiet does not hold it back.
    bus.book_written.emit("BOOK_LINE", EventBus::BOOK_BUILD);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(book, (std::vector<String>{"BOOK_LINE:build"}));
    EXPECT_EQ(bus.notice_category, "other");
}

TEST(EventBusTest, NestedNoticeRestoresTheOuterCategory) {
    EventBus bus;
    std::vector<String> seen;
    bus.notification_posted.connect([&](const String& text) {
        // Connected before the recorder, so INNER is announced in full before the recorder hears
        // OUTER. The recorder then sees "festival" only if notify puts back the previous category
        // and not the default.
        if (text == "OUTER") bus.notify("INNER", EventBus::BOOK_FIRST);
    });
    bus.notification_posted.connect([&](const String& text) { seen.push_back(text + ":" + bus.notice_category); });
    bus.notify("OUTER", EventBus::BOOK_FESTIVAL);
    EXPECT_EQ(seen, (std::vector<String>{"INNER:first", "OUTER:festival"}));
    EXPECT_EQ(bus.notice_category, "other");
}

TEST(EventBusTest, UnheardAnnouncementsAndTheListenerQuery) {
    EventBus bus;
    EXPECT_FALSE(bus.debt_rumour_started.has_listeners());
    bus.building_upgrade_started.emit(nullptr);  // nobody hears it; still fine
    bus.village_changed.emit("ban_nong");
    int heard = 0;
    Connection c = bus.debt_rumour_started.connect([&] { ++heard; });
    EXPECT_TRUE(bus.debt_rumour_started.has_listeners());
    bus.debt_rumour_started.emit();
    c.disconnect();
    EXPECT_FALSE(bus.debt_rumour_started.has_listeners());
    EXPECT_EQ(heard, 1);
    // A few typed announcements carry their arguments as declared.
    Vec2 where;
    bus.merit_made.connect([&](Vec2 at, double funds, double faith) { where = at; });
    bus.merit_made.emit(Vec2(3, 4), 10.0, 0.5);
    EXPECT_EQ(where, Vec2(3, 4));
    double last_leftover = 0;
    // The five values sent all differ, so only the fifth argument arriving in fifth place gives 5.
    bus.food_changed.connect([&](double, double, double, double, double l) { last_leftover = l; });
    bus.food_changed.emit(1, 2, 3, 4, 5);
    EXPECT_DOUBLE_EQ(last_leftover, 5);
}

class TouchTest : public ::testing::Test {
protected:
    // Touch's flags and the command line outlive the fixture object; without this a "--mobile" or
    // a moved gesture would reach the next test in the same process.
    void TearDown() override {
        Touch::reset();
        OS::set_cmdline({}, {});
    }
};

TEST_F(TouchTest, TapNeedsOneStillShortPress) {
    struct Case {
        int fingers;
        bool moved, long_press, tap;
    };
    // Zero fingers also counts as a tap, while a second finger, movement or a long press each
    // rules it out alone.
    const Case cases[] = {
        {0, false, false, true}, {1, false, false, true}, {2, false, false, false},
        {1, true, false, false}, {1, false, true, false},
    };
    for (const Case& c : cases) {
        Touch::gesture_fingers = c.fingers;
        Touch::gesture_moved = c.moved;
        Touch::long_pressed = c.long_press;
        EXPECT_EQ(Touch::was_tap(), c.tap) << c.fingers << c.moved << c.long_press;
    }
}

TEST_F(TouchTest, MobileArgumentTurnsTouchModeOn) {
    EXPECT_STREQ(Touch::MOBILE_ARG, "--mobile");
    EXPECT_FALSE(Touch::is_mobile());
    OS::set_cmdline({"jorvane", "--mobile"}, {"--mobile"});
    EXPECT_TRUE(Touch::is_mobile());
    OS::set_cmdline({"jorvane"}, {});
    EXPECT_FALSE(Touch::is_mobile());  // asked afresh each time
}

}  // namespace
}  // namespace jv::test
