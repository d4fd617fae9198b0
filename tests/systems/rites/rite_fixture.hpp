#pragma once
// The hall's rites' test temple: the test map's temple road (x = 14, from the gate at (14, 19) in
// to (14, 11)), an ordination hall (3 x 5) east of it at (15, 15) whose door opens on the main road
// at (15, 20), huts for monks west of the road,
// one village (nong_bua at (4, 24)). The nodes that would move the monks or roll events on their
// own are taken out; a test drives the ticks and the game hours itself.

#include <functional>
#include <vector>

#include "agents/festival_goer.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"
#include "tests/support/world_env.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv::test {

inline String tr_fmt(const char* key, const std::vector<std::pair<String, Variant>>& values = {}) {
    return TranslationServer::format(TranslationServer::tr(key), values);
}

class RiteTest : public WorldTest {
protected:
    static constexpr Vec2i HALL{15, 15};
    static constexpr Vec2i DOOR{15, 20};
    static constexpr const char* VILLAGE = "nong_bua";

    // Nodes kept beside the defaults' removal (a test sets these before SetUp runs).
    bool keep_event_system = false;
    bool keep_spawner = false;

    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        std::vector<const char*> out = {"MonkRoutine", "TempleBoys", "TempleLife", "MealRoutine", "AlmsRound",
                                        "Soundscape",  "CrisisScenes"};
        if (!keep_event_system) out.push_back("EventSystem");
        if (!keep_spawner) out.push_back("VillagerSpawner");
        for (const char* n : out) without_node(n);
        clock().set_speed_index(0);
        clock().hour = 9;
        roads().add_given({{14, 15}, {14, 14}, {14, 13}, {14, 12}, {14, 11}});
        ord().seed(3);
        con().seed(5);
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        events().book_written.connect([this](const String& t, const String&) { book.push_back(t); });
    }
    GameClock& clock() { return *game_clock(); }
    Ordination& ord() { return *world()->get<Ordination>(Ordination::NODE_NAME); }
    Consecration& con() { return *world()->get<Consecration>(Consecration::NODE_NAME); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    RequestManager& requests() { return *world()->get<RequestManager>("RequestManager"); }
    EraGoals& goals() { return *world()->get<EraGoals>("EraGoals"); }
    Resources& res() { return *resources(); }

    // The hall, fully built; consecrated when asked.
    Building* hall(bool consecrated = true) {
        Building* b = reg().place("ubosot", HALL, 0, true, true);
        EXPECT_TRUE(b && b->fully_built());
        if (consecrated) goals().set_flag("consecrated");
        return b;
    }
    // Huts along the road until `n` stand free.
    void huts(int n) {
        const Vec2i at[] = {{13, 16}, {13, 17}, {13, 18}, {13, 15}, {13, 14}, {13, 13}, {12, 16}, {12, 17}, {12, 18}};
        for (const Vec2i& c : at) {
            if (roster().free_kutis() >= n) break;
            if (reg().building_at(c)) continue;
            ASSERT_TRUE(reg().place("kuti", c, 0, true, true));
            step_frames(1);
        }
        ASSERT_GE(roster().free_kutis(), n);
    }
    int today() { return clock().total_days; }
    // Sets the balance section's keys and reads it again.
    void ord_cfg(const Dictionary& over) {
        Dictionary era2 = db().balance.get_dict("era2");
        Dictionary s = era2.get_dict("ordination").duplicate(true);
        for (const auto& [k, v] : over) s.set(k, v);
        era2.set("ordination", s);
        db().balance.set("era2", era2);
        ord().read_config();
    }
    void con_cfg(const Dictionary& over) {
        Dictionary era2 = db().balance.get_dict("era2");
        Dictionary s = era2.get_dict("consecration").duplicate(true);
        for (const auto& [k, v] : over) s.set(k, v);
        era2.set("consecration", s);
        db().balance.set("era2", era2);
        con().read_config();
    }
    RequestRef card(const char* type) {
        for (const RequestRef& r : requests().requests())
            if (r->type == type) return r;
        return nullptr;
    }
    // Game hours in small steps (the clock's hourly announcements included).
    bool run(double hours, const std::function<bool()>& done = [] { return false; }) {
        for (double t = 0.0; t < hours; t += 0.05) {
            if (done()) return true;
            clock().fast_forward(0.05);
            step_frames(1);
        }
        return done();
    }
    bool noticed(const String& text) const {
        for (const String& n : notices)
            if (n == text) return true;
        return false;
    }
    int count_of(const std::vector<String>& list, const String& text) const {
        int n = 0;
        for (const String& s : list) n += s == text;
        return n;
    }
    std::vector<String> notices, book;
};

}  // namespace jv::test
