/*
 * Writes the running world to a slot as a state file, a JSON description and a picture, and puts a
 * saved state back into a new world. Saving runs from write() through busy() and save_state() to
 * an encoded state that is written first, then the description, then the picture. Loading comes in
 * two halves: load_file() checks a state, and prepare() edits the balance and parks the state in
 * _pending. The next node's ready() takes it from there and defers apply(), which rebuilds the
 * world in numbered steps. _finish_frames tracks a load: 0 is idle, -1 waits for apply(), and 1
 * means process() ends it. While _loading is set, both automatic saves are refused.
 */
#include "systems/save/save_game.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/value_store.hpp"
#include "engine/render/camera_2d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "services/touch.hpp"
#include "systems/balance_keys.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/events/event_system.hpp"
#include "systems/people/alms_round.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/monk_routine.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/rites/festival_activities.hpp"
#include "systems/rites/festival_system.hpp"
#include "systems/rites/merit_events.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/save/game_version.hpp"
#include "systems/save/saved_section.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

// A state file bigger than this is refused before it is read (a full temple is far below a
// megabyte).
constexpr uint64_t MAX_STATE_BYTES = uint64_t(64) << 20;
// The limit handed to read_text() for a slot's JSON description, 256 KiB; a normal one holds nine
// short fields.
constexpr uint64_t MAX_DESCRIPTION_BYTES = uint64_t(256) << 10;
// Description numbers are clamped into this range before they are made whole.
constexpr double MAX_COUNT = 1e12;

// Reads a number from a file as a whole one. Anything that is not a number, and NaN or infinity,
// gives the fallback, because llround() has no usable result for them. Clamping comes before
// rounding so that the result fits: 2.6 gives 3 and 1e300 gives 1000000000000.
int64_t whole_of(const Variant& v, int64_t fallback) {
    if (!v.is_number()) return fallback;
    const double d = v.as_float();
    if (!std::isfinite(d)) return fallback;
    return int64_t(std::llround(std::clamp(d, -MAX_COUNT, MAX_COUNT)));
}

// Accepts both forms a cell may take in a save: a Vec2i, or an array of exactly two integers. An
// array such as [3.0, 4.0] is refused.
bool is_cell_value(const Variant& v) {
    if (v.is_vec2i()) return true;
    if (!v.is_array()) return false;
    const Array a = v.as_array();
    return a.size() == 2 && a[0].is_int() && a[1].is_int();
}

// Precondition: is_cell_value(v) is true. The two entries are indexed here without another look at
// size or type.
Vec2i cell_of(const Variant& v) {
    if (v.is_vec2i()) return v.as_vec2i();
    const Array a = v.as_array();
    return Vec2i(int(a[0].as_int()), int(a[1].as_int()));
}

// True for one step along one axis: (0, -1) passes, while (0, 0) with sum 0 and (1, 1) with sum 2
// do not.
bool is_step(const Variant& v) {
    if (!is_cell_value(v)) return false;
    const Vec2i d = cell_of(v);
    return std::abs(d.x) + std::abs(d.y) == 1;
}

// A null world gives null, so callers without a parent need no test of their own.
Node* node_at(Node* world, const char* name) { return world ? world->get_node(name) : nullptr; }

// As node_at(), but typed; callers treat null as "this system is not in the world" and go on
// without it.
template <typename T>
T* system_of(Node* world, const char* name) {
    return world ? world->get<T>(name) : nullptr;
}

}  // namespace

SaveGame::SaveGame() : Node(NODE_NAME) {}

// ---- settings ----

SaveGame::Settings SaveGame::settings() {
    // Built anew from the balance on each call, so a changed balance counts at once. An unusable
    // value is logged and replaced, never passed on.
    Settings s;
    const Dictionary d = BalanceKeys::section("save");
    if (d.has("slots")) {
        const Variant& v = d.get("slots");
        // Two kinds of bad value end differently: one that is not whole becomes 3, while a whole
        // one out of range goes to the nearest bound, so -2 gives 0 and leaves just the autosave
        // slot.
        const int64_t n = v.is_whole() ? v.as_int() : 3;
        if (!v.is_whole()) BalanceKeys::log_once("SaveGame: save.slots is not a whole number; using 3");
        s.slots = int(std::clamp<int64_t>(n, 0, MAX_SLOTS));
        if (n != s.slots)
            BalanceKeys::log_once("SaveGame: save.slots " + std::to_string(n) + " is outside 0 to 9; using " +
                                  std::to_string(s.slots));
    }
    s.autosave = d.get_bool("auto", true);
    // A refused hour leaves the default of Settings in place; on_hour() compares this value with
    // the hour that has just passed.
    if (d.has("hour")) {
        const Variant& v = d.get("hour");
        if (!v.is_whole() || v.as_int() < 0 || v.as_int() > 23)
            BalanceKeys::log_once("SaveGame: save.hour " + v.to_string() + " is not an hour of the day; using 23");
        else
            s.hour = int(v.as_int());
    }
    s.on_app_pause = d.get_bool("on_app_pause", true);
    if (d.has("shot_size")) {
        const Array a = d.get_array("shot_size");
        // The size is tested first because the entries are indexed right after it, and the range
        // is tested on the 64-bit values before they are narrowed to int.
        const bool ok = a.size() == 2 && a[0].is_whole() && a[1].is_whole() && a[0].as_int() >= 16 &&
                        a[0].as_int() <= 1024 && a[1].as_int() >= 16 && a[1].as_int() <= 1024;
        if (ok)
            s.shot_size = Vec2i(int(a[0].as_int()), int(a[1].as_int()));
        else
            BalanceKeys::log_once("SaveGame: save.shot_size " + d.get("shot_size").to_string() +
                                  " is not two sides of 16 to 1024 pixels; using 192 x 108");
    }
    return s;
}

// ---- slots and files ----

std::vector<String> SaveGame::slots() {
    // The autosave comes first, then "1" up to the configured number. latest_slot() relies on this
    // order when two saves are equally old.
    std::vector<String> out{AUTO};
    const int n = settings().slots;
    for (int i = 1; i <= n; ++i) out.push_back(std::to_string(i));
    return out;
}

// Slot names become file names in slot_path() and its siblings, so the methods here that touch a
// slot's files check the name first. Lowering save.slots from 3 to 2 makes "3" an unknown slot,
// though its files stay on disk.
bool SaveGame::is_slot(const String& slot) {
    const std::vector<String> all = slots();
    return std::find(all.begin(), all.end(), slot) != all.end();
}

// The three files of a slot differ only in their ending. No name is checked here; that is the
// caller's part through is_slot().
String SaveGame::slot_path(const String& slot) { return Paths::user_path(String(FOLDER) + "/" + slot + ".dat"); }
String SaveGame::meta_path(const String& slot) { return Paths::user_path(String(FOLDER) + "/" + slot + ".json"); }
String SaveGame::shot_path(const String& slot) { return Paths::user_path(String(FOLDER) + "/" + slot + ".png"); }

// Copies the save of the older single-file layout into the autosave slot and writes a description
// for it. The older file itself stays where it is.
void SaveGame::_take_over_legacy() {
    if (_legacy_tried) return;
    // Set before the work, so a failed attempt is not repeated and logged again at every slot
    // query. reset_run() allows another try.
    _legacy_tried = true;
    const String legacy = Paths::user_path(PATH);
    // An existing autosave wins: the older file never replaces it.
    if (!Files::is_file(legacy) || Files::is_file(slot_path(AUTO))) return;
    Variant value;
    // The size is tested first, so an oversized file is not decoded at all.
    if (Files::file_size(legacy) > int64_t(MAX_STATE_BYTES) || !ValueStore::load_file(legacy, value) ||
        !value.is_dict()) {
        log_warning("SaveGame: the older save %s holds no saved game; it is not taken over", legacy.c_str());
        return;
    }
    Files::make_dirs(Paths::user_path(FOLDER));
    if (!Files::copy_file(legacy, slot_path(AUTO))) {
        log_warning("SaveGame: cannot copy the older save %s", legacy.c_str());
        return;
    }
    // The description carries the older file's own time, not the present one, so that
    // latest_slot() ranks it by its age and not as the newest save.
    const int64_t at = Files::modified_time(legacy);
    const Dictionary desc = describe(value.as_dict(), at, local_text(at));
    if (!Files::write_atomic(meta_path(AUTO), json_stringify(desc, JsonStyle{"\t", true})))
        log_warning("SaveGame: cannot write %s", meta_path(AUTO).c_str());
    log_info("SaveGame: the older save %s was taken over as the autosave", legacy.c_str());
}

// The state file alone decides whether a slot is used; the description and the picture do not
// count. The older save is taken over first, since that step may create the autosave this question
// is about.
bool SaveGame::slot_used(const String& slot) {
    if (!is_slot(slot)) {
        log_warning("SaveGame: there is no slot \"%s\"", slot.c_str());
        return false;
    }
    _take_over_legacy();
    return Files::is_file(slot_path(slot));
}

// An unused slot gives an empty dictionary. A used one gives at least "slot" and "loadable", even
// when its description is absent or unreadable, so a menu can still show it.
Dictionary SaveGame::slot_info(const String& slot) {
    if (!slot_used(slot)) return Dictionary();
    Dictionary info;
    const String path = meta_path(slot);
    if (Files::is_file(path)) {
        Variant parsed;
        std::string error;
        // When the text itself cannot be read, json_parse() is not called and error stays empty;
        // the warning then ends without a reason.
        const std::optional<String> text = Files::read_text(path, MAX_DESCRIPTION_BYTES);
        if (text && json_parse(*text, parsed, &error) && parsed.is_dict())
            info = parsed.as_dict();
        else
            log_warning("SaveGame: the description %s cannot be read%s%s", path.c_str(), error.empty() ? "" : ": ",
                        error.c_str());
    }
    // Set after parsing, so these two replace whatever the description says under the same keys.
    info.set("slot", slot);
    // Judged by the description's "format", without opening the state; an absent format counts as
    // -1. load_file() later checks the version in the state file itself.
    info.set("loadable", can_load(whole_of(info.get("format"), -1)));
    return info;
}

bool SaveGame::can_load(int64_t format) { return format >= OLDEST && format <= VERSION; }

// Only the version number changes. No other field is converted, so an older state reaches apply()
// with the keys it was saved with, and absent ones fall to the defaults used there.
Dictionary SaveGame::upgrade(const Dictionary& save) {
    if (save.get_int("version", 0) >= VERSION) return save;
    Dictionary out = save;
    out.set("version", VERSION);
    return out;
}

// An absent or non-numeric era counts as 1, and a saved 0 is raised to 1. The upper bound of 1000
// keeps the cast to int in range.
int SaveGame::era_of(const Dictionary& save) {
    const Variant& era = save.get_dict("systems").get_dict("EraGoals").get("era");
    return era.is_number() ? int(std::clamp<int64_t>(whole_of(era, 1), 1, 1000)) : 1;
}

// Asks for used slots, not loadable ones: this can be true while latest_slot() finds nothing to
// load.
bool SaveGame::has_save() {
    for (const String& s : slots())
        if (slot_used(s)) return true;
    return false;
}

// Picks the loadable slot with the greatest "saved_at", or an empty text when there is none.
String SaveGame::latest_slot() {
    String best;
    int64_t best_at = 0;
    for (const String& s : slots()) {
        const Dictionary info = slot_info(s);
        if (!info.get_bool("loadable")) continue;
        const int64_t at = whole_of(info.get("saved_at"), 0);
        // The empty test lets the first loadable slot in even when its time is 0 or absent. The
        // strict comparison keeps the earlier slot on a tie, so the autosave beats slot 1 saved in
        // the same second.
        if (best.empty() || at > best_at) {
            best = s;
            best_at = at;
        }
    }
    return best;
}

// Taken from the description, so no state file has to be decoded to show the date.
Dictionary SaveGame::saved_date() {
    const String slot = latest_slot();
    return slot.empty() ? Dictionary() : slot_info(slot).get_dict("date");
}

void SaveGame::delete_slot(const String& slot) {
    if (!is_slot(slot)) {
        log_warning("SaveGame: there is no slot \"%s\" to delete", slot.c_str());
        return;
    }
    // The state file goes first: slot_used() looks for that one, so leftovers of the other two do
    // not make the slot look used.
    for (const String& path : {slot_path(slot), meta_path(slot), shot_path(slot)})
        if (Files::exists(path)) Files::remove_file(path);
    log_info("SaveGame: slot %s deleted", slot.c_str());
}

// An empty name means the newest loadable slot. Each failure ends in an empty dictionary, which
// prepare() refuses, and the running world is not touched here.
Dictionary SaveGame::load_file(const String& slot_name) {
    const String slot = slot_name.empty() ? latest_slot() : slot_name;
    if (slot.empty() || !slot_used(slot)) return Dictionary();
    const String path = slot_path(slot);
    if (Files::file_size(path) > int64_t(MAX_STATE_BYTES)) {
        log_warning("SaveGame: %s is too big to be a saved game", path.c_str());
        return Dictionary();
    }
    Variant value;
    std::string error;
    if (!ValueStore::load_file(path, value, &error)) return Dictionary();  // logged with the path
    if (!value.is_dict() || value.as_dict().empty()) {
        log_warning("SaveGame: %s holds no saved game", path.c_str());
        return Dictionary();
    }
    const Dictionary state = value.as_dict();
    const Variant& version = state.get("version");
    // A version that is absent or not whole counts as 0 and goes through the same range test as
    // the others.
    const int64_t v = version.is_whole() ? version.as_int() : 0;
    if (!can_load(v)) {
        log_warning("SaveGame: %s is of version %lld, which this build cannot read", path.c_str(),
                    static_cast<long long>(v));
        return Dictionary();
    }
    // Just these three keys are demanded, with their types. The other parts of a state may be
    // absent, and apply() then hands the systems empty or default values.
    if (!state.get("map").is_string() || !state.get("clock").is_dict() || !state.get("buildings").is_array()) {
        log_warning("SaveGame: %s lacks the map, the clock or the buildings", path.c_str());
        return Dictionary();
    }
    return upgrade(state);
}

// Must run before the new world's SaveGame becomes ready, because ready() is what takes _pending.
// On false nothing new is parked, and neither the resources nor the temple and start values have
// been changed here.
bool SaveGame::prepare(const Dictionary& save) {
    DataDB* db = data();
    if (save.empty() || !db) return false;
    const String map = save.get_string("map");
    // The name comes from a file, so it has to pass is_safe_name() before select_map() sees it.
    // The choice of map comes before the edits below, which lay the saved values over the map's
    // own.
    if (!Paths::is_safe_name(map) || !db->select_map(map)) {
        log_warning("SaveGame: the saved game's map \"%s\" cannot be chosen", map.c_str());
        return false;
    }
    if (Resources* r = resources()) r->reset();
    // Only the gate, its direction and the temple road, each checked, go into the balance.
    const Dictionary temple = save.get_dict("temple");
    Dictionary& balance = db->balance;
    // Nothing writes `into` back later, so the edits below count on get_dict() handing out the
    // stored dictionary itself. The key is created first so that there is one to hand out; "start"
    // is treated the same way further down.
    if (!balance.get("temple").is_dict()) balance.set("temple", Dictionary());
    Dictionary into = balance.get_dict("temple");
    // The form is tested before cell_of() reads the value, then the cell must lie on the grid.
    auto on_map = [](const Variant& v) { return is_cell_value(v) && IsoGrid::is_in_bounds(cell_of(v)); };
    for (const auto& [key, value] : temple) {
        const String k = key.is_string() ? key.as_string() : String();
        bool ok = false;
        if (k == "gate") {
            ok = on_map(value);
        } else if (k == "gate_dir") {
            ok = is_step(value);
        } else if (k == "temple_road") {
            // A value that is not an array becomes an empty one and fails the size test, so
            // road[0] and road[1] are reached only when both exist.
            const Array road = value.is_array() ? value.as_array() : Array();
            ok = road.size() == 2 && on_map(road[0]) && on_map(road[1]);
        } else {
            log_warning("SaveGame: the saved temple's key \"%s\" is not taken", key.to_string().c_str());
            continue;
        }
        // The copy is deep, so later changes to the balance do not reach into the parked save. A
        // refused value is skipped alone; the other keys are still taken.
        if (ok)
            into.set(k, value.duplicate(true));
        else
            log_warning("SaveGame: the saved temple's %s %s is not usable; the map's is kept", k.c_str(),
                        value.to_string().c_str());
    }
    // Four cases: no key leaves the map's camp alone, nil removes it, a cell on the map replaces
    // it, and anything else is logged and ignored. save_state() writes nil when the balance has no
    // camp.
    if (save.has("camp_cell")) {
        const Variant& camp = save.get("camp_cell");
        if (!balance.get("start").is_dict()) balance.set("start", Dictionary());
        Dictionary start = balance.get_dict("start");
        if (camp.is_nil())
            start.erase("camp_cell");
        else if (on_map(camp))
            start.set("camp_cell", camp.duplicate(true));
        else
            log_warning("SaveGame: the saved camp %s is not on the map", camp.to_string().c_str());
    }
    _pending = save;
    return true;
}

// Works from a state alone, not from the running world, which is why it serves both a fresh save
// and the older file taken over.
Dictionary SaveGame::describe(const Dictionary& state, int64_t saved_at, const String& saved_local) {
    double faith = 0.0;
    for (const Variant& v : state.get_array("villages")) {
        // Non-finite faith is left out and each village is clamped, so one bad entry cannot spoil
        // the total. The sum is rounded once at the end: 12.4 and 7.3 give 19.7, stored as 20.
        const double f = v.as_dict().get_float("faith", 0.0);
        if (std::isfinite(f)) faith += std::clamp(f, -MAX_COUNT, MAX_COUNT);
    }
    const Dictionary date = state.get_dict("date");
    // "format" is the number of the save layout that can_load() tests; "version" is the game's
    // version as text and plays no part in whether a slot loads.
    return Dictionary{{"format", whole_of(state.get("version"), 0)},
                      {"version", String(game_version())},
                      {"saved_at", saved_at},
                      {"saved_local", saved_local},
                      {"map", state.get_string("map")},
                      {"date", date.duplicate(true)},
                      {"monks", int64_t(state.get_array("monks").size())},
                      {"faith", whole_of(Variant(faith), 0)},
                      {"era", int64_t(era_of(state))}};
}

// Text for display in the device's time zone; sorting uses "saved_at" instead. The clamped year
// keeps the text at 19 characters, well within the buffer, and a time that cannot be converted
// gives "?".
String SaveGame::local_text(int64_t unix_seconds) {
    const std::time_t t = std::time_t(unix_seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return "?";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", std::clamp(tm.tm_year + 1900, 0, 9999),
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Cuts the middle 60% of the width at the proportions of `size`, centred a little above the
// middle, and scales it. A 1920 x 1080 screen with 192 x 108 gives a cut of 1152 x 648 at left 384
// and top 518 - 324 = 194.
Image SaveGame::shot_from(const Image& screen, Vec2i size) {
    const int w = screen.width(), h = screen.height();
    if (size.x <= 0 || size.y <= 0 || w < size.x || h < size.y) return Image();
    const int cw = int(w * 0.6);
    // Multiplied in 64 bits so that a large size cannot overflow, and held to the screen's height
    // because a very wide screen can ask for more than there is.
    const int ch = std::min(int(int64_t(cw) * size.y / size.x), h);
    if (cw <= 0 || ch <= 0) return Image();
    const int left = (w - cw) / 2;
    // The clamp keeps the region inside the image when the cut is nearly as tall as the screen.
    const int top = std::clamp(int(h * 0.48) - ch / 2, 0, h - ch);
    return screen.get_region(Rect2i(left, top, cw, ch)).resized_bilinear(size.x, size.y);
}

// Names the first place where two values differ as a dotted path, or gives an empty text when they
// are equal. With hour 5 saved and 6 loaded inside "clock", the result is "clock.hour: saved 5,
// loaded 6".
String SaveGame::first_difference(const Variant& saved, const Variant& loaded, const String& at) {
    if (saved == loaded) return {};
    const String here = at.empty() ? String() : at + ".";
    if (saved.is_dict() && loaded.is_dict()) {
        const Dictionary a = saved.as_dict(), b = loaded.as_dict();
        for (const auto& [k, v] : a) {
            if (!b.has(k)) return here + k.to_string() + " is missing after the load";
            if (String d = first_difference(v, b.get(k), here + k.to_string()); !d.empty()) return d;
        }
        // The loop above walks only the saved keys, so keys that exist only after the load need
        // this second pass.
        for (const auto& [k, v] : b)
            if (!a.has(k)) return here + k.to_string() + " appears after the load";
    }
    if (saved.is_array() && loaded.is_array()) {
        const Array a = saved.as_array(), b = loaded.as_array();
        // The shared entries are compared before the lengths, so a changed entry is named rather
        // than the count: [1, 2] against [1, 3, 4] reports entry 1.
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (String d = first_difference(a[i], b[i], here + std::to_string(i)); !d.empty()) return d;
        return at + ": " + std::to_string(a.size()) + " entries saved, " + std::to_string(b.size()) + " loaded";
    }
    return at + ": saved " + saved.to_string() + ", loaded " + loaded.to_string();
}

// Drops a parked save and the loading flag, and lets the next slot query look for the older save
// again.
void SaveGame::reset_run() {
    _pending = Dictionary();
    _legacy_tried = false;
    _loading = false;
    fail_writes_for_test = false;
}

// ---- the node: saving ----

bool SaveGame::_in_running_scene() const { return tree() && parent() && parent() == tree()->current_scene(); }

// Gives the reason why saving must wait, or an empty text when it need not. The first match is the
// one write() logs, and a system that is not in the world counts as idle.
String SaveGame::busy() const {
    Node* world = parent();
    if (!RoadMap::is_founded()) return "not founded";
    if (auto* scenes = system_of<EventScenes>(world, EventScenes::NODE_NAME); scenes && scenes->passing_people() > 0)
        return "people of an event";
    if (auto* events = system_of<EventSystem>(world, EventSystem::NODE_NAME); events && !events->current.empty())
        return "an event";
    if (auto* fest = system_of<FestivalActivities>(world, FestivalActivities::NODE_NAME); fest && fest->live_goers() > 0)
        return "a festival crowd";
    return {};
}

// Collects the whole state without changing the world. It does not ask busy() itself; write() does
// that beforehand. The keys set here must match those read in prepare() and apply().
Dictionary SaveGame::save_state() const {
    Node* world = parent();
    GameClock* clock = game_clock();
    DataDB* db = data();
    Dictionary state;
    state.set("version", VERSION);
    state.set("map", db ? db->map_id : String());
    // This date is for describe(), which copies it into the slot's description. The clock is
    // restored from its own snapshot under "clock".
    if (clock)
        state.set("date", Dictionary{{"year", clock->year},
                                     {"season", clock->season()},
                                     {"day", clock->day_of_month},
                                     {"total_days", clock->total_days}});
    Dictionary temple;
    const Dictionary balance_temple = BalanceKeys::section("temple");
    // The same three keys that prepare() accepts. A key added only here would be refused there
    // with a warning.
    for (const char* key : {"gate", "gate_dir", "temple_road"})
        if (balance_temple.has(key)) temple.set(key, balance_temple.get(key).duplicate(true));
    state.set("temple", temple);

    // Filled before any part that refers to buildings or monks is written, because those parts get
    // these lists. apply() builds the same links again from the restored lists.
    SaveLinks links;
    auto* reg = system_of<BuildingRegistry>(world, "Entities/Buildings");
    if (reg) links.buildings = reg->buildings();
    auto* monks = system_of<MonkManager>(world, MonkManager::NODE_NAME);
    if (monks) links.monks = monks->monks;

    const Dictionary start = BalanceKeys::section("start");
    // A camp that is not set is stored as nil rather than left out, since prepare() treats the two
    // differently.
    state.set("camp_cell", start.has("camp_cell") ? start.get("camp_cell").duplicate(true) : Variant());
    if (clock) state.set("clock", clock->snapshot());
    if (Resources* r = resources()) state.set("resources", r->snapshot());
    state.set("terrain", terrain().snapshot());
    if (auto* roads = system_of<RoadMap>(world, "RoadMap")) state.set("roads", roads->snapshot());
    // The registry's snapshot is split into two top-level keys, which apply() joins again.
    // "buildings" is set even without a registry because load_file() refuses a state that lacks
    // it.
    const Dictionary built = reg ? reg->snapshot() : Dictionary();
    state.set("buildings", built.get_array("buildings"));
    state.set("queue", built.get_array("queue"));
    if (auto* villages = system_of<VillageManager>(world, VillageManager::NODE_NAME)) {
        const Dictionary v = villages->snapshot();
        state.set("villages", v.get_array("villages"));
        state.set("village_era", v.get("village_era"));
    } else {
        state.set("villages", Array());
    }

    Dictionary systems;
    if (monks) {
        // The monks go to the top level, where describe() counts them, and the roster's own two
        // fields go under "systems". apply() puts the three together again.
        const Dictionary m = monks->snapshot(links.buildings);
        state.set("monks", m.get_array("monks"));
        systems.set("MonkManager", Dictionary{{"_was_rains", m.get("_was_rains")}, {"_next_id", m.get("_next_id")}});
    } else {
        state.set("monks", Array());
    }
    if (auto* boys = system_of<TempleBoys>(world, TempleBoys::NODE_NAME))
        state.set("boys", boys->snapshot(links.buildings));
    if (auto* s = system_of<AlmsRound>(world, AlmsRound::NODE_NAME)) systems.set("AlmsRound", s->snapshot());
    if (auto* s = system_of<FoodSystem>(world, FoodSystem::NODE_NAME)) systems.set("FoodSystem", s->snapshot());
    if (auto* s = system_of<EraGoals>(world, EraGoals::NODE_NAME)) systems.set("EraGoals", s->snapshot());
    if (auto* s = system_of<FestivalSystem>(world, FestivalSystem::NODE_NAME))
        systems.set("FestivalSystem", s->snapshot());
    if (auto* s = system_of<EventSystem>(world, EventSystem::NODE_NAME)) systems.set("EventSystem", s->snapshot());
    if (auto* s = system_of<RequestManager>(world, RequestManager::NODE_NAME))
        systems.set("RequestManager", s->snapshot());
    if (auto* s = system_of<EventScenes>(world, EventScenes::NODE_NAME)) systems.set("EventScenes", s->save_state());
    if (auto* s = system_of<CrisisScenes>(world, CrisisScenes::NODE_NAME))
        systems.set("CrisisScenes", s->save_state(links.buildings));
    if (auto* s = system_of<MeritEvents>(world, MeritEvents::NODE_NAME)) systems.set("MeritEvents", s->snapshot());
    if (auto* s = system_of<MonkRoutine>(world, MonkRoutine::NODE_NAME)) systems.set("MonkRoutine", s->snapshot());
    // The systems that write their own section through the one interface.
    if (SceneTree* t = tree())
        for (Node* n : t->nodes_in_group(SavedSection::GROUP)) {
            auto* section = dynamic_cast<SavedSection*>(n);
            // The group spans the whole tree, so nodes outside this world are passed over.
            if (!section || !world || !world->is_ancestor_of(n)) continue;
            systems.set(section->section_key(), section->save_section(links));
        }
    state.set("systems", systems);
    state.set("modifiers", EventModifiers::snapshot());
    Vec2 camera;
    if (auto* cam = dynamic_cast<Camera2D*>(node_at(world, "Camera"))) camera = cam->position();
    state.set("camera", camera);
    return state;
}

// Runs after the state file has been replaced, so the facts it writes belong to the state now in
// the slot.
bool SaveGame::_write_description(const String& slot, const Dictionary& state) {
    const int64_t now = int64_t(std::time(nullptr));
    const Dictionary desc = describe(state, now, local_text(now));
    const String path = meta_path(slot);
    if (!fail_writes_for_test && Files::write_atomic(path, json_stringify(desc, JsonStyle{"\t", true}))) return true;
    // The slot must not show another save's facts: its old description goes.
    log_warning("SaveGame: cannot write %s; the slot's old description is removed", path.c_str());
    if (Files::exists(path)) Files::remove_file(path);
    return false;
}

// Gives false without a display, for a screen smaller than the shot, or when the PNG cannot be
// saved. No game state depends on the result.
bool SaveGame::_write_shot(const String& slot) const {
    Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
    if (!vp || !vp->renderer()) return false;  // no display: the slot keeps its old picture
    const Image shot = shot_from(vp->capture(), settings().shot_size);
    if (shot.is_empty()) {
        log_info("SaveGame: the screen is too small for a shot of slot %s", slot.c_str());
        return false;
    }
    return shot.save_png(shot_path(slot));
}

// Saves to one slot and tells whether both state and description were written. Name and busy() are
// checked before anything is gathered, so a refusal leaves the slot as it was.
bool SaveGame::write(const String& slot) {
    if (!is_slot(slot)) {
        log_warning("SaveGame: there is no slot \"%s\"; not saved", slot.c_str());
        return false;
    }
    GameClock* clock = game_clock();
    const int day = clock ? clock->total_days : 0;
    if (const String reason = busy(); !reason.empty()) {
        log_info("SaveGame: not saved on day %d (%s)", day, reason.c_str());
        return false;
    }
    const Dictionary state = save_state();
    const String path = slot_path(slot);
    std::string error;
    // Everything is encoded before a file is touched: the old slot stays whole when this fails.
    const std::string bytes = ValueStore::encode(state, &error);
    // An empty result is the sign of a failed encoding; error then holds the reason.
    if (bytes.empty()) {
        log_error("SaveGame: cannot write %s: %s", path.c_str(), error.c_str());
        return false;
    }
    Files::make_dirs(Paths::user_path(FOLDER));
    if (fail_writes_for_test || !Files::write_atomic(path, bytes)) {
        log_warning("SaveGame: cannot write %s", path.c_str());
        return false;
    }
    // By now the state file is the new one. False tells the caller that the slot is left without a
    // description, in which case slot_info() has just the name and "loadable" to offer.
    if (!_write_description(slot, state)) return false;
    // The result is ignored on purpose: a save without a new picture still counts as a save.
    _write_shot(slot);
    const String stage = "saved day " + std::to_string(day) + " (" + slot + ")";
    CrashReport::note_stage(stage);
    log_info("SaveGame: %s, %zu bytes", stage.c_str(), bytes.size());
    return true;
}

// Called for each hour_passed. It autosaves at the configured hour, at most once per day, and only
// for the world that is the current scene and not being loaded.
void SaveGame::on_hour(int hour) {
    GameClock* clock = game_clock();
    if (!clock || !_in_running_scene() || _loading) return;
    const Settings s = settings();
    if (hour != s.hour || !s.autosave || _saved_day == clock->total_days) return;
    // Tried once at this hour: a refusal waits for the next day.
    const int day = clock->total_days;
    // The day is marked only after success. apply() marks it too, so loading a save of day 12 does
    // not write the autosave again on day 12.
    if (write(AUTO)) _saved_day = day;
}

// Saves when a mobile device puts the app in the background. The speed index is set to 0 first,
// even if busy() then refuses the save. _saved_day stays untouched, so the regular autosave of
// that day still takes place.
void SaveGame::left_app() {
    GameClock* clock = game_clock();
    if (!clock || !Touch::is_mobile() || _loading || !_in_running_scene() || !settings().on_app_pause) return;
    clock->set_speed_index(0);
    if (write(AUTO))
        log_info("SaveGame: saved on leaving the app (day %d, %02d:00)", clock->total_days, clock->hour);
}

// ---- the node: loading ----

void SaveGame::_restore_sections(int step, const Dictionary& systems, const SaveLinks& links) {
    Node* world = parent();
    SceneTree* t = tree();
    if (!t || !world) return;
    for (Node* n : t->nodes_in_group(SavedSection::GROUP)) {
        auto* section = dynamic_cast<SavedSection*>(n);
        if (!section || !world->is_ancestor_of(n)) continue;
        // A section may name several steps and is called at each of them; a step nobody names does
        // nothing.
        const std::vector<int> steps = section->restore_steps();
        if (std::find(steps.begin(), steps.end(), step) == steps.end()) continue;
        const String key = section->section_key();
        // A section without an entry in the save is still called, with nil, so restore_section()
        // has to cope with that.
        section->restore_section(systems.has(key) ? systems.get(key) : Variant(), links);
    }
}

// Rebuilds the world from a state in a fixed order, since later steps read what earlier ones
// restored. ready() defers it to a point where the other systems exist.
void SaveGame::apply(const Dictionary& save) {
    Node* world = parent();
    GameClock* clock = game_clock();
    EventBus* b = bus();
    const Dictionary systems = save.get_dict("systems");
    // The links fill up on the way: buildings at step 9, monks at step 11. The lambda below holds
    // them by reference, so each call passes what is known so far, and a section that needs
    // buildings must name step 9 or later.
    SaveLinks links;
    auto sections = [&](int step) { _restore_sections(step, systems, links); };

    // 1. Quiet: no notices, no sound, while everything is announced anew.
    _loading = true;
    if (b) b->quiet = true;
    if (AudioServer* audio = AudioServer::singleton()) {
        audio->set_bus_mute("Master", true);
        // Remembers that this load did the muting, so that _finish_load() touches the sound only
        // in that case.
        _muted = true;
    }
    // 2. Systems that would act on the rebuilding world wait for their section.
    if (SceneTree* t = tree())
        for (Node* n : t->nodes_in_group(SavedSection::GROUP))
            if (auto* s = dynamic_cast<SavedSection*>(n); s && world && world->is_ancestor_of(n)) s->load_begins();
    // Steps 2 to 4 have no work of their own here; they exist for sections that must come before
    // the era and the clock.
    sections(2);
    sections(3);
    sections(4);
    // 5. The era, before the villages of that era are looked for.
    if (auto* era = system_of<EraGoals>(world, EraGoals::NODE_NAME)) era->restore(systems.get_dict("EraGoals"));
    sections(5);
    // 6. The clock: the saved hour from its start.
    if (clock) clock->restore(save.get_dict("clock"));
    sections(6);
    // 7, 8. The map: cleared forest, then side gates and roads.
    terrain().restore(save.get_dict("terrain"));
    sections(7);
    if (auto* roads = system_of<RoadMap>(world, "RoadMap")) roads->restore(save.get_dict("roads"));
    sections(8);
    // 9. Buildings; the list by saved index is what every later link reads.
    if (auto* reg = system_of<BuildingRegistry>(world, "Entities/Buildings"))
        links.buildings = reg->restore(Dictionary{{"buildings", save.get_array("buildings")}, {"queue", save.get_array("queue")}});
    sections(9);
    // 10. Villages, which hand the total faith to the resources.
    if (auto* villages = system_of<VillageManager>(world, VillageManager::NODE_NAME))
        villages->restore(Dictionary{{"villages", save.get_array("villages")}, {"village_era", save.get("village_era")}});
    sections(10);
    // 11. Monks (with the roster's own fields), 12. boys.
    if (auto* monks = system_of<MonkManager>(world, MonkManager::NODE_NAME)) {
        const Dictionary own = systems.get_dict("MonkManager");
        // Joins the parts that save_state() split. Without the roster's own fields, rains count as
        // not having been and the numbering starts at 1.
        Dictionary m{{"monks", save.get_array("monks")},
                     {"_was_rains", own.get_bool("_was_rains")},
                     {"_next_id", own.get("_next_id", Variant(int64_t(1)))}};
        if (save.has("camp_cell")) m.set("camp_cell", save.get("camp_cell"));
        monks->restore(m, links.buildings);
        // Read after the restore and before sections(11), so that those sections link to the
        // restored monks.
        links.monks = monks->monks;
    }
    sections(11);
    if (auto* boys = system_of<TempleBoys>(world, TempleBoys::NODE_NAME))
        boys->restore(save.get_dict("boys"), links.buildings);
    sections(12);
    // 13. The plain sections, in this order (the advisor's through the interface).
    if (auto* s = system_of<AlmsRound>(world, AlmsRound::NODE_NAME)) s->restore(systems.get_dict("AlmsRound"));
    if (auto* s = system_of<FoodSystem>(world, FoodSystem::NODE_NAME)) s->restore(systems.get_dict("FoodSystem"));
    if (auto* s = system_of<FestivalSystem>(world, FestivalSystem::NODE_NAME))
        s->restore(systems.get_dict("FestivalSystem"));
    if (auto* s = system_of<EventSystem>(world, EventSystem::NODE_NAME)) s->restore(systems.get_dict("EventSystem"));
    sections(13);
    if (auto* s = system_of<MonkRoutine>(world, MonkRoutine::NODE_NAME)) s->restore(systems.get_dict("MonkRoutine"));
    // 14. Requests, which name their monks.
    if (auto* s = system_of<RequestManager>(world, RequestManager::NODE_NAME))
        s->restore(systems.get_dict("RequestManager"));
    sections(14);
    // 15. The temple dogs.
    const Dictionary scenes_saved = systems.get_dict("EventScenes");
    auto* scenes = system_of<EventScenes>(world, EventScenes::NODE_NAME);
    // EventScenes comes back in two parts from the same saved dictionary: the dogs here, and the
    // people at step 22, after the crises are in place.
    if (scenes) scenes->restore_dogs(scenes_saved.get_array("dogs"));
    sections(15);
    // 16. The merit processions' rains monks, by roster index.
    if (auto* s = system_of<MeritEvents>(world, MeritEvents::NODE_NAME)) s->restore(systems.get_dict("MeritEvents"));
    for (int step = 16; step <= 20; ++step) sections(step);
    // 21. The crises on the map.
    if (systems.get("CrisisScenes").is_dict())
        if (auto* s = system_of<CrisisScenes>(world, CrisisScenes::NODE_NAME))
            s->restore_state(systems.get_dict("CrisisScenes"), links.buildings);
    sections(21);
    // 22. The people kept by events and the image procession's hour.
    if (scenes) {
        scenes->restore_people(scenes_saved.get_array("people"));
        scenes->set_image_at(scenes_saved.get_float("image_at", -1.0));
    }
    sections(22);
    // 23. The timed modifiers as saved; whatever the steps above added is dropped.
    EventModifiers::clear();
    // Merging into the emptied set amounts to replacing it. The deep copy keeps the live modifiers
    // apart from the save.
    EventModifiers::merge(save.get_dict("modifiers").duplicate(true));
    sections(23);
    // 24. The resources, after everything that might have spent or earned.
    if (Resources* r = resources()) r->restore(save.get_dict("resources"));
    for (int step = 24; step <= 27; ++step) sections(step);
    // 28. The era goals work everything out with everything in place.
    if (auto* era = system_of<EraGoals>(world, EraGoals::NODE_NAME)) era->refresh();
    sections(28);
    // 29. The camera looks at the gate.
    if (auto* roads = system_of<RoadMap>(world, "RoadMap"); roads && b && roads->gate != IsoGrid::NO_CELL)
        b->camera_focus_requested.emit(roads->gate);
    // 30. No autosave on the day of loading; the game runs at the first speed.
    if (clock) {
        // Marks the loaded day as saved, which is what on_hour() tests.
        _saved_day = clock->total_days;
        clock->set_speed_index(1);
    }
    // 31. A frame later the notices and the sound come back.
    _finish_frames = 1;
    // process() does the countdown, so it has to be running for the load ever to end.
    set_process(true);
    log_info("SaveGame: loaded day %d", clock ? clock->total_days : 0);
}

// Undoes the quiet, the muting and the loading flag. process() and exit_tree() share it; it
// announces nothing itself, so a load cut short by a freed world emits no game_loaded.
void SaveGame::_finish_load() {
    _finish_frames = 0;
    _loading = false;
    if (EventBus* b = bus()) b->quiet = false;
    if (_muted) {
        _muted = false;
        // The player's own setting, not a forced unmute.
        if (AudioServer* audio = AudioServer::singleton()) {
            const Sound* s = sound();
            // Muted again only when the master volume lies below Sound::SILENT; without the sound
            // service the bus is simply opened.
            audio->set_bus_mute("Master", s ? s->volume("master") < Sound::SILENT : false);
        }
    }
}

void SaveGame::process(double) {
    // Passes over both 0, no load, and -1, a load whose apply() has not run yet. After apply()
    // sets 1, the next call counts down to 0 and finishes.
    if (_finish_frames <= 0) return;
    if (--_finish_frames > 0) return;
    _finish_load();
    // Sent after _finish_load(), so listeners find the bus no longer quiet and saving allowed
    // again.
    if (EventBus* b = bus()) b->game_loaded.emit();
}

void SaveGame::ready() {
    set_process_mode(ProcessMode::ALWAYS);
    set_process_input(true);
    if (EventBus* b = bus()) b->hour_passed.connect(this, [this](int hour) { on_hour(hour); });
    if (_pending.empty()) return;
    // Copied and cleared before the deferred call, so that another world becoming ready does not
    // load the same save again; the lambda keeps its own copy.
    const Dictionary save = _pending;
    _pending = Dictionary();
    // Set here and not only in apply(), so that no automatic save can write the half-made world in
    // between.
    _loading = true;
    // Once every system of the new world has made its start.
    _finish_frames = -1;
    call_deferred([this, save] { apply(save); });
}

void SaveGame::exit_tree() {
    // A world freed during a load must not leave the game quiet and muted.
    if (_finish_frames != 0) _finish_load();
}

void SaveGame::input(const InputEvent& event) {
    if (event.type() != InputEventWindow::TYPE) return;
    // The cast is valid only because the type was tested on the line before.
    if (static_cast<const InputEventWindow&>(event).kind == WindowEventKind::BACKGROUND) left_app();
}

}  // namespace jv
