// Temple boys: automatic jobs, beds and the hiring status, names, the day's hours and bad hours,
// crisis posts, the debt leave and the daily cost, a cleaner finishing his building, when work is
// credited, the join card, the alms escort and a boy who leaves while escorting, homes without an
// anchor, and the save with damaged entries.

#include <algorithm>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "agents/temple_boy.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/people/temple_boys.hpp"
#include "tests/support/world_env.hpp"
#include "world/iso_grid.hpp"
#include "world/pathfinding.hpp"

namespace jv::test {
namespace {

using State = TempleBoy::State;

// The test map: the temple road runs from the gate (14, 19) in to (14, 16).
class TempleBoysTest : public WorldTest {
protected:
    // Clears the memory of bad keys already logged before the world starts, because several tests
    // count log lines that appear once. Speed index 0 is set last, after the frame that lets the
    // new scene settle, so from there on the tests move the time themselves with until_hour().
    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        without_visitor_plan();
        step_frames(1);
        clock().set_speed_index(0);
    }
    TempleBoys& node() { return *world()->get<TempleBoys>("TempleBoys"); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    RequestManager& requests() { return *world()->get<RequestManager>("RequestManager"); }
    GameClock& clock() { return *game_clock(); }
    // The returned dictionary shares its contents with the balance data: the names and hours tests
    // write through it and the node reads the new values. A change made this way needs no writing
    // back.
    Dictionary boys_data() { return db().balance.get_dict("temple_boys"); }
    // Exactly n boys, every one automatic unless said otherwise.
    void boys(size_t n) {
        while (node().boys.size() > n) node().remove_boy(node().boys.back());
        while (node().boys.size() < n) node().add_boy();
    }
    // The last argument decides whether the building stands finished. With true the house has beds
    // at once; the tests pass false where they need a site with work left.
    Building* house(Vec2i at = {15, 18}) { return reg().place("temple_boys_house", at, 0, true, true); }
    // Passes on the null when the spot is refused and leaves the cleanliness alone, so a caller
    // that needs the building asserts on the result.
    Building* restroom(Vec2i at, double clean = 100.0) {
        Building* b = reg().place("restroom", at, 0, true, true);
        if (b) b->set_cleanliness(clean);
        return b;
    }
    // Moves forward only, so an hour already reached means tomorrow's. With a 24-hour day, going
    // from 23:00 to 8.5 gives 8.5 - 23 = -14.5, and adding 24 makes it 9.5 hours. Asking for the
    // present hour runs a whole day.
    void until_hour(double hour) {
        double left = hour - clock().time_of_day();
        if (left <= 0) left += clock().hours_per_day();
        clock().fast_forward(left);
    }
    // Keeps the order of the roster, so a test can compare the jobs with a plain list where the
    // first entry belongs to the first boy.
    std::vector<String> jobs() {
        std::vector<String> out;
        for (const BoyRef& b : node().boys) out.push_back(b->job);
        return out;
    }
};

TEST_F(TempleBoysTest, StartBoysComeWithTheFoundingAndCostTheirKeep) {
    const int start = int(boys_data().get_int("start"));
    ASSERT_EQ(int(node().boys.size()), start);
    EXPECT_EQ(node().boys.front()->id, 1);
    EXPECT_TRUE(node().boys.front()->is_auto);
    EXPECT_EQ(reg().builders(), start) << "automatic boys start as builders";
    const double per_day = boys_data().get_float("cost_per_day");
    // A row that is missing leaves -1, which can't equal the expected cost, so a lost provider
    // fails the test instead of passing as zero.
    double cost = -1;
    for (const Variant& row : resources()->cost_breakdown())
        if (row.as_dict().get_string("key") == TempleBoys::COST_LABEL) cost = row.as_dict().get_float("amount");
    EXPECT_DOUBLE_EQ(cost, start * per_day);
    const double before = resources()->other_costs();
    // Taking the node out of the world must also take its share out of the other costs. After this
    // line node() has nothing to return, so the check reads the resources alone.
    world()->remove_child(&node());
    EXPECT_DOUBLE_EQ(resources()->other_costs(), before - start * per_day) << "the provider goes with the node";
}

TEST_F(TempleBoysTest, AutomaticJobsFollowTheSiteAndTheDirt) {
    boys(3);
    Building* hall = restroom({15, 17});
    ASSERT_TRUE(hall);
    const String C = TempleBoys::CONSTRUCTION, K = TempleBoys::CLEANING;
    struct Case {
        bool site;
        double clean;
        std::vector<String> want;
    } cases[] = {
        {true, 79, {C, K, C}},
        {true, 80, {C, C, C}},
        {false, 79, {K, K, K}},
        {false, 100, {C, K, K}},
    };
    for (const Case& c : cases) {
        // The unfinished kuti is the open site of the row. It is removed again before the next
        // row, otherwise the rows without a site would still find one.
        Building* site = c.site ? reg().place("kuti", {13, 17}, 0, true, false) : nullptr;
        hall->set_cleanliness(c.clean);
        // Called directly, after the site and the dirt are in place, so the row does not depend on
        // when the node would next share out the jobs by itself.
        node().auto_jobs();
        EXPECT_EQ(jobs(), c.want) << c.site << " " << c.clean;
        if (site) reg().remove(site);
        step_frames(1);
    }
    // A job the player picks holds; "auto" hands him back to the table; an unknown job is ignored.
    node().set_job(2, K);
    EXPECT_FALSE(node().find_boy(2)->is_auto);
    node().set_job(2, "juggling");
    EXPECT_EQ(node().find_boy(2)->job, K);
    node().set_job(2, TempleBoys::AUTO);
    EXPECT_TRUE(node().find_boy(2)->is_auto);
    // The last row left construction, cleaning, cleaning. Boy 2 held cleaning by hand and then
    // went back to automatic, so the first boy is the one builder counted.
    EXPECT_EQ(reg().builders(), 1) << "builders follow the construction boys";
}

TEST_F(TempleBoysTest, BedsStatusAndMovingIn) {
    boys(0);
    Building* first = house();
    ASSERT_TRUE(first);
    const int cap = first->capacity_boys();
    // One boy more than the house has beds, so the last one is the case without a house. The
    // roster must be emptied before the house is placed for this count to come out.
    boys(size_t(cap) + 1);
    EXPECT_EQ(node().beds(), cap);
    EXPECT_EQ(node().free_beds(), 0);
    EXPECT_FALSE(node().has_free_bed());
    EXPECT_EQ(node().request_status(), TempleBoys::STATUS_FULL);
    const BoyRef last = node().boys.back();
    EXPECT_FALSE(last->house.valid()) << "a boy is added even without a bed";
    Building* second = house({15, 16});
    ASSERT_TRUE(second);
    EXPECT_EQ(last->house.get(), second) << "he moves in once a house is completed";
    EXPECT_EQ(last->figure->home_building.get(), second);
    // The figure's home cell is the cell from which the house is entered, not the anchor of the
    // building, so it has to agree with what the path finder gives.
    EXPECT_EQ(last->figure->home_cell, paths().entrance_for(*second, second->anchor()));
    EXPECT_EQ(node().request_status(), TempleBoys::STATUS_WAIT);

    // A join card accepted after the last bed went cannot be fulfilled.
    RequestRef card = node().offer_boy();
    ASSERT_TRUE(card);
    EXPECT_EQ(node().request_status(), TempleBoys::STATUS_CARD);
    EXPECT_TRUE(requests().can_accept(*card));
    // Fills the remaining beds while the card is still open. The target is worked out before the
    // first boy is added, so it doesn't shrink as the beds go. The same card must then be refused,
    // which shows that acceptance is checked anew when asked.
    boys(node().boys.size() + size_t(node().free_beds()));
    EXPECT_FALSE(requests().can_accept(*card));
    EXPECT_EQ(node().offer_boy(), nullptr) << "no card while no bed is free";
}

TEST_F(TempleBoysTest, NamesRepeatInACycleAndEmptyListsFallBack) {
    Dictionary sec = boys_data();
    sec.set("names_th", Array());
    sec.set("names_en", Array{"A", "B", "C", "D", "E"});
    boys(0);
    boys(6);
    const char* names[] = {"A", "B", "C", "D", "E"};
    // The name follows from the id and not from the place in the roster. Id 7 gives (7 - 1) % 5 =
    // 1, which is "B". Boys with ids five apart share a name, which is why the sixth repeats the
    // first.
    for (const BoyRef& b : node().boys)
        EXPECT_EQ(b->name, names[(b->id - 1) % 5]) << "an empty language list falls back to English";
    EXPECT_EQ(node().boys[5]->name, node().boys[0]->name) << "the sixth boy has the first one's name again";
    EXPECT_EQ(node().boys[5]->figure->display_name(),
              TranslationServer::format(TranslationServer::tr("BOY_NAME"), {{"name", node().boys[5]->name}}));
    sec.set("names_en", Array());
    log().clear();
    BoyRef seventh = node().add_boy();
    node().add_boy();
    // With both lists empty the id written as text serves as the name, so a boy is never nameless.
    // The boy added after him meets the same empty lists and must not log a second line.
    EXPECT_EQ(seventh->name, std::to_string(seventh->id));
    EXPECT_EQ(log().count("names lists are empty"), 1) << "logged once";
}

TEST_F(TempleBoysTest, HoursOfTheDayAndBadHours) {
    // Ranges include their first hour and leave out their last. Sleep runs over midnight, so [21,
    // 5] holds at 23 and 3 but not at 5. Work does not wrap: [17, 8] gives no work time and a log
    // line, as does the empty [9, 9].
    struct Case {
        const char* key;
        Variant value;
        int hour;
        bool (*test)(int);
        bool want;
        bool logs;
    } cases[] = {
        {"sleep_hours", Array{21, 5}, 23, &TempleBoys::sleep_time_at, true, false},
        {"sleep_hours", Array{21, 5}, 3, &TempleBoys::sleep_time_at, true, false},
        {"sleep_hours", Array{21, 5}, 5, &TempleBoys::sleep_time_at, false, false},
        {"work_hours", Array{8, 17}, 16, &TempleBoys::work_time_at, true, false},
        {"work_hours", Array{8, 17}, 17, &TempleBoys::work_time_at, false, false},
        {"work_hours", Array{17, 8}, 10, &TempleBoys::work_time_at, false, true},   // no work time
        {"work_hours", Array{9, 9}, 9, &TempleBoys::work_time_at, false, true},
        {"meal_hours", Array{Array{22, 30}}, 23, &TempleBoys::meal_time_at, true, true},  // clamped to 24
        {"sleep_hours", Array{-3, 5}, 0, &TempleBoys::sleep_time_at, true, true},        // clamped to 0
    };
    Dictionary sec = boys_data();
    for (const Case& c : cases) {
        // The shipped value is kept and put back at the end of the row, so a broken value can't
        // leak into the next row or the next key.
        const Variant keep = sec.get(c.key);
        BalanceKeys::clear_logged();
        log().clear();
        sec.set(c.key, c.value);
        EXPECT_EQ(c.test(c.hour), c.want) << c.key << " " << c.value.to_string() << " at " << c.hour;
        // The second call with the same bad value must stay silent. The count below is therefore 1
        // and not 2.
        c.test(c.hour);
        EXPECT_EQ(log().count("TempleBoys: temple_boys."), c.logs ? 1 : 0) << c.key;
        sec.set(c.key, keep);
    }
}

TEST_F(TempleBoysTest, CrisisPostsGoRoundTheCellsAndWaitForWorkHours) {
    boys(0);
    house();
    house({15, 16});
    boys(4);
    const std::vector<Vec2i> cells{{14, 17}, {14, 18}};
    until_hour(7.0);  // before work
    ASSERT_FALSE(node().is_work_time());
    // Four boys are given a post although ten are allowed, and the result is the number assigned.
    // The duty starts counting now: 7:00 plus 3 hours ends at 10:00, which leaves two hours of it
    // inside the work time.
    EXPECT_EQ(node().send_to_crisis(cells, 3.0, "water", 10), 4);
    // The cells are dealt out in turn, k % 2, so boys 0 and 2 share the first cell and boys 1 and
    // 3 the second.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(node().boys[size_t(k)]->crisis.cell, cells[size_t(k % 2)]) << k;
        EXPECT_EQ(node().boys[size_t(k)]->figure->state, State::HOME) << "not sent before the work hours";
    }
    until_hour(8.0);  // 8:00: work time, the duty (until 10:00) is resumed
    for (const BoyRef& b : node().boys) {
        EXPECT_TRUE(node().is_at_post(*b));
        EXPECT_EQ(b->figure->activity(), "water");
    }
    // An urgent duty of at most two: sent at once whatever the hour.
    until_hour(20.0);
    for (const BoyRef& b : node().boys) EXPECT_FALSE(b->crisis.has) << "the duty ended";
    // The limit of 2 is reached with the first two boys in the roster; the third keeps no crisis
    // entry at all.
    EXPECT_EQ(node().send_to_crisis(cells, 2.0, "water", 2, true), 2);
    EXPECT_TRUE(node().is_at_post(*node().boys[0]));
    EXPECT_FALSE(node().boys[2]->crisis.has);
    // A non-urgent duty that ends before the next work hour is never walked to.
    until_hour(23.0);
    // The duty runs from 23:00 to 1:00, hours before work starts at 8:00. The boys are still
    // assigned, hence the 4, but the duty has run out by the time they could set off.
    EXPECT_EQ(node().send_to_crisis(cells, 2.0, "water", 4), 4);
    until_hour(8.5);
    for (const BoyRef& b : node().boys) EXPECT_FALSE(node().is_at_post(*b));
}

TEST_F(TempleBoysTest, InDebtTheLastBoyMayLeaveUnpaid) {
    boys(3);
    db().balance.get_dict("debt").set("boy_leave_chance_per_day", 1.0);
    resources()->merit_funds = -100.0;
    const double cost = resources()->other_costs();
    // Holding the reference keeps the boy's record after he is taken from the roster, so his name
    // can still be looked up in the notice.
    const BoyRef third = node().boys[2];
    std::vector<std::string> notes;
    events().notification_posted.connect([&](const String& t) { notes.push_back(t); });
    // The day step is called by hand with the chance at 1.0 and the funds below zero, so the
    // outcome does not hang on a random draw. One call loses one boy, the last in the list.
    node()._day_step();
    ASSERT_EQ(node().boys.size(), 2u);
    EXPECT_EQ(std::find(node().boys.begin(), node().boys.end(), third), node().boys.end());
    EXPECT_DOUBLE_EQ(resources()->other_costs(), cost - boys_data().get_float("cost_per_day"));
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes.front().find(third->name), std::string::npos) << notes.front();
}

TEST_F(TempleBoysTest, ACleanerFinishesHisBuildingAndWorkIsCreditedOnTheHour) {
    boys(0);
    house();
    Building* a = restroom({13, 17}, 95.0);
    Building* b = restroom({13, 16}, 100.0);
    ASSERT_TRUE(a && b);
    boys(1);
    const BoyRef boy = node().boys[0];
    node().set_job(boy->id, TempleBoys::CLEANING);
    until_hour(8.0);
    EXPECT_EQ(boy->place.get(), a);
    // The other restroom is now far dirtier than the one he is in. He must not run across in the
    // middle of the job: he first finishes the building at 95 and changes over after the meal.
    b->set_cleanliness(10.0);
    until_hour(9.0);  // credited for the hour, then the meal
    EXPECT_NEAR(a->cleanliness(), 100.0, 1e-9) << "95 plus an hour's cleaning, capped";
    until_hour(10.0);
    EXPECT_EQ(boy->place.get(), b) << "his building is clean: on to the next";

    // Construction: a site two cells off. Sent at 10:00, there within the hour, credited at 11:00.
    Building* site = reg().place("kuti", {15, 16}, 0, true, false);
    ASSERT_TRUE(site);
    node().set_job(boy->id, TempleBoys::CONSTRUCTION);
    const double left = site->work_left();
    // The effect is the work one boy does in an hour, and it is read from the monks instead of
    // assumed, since the roster may change it.
    const double s = world()->get<MonkManager>("MonkManager")->best_effect("boys_work_speed");
    until_hour(10.5);
    ASSERT_TRUE(boy->figure->is_working());
    // The mark on the site is looked at after a frame has run, both here and when the meal has
    // begun, because moving the clock alone is not relied on to refresh it.
    step_frames(1);
    EXPECT_TRUE(site->being_built()) << "marked while he works there";
    EXPECT_DOUBLE_EQ(site->work_left(), left) << "nothing before the whole hour";
    // One boy and one whole hour, from 10:00 to 11:00, take exactly s off the site. The walk of
    // two cells does not reduce it.
    until_hour(11.0);
    EXPECT_NEAR(site->work_left(), left - s, 1e-9);
    until_hour(12.5);  // the meal: no work, not marked
    EXPECT_TRUE(boy->eating);
    step_frames(1);
    EXPECT_FALSE(site->being_built());
    EXPECT_NEAR(site->work_left(), left - 2 * s, 1e-9) << "11 to 12 credited at 12, not the meal hour";
}

TEST_F(TempleBoysTest, AnEscortFollowsTheMonkAndALeavingBoyIsNoLongerCounted) {
    boys(0);
    house();
    boys(2);
    auto mf = std::make_unique<MonkFigure>();
    mf->setup(&paths());
    // The tree owns the figure after the move, so the test keeps a plain pointer. It stays good
    // because the monk is not removed during the test.
    MonkFigure* monk = world()->get_node("Entities/Agents")->add_child(std::move(mf));
    monk->rest_at({14, 17});
    until_hour(6.0);
    events().alms_set_out.emit(monk, {14, 20});
    const BoyRef first = node().boys[0];
    ASSERT_EQ(monk->escort.get(), first->figure.get()) << "the first free boy";
    EXPECT_TRUE(first->figure->is_escorting());
    EXPECT_EQ(first->figure->activity(), "alms");
    // The same monk setting out again while he has an escort must not draw a second boy away from
    // the others.
    events().alms_set_out.emit(monk, {14, 20});
    EXPECT_FALSE(node().boys[1]->figure->is_escorting()) << "one boy per monk";

    // The boy leaves in the middle of the walk. The monk's reference has to become invalid, or the
    // next departure would count him as still escorted and choose nobody.
    node().remove_boy(first);
    EXPECT_FALSE(monk->escort.valid()) << "a boy who left is no longer his escort";

    // A catch-up factor of 0 or less: logged once, and the boy keeps the monk's own speed.
    db().balance.get_dict("alms").set("escort_catch_up", 0.0);
    log().clear();
    events().alms_set_out.emit(monk, {14, 20});
    // With the first boy gone, the former second boy stands at index 0 and is chosen now.
    ASSERT_EQ(monk->escort.get(), node().boys[0]->figure.get());
    EXPECT_DOUBLE_EQ(node().boys[0]->figure->walk_speed, monk->walk_speed);
    EXPECT_EQ(log().count("alms.escort_catch_up is 0 or less"), 1);
}

TEST_F(TempleBoysTest, WithoutHouseOrMonkTheBoyStaysOnTheMap) {
    boys(0);
    boys(1);
    TempleBoy* fig = node().boys[0]->figure.get();
    ASSERT_TRUE(fig);
    EXPECT_EQ(fig->home_cell, TempleBoys::NO_CELL) << "no house and no monk figure on this map";
    EXPECT_TRUE(IsoGrid::is_in_bounds(fig->cell()));
    // By 17:30 the boy has been through the end of work, when he would go home. With NO_CELL as
    // his home he must stay where he can be seen, not walk to a cell off the map.
    until_hour(17.5);
    EXPECT_TRUE(IsoGrid::is_in_bounds(fig->cell()));
}

TEST_F(TempleBoysTest, SaveAndDamagedEntries) {
    boys(0);
    Building* h = house();
    Building* hall = restroom({13, 17});
    boys(2);
    node().set_job(2, TempleBoys::CLEANING);
    const std::vector<Building*> list = reg().buildings();
    // A save names a house by its position in the registry's list. The positions stay valid here
    // because nothing is built or removed between the snapshot and the restore.
    const int64_t hi = std::find(list.begin(), list.end(), h) - list.begin();
    const int64_t ri = std::find(list.begin(), list.end(), hall) - list.begin();
    Dictionary saved = node().snapshot();
    EXPECT_EQ(saved.get_int("_next_id"), node().boys.back()->id + 1);
    Array entries = saved.get_array("list");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].as_dict().get_int("house"), hi);

    auto entry = [](int64_t id, int64_t house) {
        return Variant(Dictionary{{"id", id}, {"name", "N" + std::to_string(id)}, {"job", "cleaning"},
                                  {"auto", false}, {"village_id", ""}, {"house", house}});
    };
    // Of the five entries three survive: 7, 3 and 4, in that order. The second 7 is dropped
    // although its house is good, and the first one stays although its house is not. The saved
    // next id of 2 is too low and is raised to 7 + 1 = 8.
    Dictionary damaged{{"_next_id", 2},
                       {"_request_wait_days", 4},
                       {"list", Array{entry(7, 999), entry(7, hi), entry(3, ri), Variant("junk"), entry(4, hi)}}};
    node().restore(damaged);
    ASSERT_EQ(node().boys.size(), 3u) << "the repeated id and the junk are skipped";
    EXPECT_EQ(node().boys[0]->id, 7);
    EXPECT_EQ(node().boys[0]->name, "N7");
    EXPECT_EQ(node().boys[0]->job, "cleaning");
    EXPECT_FALSE(node().boys[0]->is_auto);
    // 999 is out of range and the restroom is no house: both get the first free beds afterwards.
    EXPECT_EQ(node().boys[2]->house.get(), h);
    EXPECT_EQ(node().next_id(), 8) << "kept above every restored id";
    EXPECT_EQ(node().request_wait_days(), 4);
    for (const BoyRef& b : node().boys) EXPECT_EQ(b->figure->state, State::HOME);
}

}  // namespace
}  // namespace jv::test
