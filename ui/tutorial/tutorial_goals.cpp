// The lessons' goals (the state test of every goal, which goals an event can reach, which last),
// the camera test, and the open targets the lock leaves usable for the line on screen.

#include <algorithm>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"
#include "ui/hud/calendar_panel.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "ui/windows/manage_windows.hpp"
#include "view/calm_overlay.hpp"
#include "view/camera.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

// Searching backwards from position 0 can match at index 0 alone, so this is a prefix test. A bare
// prefix such as "placed:" passes too and leaves an empty id.
bool begins(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A goal's node that is missing: the goal counts as not met, said once.
template <class T>
T* needed(Node* world, const char* path, const String& goal) {
    // A null world is handled like a missing node, so callers test just the returned pointer.
    T* node = world ? world->get<T>(path) : nullptr;
    if (!node) Tutorial::_warn_once(String("no ") + path + " for the goal \"" + goal + "\"; not met");
    return node;
}

// Stops at the first building that passes the test. A missing registry is warned about, while an
// empty one simply gives false.
bool any_building(Node* world, const String& goal, const std::function<bool(const Building&)>& test) {
    auto* reg = needed<BuildingRegistry>(world, "Entities/Buildings", goal);
    if (!reg) return false;
    for (const Building* b : reg->buildings())
        if (b && test(*b)) return true;
    return false;
}

}  // namespace

// ---- goals ------------------------------------------------------------------------------------

bool Tutorial::goal_reachable(const String& goal) {
    // "speed_changed", "camera_looked" and "alms_changed" have no state test in goal_met, so they
    // are met through goal_reached alone. The other goals here can be read from the game's state
    // as well.
    return goal == "gate_placed" || goal == "temple_founded" || begins(goal, "placed:") || goal == "speed_changed" ||
           goal == "camera_looked" || goal == "alms_changed" || begins(goal, "opened:");
}

// A subset of goal_reachable: founding and placing leave something behind that goal_met can still
// find later, unlike a change of speed or a look around.
bool Tutorial::goal_lasting(const String& goal) {
    return goal == "gate_placed" || goal == "temple_founded" || begins(goal, "placed:");
}

bool Tutorial::name_matches(const String& pattern, const String& name) {
    // "*" stands for any run of characters; everything else matches itself.
    size_t p = 0, n = 0, star = String::npos, from = 0;
    // Walks the name once and falls back to the last star on a mismatch. With "a*c" and "abcc" the
    // star first takes "b", the pattern ends one character early, and the retry with "bc" reaches
    // the end of both.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star starts with an empty run. Its place and the start of that run are kept for
            // the retries below.
            star = p++;
            from = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != String::npos) {
            // The star takes one more character and the rest of the pattern is tried again from
            // there. Going back to the latest star is enough, because an earlier one could gain
            // nothing by taking more.
            p = star + 1;
            n = ++from;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left over match nothing, so "Card_*" accepts "Card_". Any other character left over
    // means the name was too short.
    return p == pattern.size();
}

// Days since the era began, with its first day as 0: total day 40 in an era started on day 37
// gives 3. A missing node or clock also gives 0, and a start day in the future is held at 0.
int Tutorial::era_day() const {
    Node* world = _world();
    const auto* era = world ? world->get<EraGoals>(EraGoals::NODE_NAME) : nullptr;
    const GameClock* clock = game_clock();
    if (!era || !clock) return 0;
    return std::max(0, clock->total_days - era->era_started_day);
}

// Reads the present state and changes nothing in the game, so it can be polled. The exact names
// "opened:calendar" and "opened:era_goals" must be tested before the general "opened:" branch,
// which would look for them among the manage windows.
bool Tutorial::goal_met(const String& goal) const {
    Node* world = _world();
    if (goal == "gate_placed") return balance_section("temple").has("gate");
    if (goal == "temple_founded") return RoadMap::is_founded();
    if (begins(goal, "placed:")) {
        auto* reg = world ? world->get<BuildingRegistry>("Entities/Buildings") : nullptr;
        return reg && reg->count_of(goal.substr(7)) > 0;
    }
    if (begins(goal, "era_day:")) {
        const String n = goal.substr(8);
        // The empty check is needed because all_of is true for an empty range. Six digits at most
        // keep the value within an int, so std::stoi below cannot throw.
        if (n.empty() || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) || n.size() > 6) {
            Tutorial::_warn_once("the goal \"" + goal + "\" has no day count; not met");
            return false;
        }
        const auto* era = needed<EraGoals>(world, EraGoals::NODE_NAME, goal);
        // The count runs from the second era on. "era_day:5" in an era started on day 37 is met
        // from total day 42.
        return era && era->era >= 2 && era_day() >= std::stoi(n);
    }
    if (goal == "opened:calendar") {
        auto* hud = needed<HUD>(world, "HUD", goal);
        return hud && hud->_calendar && !hud->_calendar->is_folded();
    }
    if (goal == "opened:era_goals") {
        auto* hud = needed<HUD>(world, "HUD", goal);
        return hud && !hud->_goals_folded;
    }
    if (begins(goal, "opened:")) {
        // Looked up without a warning: while there are no manage windows, the goal is just not
        // met.
        auto* windows = world ? world->find<ManageWindows>("ManageWindows") : nullptr;
        return windows && windows->_open == goal.substr(7);
    }
    if (begins(goal, "tool:")) {
        auto* hud = needed<HUD>(world, "HUD", goal);
        return hud && hud->_tool == goal.substr(5);
    }
    if (begins(goal, "selected:")) {
        auto* hud = needed<HUD>(world, "HUD", goal);
        auto* inspector = hud ? hud->find<Inspector>("Inspector") : nullptr;
        // A building left in a closed inspector does not count as selected.
        const Building* shown = inspector && inspector->is_open() ? inspector->_building.get() : nullptr;
        return shown && shown->building_id() == goal.substr(9);
    }
    if (goal == "side_gate") {
        auto* roads = needed<RoadMap>(world, "RoadMap", goal);
        return roads && !roads->side_gate_list().empty();
    }
    if (goal == "map:access") {
        auto* overlay = needed<CalmOverlay>(world, CalmOverlay::NODE_NAME, goal);
        return overlay && overlay->mode == "access";
    }
    if (goal == "tray_open") {
        auto* dock = needed<BuildMenu>(world, BuildMenu::NODE_NAME, goal);
        return dock && !dock->open_zone().empty();
    }
    // An upgrade under way counts, so the goal is met once the work is ordered and need not wait
    // for level 2.
    if (goal == "upgraded")
        return any_building(world, goal, [](const Building& b) { return b.level() >= 2 || b.is_upgrading(); });
    // Tests the stages paid, not those built, so the goal does not wait for the builders. The
    // "stage:" trigger of the lessons looks at the built stages instead.
    if (goal == "stage_ordered")
        return any_building(world, goal, [](const Building& b) { return b.building_id() == "ubosot" && b.stages_paid >= 2; });
    if (goal == "duty_set") {
        auto* monks = needed<MonkManager>(world, MonkManager::NODE_NAME, goal);
        if (!monks) return false;
        for (const auto& m : monks->monks)
            if (m && m->duty != "auto") return true;
        return false;
    }
    if (goal == "consecration_set") {
        // Two sources can answer, and either is enough: a start day that has been set, or the
        // era's "consecrated" flag. The warning is therefore for the case where both nodes are
        // missing.
        const auto* rite = world ? world->get<Consecration>(Consecration::NODE_NAME) : nullptr;
        const auto* era = world ? world->get<EraGoals>(EraGoals::NODE_NAME) : nullptr;
        if (!rite && !era) Tutorial::_warn_once("no Consecration nor EraGoals for the goal \"" + goal + "\"; not met");
        return (rite && rite->start_day >= 0) || (era && era->has_flag("consecrated"));
    }
    if (goal == "ordination_set") {
        const auto* rite = needed<Ordination>(world, Ordination::NODE_NAME, goal);
        // A planned rite, a running one and a finished one all count, so the goal stays met after
        // the ceremony is over.
        return rite && (!rite->scheduled.empty() || !rite->ceremony.empty() || rite->ordained_total >= 1);
    }
    if (goal == "celebration_set") {
        const auto* era = needed<EraGoals>(world, EraGoals::NODE_NAME, goal);
        return era && era->petition_day >= 0;
    }
    // Unknown goals end here, as do those that an event must report through goal_reached.
    return false;
}

void Tutorial::_camera_test() {
    Node* world = _world();
    auto* cam = world ? world->get<Camera>(Camera::NODE_NAME) : nullptr;
    if (!cam) {
        Tutorial::_warn_once("no camera; \"camera_looked\" is never met");
        return;
    }
    // The move is measured from _look_from and multiplied by the pixel size, so the same distance
    // on the map counts for more when zoomed in. A move of (3, 4) at pixel size 2 gives 10.
    const Vec2 d = cam->centre() - _look_from;
    const double moved = std::sqrt(double(d.x) * d.x + double(d.y) * d.y) * std::max(1, cam->pixel_size());
    // A move of exactly LOOK_DISTANCE is not yet enough.
    if (moved <= LOOK_DISTANCE) return;
    // With a single zoom level the move alone must do, or the step could never be passed.
    const bool one_level = cam->pixel_sizes().size() <= 1;
    // _look_noted keeps this message to one, however often the test runs.
    if (one_level && !_look_noted) {
        _look_noted = true;
        log_info("Tutorial: the camera has one zoom level; moving it is enough");
    }
    // With several zoom levels both are asked for: the move above and a pixel size other than
    // _look_zoom.
    if (one_level || cam->pixel_size() != _look_zoom) goal_reached("camera_looked");
}

// ---- targets ----------------------------------------------------------------------------------

bool Tutorial::map_clicks_allowed() const {
    if (_line_goal == "gate_placed" || _line_goal == "temple_founded") return true;
    // The cast turns a negative index into a huge number, so this one comparison guards both ends
    // of the list.
    if (in_lesson() && size_t(_line_index) < _lines.size() && _lines[size_t(_line_index)].as_dict().get_bool("map"))
        return true;
    // A placing goal opens the map once a tool is in hand; until then the clicks stay closed.
    if (begins(_line_goal, "placed:")) {
        Node* world = _world();
        auto* hud = world ? world->get<HUD>("HUD") : nullptr;
        return hud && !hud->_tool.empty();
    }
    return false;
}

Node* Tutorial::find_matching(Node* under, const String& pattern) {
    if (!under) return nullptr;
    // Without a star, find_node does the search. The walk below looks at the descendants and does
    // not test the starting node itself.
    if (pattern.find('*') == String::npos) return under->find_node(pattern);
    std::vector<Node*> todo;
    // Children are pushed last to first so that the first is popped first. With children A and B,
    // A and all its descendants are tried before B, and the first match in that order is returned.
    for (auto it = under->children().rbegin(); it != under->children().rend(); ++it) todo.push_back(*it);
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (name_matches(pattern, n->name())) return n;
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) todo.push_back(*it);
    }
    return nullptr;
}

void Tutorial::_allowed_targets(Node* world, const Array& allow) {
    for (const Variant& v : allow) {
        if (!v.is_string()) continue;
        const String entry = v.as_string();
        if (begins(entry, "ReqAccept_")) {
            // The answer buttons of the requests of that type, wherever they stand.
            const String type = entry.substr(10);
            // These buttons are known by their "request_type" meta and not by their node name. The
            // walk does not stop at a match, since several requests of one type can be open.
            std::vector<Node*> todo{world};
            while (!todo.empty()) {
                Node* n = todo.back();
                todo.pop_back();
                if (auto* b = dynamic_cast<Button*>(n); b && b->has_meta("request_type") &&
                                                        b->get_meta("request_type").as_string() == type)
                    _targets.emplace_back(b);
                for (Node* k : n->children()) todo.push_back(k);
            }
        } else if (entry.size() > 2 && entry.compare(entry.size() - 2, 2, "/*") == 0) {
            if (Node* holder = find_matching(world, entry.substr(0, entry.size() - 2)))
                for (Node* k : holder->children())
                    if (auto* c = dynamic_cast<Control*>(k)) _targets.emplace_back(c);
        } else if (auto* c = dynamic_cast<Control*>(find_matching(world, entry))) {
            _targets.emplace_back(c);
        }
    }
}

// The list is rebuilt from nothing each time, so an early return leaves no target from the line
// before.
void Tutorial::_work_out_targets() {
    _targets.clear();
    if (!in_part1()) return;
    Node* world = _world();
    if (!world) return;
    auto add = [&](const String& name) {
        if (auto* c = dynamic_cast<Control*>(find_matching(world, name))) _targets.emplace_back(c);
    };
    // A line index outside the list gives an empty record, and the goal alone then decides.
    const Dictionary l = size_t(_line_index) < _lines.size() ? _lines[size_t(_line_index)].as_dict() : Dictionary();
    // An "allow" list replaces the defaults for the goal, even when it is empty. The always open
    // controls of a mobile device are still added at the end.
    if (in_lesson() && l.get("allow").is_array()) {
        _allowed_targets(world, l.get_array("allow"));
    } else if (begins(_line_goal, "placed:")) {
        const String id = _line_goal.substr(7);
        // A running lesson's highlight comes before that of the step. "zone:x" opens the node
        // "Zone_x".
        const String hl = !_lesson.empty() ? _lesson.get_string("highlight") : _step().get_string("highlight");
        if (begins(hl, "zone:")) add("Zone_" + hl.substr(5));
        add("Card_" + id);
        // A building gathered behind a group card is reached through that card and left by its Back.
        const DataDB* db = data();
        if (const String group = db ? db->buildings.get_dict(id).get_string("group") : String(); !group.empty()) {
            add("GroupCard_" + group);
            add("Back_" + group);
        }
        if (Touch::is_mobile()) add("PlaceBarPanel");
    } else if (_line_goal == "speed_changed") {
        add("Speed_1");
    } else if ((_line_goal == "gate_placed" || _line_goal == "temple_founded") && Touch::is_mobile()) {
        add("FoundBarPanel");
    }
    if (Touch::is_mobile())
        for (const char* name : ALWAYS_OPEN) add(name);
}

}  // namespace jv
