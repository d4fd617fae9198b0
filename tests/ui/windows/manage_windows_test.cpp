// The management window: the row and its fold, opening and switching views, the refresh and its
// rebuilds, the placement, the overview, and the window's book in the save.

#include <gtest/gtest.h>

#include "engine/ui/box_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "services/resources.hpp"
#include "systems/save/saved_section.hpp"
#include "tests/ui/windows/windows_support.hpp"
#include "ui/kit/window_drag.hpp"

namespace jv::test {

using ManageWindowsTest = WindowsTest;

// The row is read child by child into a list, so a button that is added, dropped or moved fails
// the comparison, not just a missing one. The fold is child 0 and the first view is child 1.
TEST_F(ManageWindowsTest, RowOrderToggleSwitchesClosesAndIgnoresUnknownViews) {
    start();
    std::vector<std::string> names;
    for (int i = 0; i < windows->_row->child_count(); ++i) names.push_back(windows->_row->child(i)->name());
    EXPECT_EQ(names, (std::vector<std::string>{"ManageToggle", "Manage_temple", "Manage_monks", "Manage_boys",
                                                "Manage_villages", "Manage_book", "LegendButton"}));
    EXPECT_EQ(windows->_row->child(1)->name(), "Manage_temple");
    std::vector<String> opened;
    // Records each id announced as opened. Four toggles follow, counting the button press, but the
    // list must end with two ids: closing the book and asking for "garden" must announce nothing.
    auto c = bus()->ui_opened.connect([&](const String& id) { opened.push_back(id); });
    windows->view_button("temple")->pressed.emit();
    EXPECT_EQ(windows->_open, "temple");
    EXPECT_TRUE(windows->_window->is_visible());
    EXPECT_EQ(windows->title()->text(), tr("MANAGE_TEMPLE"));
    // Asks for an offset other than zero first; without it the check after the switch would prove
    // nothing about a reset.
    windows->scroll()->set_scroll(40.0f);
    windows->toggle("book");
    EXPECT_EQ(windows->_open, "book");
    EXPECT_TRUE(windows->view_button("book")->is_pressed());
    EXPECT_FALSE(windows->view_button("temple")->is_pressed());
    EXPECT_EQ(windows->scroll()->scroll(), 0.0f) << "a switch starts at the top";
    windows->toggle("book");
    EXPECT_FALSE(windows->is_open());
    EXPECT_FALSE(windows->_window->is_visible());
    windows->toggle("garden");
    EXPECT_FALSE(windows->is_open()) << "an unknown view is ignored";
    EXPECT_EQ(opened, (std::vector<String>{"temple", "book"}));
    // The legend button asks; the legend's answer presses it silently.
    int asked = 0;
    auto l = bus()->icon_legend_toggle_requested.connect([&] { ++asked; });
    windows->legend_button()->pressed.emit();
    EXPECT_EQ(asked, 1);
    bus()->icon_legend_visibility_changed.emit(true);
    EXPECT_TRUE(windows->legend_button()->is_pressed());
    // Both lambdas hold references to locals of this test, so the connections are cut before
    // opened and asked go out of scope.
    c.disconnect();
    l.disconnect();
}

TEST_F(ManageWindowsTest, RefreshRebuildsOnlyWhenTheContentChanged) {
    start();
    windows->toggle("book");
    // The tests watch the builds counter because a needless rebuild can give the same lines and
    // would not show in the content. Opening the view counts as the first build.
    const int built = windows->builds;
    EXPECT_EQ(built, 1);
    // Long enough for at least two periodic checks, since 1.1 seconds is enough for one further
    // down.
    step_seconds(2.5);
    EXPECT_EQ(windows->builds, built) << "nothing changed: no rebuild, hover and scroll survive";
    bus()->book_written.emit("A line", "build");
    // No frame is stepped between the write and this check, so the open book has to rebuild inside
    // the signal itself and not wait for the periodic check.
    EXPECT_EQ(windows->builds, built + 1);
    // A duty list open in the monks view holds every rebuild, however the roster changes.
    goals().era = 2;
    monk_with_figure("One");
    windows->toggle("monks");
    auto* pick = line<OptionButton>("DutyPick");
    ASSERT_NE(pick, nullptr);
    pick->show_popup();
    ASSERT_TRUE(pick->is_popup_open());
    // Taken after the popup opens, so the build made by switching to the monks view is already
    // counted and only rebuilds during the hold would show.
    const int held = windows->builds;
    monk_with_figure("Two");
    step_seconds(2.5);
    EXPECT_EQ(windows->builds, held);
    pick->hide_popup();
    step_seconds(1.1);
    // Exactly one more: whatever was held back while the list was open is made up by a single
    // rebuild, not one for each check that passed.
    EXPECT_EQ(windows->builds, held + 1) << "the next check after the list closes rebuilds";
}

TEST_F(ManageWindowsTest, PlacedAboveTheRowBelowTheLeftColumnScrollingWhenTall) {
    start();
    for (int i = 0; i < 60; ++i) bus()->book_written.emit("A rather long line of the book, written to fill the view", "other");
    windows->toggle("book");
    // Rectangles are read only after frames have run, because containers need a layout pass before
    // their positions and sizes hold.
    step_frames(2);
    const Rect2 row = windows->_row->global_rect();
    const Rect2 win = windows->_window->global_rect();
    EXPECT_EQ(row.position.x, ManageWindows::MARGIN);
    EXPECT_FLOAT_EQ(row.end().y, hud->ui_area().y - ManageWindows::MARGIN);
    // The window's bottom edge keeps one margin of space above the row. The half unit allows for
    // rounding in the layout.
    EXPECT_LE(win.end().y, row.position.y - ManageWindows::MARGIN + 0.5f);
    EXPECT_EQ(win.position.x, ManageWindows::MARGIN);
    // The left column sets a limit only when it exists, is visible and has height; otherwise the
    // window's top edge is not checked against it.
    if (auto* left = part<Control>("LeftColumn"); left && left->is_visible_in_tree() && left->size().y > 0)
        EXPECT_GE(win.position.y, left->global_rect().end().y + ManageWindows::MARGIN - 0.5f);
    EXPECT_GT(windows->scroll()->max_scroll(), 0.0f) << "sixty entries scroll";
    EXPECT_GE(windows->scroll()->size().y, ManageWindows::LEAST_SCROLL);
    // The monks view is wider.
    windows->toggle("monks");
    step_frames(2);
    EXPECT_GE(windows->scroll()->size().x, ManageWindows::MONKS_WIDTH);
}

TEST_F(ManageWindowsTest, OnAPhoneOnlyTheFoldShowsAndOpeningAViewFoldsAgain) {
    // The command line, screen and window size are set before start(), so the interface comes up
    // under phone conditions. The assertion on phone_compact() stops the test if that did not
    // take, since every later check rests on it.
    OS::set_cmdline({"--mobile"}, {"--mobile"});
    Screen::set_screen({2340, 1080}, 400);
    Screen::set_window_size({2340, 1080});
    start();
    step_frames(1);
    ASSERT_TRUE(hud->phone_compact());
    EXPECT_TRUE(windows->fold_button()->is_visible());
    EXPECT_FALSE(windows->view_button("temple")->is_visible());
    windows->fold_button()->set_pressed(true);
    EXPECT_TRUE(windows->is_spread());
    EXPECT_TRUE(windows->view_button("temple")->is_visible());
    windows->toggle("temple");
    step_frames(1);
    EXPECT_FALSE(windows->is_spread());
    EXPECT_FALSE(windows->view_button("temple")->is_visible());
    // The tutorial's peek shows the row without unfolding it.
    windows->peek_row(true);
    step_frames(1);
    EXPECT_TRUE(windows->view_button("temple")->is_visible());
    // The buttons can be visible while is_spread() is false, so code that needs to know whether
    // the player unfolded the row must not judge by visibility.
    EXPECT_FALSE(windows->is_spread());
}

TEST_F(ManageWindowsTest, OverviewBlocksAndChangeLabels) {
    start();
    // The fraction tells cutting from rounding: 123.7 must read "123", where rounding would give
    // "124".
    resources()->merit_funds = 123.7;
    windows->toggle("temple");
    ASSERT_NE(line("FundsBlock"), nullptr);
    auto* funds = dynamic_cast<Label*>(line("FundsBlock")->find_node("Value"));
    EXPECT_EQ(funds->text(), "123");
    // With no days counted yet the flows are 0: no change labels.
    EXPECT_EQ(line("FundsBlock")->find_node("Change"), nullptr);
    EXPECT_EQ(line("FaithBlock")->find_node("Change"), nullptr);
    auto* monks = dynamic_cast<Label*>(line("MonksBlock")->find_node("Value"));
    EXPECT_EQ(monks->text(), std::to_string(roster().monks.size()));
    EXPECT_EQ(count_named(line("FaithBlock"), "VillageFaith"),
              int(dynamic_cast<VillageManager*>(world()->get_node("VillageManager"))->villages.size()));
}

TEST_F(ManageWindowsTest, APressThatRebuildsTheViewLeavesItsButtonWhole) {
    start();
    // A boy's job button: the temple boys answer inside the press with a new list.
    Array boys;
    Dictionary boy;
    boy.set("id", 1);
    boy.set("name", "Dang");
    boy.set("job", "cleaning");
    boy.set("auto", false);
    boys.push_back(boy);
    bus()->boys_changed.emit(boys);
    windows->toggle("boys");
    // Answers the request synchronously: click, boy_job_requested, boys_changed, rebuild, all
    // before the button's press has returned. This is the case where a view could delete the
    // button that is still emitting.
    auto answer = bus()->boy_job_requested.connect([&](int id, const String& job) {
        Array again = boys.duplicate(true);
        // b refers to the dictionary inside again, so setting the job changes the list about to be
        // emitted. The deep duplicate keeps that change out of boys.
        Dictionary b = again[0].as_dict();
        b.set("job", job);
        bus()->boys_changed.emit(again);
    });
    auto* job = dynamic_cast<Button*>(line("Job_construction"));
    ASSERT_NE(job, nullptr);
    const int built = windows->builds;
    click(job);
    EXPECT_GT(windows->builds, built);
    // job is still dereferenced after the rebuild, so the old line may leave the tree at once but
    // must not be deleted yet. After the next frame the button is looked up by name again.
    EXPECT_FALSE(job->is_inside_tree()) << "the old line left the view at once";
    step_frames(1);
    EXPECT_NE(line("Job_construction"), nullptr);
    EXPECT_TRUE(dynamic_cast<Button*>(line("Job_construction"))->is_pressed());
    answer.disconnect();
    // A filter button of the book writes a line inside its press.
    windows->toggle("book");
    auto write = bus()->ui_opened.connect([](const String&) {});
    auto* filter = dynamic_cast<Button*>(line("Filter_event"));
    ASSERT_NE(filter, nullptr);
    auto noisy = filter->pressed.connect([] { bus()->book_written.emit("pressed", "event"); });
    click(filter);
    step_frames(2);
    // The choice lives in the book, not in the button, so it survives the rebuild caused by the
    // extra line and the new button comes up pressed.
    EXPECT_EQ(windows->_book.filter, "event");
    EXPECT_TRUE(dynamic_cast<Button*>(line("Filter_event"))->is_pressed());
    write.disconnect();
}

TEST_F(ManageWindowsTest, TheBookIsASavedSectionOfStepTwentyFive) {
    start();
    bool found = false;
    for (Node* n : tree().nodes_in_group(SavedSection::GROUP))
        if (auto* s = dynamic_cast<SavedSection*>(n); s && s->section_key() == "ManageWindows") {
            found = true;
            // The whole list is compared, so restoring in a further step as well would fail too.
            EXPECT_EQ(s->restore_steps(), std::vector<int>{25});
        }
    EXPECT_TRUE(found);
    bus()->notify("The kuti is built.", "build");
    bus()->book_written.emit("A line for the book", "first");
    const Variant saved = windows->save_section(SaveLinks{});
    ASSERT_TRUE(saved.is_dict());
    const Array book = saved.as_dict().get("_book", Variant()).as_array();
    ASSERT_EQ(book.size(), 2u);
    // A deep copy: later writes leave the saved list alone.
    bus()->book_written.emit("After the save", "other");
    // If the section shared its list with the live book, this would be 3.
    EXPECT_EQ(book.size(), 2u);
    // Into a fresh window: the same book, replacing what the load wrote meanwhile.
    ManageWindows fresh;
    fresh._book.write("written during the load", "other");
    fresh.restore_section(saved, SaveLinks{});
    // Two entries, not three: restoring replaces the line written beforehand instead of adding to
    // it.
    ASSERT_EQ(fresh._book.entries.size(), 2u);
    EXPECT_EQ(fresh._book.entries[0].as_dict().get_string("text"), "The kuti is built.");
    EXPECT_EQ(fresh._book.entries[0].as_dict().get_string("category"), "build");
    EXPECT_EQ(fresh._book.entries[1].as_dict().get_string("category"), "first");
    // Damaged sections load as an empty book.
    for (const Variant& bad : {Variant(), Variant(int64_t(5)), Variant(Dictionary())}) {
        // A line is written in each round so that the empty book afterwards is the work of the
        // restore. The three cases are no value, a number, and a dictionary without "_book".
        fresh._book.write("x", "other");
        fresh.restore_section(bad, SaveLinks{});
        EXPECT_EQ(fresh._book.entries.size(), 0u);
    }
}

}  // namespace jv::test
