// The monks, boys and villages tables of the management window.

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "tests/ui/windows/windows_support.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/tip_row.hpp"
#include "ui/hud/alms_controls.hpp"
#include "ui/windows/manage_tables.hpp"

namespace jv::test {

using MonksTableTest = WindowsTest;
using BoysTableTest = WindowsTest;
using VillagesTableTest = WindowsTest;

namespace {
// Compares whole texts: a line that merely contains the wanted text does not count, and an empty
// list gives false.
bool has_line(const TipLines& lines, const std::string& text) {
    for (const TipLine& l : lines)
        if (l.text == text) return true;
    return false;
}
}  // namespace

TEST_F(MonksTableTest, DutyCellByEraAndAMonkWithoutAFigure) {
    start();
    MonkRef walking = monk_with_figure("Walking");
    MonkRef away = roster().add_monk("Away");
    // add_monk may already have given him a figure, a case monk_with_figure allows for too, so it
    // is taken away explicitly.
    away->figure.reset();
    goals().era = 1;
    // Era 1 lies below the threshold of 2, so duties are still closed. Both are set before the
    // window opens, so that its first build already sees them.
    Dictionary duties = data()->balance.get_dict("duties");
    duties.set("assign_from_era", int64_t(2));
    data()->balance.set("duties", duties);
    windows->toggle("monks");
    EXPECT_EQ(count_named(windows->lines(), "DutyPick"), 0);
    // Compared with the roster's size instead of 2, since the game may start with monks of its
    // own.
    EXPECT_EQ(count_named(windows->lines(), "DutyAuto"), int(roster().monks.size()));
    // From the era on: one picker a monk with the duties in order, the monk's selected.
    goals().era = 2;
    walking->duty = "sermon";
    // Era and duty are plain fields and nothing here calls refresh(), so the open table has to
    // pick up both by itself within this time.
    step_seconds(1.1);
    ASSERT_EQ(count_named(windows->lines(), "DutyPick"), int(roster().monks.size()));
    OptionButton* pick = nullptr;
    Node* away_row = nullptr;
    // Rows are told apart by the text of their name label, so the test does not depend on their
    // order.
    for (int i = 0; i < windows->lines()->child_count(); ++i) {
        auto* row = dynamic_cast<TipRow*>(windows->lines()->child(i));
        ASSERT_NE(row, nullptr);
        auto* label = dynamic_cast<Label*>(row->find_node("Name"));
        ASSERT_NE(label, nullptr);
        if (label->text() == "Walking") pick = dynamic_cast<OptionButton*>(row->find_node("DutyPick"));
        if (label->text() == "Away") away_row = row;
    }
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(away_row, nullptr) << "a monk off the map shows the record's name";
    auto* away_state = dynamic_cast<Label*>(away_row->find_node("State"));
    // Equality with the quality text alone shows that nothing about an activity was added.
    EXPECT_EQ(away_state->text(), MonkSheet::quality_text(*away)) << "no activity without a figure";
    // The item index stands for the duty: 0 is auto, 2 sermon and 3 supervise. The sermon set
    // above therefore selects 2, and emitting 3 further down must ask for supervise.
    ASSERT_EQ(pick->item_count(), 4);
    ASSERT_EQ(pick->selected(), 2);
    EXPECT_EQ(pick->item_text(2), tr("DUTY_SERMON"));
    // While the list is open each item shows its short text.
    pick->show_popup();
    // The bytes C2 B7 are the middle dot in UTF-8; with two spaces on either side it parts the
    // duty's name from its short text. Closing the list must bring back the bare name.
    EXPECT_NE(pick->item_text(0).find("  \xC2\xB7  "), std::string::npos);
    pick->hide_popup();
    EXPECT_EQ(pick->item_text(0), tr("DUTY_AUTO"));
    // Choosing asks for the duty; a click on the row asks for the sheet.
    MonkFigure* asked_for = nullptr;
    String duty;
    // The handler writes to locals by reference, so it is disconnected before they go out of
    // scope.
    auto c = bus()->monk_duty_requested.connect([&](MonkFigure* f, const String& d) { asked_for = f, duty = d; });
    pick->item_selected.emit(3);
    EXPECT_EQ(asked_for, walking->figure.get());
    EXPECT_EQ(duty, "supervise");
    c.disconnect();
    // The refresh may replace the rows, so the old row pointer is dropped and the row is found
    // again by name.
    windows->refresh();
    away_row = nullptr;
    for (int i = 0; i < windows->lines()->child_count(); ++i)
        if (auto* l = dynamic_cast<Label*>(windows->lines()->child(i)->find_node("Name")); l && l->text() == "Away")
            away_row = windows->lines()->child(i);
    ASSERT_NE(away_row, nullptr);
    MonkFigure* sheet_for = nullptr;
    auto s = bus()->monk_sheet_requested.connect([&](MonkFigure* f) { sheet_for = f; });
    click(dynamic_cast<Control*>(away_row));
    EXPECT_EQ(sheet_for, nullptr) << "no figure, no sheet";
    s.disconnect();
}

TEST_F(MonksTableTest, TooltipHasTraitLinesOnlyForAMonkWithTraits) {
    start();
    Dictionary plain;
    // The profile holds no traits, so a trait line in the tooltip would push the count below past
    // four.
    plain.set("pansa", int64_t(2));
    MonkRef m = roster().add_monk("Plain", plain);
    windows->toggle("monks");
    for (int i = 0; i < windows->lines()->child_count(); ++i) {
        auto* row = dynamic_cast<TipRow*>(windows->lines()->child(i));
        auto* label = row ? dynamic_cast<Label*>(row->find_node("Name")) : nullptr;
        ASSERT_NE(label, nullptr);
        if (label->text() != "Plain") continue;
        EXPECT_EQ(row->find_node("Skill"), nullptr);
        ASSERT_GE(row->tip_lines.size(), 3u);
        EXPECT_EQ(row->tip_lines.front().text, "Plain");
        EXPECT_EQ(row->tip_lines.back().text, tr("MANAGE_MONK_CLICK"));
        EXPECT_EQ(row->tip_lines.size(), 4u) << "name, who line, duty, click";
        // Leaving here means the failure after the loop is reached only when no row carries the
        // name.
        return;
    }
    FAIL() << "no row for the monk";
}

TEST_F(BoysTableTest, JobTogglesAutoNowAndTheStatusLine) {
    start();
    windows->toggle("boys");
    bus()->boy_request_status_changed.emit("wait", 2);
    step_seconds(1.1);
    EXPECT_NE(line("NoBoys"), nullptr);
    EXPECT_NE(line("BoysStatus"), nullptr) << "no boys and a status: both lines";
    Array boys;
    // The two boys differ in "auto": Dang's button must be pressed and name his current job, Nok's
    // must be up with the plain text.
    Dictionary a, b;
    a.set("id", 1), a.set("name", "Dang"), a.set("job", "cleaning"), a.set("auto", true);
    b.set("id", 2), b.set("name", "Nok"), b.set("job", "construction"), b.set("auto", false);
    boys.push_back(a);
    boys.push_back(Variant(String("not a boy")));
    boys.push_back(b);
    // The rows are counted right after the signal, so the table has to rebuild inside the emit,
    // without a frame in between.
    bus()->boys_changed.emit(boys);
    EXPECT_EQ(count_named(windows->lines(), "BoyName"), 2) << "an entry that is no record is skipped";
    // Collected in row order, which follows the list: index 0 is Dang, index 1 is Nok.
    std::vector<Button*> autos;
    for (int i = 0; i < windows->lines()->child_count(); ++i)
        if (named_as(windows->lines()->child(i), "BoyJobs"))
            autos.push_back(dynamic_cast<Button*>(windows->lines()->child(i)->find_node("Job_auto")));
    ASSERT_EQ(autos.size(), 2u);
    EXPECT_TRUE(autos[0]->is_pressed());
    EXPECT_EQ(autos[0]->text(), TranslationServer::format(tr("JOB_AUTO_NOW"), {{"job", tr("JOB_CLEANING")}}));
    EXPECT_FALSE(autos[1]->is_pressed());
    EXPECT_EQ(autos[1]->text(), tr("JOB_AUTO"));
    int asked = 0;
    // The comparison is evaluated before the +=, so the count grows by 1 only for boy 2 with
    // "auto". A request for the wrong boy would leave 0, a doubled one would give 2.
    auto c = bus()->boy_job_requested.connect([&](int id, const String& job) { asked += id == 2 && job == "auto"; });
    autos[1]->pressed.emit();
    EXPECT_EQ(asked, 1);
    c.disconnect();
    // Without a jobs list: no toggles.
    Dictionary tb = data()->balance.get_dict("temple_boys");
    tb.erase("jobs");
    data()->balance.set("temple_boys", tb);
    // The empty list clears the old rows first, so the toggles counted below come from a build
    // without the jobs list.
    bus()->boys_changed.emit(Array());
    bus()->boys_changed.emit(boys);
    EXPECT_EQ(count_named(windows->lines(), "Job_auto"), 0);
}

TEST_F(VillagesTableTest, AlertRowUnservedTooltipAndNoArrowNearTheTrend) {
    start();
    auto& vm = *dynamic_cast<VillageManager*>(world()->get_node("VillageManager"));
    ASSERT_GE(vm.villages.size(), 1u);
    VillageRef nobody = vm.villages[0];
    nobody->unmet_today.set("seat", int64_t(2));
    Array plan;
    // Builds one plan record for a village, using its id as its name as well.
    auto entry = [](const VillageRef& v, int count, int cells) {
        Dictionary e, trip;
        trip.set("cells", int64_t(cells));
        e.set("id", v->id), e.set("name", v->id), e.set("count", int64_t(count)), e.set("trip", trip);
        e.set("today", Array()), e.set("tomorrow", Array()), e.set("streak", int64_t(0)), e.set("trait", "");
        return e;
    };
    plan.push_back(entry(nobody, 0, -1));
    // Has nothing but an id; the row must be left out before its absent fields matter.
    Dictionary ghost;
    ghost.set("id", "nowhere");
    plan.push_back(ghost);
    // Sent while the window is still closed, so the table has to build from the last plan when it
    // opens.
    bus()->alms_plan_changed.emit(plan, 4, 2);
    windows->toggle("villages");
    std::vector<TipRow*> rows;
    for (int i = 0; i < windows->lines()->child_count(); ++i)
        if (named_as(windows->lines()->child(i), "VillageRow")) rows.push_back(dynamic_cast<TipRow*>(windows->lines()->child(i)));
    ASSERT_EQ(rows.size(), 1u) << "a village the manager does not know is skipped";
    ASSERT_NE(line("VillagesHead"), nullptr);
    ASSERT_NE(line("VillagesFoot"), nullptr);
    const TipLines& tip = rows[0]->tip_lines;
    EXPECT_TRUE(has_line(tip, AlmsControls::trip_lines(plan[0].as_dict().get_dict("trip")).front().first));
    EXPECT_TRUE(has_line(tip, ManageWindows::needs_line(*nobody)));
    // The starting state decides how many days have passed unserved, so either text is accepted:
    // the day count above 0, the "nobody" line at 0.
    const int unserved = vm.days_unserved(*nobody);
    EXPECT_TRUE(has_line(tip, unserved > 0 ? TranslationServer::format(tr("VILLAGE_TIP_UNSERVED"), {{"days", int64_t(unserved)}})
                                           : tr("VILLAGE_TIP_NOBODY")));
    auto* minus = dynamic_cast<Button*>(rows[0]->find_node("Minus"));
    ASSERT_NE(minus, nullptr);
    EXPECT_TRUE(minus->is_disabled());
    // Trend within 1 of the faith (no history yet): no arrow.
    EXPECT_EQ(rows[0]->find_node("Trend"), nullptr);
    // A served village shows no unserved lines and no needs line once its needs are met.
    nobody->unmet_today = Dictionary();
    EXPECT_EQ(ManageWindows::needs_line(*nobody), "");
    // A "+" whose answer, a new plan, arrives inside the press: the pressed button stays whole.
    auto answer = bus()->alms_count_requested.connect([&](const String& id, int count) {
        Array again = plan.duplicate(true);
        for (size_t i = 0; i < again.size(); ++i)
            if (again[i].as_dict().get_string("id") == id) again[i].as_dict().set("count", int64_t(count));
        bus()->alms_plan_changed.emit(again, 4, 1);
    });
    auto* plus = dynamic_cast<Button*>(rows[0]->find_node("Plus"));
    ASSERT_NE(plus, nullptr);
    // Taken before the click, because the rebuild happens inside it. The button pointer is not
    // used afterwards, and the frame that follows lets any delayed removal run.
    const int built = windows->builds;
    click(plus);
    EXPECT_GT(windows->builds, built);
    step_frames(1);
    answer.disconnect();
}

}  // namespace jv::test
