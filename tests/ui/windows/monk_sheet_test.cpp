// The monk sheet: opening on a request, following changes, closing when the monk leaves, the head
// lines, the duty row by era, the placement beside the management window, and the duty texts.

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel_container.hpp"
#include "tests/ui/windows/windows_support.hpp"

namespace jv::test {

// Opens the monk sheet over the signal bus or directly, changes the roster and the balance data
// beneath it, and reads back what the sheet shows. The tests call start() first: it builds the
// play screen and sets the sheet and windows pointers used afterwards. Changes made to plain
// fields reach the sheet either by its own timed refresh, which the first test waits for, or by an
// explicit rebuild().
class MonkSheetTest : public WindowsTest {
protected:
    Node* sheet_line(const char* name) { return sheet->lines()->find_node(name); }
    // The changed dictionary is stored back, so the edit counts whether or not get_dict hands out
    // a copy. The other duty settings stay as loaded.
    void set_duties_from(int era) {
        Dictionary duties = data()->balance.get_dict("duties");
        duties.set("assign_from_era", int64_t(era));
        data()->balance.set("duties", duties);
    }
};

TEST_F(MonkSheetTest, OpensOnRequestFollowsChangesAndClosesWhenTheMonkLeaves) {
    start();
    // Opening duties from era 1 makes the sheet offer the picker. With a threshold above the
    // current era the cast below would yield null.
    set_duties_from(1);
    MonkRef m = monk_with_figure("Somchai");
    bus()->monk_sheet_requested.emit(m->figure.get());
    ASSERT_TRUE(sheet->is_open());
    EXPECT_EQ(sheet->name_label()->text(), "Somchai");
    auto* pick = dynamic_cast<OptionButton*>(sheet_line("DutyPicker"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->item_text(pick->selected()), tr("DUTY_AUTO"));
    // A duty chosen elsewhere shows within half a second.
    m->duty = "practice";
    step_seconds(0.55);
    // Looked up again because a refresh may have replaced the picker node.
    pick = dynamic_cast<OptionButton*>(sheet_line("DutyPicker"));
    EXPECT_EQ(pick->item_text(pick->selected()), tr("DUTY_PRACTICE"));
    EXPECT_NE(sheet_line("DutyDoes"), nullptr);
    // While the list is open the sheet is not rebuilt.
    pick->show_popup();
    // 1.2 seconds would cover two half-second refreshes. The pointer stays usable for hide_popup()
    // only because no rebuild happens while the list is open.
    const int builds = sheet->builds;
    step_seconds(1.2);
    EXPECT_EQ(sheet->builds, builds);
    pick->hide_popup();
    step_seconds(0.6);
    EXPECT_GT(sheet->builds, builds);
    // A request for another monk switches the sheet.
    MonkRef other = monk_with_figure("Prasert");
    bus()->monk_sheet_requested.emit(other->figure.get());
    EXPECT_EQ(sheet->name_label()->text(), "Prasert");
    // He leaves: the sheet closes at the next frame, and no pointer to him stays.
    roster().monks.erase(std::find(roster().monks.begin(), roster().monks.end(), other));
    other.reset();
    step_frames(1);
    EXPECT_FALSE(sheet->is_open());
    EXPECT_EQ(sheet->monk(), nullptr);
    // A freed figure closes it too.
    sheet->open(m);
    // Here the monk himself stays on the roster; only his figure goes.
    m->figure.get()->queue_free();
    step_frames(2);
    EXPECT_FALSE(sheet->is_open());
}

TEST_F(MonkSheetTest, FoundingMonkAndTheDutyRowBeforeDutiesOpen) {
    start();
    set_duties_from(2);
    goals().era = 1;
    MonkRef founder;
    // The starting roster may or may not hold a protagonist, so one is made when the search finds
    // none.
    for (const MonkRef& m : roster().monks)
        if (m->is_protagonist) founder = m;
    if (!founder) {
        founder = monk_with_figure("Founder");
        founder->is_protagonist = true;
        founder->profile.erase("chaya");
    }
    Dictionary profile = founder->profile;
    profile.set("traits", Array());
    founder->profile = profile;
    sheet->open(founder);
    ASSERT_TRUE(sheet->is_open());
    // A founder from the starting roster can have a meaning of his own; the hidden label is
    // checked only when he has none.
    if (MonkProfile::meaning(founder->profile).empty())
        EXPECT_FALSE(sheet->lines()->parent() && dynamic_cast<Label*>(sheet->find_node("SheetMeaning"))->is_visible());
    // This label is searched under the sheet, not under lines(), and is read again after two
    // rebuilds, so rebuild() must keep the node and change only its text.
    auto* years = dynamic_cast<Label*>(sheet->find_node("SheetYears"));
    EXPECT_NE(years->text().find(tr("SHEET_PROTAGONIST")), std::string::npos);
    EXPECT_NE(sheet_line("DutyAuto"), nullptr);
    EXPECT_EQ(sheet_line("DutyPicker"), nullptr);
    EXPECT_EQ(sheet_line("DutyDoes"), nullptr);
    // No traits: the "now" section comes first.
    auto* first = dynamic_cast<Label*>(sheet->lines()->child(0)->find_node("SectionHead"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), tr("SHEET_SECTION_NOW"));
    goals().era = 2;
    sheet->rebuild();
    EXPECT_NE(years->text().find(tr("SHEET_ABBOT")), std::string::npos);
    // The preceptor's title follows his years line.
    founder->profile.set("upajjhaya", true);
    sheet->rebuild();
    EXPECT_NE(years->text().find(Ordination::story("label")), std::string::npos);
    // Searching for an empty string succeeds at position 0, so the check above proves something
    // only if the label has text.
    EXPECT_FALSE(Ordination::story("label").empty());
}

TEST_F(MonkSheetTest, StandsBesideTheOpenManagementWindowAndBackAtTheLeftEdge) {
    start();
    MonkRef m = monk_with_figure("Beside");
    windows->toggle("temple");
    // The sheet is placed from the window's rectangle, so the layout gets two frames to settle
    // first.
    step_frames(2);
    sheet->open(m);
    step_frames(2);
    const Rect2 win = windows->_window->global_rect();
    EXPECT_FLOAT_EQ(sheet->window()->global_rect().position.x, std::round(win.end().x + MonkSheet::MARGIN));
    windows->close();
    sheet->rebuild();
    step_frames(2);
    EXPECT_FLOAT_EQ(sheet->window()->global_rect().position.x, MonkSheet::MARGIN);
    EXPECT_LE(sheet->window()->global_rect().end().y, windows->_row->global_rect().position.y);
}

TEST_F(MonkSheetTest, DutyTextsCarryTheBonusesAndTheTraitsThatSuit) {
    start();
    const String effect = MonkSheet::duty_effect("supervise");
    // Looking for the bare digits keeps the check free of the translated wording around them.
    EXPECT_NE(effect.find("25"), std::string::npos) << effect;
    EXPECT_NE(effect.find("\r\n"), std::string::npos) << "the suiting traits follow on a new line";
    EXPECT_NE(MonkSheet::duty_short("supervise").find(MonkSheet::trait_name("craftsman")), std::string::npos);
    EXPECT_EQ(MonkSheet::duty_suits("auto"), "");
    EXPECT_EQ(MonkSheet::trait_name("no_such_trait"), "no_such_trait");
    Dictionary duties = data()->balance.get_dict("duties");
    duties.erase("suits");
    data()->balance.set("duties", duties);
    // The texts follow the balance data at the time of the call. Without suiting traits the line
    // break goes too, so no empty second line is left.
    EXPECT_EQ(MonkSheet::duty_suits("supervise"), "");
    EXPECT_EQ(MonkSheet::duty_effect("supervise").find("\r\n"), std::string::npos);
}

}  // namespace jv::test
