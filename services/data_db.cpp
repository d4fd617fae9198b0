/*
 * Loads the game's JSON tables into dictionaries and arrays, lays the chosen map over them and
 * answers lookups by id. The order matters: balance and villages come first, the map then rewrites
 * parts of both, and the remaining tables follow because their checks read the balance. Since
 * applying a map changes balance and villages in place, select_map and reload read those files
 * again before applying one. Records that lack a needed field are logged and skipped, so the rest
 * of a table still loads. Names are looked up in the current language, then in English, then fall
 * back to a given text or the id.
 */
#include "services/data_db.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "services/data_file.hpp"
#include "services/event_bus.hpp"
#include "services/routines.hpp"
#include "services/services.hpp"
#include "services/string_table.hpp"
#include "services/touch.hpp"

namespace jv {

namespace {

// Both a missing "unlock" and an empty one ({}) mean open from the start. Any other value, even
// one that is not a dictionary, counts as locked.
bool is_open_village(const Dictionary& v) {
    const Variant& u = v.get("unlock");
    return u.is_nil() || (u.is_dict() && u.as_dict().empty());
}

// The first match wins. No match gives an empty dictionary, so callers test with empty().
Dictionary first_with_id(const Array& list, const String& id) {
    for (const Variant& v : list)
        if (v.is_dict() && v.as_dict().get_string("id") == id) return v.as_dict();
    return Dictionary();
}

// Keys of balance "temple" and "start" that play writes (founding, camp) and a reload must keep.
const char* const KEPT_TEMPLE_KEYS[] = {"gate", "gate_dir", "temple_road"};
const char* const KEPT_START_KEYS[] = {"camp_cell"};

// A map whose "map" "size" asks for more than MAX_MAP_SIDE cells a side would have the world ask
// for more memory than there is; such a map is refused (with the line why).
bool map_size_fits(const String& id, const Dictionary& map) {
    const Array size = map.get_dict("map").get_array("size");
    if (size.size() < 2 || !size[0].is_number() || !size[1].is_number()) return true;  // the default size
    // Compared as floating point, before anything narrows the numbers to int. A side of exactly
    // MAX_MAP_SIDE still fits.
    const double w = size.get_float(0), h = size.get_float(1);
    if (std::isfinite(w) && std::isfinite(h) && w <= DataDB::MAX_MAP_SIDE && h <= DataDB::MAX_MAP_SIDE) return true;
    log_error("DataDB: map %s has the size %g by %g; a map is at most %d by %d cells", id.c_str(), w, h,
              DataDB::MAX_MAP_SIDE, DataDB::MAX_MAP_SIDE);
    return false;
}

}  // namespace

// Loads nothing; the tables are filled by start().
DataDB::DataDB() : Node("DataDB") {}

DataDB::~DataDB() {
    // Clears the global only while it still points here, so a DataDB that has taken over stays
    // registered.
    if (data() == this) set_data(nullptr);
    // The texts this service registered go with it.
    for (const auto& c : _catalogues) TranslationServer::remove_catalogue(c);
}

String DataDB::data_dir() { return Paths::data_path("data"); }
String DataDB::maps_dir() { return Paths::data_path("data/maps"); }
String DataDB::strings_path() { return Paths::data_path("i18n/strings.csv"); }
// Puts the id into the path as it stands. select_map checks an id against the directory listing
// before it comes here.
String DataDB::map_path(const String& id) { return Paths::join(maps_dir(), id + ".json"); }

// ---------------------------------------------------------------------------------------------
// Start-up

void DataDB::start() {
    const String dir = data_dir();
    buildings = _read_buildings(Paths::join(dir, "buildings.json"));
    balance = DataFile::read_object(Paths::join(dir, "balance.json"));
    // Has to follow each replacement of balance; select_map and reload do the same.
    Routines::apply(balance);
    // The split comes before the map, whose village overrides pick from these two lists.
    _split_villages(_read_villages(Paths::join(dir, "villages.json")));
    Dictionary map = DataFile::read_object(map_path(map_id));
    // An empty or too large map is not applied: balance keeps its own sections and map_generation
    // does not move.
    if (!map.empty() && map_size_fits(map_id, map)) _apply_map(map_id, map);
    // Needs balance loaded, because the festival check reads time.hours_per_day from it.
    _read_rest();
    _string_rows = load_strings();
    // GAME_LOCALE picks the language; unset or empty gives Thai.
    String locale = OS::env_or("GAME_LOCALE", "");
    TranslationServer::set_locale(locale.empty() ? "th" : locale);
    // Comes last because it compares buildings, balance and festivals with one another. It only
    // logs and changes no data.
    _check_data();
    log_info("DataDB: loaded %d buildings, %d villages (+%d locked), %d monk names, %d traits, %d festivals, "
             "%d events, %d balance sections, %d strings",
             int(buildings.size()), int(villages.size()), int(locked_villages.size()), int(monk_names.size()),
             int(traits.size()), int(festivals.size()), int(events.size()), balance_sections(), _string_rows);
}

// The tables that do not depend on the map, shared by start and reload. Each is emptied or
// replaced before it is filled, so this can run again without doubling entries.
void DataDB::_read_rest() {
    const String dir = data_dir();
    monk_names.clear();
    {
        const String path = Paths::join(dir, "monk_names.json");
        Dictionary file = DataFile::read_object(path);
        for (const Variant& v : file.get_array("names")) {
            if (!v.is_dict() || !v.as_dict().has("chaya_th")) {
                log_error("DataDB: invalid monk name in %s", path.c_str());
                continue;
            }
            monk_names.push_back(v);
        }
    }
    _read_traits();
    _read_festivals();
    _read_events();
    tutorial = DataFile::read_object(Paths::join(dir, "tutorial.json"));
    quests = DataFile::read_object(Paths::join(dir, "quests.json"));
    ceremonies = DataFile::read_object(Paths::join(dir, "ceremonies.json"));
    era2_story = DataFile::read_object(Paths::join(dir, "era2_story.json"));
}

// Builds a separate dictionary and leaves the member alone, which lets reload look at the result
// before giving up the old data.
Dictionary DataDB::_read_buildings(const String& path) const {
    Dictionary out;
    Dictionary file = DataFile::read_object(path);
    for (const Variant& v : file.get_array("buildings")) {
        if (!v.is_dict()) {
            log_error("DataDB: invalid building entry in %s", path.c_str());
            continue;
        }
        Dictionary rec = v.as_dict();
        const Variant& idv = rec.get("id");
        // Ids name picture files later on, so they must be plain names.
        if (!idv.is_string() || !Paths::is_safe_name(idv.as_string())) {
            log_error("DataDB: invalid building entry in %s", path.c_str());
            continue;
        }
        const String id = idv.as_string();
        const Variant& size = rec.get("size");
        if (size.is_array()) {
            Array s = size.as_array();
            // Both sides are rewritten when either is below 1: [0, 3] becomes [1, 3]. A size that
            // is missing, too short or not numeric passes through, and building_size reads it as
            // 1x1.
            if (s.size() >= 2 && s[0].is_number() && s[1].is_number() &&
                (s[0].as_float() < 1.0 || s[1].as_float() < 1.0)) {
                log_error("DataDB: building '%s' has a size below one cell; read as at least 1", id.c_str());
                rec.set("size", Array{std::max<int64_t>(1, s[0].as_int()), std::max<int64_t>(1, s[1].as_int())});
            }
        }
        if (out.has(id)) {
            log_error("DataDB: duplicate building id '%s'", id.c_str());
            out.erase(id);  // the later record takes the later place too
        }
        out.set(id, rec);
    }
    return out;
}

// Keeps the file's order, open and locked villages mixed; _split_villages separates them.
Array DataDB::_read_villages(const String& path) const {
    Array out;
    Dictionary file = DataFile::read_object(path);
    for (const Variant& v : file.get_array("villages")) {
        if (!v.is_dict() || !v.as_dict().has("id") || !v.as_dict().has("cell")) {
            log_error("DataDB: invalid village entry in %s", path.c_str());
            continue;
        }
        out.push_back(v);
    }
    return out;
}

// Replaces both lists and keeps the order within each. `all` must not be one of the two members,
// since they are cleared before it is read.
void DataDB::_split_villages(const Array& all) {
    villages.clear();
    locked_villages.clear();
    for (const Variant& v : all) {
        if (is_open_village(v.as_dict()))
            villages.push_back(v);
        else
            locked_villages.push_back(v);
    }
}

// Stored by id, so a later trait with the same id replaces the earlier one. Without
// "second_trait_chance" the chance is 0.
void DataDB::_read_traits() {
    const String path = Paths::join(data_dir(), "traits.json");
    Dictionary file = DataFile::read_object(path);
    traits.clear();
    second_trait_chance = file.get_float("second_trait_chance", 0.0);
    for (const Variant& v : file.get_array("traits")) {
        if (!v.is_dict() || !v.as_dict().get("id").is_string()) {
            log_error("DataDB: invalid trait in %s", path.c_str());
            continue;
        }
        traits.set(v.as_dict().get_string("id"), v);
    }
}

void DataDB::_read_festivals() {
    const String path = Paths::join(data_dir(), "festivals.json");
    Dictionary file = DataFile::read_object(path);
    festivals.clear();
    festival_settings = Dictionary();
    // Every top-level key except the "festivals" list itself becomes a setting.
    for (const auto& [k, v] : file)
        if (!(k.is_string() && k.as_string() == "festivals")) festival_settings.set(k, v);
    for (const Variant& v : file.get_array("festivals")) {
        if (!v.is_dict() || !v.as_dict().has("id") || !v.as_dict().has("season")) {
            log_error("DataDB: invalid festival in %s", path.c_str());
            continue;
        }
        festivals.push_back(v);
        // A bad hour is only reported; the festival stays in the list.
        _check_scene_hours(v.as_dict());
    }
}

// The hourly step gathers and begins a scene only at a whole hour of the day: another value never
// comes, so the scene would never be staged.
void DataDB::_check_scene_hours(const Dictionary& festival) const {
    const int64_t per_day = balance.get_dict("time").get_int("hours_per_day", 24);
    for (const Variant& sv : festival.get_array("scenes")) {
        if (!sv.is_dict()) continue;
        const Dictionary scene = sv.as_dict();
        for (const char* key : {"hour", "gather_hour"}) {
            const Variant& h = scene.get(key);
            // A missing hour is fine. With 24 hours a day 0 to 23 pass, while 24, -1 and 6.5 are
            // reported.
            if (h.is_nil() || (h.is_whole() && h.as_int() >= 0 && h.as_int() < per_day)) continue;
            log_warning("DataDB: festival '%s' scene '%s' has %s %s, which is not an hour of the day; it never comes",
                        festival.get_string("id").c_str(), scene.get_string("kind").c_str(), key,
                        h.to_string().c_str());
        }
    }
}

// An event needs an "id" and a "kind". The settings are replaced along with the list.
void DataDB::_read_events() {
    const String path = Paths::join(data_dir(), "events.json");
    Dictionary file = DataFile::read_object(path);
    events.clear();
    event_settings = file.get_dict("settings");
    for (const Variant& v : file.get_array("events")) {
        if (!v.is_dict() || !v.as_dict().has("id") || !v.as_dict().has("kind")) {
            log_error("DataDB: invalid event in %s", path.c_str());
            continue;
        }
        events.push_back(v);
    }
}

// The calendar's shape: one season per month, each named once, and festivals on those seasons.
// Rectangle painting puts one building on each cell: a "paint_rect" building must be 1x1 (a larger
// one is painted by dragging instead).
void DataDB::_check_data() const {
    for (const auto& [idv, def] : buildings) {
        const Dictionary rec = def.as_dict();
        if (!rec.get_bool("paint_rect")) continue;
        const Array size = rec.get_array("size");
        // A size with fewer than two entries counts as one cell, as in building_size; [2, 1] is
        // reported.
        const bool one = size.size() < 2 || (size.get_int(0, 1) <= 1 && size.get_int(1, 1) <= 1);
        if (!one)
            log_error("DataDB: building '%s' has \"paint_rect\" but is not 1x1; it is painted by dragging",
                      idv.as_string("").c_str());
    }
    Dictionary time = balance.get_dict("time");
    if (!time.get("seasons").is_array()) return;  // the clock reports a missing required key
    Array seasons = time.get_array("seasons");
    std::set<String> ids;
    for (const Variant& s : seasons) {
        String id = s.as_string("");
        // insert() says false for a name already in the set, which is how a repeated season shows.
        if (!ids.insert(id).second) log_error("DataDB: season '%s' is listed twice in balance time.seasons", id.c_str());
    }
    // Compared only when months_per_year is given: 4 seasons with 12 months a year are reported.
    if (time.has("months_per_year") && int64_t(seasons.size()) != time.get_int("months_per_year"))
        log_error("DataDB: balance time.seasons has %d entries for %d months a year", int(seasons.size()),
                  int(time.get_int("months_per_year")));
    for (const Variant& f : festivals) {
        Dictionary rec = f.as_dict();
        String season = rec.get_string("season");
        // festivals_on compares season names as text, so a misspelt season would match none of the
        // calendar's days.
        if (!ids.count(season))
            log_error("DataDB: festival '%s' has season '%s', which is not in balance time.seasons",
                      rec.get_string("id").c_str(), season.c_str());
    }
}

// ---------------------------------------------------------------------------------------------
// Maps

void DataDB::_apply_map(const String& id, const Dictionary& map) {
    // Expects balance and villages fresh from their files: a map can drop villages from the lists,
    // and applying another map on top would not bring them back.
    map_id = id;
    // Goes up for each map applied, also when reload applies the same one again.
    ++map_generation;

    const Variant& m = map.get("map");
    // The map's own section replaces the one in balance as a whole; without it the map is 64 by
    // 64. The deep copy keeps later writes to balance out of the dictionary read from the file.
    balance.set("map", m.is_dict() ? m.as_dict().duplicate(true) : Dictionary{{"size", Array{64, 64}}});
    const Variant& t = map.get("temple");
    balance.set("temple", t.is_dict() ? t.as_dict().duplicate(true) : Dictionary());

    // Merged key by key, unlike "map" and "temple": with {a: 1, b: 2} in balance and {b: 5} in the
    // map the result is {a: 1, b: 5}.
    Dictionary start = balance.get("start").is_dict() ? balance.get_dict("start") : Dictionary();
    for (const auto& [k, v] : map.get_dict("start")) start.set(k, v.duplicate(true));
    balance.set("start", start);

    // With no overrides all villages stay. Otherwise only those named here are kept, each with the
    // listed fields written over its record.
    Dictionary overrides = map.get_dict("villages");
    if (!overrides.empty()) {
        Array kept;
        for (const Array* list : {&villages, &locked_villages}) {
            for (const Variant& v : *list) {
                Dictionary rec = v.as_dict();
                const Variant& idv = rec.get("id");
                const Variant* over = overrides.find(idv);
                if (!over) continue;
                Dictionary copy = rec.duplicate(true);
                // A value that is not a dictionary keeps the village with its record unchanged.
                if (over->is_dict())
                    for (const auto& [k, val] : over->as_dict()) copy.set(k, val.duplicate(true));
                kept.push_back(copy);
            }
        }
        // Split again because an override may change "unlock": {"unlock": {}} moves a locked
        // village to the open list.
        _split_villages(kept);
    }

    // Erased when the map has none, so that terrain from the balance file does not show on it.
    if (map.has("terrain"))
        balance.set("terrain", map.get("terrain").duplicate(true));
    else
        balance.erase("terrain");
}

// Compares with the directory listing letter for letter, so an id in the wrong case is refused
// even where the file system would open the file.
bool DataDB::_map_file_listed(const String& id) const {
    if (!Paths::is_safe_name(id)) return false;
    const std::vector<String> files = Files::list_dir(maps_dir(), ".json");
    return std::find(files.begin(), files.end(), id + ".json") != files.end();
}

std::vector<String> DataDB::map_file_ids() const {
    std::vector<String> out;
    for (const String& name : Files::list_dir(maps_dir(), ".json")) {
        // Cuts the five characters of ".json": "river.json" gives "river".
        String stem = name.substr(0, name.size() - 5);
        if (Paths::is_safe_name(stem)) out.push_back(stem);
    }
    return out;
}

Array DataDB::_list_maps(bool include_test, bool include_coming) const {
    struct Item {
        int64_t order;
        Dictionary entry;
    };
    std::vector<Item> items;
    const String lang = _lang();
    for (const String& name : Files::list_dir(maps_dir(), ".json")) {
        const String path = Paths::join(maps_dir(), name);
        Dictionary file = DataFile::read_object(path);
        const Variant& idv = file.get("id");
        // A file without a text id is passed over without a message.
        if (!idv.is_string()) continue;
        const String id = idv.as_string();
        if (!Paths::is_safe_name(id) || id + ".json" != name) {
            log_error("DataDB: map file %s has id '%s'; a map's id must equal its file name", path.c_str(),
                      id.c_str());
            continue;
        }
        if (file.get_bool("test_only") && !include_test) continue;
        if (file.get_bool("coming_soon") && !include_coming) continue;
        Dictionary e;
        e.set("id", id);
        // A map without an order gets 99 and so comes after those with smaller numbers.
        e.set("order", file.get_int("order", 99));
        e.set("name", _localised(file, "name", id));
        e.set("about", _localised(file, "about", ""));
        e.set("coming_soon", file.get_bool("coming_soon"));
        // Stays 0 by 0 when the map gives no size, although _apply_map may then use its default.
        Vec2i size(0, 0);
        Array sz = file.get_dict("map").get_array("size");
        if (sz.size() >= 2) size = Vec2i(int(sz.get_int(0)), int(sz.get_int(1)));
        e.set("size", size);
        // Counts the map's overrides, so 0 means that the map names no villages, in which case
        // _apply_map keeps them all.
        e.set("villages", int64_t(file.get_dict("villages").size()));
        Array kinds;
        // Only terrain kinds with at least one entry in their list are named.
        for (const auto& [k, v] : file.get_dict("terrain"))
            if (v.is_array() && !v.as_array().empty()) kinds.push_back(k);
        e.set("terrain", kinds);
        items.push_back({e.get_int("order"), e});
    }
    // Stable, so maps of equal order keep the order of the directory listing: 2, 99, 1, 99 becomes
    // 1, 2, 99, 99 with the two 99s as they were.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
    Array out;
    for (const Item& i : items) out.push_back(i.entry);
    return out;
}

// Leaves out the maps still to come; test maps appear on request.
Array DataDB::maps(bool include_test) const { return _list_maps(include_test, false); }

// Includes the maps still to come, marked by "coming_soon", but no test maps.
Array DataDB::map_cards() const { return _list_maps(false, true); }

// All checks come before the first assignment, so a false return leaves the current map in force.
// Unlike reload it carries over nothing written during play: gate, temple road and camp begin
// again from the files.
bool DataDB::select_map(const String& id) {
    if (!_map_file_listed(id)) {
        log_error("DataDB: no map %s", id.c_str());
        return false;
    }
    // Read the map before anything changes: an unusable file leaves everything as it was.
    Dictionary map = DataFile::read_object(map_path(id));
    if (map.empty()) {
        log_error("DataDB: map %s is empty; keeping map %s", id.c_str(), map_id.c_str());
        return false;
    }
    if (map.get_string("id") != id) {
        log_error("DataDB: map file %s has id '%s'; a map's id must equal its file name",
                  map_path(id).c_str(), map.get_string("id").c_str());
        return false;
    }
    if (map.get_bool("coming_soon")) {
        log_error("DataDB: map %s is still to come", id.c_str());
        return false;
    }
    if (!map_size_fits(id, map)) {
        log_error("DataDB: keeping map %s", map_id.c_str());
        return false;
    }
    const String dir = data_dir();
    // Read again because the previous map was written into balance and may have dropped villages.
    balance = DataFile::read_object(Paths::join(dir, "balance.json"));
    Routines::apply(balance);
    _split_villages(_read_villages(Paths::join(dir, "villages.json")));
    _apply_map(id, map);
    map_chosen = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reload

bool DataDB::reload() {
    // Everything needed is read into locals first; if one of the four is empty or the map is too
    // large, the members have not been touched yet.
    const String dir = data_dir();
    Dictionary map = DataFile::read_object(map_path(map_id));
    Dictionary new_buildings = _read_buildings(Paths::join(dir, "buildings.json"));
    Dictionary new_balance = DataFile::read_object(Paths::join(dir, "balance.json"));
    Array new_villages = _read_villages(Paths::join(dir, "villages.json"));
    if (map.empty() || new_buildings.empty() || new_balance.empty() || new_villages.empty() ||
        !map_size_fits(map_id, map)) {
        log_error("DataDB: reload failed, keeping the previous data");
        return false;
    }

    // Taken before balance is replaced; the values written during play are copied from it further
    // down.
    Dictionary old_balance = balance;
    ++reload_count;
    buildings = new_buildings;
    balance = new_balance;
    Routines::apply(balance);
    _split_villages(new_villages);
    _apply_map(map_id, map);

    // The founding and the camp were written into the balance during play: keep them.
    Dictionary old_temple = old_balance.get_dict("temple"), temple = balance.get_dict("temple");
    // A key the old balance lacks, such as a gate not yet founded, is left as the files give it.
    for (const char* k : KEPT_TEMPLE_KEYS)
        if (old_temple.has(k)) temple.set(k, old_temple.get(k));
    Dictionary old_start = old_balance.get_dict("start"), start = balance.get_dict("start");
    for (const char* k : KEPT_START_KEYS)
        if (old_start.has(k)) start.set(k, old_start.get(k));

    // Runs after balance is in place, as in start(). The texts are not part of this; load_strings
    // reads them separately.
    _read_rest();
    _check_data();
    log_info("DataDB: reloaded %d buildings, %d balance sections", int(buildings.size()), balance_sections());
    // Sent last, so listeners find the new tables complete. Without a bus the reload still counts
    // as done.
    if (EventBus* b = bus()) b->data_reloaded.emit();
    return true;
}

// Hands _catalogues to the loader; the destructor removes the catalogues listed there.
int DataDB::load_strings() {
    _string_rows = StringTable::load(strings_path(), Touch::is_mobile(), _catalogues);
    return _string_rows;
}

// ---------------------------------------------------------------------------------------------
// Lookups

String DataDB::_lang() const { return TranslationServer::language(); }

// For base "name" in Thai it tries name_th, then name_en, then returns `last`. A value that is not
// text is skipped, but an empty text counts as found.
String DataDB::_localised(const Dictionary& rec, const String& base, const String& last) const {
    const Variant& own = rec.get(base + "_" + _lang());
    if (own.is_string()) return own.as_string();
    const Variant& en = rec.get(base + "_en");
    if (en.is_string()) return en.as_string();
    return last;
}

// Keys that begin with an underscore are left out: "time", "_note" and "start" count as 2.
int DataDB::balance_sections() const {
    int n = 0;
    for (const auto& [k, v] : balance)
        if (!(k.is_string() && !k.as_string().empty() && k.as_string()[0] == '_')) ++n;
    return n;
}

// Logs an unknown id, while the name and size lookups below quietly use a fallback.
Dictionary DataDB::get_building(const String& id) const {
    const Variant* v = buildings.find(id);
    if (v && v->is_dict()) return v->as_dict();
    log_error("DataDB: unknown building id '%s'", id.c_str());
    return Dictionary();
}

String DataDB::building_name(const String& id) const {
    const Variant* v = buildings.find(id);
    if (!v || !v->is_dict()) return id;
    return _localised(v->as_dict(), "name", id);
}

// Looks for a short name in the current language only. Without one it takes the full name, which
// has its own fallback to English and then to the id.
String DataDB::building_short_name(const String& id) const {
    const Variant* v = buildings.find(id);
    if (v && v->is_dict()) {
        const Variant& s = v->as_dict().get("short_name_" + _lang());
        if (s.is_string()) return s.as_string();
    }
    return building_name(id);
}

// Gives at least 1 by 1, also for an unknown building or an unusable size, so callers can count on
// one cell.
Vec2i DataDB::building_size(const String& id) const {
    const Variant* v = buildings.find(id);
    if (!v || !v->is_dict()) return Vec2i(1, 1);
    Array s = v->as_dict().get_array("size");
    if (s.size() < 2 || !s[0].is_number() || !s[1].is_number()) return Vec2i(1, 1);
    return Vec2i(int(std::max<int64_t>(1, s[0].as_int())), int(std::max<int64_t>(1, s[1].as_int())));
}

// The entry is keyed by bare language code ("en"), not by a name with a suffix, so _localised does
// not serve here. The key itself is the last resort.
String DataDB::ceremony_text(const String& section, const String& key) const {
    Dictionary entry = ceremonies.get_dict(section).get_dict(key);
    const Variant& own = entry.get(_lang());
    if (own.is_string()) return own.as_string();
    const Variant& en = entry.get("en");
    if (en.is_string()) return en.as_string();
    return key;
}

// Open villages come first, then locked ones, whatever their order in the file.
Array DataDB::all_villages() const {
    Array out;
    for (const Variant& v : villages) out.push_back(v);
    for (const Variant& v : locked_villages) out.push_back(v);
    return out;
}

// Finds locked villages too, and gives an empty dictionary when neither list has the id.
Dictionary DataDB::village_data(const String& id) const {
    Dictionary d = first_with_id(villages, id);
    if (!d.empty()) return d;
    return first_with_id(locked_villages, id);
}

// The id stands in for a missing name, a numeric one being turned into text first; with no usable
// id the result is "?".
String DataDB::village_name(const Dictionary& village) const {
    String id = village.get("id").is_string() ? village.get_string("id") : String();
    if (village.get("id").is_number()) id = TranslationServer::value_text(village.get("id"));
    return _localised(village, "name", id.empty() ? String("?") : id);
}

// An unknown id gives an empty dictionary and no message; festival() does the same.
Dictionary DataDB::event(const String& id) const { return first_with_id(events, id); }

Dictionary DataDB::festival(const String& id) const { return first_with_id(festivals, id); }

Array DataDB::festivals_on(const String& season, int day) const {
    Array out;
    for (const Variant& v : festivals) {
        Dictionary f = v.as_dict();
        if (f.get_string("season") != season) continue;
        int64_t first = f.get_int("day", 1);
        int64_t days = f.get_int("days", 1);
        // The last day is first + days - 1: day 5 with 3 days covers 5, 6 and 7, not 8. A festival
        // does not run on into the next season, since the season must match as well.
        if (first <= day && day < first + days) out.push_back(v);
    }
    return out;
}

// A field in neither the current language nor English gives an empty text.
String DataDB::festival_text(const Dictionary& record, const String& field) const {
    return _localised(record, field, "");
}

// An unknown trait, a missing effect and a value that is not a finite number all give `def`, so
// the result can go into sums without a check as long as `def` is finite.
double DataDB::trait_effect(const String& trait_id, const String& effect, double def) const {
    const Variant* t = traits.find(trait_id);
    if (!t || !t->is_dict()) return def;
    const Variant& e = t->as_dict().get_dict("effects").get(effect);
    return e.is_number() && std::isfinite(e.as_float()) ? e.as_float() : def;
}

// Does nothing while no hook is set, so this service can ask for a refill without knowing the
// screen.
void DataDB::refill_screen() {
    if (refill_screen_hook) refill_screen_hook();
}

}  // namespace jv
