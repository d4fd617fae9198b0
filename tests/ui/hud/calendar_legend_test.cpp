// The calendar panel and its year strip; the hover tag, `agent_at` and the icon legend.

#include <cmath>

#include "agents/agent.hpp"
#include "engine/input/input_event_touch.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/panel_container.hpp"
#include "systems/rites/festival_activities.hpp"
#include "services/data_db.hpp"
#include "services/touch.hpp"
#include "tests/ui/hud/panels_support.hpp"
#include "ui/hud/agent_info.hpp"
#include "ui/hud/calendar_panel.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/touch_tips.hpp"
#include "world/iso_grid.hpp"

namespace jv::test {
namespace {

// Sets the clock or emits bus signals, then compares what the calendar shows with text looked up
// under the same translation keys, so the wording can change without breaking a test. The strip
// tests work in its local pixels: a 26 px label column, 12 px per day and 16 px per row. The
// AgentInfo tests put walkers under chosen screen points and ask which one is picked there. Data
// is edited in place before a refresh or before the HUD starts, since that is when the panels read
// it.
std::string en(const std::string& key) { return TranslationServer::tr(key); }

class CalendarPanelTest : public PanelsTest {
protected:
    // Day `day` (from 1) of month `month` (from 1) of the first year.
    void set_day(int month, int day) {
        // Writes the clock's fields directly instead of advancing time, so tests that need the new
        // date on screen call refresh() afterwards.
        GameClock& c = *game_clock();
        c.month = month;
        c.day_of_month = day;
        // Counts days from 0 while month and day count from 1: month 1, day 13 gives 12, and with
        // 30-day months month 2, day 1 gives 30.
        c.total_days = (month - 1) * c.days_per_month() + day - 1;
        c.festival.clear();
        for (const Variant& v : db().festivals) {
            const Dictionary f = v.as_dict();
            // The date must be set before this loop, because days_until() measures from it. An
            // entry without "days" counts as a one-day festival. Longer festivals are passed over,
            // and if two matched the later one in the list would stay.
            if (f.get("days", 1).as_int(1) == 1 && c.days_until(f.get("season", "").as_string(""), int(f.get("day", 1).as_int(1))) == 0)
                c.festival = f.get("id", "").as_string("");
        }
    }
    CalendarPanel* calendar() { return hud->_calendar; }
};

TEST_F(CalendarPanelTest, TitleAndChipCountToTheNextOneDayFestival) {
    start_hud();
    set_day(1, 13);  // Songkran's own day
    calendar()->refresh();
    const Dictionary songkran = db().festival("songkran");
    EXPECT_EQ(calendar()->_fold->text(), db().festival_text(songkran, "name"));
    EXPECT_TRUE(calendar()->_days_chip->is_visible());
    EXPECT_EQ(calendar()->_days_chip->text(), en("CAL_CHIP_TODAY"));
    set_day(1, 14);  // the day after: Visakha Bucha in one day
    calendar()->refresh();
    EXPECT_EQ(calendar()->_days_chip->text(), TranslationServer::format(en("CAL_CHIP_DAYS"), {{"days", 1}}));
    // Searches for the hint instead of comparing the whole tooltip, which also carries other text
    // while a festival is ahead.
    EXPECT_NE(calendar()->_fold->tooltip_text().find(en("CAL_FOLD_TIP")), std::string::npos);
    // A year with no one-day festival keeps the plain title and no chip.
    Array only_long;
    // Keeps just the festivals longer than one day, so nothing is left for the title and the chip
    // to count to.
    for (const Variant& v : db().festivals)
        if (v.as_dict().get("days", 1).as_int(1) > 1) only_long.push_back(v);
    db().festivals = only_long;
    calendar()->refresh();
    EXPECT_EQ(calendar()->_fold->text(), en("CAL_TITLE"));
    EXPECT_FALSE(calendar()->_days_chip->is_visible());
    EXPECT_EQ(calendar()->_fold->tooltip_text(), en("CAL_LEGEND") + "\n" + en("CAL_FOLD_TIP"));
}

TEST_F(CalendarPanelTest, ScreenHeightFoldsUntilThePlayerPressesTheTitle) {
    start_hud();
    std::vector<String> opened;
    bus()->ui_opened.connect([&](const String& w) { opened.push_back(w); });
    // The limit is exact: 539 px folds the panel and 540 px opens it.
    calendar()->auto_fold(539.0f);
    EXPECT_TRUE(calendar()->is_folded());
    EXPECT_FALSE(calendar()->strip()->is_visible());
    calendar()->auto_fold(540.0f);
    EXPECT_FALSE(calendar()->is_folded());
    // One entry after a fold and an unfold shows that opening is announced and folding is not.
    EXPECT_EQ(opened, std::vector<String>{"calendar"});
    // The holy-day row stays when folded.
    calendar()->_fold->pressed.emit();
    EXPECT_TRUE(calendar()->is_folded());
    // The row hangs on the panel itself, not inside the part that folds away, and so survives the
    // fold.
    EXPECT_TRUE(hud->find_node("WanPhraRow")->parent() == calendar());
    // At 900 px the height alone would open the panel; the earlier press has to win over it.
    calendar()->auto_fold(900.0f);
    EXPECT_TRUE(calendar()->is_folded()) << "after a press the screen no longer folds it";
}

TEST_F(CalendarPanelTest, ChecklistReadyNotesRewardSwitchAndRainsLine) {
    start_hud();
    // Builds one checklist entry. The short text may be empty, and then the full label is shown in
    // its place, as "Food" is below.
    auto item = [](const char* label, const char* short_text, bool met) {
        return Dictionary{{"kind", "seats"}, {"label", label}, {"short", short_text}, {"met", met}};
    };
    int changed = 0;
    calendar()->folded_changed.connect([&] { ++changed; });
    bus()->festival_checklist_changed.emit("songkran", 3, Array{item("A sala", "Sala", true), item("Food", "", false)});
    FlowContainer* list = calendar()->checklist();
    EXPECT_TRUE(list->is_visible());
    EXPECT_EQ(changed, 1);
    // Two entries plus the "IfReady" note make three children.
    ASSERT_EQ(list->child_count(), 3);
    // The bytes are a check mark for a met entry; the unmet one below gets an en dash and the bad
    // colour.
    EXPECT_EQ(dynamic_cast<Label*>(list->child(0))->text(), "\xE2\x9C\x93 Sala");
    EXPECT_EQ(dynamic_cast<Label*>(list->child(1))->text(), "\xE2\x80\x93 Food");
    EXPECT_EQ(dynamic_cast<Label*>(list->child(1))->theme_color("font_color"), Palette::BAD);
    // The bonus is a share, shown as a whole percentage: 0.2 would read as 20. A festival without
    // a bonus counts as 0.
    const double bonus = db().festival("songkran").get("ready_bonus", Variant()).as_dict().get("visitors", 0.0).as_float();
    auto* note = dynamic_cast<Label*>(list->get_node("IfReady"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), TranslationServer::format(en("CAL_NOT_READY_SHORT"), {{"visitors", int64_t(std::llround(bonus * 100))}}));
    EXPECT_NE(list->tooltip_text().find(en("CAL_CHECKLIST_TIP")), std::string::npos);
    // Hides the reward note alone; the checklist entries are not affected by this switch.
    calendar()->set_reward_shown(false);
    EXPECT_FALSE(note->is_visible());
    calendar()->set_reward_shown(true);
    bus()->festival_checklist_changed.emit("songkran", 3, Array{item("A sala", "Sala", true)});
    step_frames(1);
    // Fetches the note again instead of reusing the old pointer, because a changed checklist may
    // replace the children of the list.
    note = dynamic_cast<Label*>(list->get_node("IfReady"));
    ASSERT_NE(note, nullptr);
    // Compares the first five bytes, so a value filled in further along the sentence does not
    // matter.
    EXPECT_EQ(note->text().substr(0, 5), en("CAL_READY_SHORT").substr(0, 5));
    bus()->festival_checklist_changed.emit("songkran", 3, Array());
    EXPECT_FALSE(list->is_visible());
    // The rains line: shown in the rains only, good once enough monks stay.
    changed = 0;
    // The arguments are the monks staying, the monks needed and whether it is the rains. At 3 of 5
    // the line is muted, at 5 of 5 it turns good. The counter was reset just before, so it sees
    // the line appear once and ignores the change of colour.
    bus()->rains_monks_changed.emit(3, 5, true);
    EXPECT_TRUE(calendar()->rains_line()->is_visible_in_tree());
    EXPECT_EQ(calendar()->rains_line()->theme_color("font_color"), Palette::MUTED);
    bus()->rains_monks_changed.emit(5, 5, true);
    EXPECT_EQ(calendar()->rains_line()->theme_color("font_color"), Palette::GOOD);
    EXPECT_EQ(changed, 1) << "only a change of visibility moves the panel";
    bus()->rains_monks_changed.emit(0, 5, false);
    EXPECT_FALSE(calendar()->rains_line()->is_visible_in_tree());
}

TEST_F(CalendarPanelTest, GoSeeNamesTheKindWithoutTheScenesNodeAndFocusesTheCamera) {
    start_hud();
    // With the node out of the world, the activity's name has to come from the static kind
    // settings, which need no instance.
    if (world()->get_node("FestivalActivities")) without_node("FestivalActivities");
    // Starts at a cell the scene does not use, so the later comparison proves that the press sent
    // something. The same pair accompanies the empty kind that ends a scene.
    Vec2i focused{-1, -1};
    bus()->camera_focus_requested.connect([&](Vec2i c) { focused = c; });
    // Three days before Songkran the chip would normally show. Its absence during the scene, and
    // its return afterwards, are therefore the work of the go-see button.
    set_day(1, 10);
    calendar()->refresh();
    bus()->festival_scene_changed.emit("wian_thian", Vec2i{21, 30});
    EXPECT_TRUE(calendar()->go_see()->is_visible());
    EXPECT_FALSE(calendar()->_days_chip->is_visible());
    const String name = FestivalActivities::kind_settings("wian_thian").get("name_en", "").as_string("");
    EXPECT_EQ(calendar()->go_see()->tooltip_text(), TranslationServer::format(en("CAL_GO_SEE"), {{"activity", name}}));
    calendar()->go_see()->pressed.emit();
    EXPECT_EQ(focused, (Vec2i{21, 30}));
    bus()->festival_scene_changed.emit("", Vec2i{-1, -1});
    EXPECT_FALSE(calendar()->go_see()->is_visible());
    EXPECT_TRUE(calendar()->_days_chip->is_visible());
}

TEST_F(CalendarPanelTest, IconsOnlyForPictureNamesLoggedOnce) {
    // Empties the icon cache first, so an earlier lookup cannot swallow the log line counted
    // below.
    CalendarPanel::clear_icons();
    EXPECT_EQ(CalendarPanel::icon("../x"), nullptr);
    // The second lookup gives null again but adds no second log line.
    EXPECT_EQ(CalendarPanel::icon("../x"), nullptr);
    EXPECT_EQ(log().count("not a picture name"), 1);
    EXPECT_EQ(CalendarPanel::icon("no_such_festival"), nullptr);
    EXPECT_NE(CalendarPanel::icon("songkran"), nullptr) << "drawn by the art tools";
}

// ---- the year strip ---------------------------------------------------------------------------

using YearStripTest = CalendarPanelTest;

TEST_F(YearStripTest, CellsMarksAndTheDayUnderAPoint) {
    start_hud();
    // Cells are indexed from 0, so day 14 is cell 13 and Songkran, on day 13, is the past cell 12.
    set_day(1, 14);
    YearStrip* strip = calendar()->strip();
    strip->refresh();
    ASSERT_EQ(strip->rows().size(), 3u);
    // The width is 26 + 30 * 12 = 386 px and the height 3 * 16 = 48 px: one row per season, one
    // cell per day.
    EXPECT_EQ(strip->minimum_size(), Vec2(26 + 30 * 12, 3 * 16));
    const auto& hot = strip->rows()[0].days;
    EXPECT_TRUE(hot[13].today);
    EXPECT_FLOAT_EQ(hot[12].alpha, YearStrip::PAST_ALPHA);
    EXPECT_FLOAT_EQ(hot[13].alpha, 1.0f);
    EXPECT_TRUE(hot[12].one_day);  // Songkran
    EXPECT_EQ(hot[12].fill, Palette::TRADITION);
    EXPECT_EQ(hot[14].fill, Palette::ACCENT);  // Visakha Bucha
    // The three-day... Kathin covers fourteen days of the cool season: the season's colour, underlined.
    const auto& cool = strip->rows()[2].days;
    // Cell 3 is day 4, inside the long festival but on no one-day festival. A long festival alone
    // must not replace the season's fill.
    EXPECT_TRUE(cool[3].long_fest);
    EXPECT_FALSE(cool[3].one_day);
    EXPECT_EQ(cool[3].fill, YearStrip::season_color("cool"));
    // Day lookup: the gap after a cell belongs to it; the label column has no day.
    int r = -1, c = -1;
    // x is 181.5; less the 26 px label column that is 155.5, and divided by 12 it gives 12.96, so
    // column 12. The last pixel of the 12 is the gap.
    EXPECT_TRUE(strip->day_at({26 + 12 * 12 + 11.5f, 5}, r, c));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 12);
    // Three misses, one per edge: 20 is left of the cells, 387 is past their right end at 386, and
    // y 49 is below the last row at 48.
    EXPECT_FALSE(strip->day_at({20, 5}, r, c));
    EXPECT_FALSE(strip->day_at({26 + 30 * 12 + 1, 5}, r, c));
    EXPECT_FALSE(strip->day_at({30, 3 * 16 + 1}, r, c));
    // Tooltips: a festival day says to click; outside the cells nothing.
    const std::string tip = strip->tooltip_at({26 + 12 * 12 + 5, 5});
    EXPECT_NE(tip.find(en("CAL_CLICK_TO_READ")), std::string::npos);
    EXPECT_NE(tip.find(en("CAL_PAST")), std::string::npos);
    EXPECT_EQ(strip->tooltip_at({10, 5}), "");
    // y 21 divided by 16 gives row 1, the rains, whose days carry the rules of the season.
    EXPECT_NE(strip->tooltip_at({26 + 5, 16 + 5}).find(en("CAL_RAINS_RULES")), std::string::npos);
}

TEST_F(YearStripTest, AClickOnAFestivalDayAsksForTheShortestFestivalsCard) {
    start_hud();
    set_day(1, 1);
    // Gives the layout two frames to settle, since the presses below depend on where the strip
    // stands on screen.
    step_frames(2);
    std::vector<String> asked;
    bus()->festival_card_requested.connect([&](const String& id) { asked.push_back(id); });
    YearStrip* strip = calendar()->strip();
    auto press = [&](Vec2 local) {
        // Events carry screen positions, so the strip's local point has to go through its
        // transform first.
        const Vec2 at = strip->screen_transform().xform(local);
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at));
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at));
    };
    press({26 + 12 * 12 + 11, 5});  // Songkran's gap
    press({26 + 2 * 12 + 5, 5});    // an ordinary day
    press({10, 5});                 // the season label
    // x 199 gives cell 14 and y 37 gives row 2. Both festivals cover that day, and the shorter one
    // must win.
    press({26 + 14 * 12 + 5, 2 * 16 + 5});  // Loi Krathong inside Kathin: the one-day festival
    // Four presses leave two requests: the ordinary day and the season label ask for nothing.
    EXPECT_EQ(asked, (std::vector<String>{"songkran", "loi_krathong"}));
}

TEST_F(YearStripTest, BrokenTimeDataGivesNoStripOrOneRowPerMonth) {
    start_hud();
    YearStrip* strip = calendar()->strip();
    // A deep copy, so the edits below cannot reach it. It is the base of each broken variant and
    // is put back at the end.
    const Dictionary saved = db().balance["time"].as_dict().duplicate(true);
    // Breaks one key at a time: it starts from the saved data again, so an earlier fault does not
    // linger into the next case.
    auto with = [&](const char* key, Variant value) {
        Dictionary time = saved.duplicate(true);
        time[key] = std::move(value);
        db().balance["time"] = time;
        strip->refresh();
    };
    with("seasons", Array());
    EXPECT_TRUE(strip->rows().empty());
    EXPECT_EQ(strip->minimum_size(), Vec2());
    // A month of no days gives an empty strip, like an empty list of seasons does.
    with("days_per_month", 0);
    EXPECT_TRUE(strip->rows().empty());
    // Two seasons do not fit the months of the year, so the strip falls back to a row per month. A
    // festival whose season is not in the list is logged by name.
    with("seasons", Array{"hot", "cool"});
    EXPECT_EQ(int(strip->rows().size()), game_clock()->months_per_year());
    EXPECT_TRUE(log().contains("one row per month"));
    EXPECT_TRUE(log().contains("\"khao_phansa\" has season \"rain\""));
    db().balance["time"] = saved;
}

// ---- the hover tag and the legend -------------------------------------------------------------

class AgentInfoTest : public PanelsTest {
protected:
    // Turns a screen point back into grid coordinates, because a walker is placed by its grid
    // position. The walker is owned by the Agents node; the returned pointer is a borrowed one.
    Agent* walker(Vec2 at, bool visible = true) {
        auto* a = world()->get_node("Entities/Agents")->add_child(std::make_unique<Agent>());
        // Walkers stand on the grid: the cell under the screen point.
        const Vec2 o = IsoGrid::grid_to_world_f({0, 0});
        // The screen steps of one cell along each grid axis, measured from the origin cell.
        const Vec2 ex = IsoGrid::grid_to_world_f({1, 0}) - o, ey = IsoGrid::grid_to_world_f({0, 1}) - o;
        const Vec2 d = at - o;
        // Solves d = gx * ex + gy * ey by determinants. With steps (32, 16) and (-32, 16), det is
        // 1024, and d = (0, 32) gives gx = 1 and gy = 1. The steps must not be parallel, or det
        // would be 0.
        const float det = ex.x * ey.y - ex.y * ey.x;
        a->set_grid_pos({(d.x * ey.y - d.y * ey.x) / det, (ex.x * d.y - ex.y * d.x) / det});
        a->set_visible(visible);
        return a;
    }
    AgentInfo* info() { return part<AgentInfo>("AgentInfo"); }
};

TEST_F(AgentInfoTest, TheNearestVisibleWalkerWithinItsRadiusTheFirstOnATie) {
    start_hud();
    Agent* a = walker({600, 400});
    Agent* b = walker({620, 400});
    walker({610, 380}, false);
    Agent* c = walker({800, 400});
    // Picking measures from the middle of the body, not from the point where the walker stands, so
    // each probe is shifted by this offset.
    const Vec2 lift = a->body_centre();
    // This point is 3 px from the first walker and 17 from the second; the next is 18 and 2.
    EXPECT_EQ(info()->agent_at(Vec2(603, 400) + lift), a);
    EXPECT_EQ(info()->agent_at(Vec2(618, 400) + lift), b);
    EXPECT_EQ(info()->agent_at(Vec2(610, 400) + lift), a) << "equal distance: the one met first";
    // The probe sits right on the hidden walker. The two visible ones are about 22 px away,
    // outside their radius, so nothing is found.
    EXPECT_EQ(info()->agent_at(Vec2(610, 380) + lift), nullptr) << "hidden walkers are not picked";
    // Probes half a pixel inside and half a pixel outside the radius, with no other walker near.
    const float r = float(c->pick_radius());
    EXPECT_EQ(info()->agent_at(Vec2(800 + r - 0.5f, 400) + lift), c);
    EXPECT_EQ(info()->agent_at(Vec2(800 + r + 0.5f, 400) + lift), nullptr);
}

TEST_F(AgentInfoTest, TheTagFollowsThePointerStaysOnScreenAndHidesUnderTheLegend) {
    start_hud();
    Agent* a = walker({600, 400});
    const Vec2 at = Vec2(600, 400) + a->body_centre();
    point_at(at);
    step_frames(1);
    ASSERT_EQ(info()->hovered(), a);
    Label* tag = info()->tag();
    EXPECT_TRUE(tag->is_visible());
    EXPECT_EQ(tag->text(), a->describe());
    // The tag starts 10 px right of the pointer and its lower edge ends 4 px above it; one pixel
    // is allowed for rounding.
    EXPECT_NEAR(tag->position().x, at.x + 10, 1.0);
    EXPECT_NEAR(tag->position().y + tag->size().y, at.y - 4, 1.0);
    // Unclamped, the tag would sit at x 1285 and y 2 - 4 - 16 = -18. It is pulled back to 1280 -
    // 60 = 1220 and to 0.
    EXPECT_EQ(AgentInfo::tag_spot({1275, 2}, {60, 16}, {1280, 720}), Vec2(1220, 0));
    bus()->icon_legend_toggle_requested.emit();
    step_frames(1);
    EXPECT_FALSE(tag->is_visible());
    EXPECT_EQ(info()->hovered(), nullptr);
    EXPECT_EQ(info()->agent_at(at), a) << "clicks still pick walkers";
    // The walker leaves: nothing is held.
    bus()->icon_legend_toggle_requested.emit();
    step_frames(1);
    ASSERT_EQ(info()->hovered(), a);
    a->parent()->remove_child(a);
    // Asked in the same frame as the removal, so the answer cannot depend on a later update having
    // noticed it. The walker's pointer is not used after this.
    EXPECT_EQ(info()->hovered(), nullptr);
}

TEST_F(AgentInfoTest, ALongPressOnAWalkerMarksTheTouchSoNothingIsSelected) {
    // The flag has to be set before the HUD starts, so that it comes up in touch mode.
    OS::set_cmdline({"--mobile"}, {"--mobile"});
    start_hud();
    Agent* a = walker({600, 450});
    const Vec2 at = Vec2(600, 450) + a->body_centre();
    auto* tips = dynamic_cast<TouchTips*>(hud->get_node("TouchTips"));
    ASSERT_NE(tips, nullptr);
    double now = 0.0;
    // Replaces the time source, so the press lasts as long as the loop says: ten steps of 0.1 s,
    // one second in all.
    tips->clock = [&] { return now; };
    // A control under the finger would take the touch and the walker would not be tested.
    ASSERT_EQ(Gui::of(&tree())->control_at(at), nullptr) << "nothing of the interface there";
    Input::dispatch(tree(), std::make_shared<InputEventTouch>(0, TouchPhase::DOWN, at));
    for (int i = 0; i < 10; ++i) {
        now += 0.1;
        step_frames(1);
    }
    // Checked while the finger is still down, because the release that follows is what would
    // select something.
    EXPECT_TRUE(Touch::long_pressed);
    Input::dispatch(tree(), std::make_shared<InputEventTouch>(0, TouchPhase::UP, at));
}

TEST_F(AgentInfoTest, LegendHeadingsPagesTabsAndItsBand) {
    // A kind with no routine rows and a row without two hours.
    Dictionary routines = db().balance["routines"].as_dict();
    // An empty routine leaves the elder's heading on the icons page but gives it none on the day
    // page.
    routines["elder"] = Array();
    Array dogs = routines.get("temple_dog", Variant()).as_array();
    // One hour where a start and an end are needed; the legend must log the row and still build.
    dogs.push_back(Dictionary{{"activity", "sleep"}, {"hours", Array{22.0}}});
    routines["temple_dog"] = dogs;
    db().balance["routines"] = routines;
    start_hud();
    EXPECT_EQ(AgentInfo::heading_text("villager"), "Villager");
    // Monks have a word of their own for eating, while the temple boy gets the general one.
    EXPECT_EQ(AgentInfo::day_word_key("monk", "eat"), "ACT_EAT_MONK");
    EXPECT_EQ(AgentInfo::day_word_key("temple_boy", "eat"), "ACT_EAT");
    std::vector<bool> shown;
    bus()->icon_legend_visibility_changed.connect([&](bool v) { shown.push_back(v); });
    bus()->icon_legend_toggle_requested.emit();
    step_frames(2);
    EXPECT_TRUE(info()->is_legend_open());
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_NE(info()->icons_page()->find_node("Heading_elder"), nullptr);
    EXPECT_EQ(info()->day_page()->find_node("Heading_elder"), nullptr);
    EXPECT_NE(info()->day_page()->find_node("Heading_monk"), nullptr);
    EXPECT_TRUE(log().contains("has no two whole hours"));
    auto* day_tab = part<Button>("LegendTab_day");
    day_tab->pressed.emit();
    step_frames(2);
    EXPECT_TRUE(info()->day_page()->is_visible());
    EXPECT_FALSE(info()->icons_page()->is_visible());
    // Both tabs are checked, since pressing one has to release the other.
    EXPECT_FALSE(part<Button>("LegendTab_icons")->is_pressed());
    EXPECT_TRUE(day_tab->is_pressed());
    // Without a build dock the band ends 80 px above the bottom.
    if (Node* dock = world()->get_node("BuildMenu")) world()->remove_child(dock);
    // Closes and reopens the legend, so its band is worked out again now that no dock is there.
    bus()->icon_legend_toggle_requested.emit();
    bus()->icon_legend_toggle_requested.emit();
    step_frames(2);
    const Rect2 r = info()->legend()->rect();
    // Half a pixel is allowed for rounding at the lower edge.
    EXPECT_LE(r.position.y + r.size.y, info()->size().y - 80.0f + 0.5f);
    EXPECT_GE(r.position.y, AgentInfo::TOP_BAR_ROOM);
    EXPECT_NEAR(r.position.x + r.size.x / 2, info()->size().x / 2, 1.0);
}

}  // namespace
}  // namespace jv::test
