// Soak: thousands of random player actions, good and bad, on the packaged map, with the world
// checked after each one and every game hour. Every 250 actions the world is saved, thrown away
// and loaded into a fresh one, which must save the same. The count comes from
// JORVANE_SOAK_ACTIONS (3,000 by default) and the seed from JORVANE_SOAK_SEED (1 by default).
// A failure names the seed and the action and writes the actions so far as a scenario file that
// `jorvane --headless --scenario FILE --check` replays.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/rng.hpp"
#include "buildings/building_registry.hpp"
#include "engine/io/files.hpp"
#include "tests/support/test_env.hpp"

namespace jv {
namespace {

int64_t env_number(const char* name, int64_t def) {
    const char* v = std::getenv(name);
    if (!v || !*v) return def;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return *end == '\0' && n >= 0 ? n : def;
}

Array cell(int x, int y) { return Array{x, y}; }

// Random actions as a careless player would try them: mostly near the temple, some nonsense.
class ActionMaker {
public:
    explicit ActionMaker(uint64_t seed) : _rng(seed) {}

    Dictionary next(int day, int hour) {
        Dictionary a;
        a.set("at", Array{day, hour});
        const int kind = int(_rng.randi_range(0, 99));
        if (kind < 30) {
            a.set("do", "place");
            a.set("id", _id());
            a.set("cell", _cell());
            a.set("facing", _rng.randi_range(0, 9) == 0 ? int64_t(7) : _rng.randi_range(0, 3));
            if (_rng.randi_range(0, 4) == 0) a.set("free", true);
            if (_rng.randi_range(0, 4) == 0) a.set("instant", true);
        } else if (kind < 42) {
            a.set("do", "road");
            Array cells;
            Vec2i c = Vec2i(int(_rng.randi_range(10, 44)), int(_rng.randi_range(18, 47)));
            const int n = int(_rng.randi_range(1, 8));
            const bool along_x = _rng.randi_range(0, 1) == 0;
            for (int i = 0; i < n; ++i) cells.push_back(cell(c.x + (along_x ? i : 0), c.y + (along_x ? 0 : i)));
            a.set("cells", cells);
        } else if (kind < 50) {
            a.set("do", "demolish");
            a.set("cell", _cell());
        } else if (kind < 56) {
            a.set("do", "unroad");
            a.set("cell", _cell());
        } else if (kind < 62) {
            a.set("do", "move");
            a.set("cell", _cell());
            a.set("to", _cell());
            a.set("facing", _rng.randi_range(0, 3));
        } else if (kind < 66) {
            a.set("do", _rng.randi_range(0, 1) ? "upgrade" : "next_stage");
            a.set("cell", _cell());
        } else if (kind < 70) {
            a.set("do", "clear");
            a.set("cells", Array{Variant(_cell()), Variant(_cell())});
        } else if (kind < 74) {
            a.set("do", "builders");
            a.set("n", _rng.randi_range(0, 4));
        } else if (kind < 78) {
            a.set("do", "grant");
            a.set("amount", double(_rng.randi_range(100, 3000)));
        } else if (kind < 84) {
            a.set("do", "walkers");
            a.set("n", _rng.randi_range(1, 12));
            a.set("lane", _rng.randf());
        } else if (kind < 88) {
            a.set("do", "enter");
            a.set("n", _rng.randi_range(1, 4));
        } else if (kind < 92) {
            a.set("do", "free_walkers");
            a.set("n", _rng.randi_range(1, 6));
        } else if (kind < 95) {
            a.set("do", "pause");
            a.set("frames", _rng.randi_range(1, 20));
        } else if (kind < 97) {
            a.set("do", "speed");
            a.set("index", _rng.randi_range(1, 4));
        } else {
            a.set("do", "reload");
        }
        return a;
    }

    // Game hours to the next action.
    int gap() { return int(_rng.randi_range(0, 6)); }

private:
    String _id() {
        static const char* ids[] = {"kuti", "kuti", "kuti", "sala_small", "sala_rai", "restroom", "well", "kitchen",
                                    "temple_yard", "lotus_pond", "temple_boys_house", "bodhi_tree", "tree_large",
                                    "tree_bush", "kuti_row", "ubosot", "temple_gate", "nope", "../kuti", ""};
        return ids[_rng.randi_range(0, int64_t(std::size(ids)) - 1)];
    }
    Array _cell() {
        if (_rng.randi_range(0, 19) == 0) return cell(int(_rng.randi_range(-5, 80)), int(_rng.randi_range(-5, 80)));
        return cell(int(_rng.randi_range(12, 44)), int(_rng.randi_range(16, 47)));
    }
    Rng _rng;
};

class SoakTest : public test::JorvaneTest {};

TEST_F(SoakTest, RandomPlayerActionsKeepTheWorldWhole) {
    const int64_t actions = env_number("JORVANE_SOAK_ACTIONS", 3000);
    const uint64_t seed = uint64_t(env_number("JORVANE_SOAK_SEED", 1));
    test::TempDir out;
    ScenarioFile file = ScenarioFile::parse(R"({"map": "beta", "days": 100000, "actions": [
        {"at": [0, 0], "do": "found", "cell": [20, 45], "camp": [15, 43]}]})");
    ASSERT_TRUE(file.ok()) << file.error;
    file.seed = seed;
    ScenarioRunner::Options options;
    options.check = true;
    options.quiet = true;
    options.out_dir = out.path();
    ScenarioRunner run(file, options);
    ASSERT_TRUE(run.start()) << run.message();

    ActionMaker maker(seed);
    int day = 0, hour = 0;
    for (int64_t i = 1; i <= actions && !run.finished(); ++i) {
        hour += maker.gap();
        day += hour / 24;
        hour %= 24;
        Dictionary a = i % 250 == 0 ? Dictionary() : maker.next(day, hour);
        if (i % 250 == 0) {
            // In turn: a round trip through the store, a save into a slot, and loading it back.
            static const char* const TURNS[] = {"round_trip", "save", "load"};
            const char* what = TURNS[(i / 250) % 3];
            a.set("at", Array{day, hour});
            a.set("do", what);
            if (String(what) != "round_trip") a.set("slot", "1");
            // No save while an event is open: the player answers it first.
            if (String(what) == "save") {
                String refused;
                ASSERT_TRUE(run.add_action(Dictionary{{"at", Array{day, hour}}, {"do", "event_choose"}, {"index", 0}},
                                           &refused))
                    << refused;
            }
        }
        String why;
        ASSERT_TRUE(run.add_action(a, &why)) << why;
        // Run until that action has been carried out.
        while (!run.finished() && run.pending_actions() > 0) run.step();
    }
    const int refused = run.log().count(") refused: ");
    const int saved = run.log().count("SaveGame: saved day "), loaded = run.log().count("SaveGame: loaded day ");
    std::printf("soak: seed %llu, %lld actions, %d refused, %d saved, %d loaded, %d game days, %zu buildings standing\n",
                (unsigned long long)seed, (long long)actions, refused, saved, loaded, run.days_run(),
                run.registry() ? run.registry()->buildings().size() : size_t(0));
    if (run.exit_code() != 0) {
        ScenarioFile replay = run.file();
        replay.seed = seed;
        replay.days = run.days_run() + 1;
        const String path = String(std::getenv("JORVANE_SOAK_OUT") ? std::getenv("JORVANE_SOAK_OUT") : ".") +
                            "/soak_failure_seed" + std::to_string(seed) + ".json";
        Files::write_atomic(path, replay.to_json());
        FAIL() << "soak seed " << seed << " failed: " << run.message() << "\nreplay: jorvane --headless --scenario " << path
               << " --check";
    }
}

}  // namespace
}  // namespace jv
