// The book: entries and their limit, categories, the view with filters and day headings, and
// saved books, whole or damaged.

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/game_clock.hpp"
#include "tests/ui/windows/windows_support.hpp"

namespace jv::test {

class BookLogTest : public WindowsTest {
protected:
    // The texts of the entry rows shown, top first.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (int i = 0; i < windows->lines()->child_count(); ++i) {
            Node* n = windows->lines()->child(i);
            if (!named_as(n, "BookEntry")) continue;
            out.push_back(dynamic_cast<Label*>(n->find_node("Text"))->text());
        }
        return out;
    }
    std::vector<std::string> headings() {
        std::vector<std::string> out;
        for (int i = 0; i < windows->lines()->child_count(); ++i)
            if (named_as(windows->lines()->child(i), "DayHead"))
                out.push_back(dynamic_cast<Label*>(windows->lines()->child(i))->text());
        return out;
    }
};

TEST_F(BookLogTest, KeepsTheNewestSixtyAndTheOpenViewFollowsEveryWrite) {
    start();
    windows->toggle("book");
    for (int i = 0; i < 60; ++i) bus()->book_written.emit("line " + std::to_string(i), "other");
    ASSERT_EQ(windows->_book.entries.size(), 60u);
    bus()->book_written.emit("line 60", "other");
    EXPECT_EQ(windows->_book.entries.size(), 60u);
    EXPECT_EQ(windows->_book.entries[0].as_dict().get_string("text"), "line 1") << "the oldest goes";
    // At the limit, the same line twice in one hour keeps the count and the newest entry the same;
    // the view follows anyway, so the dropped oldest line leaves it.
    bus()->book_written.emit("twice", "other");
    bus()->book_written.emit("twice", "other");
    const std::vector<std::string> rows = shown();
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.front(), "twice") << "the newest is at the top";
    EXPECT_EQ(rows.back(), "line 3");
    // A notice also written as a book line is entered twice, under the notice's category.
    bus()->notify("The sala is built.", "build");
    bus()->book_written.emit("The sala is built.", "build");
    const Array& e = windows->_book.entries;
    EXPECT_EQ(e[e.size() - 1].as_dict().get_string("text"), e[e.size() - 2].as_dict().get_string("text"));
    EXPECT_EQ(e[e.size() - 2].as_dict().get_string("category"), "build");
    // Outside a notice the category is "other"; an unknown one files there too.
    bus()->notification_posted.emit("bare");
    bus()->book_written.emit("odd", "weather");
    EXPECT_EQ(e[e.size() - 2].as_dict().get_string("category"), "other");
    EXPECT_EQ(e[e.size() - 1].as_dict().get_string("category"), "other");
}

TEST_F(BookLogTest, ALimitBelowOneOrNotANumberKeepsSixty) {
    start();
    for (const Variant& bad : {Variant(int64_t(0)), Variant(int64_t(-3)), Variant(String("many")), Variant(0.5)}) {
        Dictionary book;
        book.set("lines", bad);
        data()->balance.set("book", book);
        EXPECT_EQ(BookLog::keep(), 60);
        BookLog log;
        log.write("kept", "other");
        EXPECT_EQ(log.entries.size(), 1u) << "the line just written stays";
    }
    Dictionary book;
    book.set("lines", int64_t(3));
    data()->balance.set("book", book);
    BookLog log;
    for (int i = 0; i < 5; ++i) log.write(std::to_string(i), "other");
    EXPECT_EQ(log.entries.size(), 3u);
    data()->balance.erase("book");
    EXPECT_EQ(BookLog::keep(), 60);
}

TEST_F(BookLogTest, FiltersAndDayHeadings) {
    start();
    GameClock& clock = *game_clock();
    clock.year = 1;
    clock.day_of_month = 3;
    clock.hour = 7;
    bus()->book_written.emit("morning", "monk");
    clock.hour = 15;
    bus()->book_written.emit("afternoon", "build");
    clock.year = 2;
    bus()->book_written.emit("next year, same day", "monk");
    windows->toggle("book");
    ASSERT_NE(line("BookFilters"), nullptr);
    EXPECT_TRUE(dynamic_cast<Button*>(line("Filter_all"))->is_pressed());
    EXPECT_EQ(shown(), (std::vector<std::string>{"next year, same day", "afternoon", "morning"}));
    const std::vector<std::string> heads = headings();
    ASSERT_EQ(heads.size(), 2u) << "one heading a day; the year tells two same days apart";
    EXPECT_NE(heads[0], heads[1]);
    EXPECT_EQ(count_named(windows->lines(), "DayRule"), 1) << "a rule before every heading but the first";
    auto* hour = dynamic_cast<Label*>(windows->lines()->child(windows->lines()->child_count() - 1)->find_node("Hour"));
    EXPECT_EQ(hour->text(), "07:00");
    // A filter on a category: its entries only; on one without entries, the strip and the empty line.
    click(dynamic_cast<Button*>(line("Filter_monk")));
    step_frames(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"next year, same day", "morning"}));
    EXPECT_TRUE(dynamic_cast<Button*>(line("Filter_monk"))->is_pressed());
    EXPECT_FALSE(dynamic_cast<Button*>(line("Filter_all"))->is_pressed());
    click(dynamic_cast<Button*>(line("Filter_festival")));
    step_frames(1);
    EXPECT_TRUE(shown().empty());
    EXPECT_NE(line("BookFilters"), nullptr);
    EXPECT_NE(line("BookEmpty"), nullptr);
    // Pressing the filter in force again keeps it.
    click(dynamic_cast<Button*>(line("Filter_festival")));
    step_frames(1);
    EXPECT_EQ(windows->_book.filter, "festival");
    EXPECT_TRUE(dynamic_cast<Button*>(line("Filter_festival"))->is_pressed());
}

TEST_F(BookLogTest, ADamagedSavedBookLoadsWhatItCan) {
    Array saved;
    Dictionary good;
    good.set("year", int64_t(0));
    good.set("season", "rain");
    good.set("day", int64_t(-4));
    good.set("hour", int64_t(31));
    good.set("category", "gossip");
    good.set("text", "kept");
    saved.push_back(good);
    saved.push_back(Variant(int64_t(7)));
    Dictionary no_text;
    no_text.set("category", "monk");
    saved.push_back(no_text);
    BookLog log;
    log.write("before the load", "other");
    log.restore(saved);
    ASSERT_EQ(log.entries.size(), 1u);
    const Dictionary e = log.entries[0].as_dict();
    EXPECT_EQ(e.get_int("year"), 1);
    EXPECT_EQ(e.get_int("day"), 1);
    EXPECT_EQ(e.get_int("hour"), 23);
    EXPECT_EQ(e.get_string("category"), "other");
    EXPECT_EQ(e.get_string("season"), "rain");
    // The saved list is copied, never shared.
    saved[0].as_dict().set("text", "changed");
    EXPECT_EQ(log.entries[0].as_dict().get_string("text"), "kept");
    log.restore(Variant(String("not a list")));
    EXPECT_TRUE(log.entries.empty());
}

}  // namespace jv::test
