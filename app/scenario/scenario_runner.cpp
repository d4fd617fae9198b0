/*
 * Plays a scenario from its first frame to an exit code: it builds the services and a world, steps
 * the tree at a fixed frame time and carries out the actions as the clock reaches them. Each step
 * does the due actions, then one frame, then the checks for a new hour or a clock that stands
 * still. The outcome is held in _finished, _exit and _message, where 0 is a run that held, 1 a
 * failure and 2 refused input. Rebuilding the world replaces _world, so pointers into it must be
 * fetched again.
 */
#include "app/scenario/scenario_runner.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cmath>

#include "app/scenario/card_harness.hpp"
#include "app/scenario/scenario_actions.hpp"
#include "app/scenario/scenario_frame.hpp"
#include "app/scenario/festival_harness.hpp"
#include "app/scenario/progression_harness.hpp"
#include "app/scenario/state_dump.hpp"
#include "app/scenario/world_checks.hpp"
#include "app/world_scene.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "engine/io/value_store.hpp"
#include "systems/events/event_system.hpp"
#include "systems/save/save_game.hpp"
#include "world/calm_map.hpp"
#include "agents/villager.hpp"
#include "world/art_caches.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

// Options win over the file. A days option below 0 counts as not given, so 0 can still be asked
// for.
ScenarioRunner::ScenarioRunner(ScenarioFile file, Options options)
    : _file(std::move(file)), _options(std::move(options)) {
    _seed = _options.seed ? *_options.seed : _file.seed;
    _days = _options.days >= 0 ? _options.days : _file.days;
}

// The frame's renderer goes before the tree it drew. The services were made on the tree's root, so
// the global pointers are cleared once it is torn down. The locale is put back only if start() got
// far enough to save it.
ScenarioRunner::~ScenarioRunner() {
    _frame.reset();
    if (_tree) {
        _tree->teardown();
        _tree.reset();
        set_data(nullptr);
        set_bus(nullptr);
        set_game_clock(nullptr);
        set_resources(nullptr);
        set_sound(nullptr);
        TranslationServer::clear();
    }
    if (!_locale_before.empty()) TranslationServer::set_locale(_locale_before);
    Rng::clear_seed_source();
}

// Arguments not named here are skipped without an error. A number must fill its whole text: "12x"
// leaves end at the x and is refused, and one too large for 64 bits sets errno.
bool ScenarioRunner::parse_args(const std::vector<std::string>& args, String& file, Options& options, String& error) {
    auto whole = [](const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
        out = v;
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--check") {
            options.check = true;
            continue;
        }
        if (a != "--scenario" && a != "--dump" && a != "--out" && a != "--seed" && a != "--days") continue;
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        int64_t n = 0;
        if (a == "--scenario") {
            file = v;
        } else if (a == "--dump") {
            options.dump = v;
        } else if (a == "--out") {
            options.out_dir = v;
        } else if (a == "--seed") {
            if (!whole(v, 0, INT64_MAX, n)) {
                error = "--seed takes a whole number of 0 or more";
                return false;
            }
            options.seed = uint64_t(n);
        } else {
            if (!whole(v, 0, ScenarioFile::MAX_DAYS, n)) {
                error = "--days takes a whole number from 0 to 100000";
                return false;
            }
            options.days = int(n);
        }
    }
    if (!options.dump.empty()) {
        if (String why = ScenarioFile::output_name_error(options.dump); !why.empty()) {
            error = "--dump: " + why;
            return false;
        }
    }
    return true;
}

// These lookups go through the current world, so they answer null before start() has built one.
RoadMap* ScenarioRunner::roads() const { return _world ? _world->get<RoadMap>("RoadMap") : nullptr; }
BuildingRegistry* ScenarioRunner::registry() const {
    return _world ? _world->get<BuildingRegistry>("Entities/Buildings") : nullptr;
}
Pathfinding* ScenarioRunner::paths() const { return _world ? _world->get<Pathfinding>("Pathfinding") : nullptr; }
CalmMap* ScenarioRunner::calm() const { return _world ? _world->get<CalmMap>("CalmMap") : nullptr; }
Node* ScenarioRunner::agents() const { return _world ? _world->get_node("Entities/Agents") : nullptr; }

// Counted from the clock's total at the start, so a start total of 3 and a total of 5 now give 2.
int ScenarioRunner::days_run() const {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days - _start_total_days : 0;
}

// Only the first failure is kept and logged; a later one, or one after exit code 2, changes
// neither code nor message but still ends the run.
void ScenarioRunner::fail(const String& why) {
    if (_exit == 0) {
        _exit = 1;
        _message = why;
        log_error("Scenario: %s", why.c_str());
    }
    _finished = true;
}

// Does its work once; a later call just answers whether the exit code is still 0, which lets
// step() and run() both call it.
bool ScenarioRunner::start() {
    if (_started) return _exit == 0;
    _started = true;
    if (!_file.ok()) {
        _exit = 2;
        _message = _file.error;
        _finished = true;
        return false;
    }
    if (_options.quiet) logging::set_console(false, false);
    // Every run starts with cold picture caches, so its log (and so its dump) repeats.
    ArtCaches::reset_all();
    _log = std::make_unique<LogCapture>();
    // The walkers' shared generator lives across runs: it starts each run from the run's seed
    // (before the seed source is set, so making it never takes a seed from the source).
    Villager::seed(_seed);
    Rng::set_seed_source(_seed);
    _tree = std::make_unique<SceneTree>();
    // A scripted run is heard by nobody: no audio server, so the sound service plays nothing and
    // no music or ambience is decoded frame by frame.
    create_services(_tree->root());
    // The run's record of notices and book lines is read in English.
    _locale_before = TranslationServer::locale();
    TranslationServer::set_locale("en");
    _progression = std::make_unique<ProgressionLog>();
    _progression->attach(*bus(), *this);
    _festival_log = std::make_unique<FestivalSceneLog>();
    _festival_log->attach(*bus(), *this);
    if (_file.play_screen) _card_watch = std::make_unique<CardHarness>();
    DataDB* db = data();
    if (!_file.map.empty() && _file.map != db->map_id && !db->select_map(_file.map)) {
        _exit = 2;
        _message = "the map \"" + _file.map + "\" cannot be chosen";
        _finished = true;
        return false;
    }
    // A new game on the chosen map, as the map chooser starts one.
    EventModifiers::clear();
    game_clock()->reset();
    resources()->reset();
    _make_world();
    GameClock* clock = game_clock();
    const int fastest = int(clock->speeds().size()) - 1;
    // With speeds 0 to 3, -1 gives 3 and so does 99, so a file may ask for more than the clock
    // has.
    clock->set_speed_index(_file.speed < 0 ? fastest : std::min(_file.speed, fastest));
    // One frame runs before the starting day and hour are read, so the run counts from a world
    // that has already been stepped once.
    _tree->step(FRAME_SECONDS);
    if (RoadMap* r = roads()) _road_cells = r->roads();
    _start_total_days = clock->total_days;
    _last_hours = int64_t(clock->total_days) * clock->hours_per_day() + clock->hour;
    // A game day's worth of frames at the run's pace (the slowest speed when it is standing).
    const double day_seconds = clock->seconds_per_game_day();
    _stall_limit = std::isfinite(day_seconds) && day_seconds > 0 ? int64_t(std::ceil(day_seconds / FRAME_SECONDS)) : 0;
    // A day length that is infinite or not positive gave 0 above and becomes 600 frames here; a
    // very slow clock is capped at 60 * 60 * 24 = 86400.
    _stall_limit = std::clamp<int64_t>(_stall_limit, 600, 60 * 60 * 24);
    return true;
}

// Serves the first world and the rebuilt ones alike, so whatever is tied to a world's own nodes
// has to be set up here and not in start().
void ScenarioRunner::_make_world() {
    _world = _tree->root()->add_child(WorldScene::build());
    // Every world of a run with the play screen gets it, the rebuilt ones too.
    if (_file.play_screen) CardHarness::add_play_screen(*_world, _file.lessons);
    // The play screen adds its own save node; a bare world gets one here.
    if (!_world->get_node("HUD") && !_world->get_node(SaveGame::NODE_NAME)) _world->make_child<SaveGame>();
    if (EventBus* b = bus()) {
        b->roads_changed.connect(_world, [this](const Array&, const Array&) {
            if (RoadMap* r = roads()) _road_cells = r->roads();
        });
        // Until the temple boys walk the map, the registry's builders work on the queue by the hour.
        b->hour_passed.connect(_world, [this](int hour) { _builders_work(hour); });
    }
    if (RoadMap* r = roads()) _road_cells = r->roads();
    _apply_event_rules();
}

// ---- events ----

void ScenarioRunner::set_event_rules(const Dictionary& settings, const std::vector<String>& only) {
    _event_settings.merge(settings, true);
    _event_only = only;
    _apply_event_rules();
}

// The rules are held by the runner and written again into each new world's event system, so
// settings given before a rebuild hold after it.
void ScenarioRunner::_apply_event_rules() {
    EventSystem* events = _world ? _world->get<EventSystem>(EventSystem::NODE_NAME) : nullptr;
    if (!events) return;
    events->auto_first = _file.events == "first";
    events->set_extra_settings(_event_settings, _event_only);
}

// Each hour worked adds one unit of work per builder to the current site. A TempleBoys node in the
// world turns this off, so the work is not done twice.
void ScenarioRunner::_builders_work(int hour) {
    BuildingRegistry* reg = registry();
    if (!reg || reg->builders() <= 0 || _world->get_node("TempleBoys")) return;
    const Dictionary boys = data()->balance.get_dict("temple_boys");
    const Array work = boys.get_array("work_hours");
    const int from = int(work.get_int(0, 8)), to = int(work.get_int(1, 17));
    // The hour just ended was worked when it lies in the work day and outside the meals.
    const int worked = (hour + 23) % 24;
    if (worked < from || worked >= to) return;
    for (const Variant& meal : boys.get_array("meal_hours")) {
        const Array m = meal.as_array();
        if (worked >= m.get_int(0, -1) && worked < m.get_int(1, -1)) return;
    }
    if (Building* site = reg->current_site()) reg->work_on(site, double(reg->builders()));
}

// Runs all actions that are due, several in one frame if need be, and stops at the first that is
// not. An action at [2, 6] waits at day 2 hour 5 and runs at hour 6, or later if the clock jumped
// past it.
void ScenarioRunner::_run_due_actions() {
    const GameClock* clock = game_clock();
    while (!_finished && _next_action < _file.actions.size()) {
        const ScenarioAction& a = _file.actions[_next_action];
        const int day = days_run();
        if (a.day > day || (a.day == day && a.hour > clock->hour)) break;
        // Moved on before the handler runs, so a refused action is not tried again in the next
        // frame.
        ++_next_action;
        const ScenarioActions::Def* def = ScenarioActions::find(a.name);
        String refused = def ? def->run(*this, a) : String("unknown_action");
        for (char& ch : refused) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (!refused.empty())
            log_info("Scenario: action %d (%s) refused: %s", a.index, a.describe().c_str(), refused.c_str());
        if (_options.check && !_finished) {
            const String broken = WorldChecks::run(*this);
            if (!broken.empty())
                fail("after action " + std::to_string(a.index) + " (" + a.describe() + "): " + broken);
        }
    }
}

void ScenarioRunner::_after_hour() {
    if (!_options.check || _finished) return;
    const GameClock* clock = game_clock();
    const String broken = WorldChecks::run(*this);
    if (!broken.empty())
        fail("at day " + std::to_string(days_run()) + " hour " + std::to_string(clock->hour) + ": " + broken);
}

void ScenarioRunner::step() {
    if (!_started && !start()) return;
    if (_finished) return;
    _run_due_actions();
    if (_finished) return;
    if (_pause_frames > 0 && --_pause_frames == 0) game_clock()->set_speed_index(_resume_speed);
    // Both conditions must hold, so an action dated after the last day prolongs the run: with 2
    // days and an action at [5, 0] it goes on to day 5. Testing before the frame lets a run of 0
    // days with no actions left end without one.
    if (days_run() >= _days && _next_action >= _file.actions.size()) {
        _finished = true;
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    _tree->step(FRAME_SECONDS);
    _slowest = std::max(_slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    ++_frames;
    if (_card_watch) _card_watch->frame(*this);
    GameClock* clock = game_clock();
    // Counts hours across days, so one comparison sees any change: with 24 hours a day, day 3 at
    // hour 5 is 3 * 24 + 5 = 77.
    const int64_t hours = int64_t(clock->total_days) * clock->hours_per_day() + clock->hour;
    if (hours != _last_hours) {
        _last_hours = hours;
        // The count begins again with each new hour. Frames inside a pause_for are left out of it,
        // since the clock is meant to stand then.
        _stall_frames = 0;
        _after_hour();
    } else if (_pause_frames == 0 && ++_stall_frames > _stall_limit) {
        fail("the clock stood still for " + std::to_string(_stall_frames) + " frames at day " +
             std::to_string(days_run()) + " hour " + std::to_string(clock->hour) +
             (_world && _world->get_node("Founding") ? " (the founding is unfinished)" : "") +
             CardHarness::open_note(_world));
    }
    // The last day's actions run even when the days are over.
    if (days_run() >= _days && _next_action >= _file.actions.size()) _finished = true;
}

int ScenarioRunner::run() {
    if (!start()) return _exit;
    while (!_finished) step();
    log_info("Scenario: %d game days in %lld frames, the slowest %.2f ms", days_run(), (long long)_frames,
             _slowest * 1000.0);
    // The dump is written only for a run that held. A failed write sets _exit, so the code is
    // returned after this line.
    if (_exit == 0 && !_options.dump.empty()) write_output(_options.dump, StateDump::to_json(dump()));
    return _exit;
}

// Puts the last known action and the new one into a small scenario and lets parse check it, so the
// new one meets the same rules as a file's, time order included. Only the new one is added, with
// its index in the full list; a refusal leaves the list unchanged.
bool ScenarioRunner::add_action(const Dictionary& action, String* why) {
    Dictionary one;
    one.set("days", _days);
    Array list;
    if (!_file.actions.empty()) list.push_back(_file.actions.back().args);
    list.push_back(action);
    one.set("actions", list);
    ScenarioFile parsed = ScenarioFile::parse(json_stringify(one));
    if (!parsed.ok()) {
        if (why) *why = parsed.error;
        return false;
    }
    ScenarioAction a = parsed.actions.back();
    a.index = int(_file.actions.size());
    _file.actions.push_back(std::move(a));
    return true;
}

Dictionary ScenarioRunner::saved_state() const {
    Dictionary d;
    d.set("clock", game_clock()->snapshot());
    d.set("resources", resources()->snapshot());
    d.set("terrain", terrain().snapshot());
    d.set("roads", roads() ? roads()->snapshot() : Dictionary());
    d.set("buildings", registry() ? registry()->snapshot() : Dictionary());
    d.set("modifiers", EventModifiers::snapshot());
    return d;
}

SaveGame* ScenarioRunner::saver() const { return _world ? _world->get<SaveGame>(SaveGame::NODE_NAME) : nullptr; }

// Only the world node is replaced; the services, the tree and the runner's counts stay. The speed
// is noted first and set again after the frame, so a state loaded in between does not decide it.
void ScenarioRunner::restart_world() {
    GameClock* clock = game_clock();
    const int speed = clock->speed_index;
    _tree->root()->remove_child(_world);
    _make_world();
    // The new save node applies a pending state at the end of this frame.
    _tree->step(FRAME_SECONDS);
    clock->set_speed_index(speed);
    if (RoadMap* r = roads()) _road_cells = r->roads();
}

// Saves the state, passes it through bytes, loads it into a fresh world and compares what that
// world saves in turn. The camera is left out on both sides, so a different view is no difference.
String ScenarioRunner::round_trip() {
    SaveGame* save = saver();
    if (!save) return "the world has no save node";
    Dictionary before = save->save_state();
    before.erase("camera");
    // The state goes through the store's bytes, as a file would.
    std::string error;
    const std::string bytes = ValueStore::encode(before, &error);
    Variant back;
    if (bytes.empty() || !ValueStore::decode(bytes, back, &error) || !back.is_dict())
        return "the state cannot go through the store: " + error;
    if (!SaveGame::prepare(back.as_dict())) return "the state cannot be prepared for loading";
    restart_world();
    save = saver();
    if (!save) return "the fresh world has no save node";
    // A state still pending was not taken up, and the comparison below would then be with a plain
    // new world.
    if (!SaveGame::pending().empty()) return "the fresh world did not take the state";
    Dictionary after = save->save_state();
    after.erase("camera");
    if (String diff = SaveGame::first_difference(before, after, ""); !diff.empty())
        return "the state came back different: " + diff;
    return {};
}

void ScenarioRunner::pause_for(int frames) {
    GameClock* clock = game_clock();
    // The speed is noted only when no pause is running, as during one it would read 0. At least 1
    // is kept, so the clock moves again afterwards.
    if (_pause_frames == 0) _resume_speed = std::max(1, clock->speed_index);
    // Overlapping pauses do not add up: with 5 frames left, asking for 3 keeps 5.
    _pause_frames = std::max(_pause_frames, frames);
    clock->set_speed_index(0);
}

Dictionary ScenarioRunner::dump() const { return StateDump::make(*this); }

// An empty answer means the name was refused, and nothing else, because an empty name is refused
// too. Without an output folder the name is used as it stands.
String ScenarioRunner::_output_path(const String& name) {
    const String why = ScenarioFile::output_name_error(name);
    if (why.empty()) return _options.out_dir.empty() ? name : _options.out_dir + "/" + name;
    // A refused name ends the run as a malformed file would.
    _exit = 2;
    _message = why;
    _finished = true;
    log_error("Scenario: %s", why.c_str());
    return {};
}

// A bad name ends the run with code 2 through _output_path, while a failed write goes through
// fail(), which gives 1.
bool ScenarioRunner::write_output(const String& name, std::string_view bytes) {
    const String path = _output_path(name);
    if (path.empty()) return false;
    if (!Files::write_atomic(path, bytes)) {
        fail("cannot write " + path);
        return false;
    }
    return true;
}

bool ScenarioRunner::write_frame(const String& name) {
    const String path = _output_path(name);
    if (path.empty()) return false;
    String why;
    const size_t slash = path.rfind('/');
    if (slash != String::npos) Files::make_dirs(path.substr(0, slash));
    // Made with the first frame, so a run without frames opens no window.
    if (!_frame) _frame = std::make_unique<ScenarioFrame>();
    if (!_frame->draw(*_tree, _world, path, &why)) {
        fail("frame " + name + ": " + why);
        return false;
    }
    log_info("Scenario: frame written to %s", path.c_str());
    return true;
}

}  // namespace jv
