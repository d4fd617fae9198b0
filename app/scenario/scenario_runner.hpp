#pragma once
// ScenarioRunner: plays a scenario file on the real game without a player. It makes a scene tree
// with the core services and the world scene on the file's map, seeds every random generator the
// game owns from the seed, and steps the tree in 1/60 s frames at the file's speed, carrying out
// each action once the clock has reached it, until the file's number of game days has passed.
// Nothing is drawn but the `frame` actions, each one frame offscreen to a PNG.
//
// Exit codes: 0 ran well; 1 an `expect` or (with checks on) a world check failed, or the clock
// stood still for a game day's worth of frames; 2 the file was malformed (nothing ran) or an
// output path was refused.
//
// Output files (the dump, `dump` and `frame` actions) go under the output folder; absolute paths
// and ".." are refused.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/scenario/scenario_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class BuildingRegistry;
class CalmMap;
class FestivalSceneLog;
class ProgressionLog;
class Node;
class Pathfinding;
class RoadMap;
class SaveGame;
class SceneTree;
class ScenarioFrame;

class ScenarioRunner {
public:
    struct Options {
        String out_dir = ".";
        std::optional<uint64_t> seed;  // overrides the file's
        int days = -1;                 // overrides the file's when 0 or more
        bool check = false;            // world checks every game hour
        String dump;                   // written at the end when set (under out_dir)
        bool quiet = false;            // no console lines (tests and benches)
    };

    static constexpr double FRAME_SECONDS = 1.0 / 60.0;

    ScenarioRunner(ScenarioFile file, Options options);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Parses the scenario options of the game's command line (--scenario FILE, --dump OUT,
    // --out DIR, --seed N, --days N, --check); false with `error` when they are malformed.
    static bool parse_args(const std::vector<std::string>& args, String& file, Options& options, String& error);

    // Makes the world; false (with `message()`) when the file or the map is refused.
    bool start();
    // One frame: the actions now due, then the tree's step, then the hourly checks.
    void step();
    bool finished() const { return _finished; }
    // Actions not carried out yet.
    size_t pending_actions() const { return _file.actions.size() - _next_action; }
    // start(), frames until finished, the dump: the exit code.
    int run();

    int exit_code() const { return _exit; }
    const String& message() const { return _message; }
    // Ends the run with exit 1 (the first failure is kept).
    void fail(const String& why);

    // ---- the world being run ----
    const ScenarioFile& file() const { return _file; }
    SceneTree& tree() { return *_tree; }
    Node* world() const { return _world; }
    RoadMap* roads() const;
    BuildingRegistry* registry() const;
    Pathfinding* paths() const;
    CalmMap* calm() const;
    Node* agents() const;
    uint64_t seed() const { return _seed; }
    int days() const { return _days; }
    int days_run() const;
    int64_t frames() const { return _frames; }
    double slowest_frame() const { return _slowest; }
    const LogCapture& log() const { return *_log; }
    // Notices, book lines and era announcements heard during the run, and the era summaries.
    const ProgressionLog& progression() const { return *_progression; }
    // Every festival scene change of the run.
    const FestivalSceneLog& festival_log() const { return *_festival_log; }

    // The state of the run as one JSON-ready value (see StateDump).
    Dictionary dump() const;
    // Writes text under the output folder; false (and the run failed with exit 2) when the name is
    // refused or the write fails.
    bool write_output(const String& name, std::string_view bytes);
    // Draws one frame of the world offscreen and writes it as a PNG under the output folder.
    bool write_frame(const String& name);
    // Appends an action to the file being run (a soak run makes them as it goes); it must not be
    // earlier than the last one. False when it is refused, with `why`.
    bool add_action(const Dictionary& action, String* why);
    // The saved state of the world: the clock, resources, terrain, roads, buildings and modifiers,
    // as a save file keeps them.
    Dictionary saved_state() const;
    // The save node's state through the store's bytes, the world scene thrown away, a fresh one
    // built and the state applied into it by its new save node, as a load does; "" when the fresh
    // world saves the same (but for the camera), else the first part that differs.
    String round_trip();
    // The world's save node (null without a world).
    SaveGame* saver() const;
    // Throws the world scene away and builds a fresh one, whose save node applies a pending state
    // at the end of the frame run here; the clock then goes back to the run's speed.
    void restart_world();
    // Holds the clock still for that many frames, then goes back to the speed it had.
    void pause_for(int frames);
    // The event rules of the run (the file's "events" and `event_settings`), kept for every world
    // it makes.
    void set_event_rules(const Dictionary& settings, const std::vector<String>& only);
    // The road cells of the map, kept current (the stand-in walkers pick their goals from it).
    const std::vector<Vec2i>& road_cells() const { return _road_cells; }

private:
    void _run_due_actions();
    void _make_world();
    void _apply_event_rules();
    void _builders_work(int hour);
    void _after_hour();
    // The path under the output folder; "" (and the run ended with exit 2) for a refused name.
    String _output_path(const String& name);

    ScenarioFile _file;
    Options _options;
    uint64_t _seed = 1;
    int _days = 0;
    std::unique_ptr<LogCapture> _log;
    std::unique_ptr<ProgressionLog> _progression;
    std::unique_ptr<FestivalSceneLog> _festival_log;
    String _locale_before;
    std::unique_ptr<SceneTree> _tree;
    std::unique_ptr<ScenarioFrame> _frame;
    Node* _world = nullptr;
    size_t _next_action = 0;
    int _start_total_days = 0;
    int64_t _last_hours = -1;
    int64_t _stall_frames = 0;
    int64_t _stall_limit = 0;
    int64_t _frames = 0;
    double _slowest = 0.0;
    bool _started = false;
    bool _finished = false;
    int _exit = 0;
    String _message;
    std::vector<Vec2i> _road_cells;
    int _pause_frames = 0;
    int _resume_speed = 1;
    Dictionary _event_settings;
    std::vector<String> _event_only;
};

}  // namespace jv
