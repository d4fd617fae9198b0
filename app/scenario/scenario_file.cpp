/*
 * Turns the JSON text of a scripted run into a checked ScenarioFile and writes one back as JSON.
 * Reading goes from the text to a parsed tree, through the top-level fields and then through the
 * actions one by one, each matched against the table of actions. The first problem ends the
 * reading with a file that holds just the error, so ok() must be asked before the other fields are
 * used. The check of output names stands apart from this path and also serves the command line.
 */
#include "app/scenario/scenario_file.hpp"

#include <algorithm>
#include <cmath>

#include "app/scenario/scenario_actions.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"

namespace jv {

namespace {

String cell_text(const Variant& v) {
    const Vec2i c = v.as_cell();
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

// Writes out before the range is tested, so callers use it only when the answer is true.
bool whole_in(const Variant& v, int64_t lo, int64_t hi, int64_t& out) {
    if (!v.is_whole()) return false;
    out = v.as_int();
    return out >= lo && out <= hi;
}

// Starts from a fresh file, so none of the fields or actions read before the problem reach the
// caller.
ScenarioFile refuse(String why) {
    ScenarioFile f;
    f.error = std::move(why);
    return f;
}

}  // namespace

// The fields come in this fixed order, whatever their order in the file, and an absent one adds
// nothing. A list of cells is given by its length, as in "over 12 cells".
String ScenarioAction::describe() const {
    String out = name;
    if (args.has("id")) out += " " + args.get_string("id");
    if (args.has("cell")) out += " at " + cell_text(args.get("cell"));
    if (args.has("to")) out += " to " + cell_text(args.get("to"));
    if (args.has("cells")) out += " over " + std::to_string(args.get_array("cells").size()) + " cells";
    if (args.has("path")) out += " " + args.get_string("path");
    if (args.has("file")) out += " " + args.get_string("file");
    if (args.has("press")) out += " " + args.get_string("press");
    return out;
}

ScenarioFile ScenarioFile::parse(std::string_view text) {
    Variant root;
    std::string err;
    if (!json_parse(text, root, &err)) return refuse("not JSON: " + err);
    if (!root.is_dict()) return refuse("the file is not a JSON object");
    const Dictionary d = root.as_dict();
    ScenarioFile f;
    // A misspelt field is refused here instead of being passed over in silence. Names that begin
    // with an underscore are let through and read by nothing below, so they can hold notes.
    for (const auto& [key, value] : d) {
        const String k = key.as_string(String());
        if (k != "map" && k != "seed" && k != "days" && k != "speed" && k != "actions" && k != "events" &&
            k != "play_screen" && k != "cards" && k != "lessons" && k.rfind('_', 0) != 0)
            return refuse("unknown field \"" + k + "\"");
    }
    if (d.has("map")) {
        if (!d.get("map").is_string() || d.get_string("map").empty()) return refuse("\"map\" must be a map id");
        f.map = d.get_string("map");
    }
    int64_t n = 0;
    if (d.has("seed")) {
        if (!whole_in(d.get("seed"), 0, INT64_MAX, n)) return refuse("\"seed\" must be a whole number of 0 or more");
        f.seed = uint64_t(n);
    }
    // The struct has a default for days, yet a file must state it; the runner's add_action sets it
    // for that reason.
    if (!d.has("days")) return refuse("\"days\" is missing");
    if (!whole_in(d.get("days"), 0, MAX_DAYS, n)) return refuse("\"days\" must be a whole number from 0 to 100000");
    f.days = int(n);
    if (d.has("speed")) {
        if (!whole_in(d.get("speed"), -1, 99, n)) return refuse("\"speed\" must be a speed index (-1 for the fastest)");
        f.speed = int(n);
    }
    if (d.has("events")) {
        if (d.get_string("events") != "first") return refuse("\"events\" must be \"first\"");
        f.events = d.get_string("events");
    }
    if (d.has("play_screen")) {
        if (!d.get("play_screen").is_bool()) return refuse("\"play_screen\" must be true or false");
        f.play_screen = d.get_bool("play_screen");
    }
    // Tested against f.play_screen, so the play_screen block must stay ahead of this one and of
    // the cards block.
    if (d.has("lessons")) {
        if (!d.get("lessons").is_bool()) return refuse("\"lessons\" must be true or false");
        if (!f.play_screen) return refuse("\"lessons\" needs \"play_screen\": true");
        f.lessons = d.get_bool("lessons");
    }
    if (d.has("cards")) {
        if (d.get_string("cards") != "first") return refuse("\"cards\" must be \"first\"");
        if (!f.play_screen) return refuse("\"cards\" needs \"play_screen\": true");
        f.cards = d.get_string("cards");
    }
    const Variant& list = d.get("actions");
    if (!list.is_nil() && !list.is_array()) return refuse("\"actions\" must be a list");
    const Array actions = list.as_array();
    int last_day = 0, last_hour = 0;
    for (size_t i = 0; i < actions.size(); ++i) {
        const String where = "action " + std::to_string(i) + ": ";
        const Variant& v = actions.at(i);
        if (!v.is_dict()) return refuse(where + "not an object");
        const Dictionary a = v.as_dict();
        const Array at = a.get_array("at");
        if (!a.get("at").is_array() || at.size() != 2)
            return refuse(where + "\"at\" must be [day, hour]");
        int64_t day = 0, hour = 0;
        if (!whole_in(at.at(0), 0, MAX_DAYS, day)) return refuse(where + "day out of range");
        if (!whole_in(at.at(1), 0, 23, hour)) return refuse(where + "hour out of range (0 to 23)");
        // Equal times are allowed. After [2, 6], an action at [2, 5] is refused and one at [3, 0]
        // passes, since the hour counts only within the same day. The runner stops at the first
        // action not yet due, so it relies on this order.
        if (day < last_day || (day == last_day && hour < last_hour))
            return refuse(where + "out of time order (before the action ahead of it)");
        last_day = int(day);
        last_hour = int(hour);
        if (!a.get("do").is_string()) return refuse(where + "\"do\" must name an action");
        const String name = a.get_string("do");
        const ScenarioActions::Def* def = ScenarioActions::find(name);
        if (!def) return refuse(where + "unknown action \"" + name + "\"");
        if (String why = ScenarioActions::check(*def, a); !why.empty()) return refuse(where + name + ": " + why);
        ScenarioAction act;
        act.index = int(i);
        act.day = int(day);
        act.hour = int(hour);
        act.name = name;
        act.args = a;
        f.actions.push_back(std::move(act));
    }
    return f;
}

String ScenarioFile::output_name_error(const String& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != String::npos)
        return "output names must be relative paths: \"" + name + "\"";
    size_t start = 0;
    // The loop still runs when start equals the size, which catches a trailing slash: for "a/" the
    // second round starts at 2, finds no slash and gets an empty part. For "a/b" start goes 0, 2,
    // 4 and the loop ends.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const String part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return "output names may not hold empty, \".\" or \"..\" parts: \"" + name + "\"";
        start = end + 1;
    }
    return {};
}

ScenarioFile ScenarioFile::read(const String& path) {
    auto text = Files::read_text(path, uint64_t(64) << 20);
    if (!text) return refuse("cannot read " + path);
    return parse(*text);
}

// Empty texts are left out because parse would refuse them, and flags that are false because parse
// assumes them; seed, days and speed are written in each case.
String ScenarioFile::to_json() const {
    Dictionary d;
    if (!map.empty()) d.set("map", map);
    d.set("seed", int64_t(seed));
    d.set("days", days);
    d.set("speed", speed);
    if (!events.empty()) d.set("events", events);
    if (play_screen) d.set("play_screen", true);
    if (lessons) d.set("lessons", true);
    if (!cards.empty()) d.set("cards", cards);
    Array list;
    for (const ScenarioAction& a : actions) list.push_back(a.args);
    d.set("actions", list);
    JsonStyle style;
    style.indent = "  ";
    return json_stringify(d, style) + "\n";
}

}  // namespace jv
