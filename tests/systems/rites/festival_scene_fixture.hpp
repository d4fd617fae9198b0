#pragma once
// The festival-day scenes' test temple: the test map's temple road (x = 14, from the gate at
// (14, 19) in to (14, 11)), a small sala on its east side at (15, 16) whose door is (14, 17), five
// huts along the road, and the nodes that would move the monks and send visitors on their own
// taken out. Scene kinds' settings are replaced per test.

#include <functional>
#include <vector>

#include "agents/festival_goer.hpp"
#include "agents/monk_figure.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/rites/festival_activities.hpp"
#include "tests/support/world_env.hpp"
#include "world/road_map.hpp"

namespace jv::test {

inline String fmt(const char* key, const std::vector<std::pair<String, Variant>>& values = {}) {
    return TranslationServer::format(TranslationServer::tr(key), values);
}

class FestivalSceneTest : public WorldTest {
protected:
    static constexpr Vec2i NONG_BUA{4, 24};
    static constexpr Vec2i GATE{14, 19};
    static constexpr Vec2i SALA{15, 16};
    static constexpr Vec2i DOOR{14, 17};

    void SetUp() override {
        WorldTest::SetUp();
        BalanceKeys::clear_logged();
        start_world();
        for (const char* n : {"MonkRoutine", "TempleBoys", "TempleLife", "MealRoutine", "AlmsRound", "Soundscape",
                              "EventScenes", "CrisisScenes", "EventSystem"})
            without_node(n);
        clock().set_speed_index(0);
        clock().hour = 9;
        roads().add_given({{14, 15}, {14, 14}, {14, 13}, {14, 12}, {14, 11}});
        scenes().seed(7);
        events().notification_posted.connect([this](const String& t) { notices.push_back(t); });
        events().book_written.connect([this](const String& t, const String&) { book.push_back(t); });
        events().festival_scene_changed.connect([this](const String& k, Vec2i) { changes.push_back(k); });
    }
    GameClock& clock() { return *game_clock(); }
    FestivalActivities& scenes() { return *world()->get<FestivalActivities>(FestivalActivities::NODE_NAME); }
    BuildingRegistry& reg() { return *world()->get<BuildingRegistry>("Entities/Buildings"); }
    MonkManager& roster() { return *world()->get<MonkManager>("MonkManager"); }
    VillageManager& villages() { return *world()->get<VillageManager>("VillageManager"); }
    VillagerSpawner* spawner() { return world()->get<VillagerSpawner>(VillagerSpawner::NODE_NAME); }
    Node* agents() { return world()->get_node("Entities/Agents"); }

    Building* sala() { return reg().place("sala_small", SALA, 0, true, true); }
    // `n` monks, each with a hut along the road and a figure at home.
    void monks(int n) {
        const Vec2i huts[] = {{13, 16}, {13, 17}, {13, 18}, {13, 15}, {13, 14}, {13, 13}};
        for (int i = 0; i < n && i < 6; ++i) ASSERT_TRUE(reg().place("kuti", huts[i], 0, true, true));
        while (int(roster().monks.size()) < n) roster().add_monk();
        step_frames(2);
        for (const MonkRef& m : roster().monks) ASSERT_TRUE(m->figure.valid());
    }
    MonkFigure* figure(size_t i) { return roster().monks[i]->figure.get(); }
    // The kind's settings replaced by `s`.
    void set_kind(const char* kind, const Dictionary& s) {
        Dictionary kinds = db().festival_settings.get_dict("scene_kinds");
        kinds.set(kind, s);
        db().festival_settings.set("scene_kinds", kinds);
    }
    // The goers of the scenes now on the map, in the order they were handed over.
    std::vector<FestivalGoer*> goers() {
        std::vector<FestivalGoer*> out;
        for (const WeakRef<FestivalGoer>& w : scenes().goers())
            if (FestivalGoer* g = w.get(); g && !g->is_queued_for_deletion()) out.push_back(g);
        return out;
    }
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        for (Node* n : agents()->children())
            if (auto* x = dynamic_cast<T*>(n); x && !x->is_queued_for_deletion()) out.push_back(x);
        return out;
    }
    double day_start() const { return double(game_clock()->total_days) * game_clock()->hours_per_day(); }
    // Game hours run in small steps (the clock's hourly steps included).
    bool run(double hours, const std::function<bool()>& done = [] { return false; }) {
        for (double t = 0.0; t < hours; t += 0.05) {
            if (done()) return true;
            clock().fast_forward(0.05);
            step_frames(1);
        }
        return done();
    }
    // A plan of `n` visits of nong_bua at each listed hour.
    void plan(std::initializer_list<std::pair<int, int>> hours) {
        VillagerSpawner* sp = spawner();
        ASSERT_NE(sp, nullptr);
        sp->plan.clear();
        for (auto [h, n] : hours) sp->plan[h] = std::vector<String>(size_t(n), "nong_bua");
    }
    Dictionary entry(const char* kind, int gather, int hour) {
        Dictionary e{{"kind", kind}};
        if (gather >= 0) e.set("gather_hour", int64_t(gather));
        if (hour >= 0) e.set("hour", int64_t(hour));
        return e;
    }
    std::vector<String> notices, book, changes;
};

}  // namespace jv::test
