// The lessons after the first part: triggers and the lesson queue, lesson polling and the end of a
// lesson, quest lines and their queue, the replay menu, and the data check of "lessons" and
// "moments". The moments themselves and their causes are in tutorial_moments.cpp.

#include <algorithm>
#include <charconv>
#include <set>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/save/crash_report.hpp"
#include "ui/cards/card_holder.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/open_query.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv {

namespace {

bool begins(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A whole number written out in full ("12"); false for anything else.
bool whole(std::string_view text, int& out) {
    if (text.empty()) return false;
    // The end pointer must reach the end of the text, so "12a" is refused, as are spaces and a
    // leading plus. A number too large for an int comes back as an error and not as an exception.
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), out);
    return err == std::errc() && end == text.data() + text.size();
}

// What the trigger checks need, looked up once.
struct Lookups {
    // Borrowed pointers that may be null; due() tests them before use.
    EraGoals* goals = nullptr;
    BuildingRegistry* registry = nullptr;
    RequestManager* requests = nullptr;
    // Without EraGoals the era counts as the first, which keeps triggers that need era 2 from
    // firing.
    int era = 1;
};

Lookups look_up(Node* world) {
    Lookups l;
    if (!world) return l;
    l.goals = world->get<EraGoals>(EraGoals::NODE_NAME);
    l.registry = world->get<BuildingRegistry>("Entities/Buildings");
    l.requests = world->get<RequestManager>(RequestManager::NODE_NAME);
    if (l.goals) l.era = l.goals->era;
    return l;
}

// Answers for one trigger from what the caller has looked up, so check_lessons can test every
// lesson against one set of lookups. A malformed trigger is simply not due.
bool due(const String& trigger, const Lookups& l, const Dictionary& said, int era_day) {
    // This trigger has no colon and must be tested before the split below, which refuses such
    // names.
    if (trigger == "era_ready") return l.era >= 2 && l.goals && l.goals->is_ready();
    const size_t colon = trigger.find(':');
    if (colon == String::npos) return false;
    // Both views point into the trigger's own text and are compared whole. "era_day:5" splits into
    // "era_day" and "5", so the "era" branch cannot catch it.
    const std::string_view kind(trigger.data(), colon);
    const std::string_view rest(trigger.data() + colon + 1, trigger.size() - colon - 1);
    int n = 0;
    if (kind == "era") return whole(rest, n) && l.era >= n;
    // A lesson that was skipped or covered by another is marked under the same key, so it also
    // lets the lessons after it come due.
    if (kind == "after") return !rest.empty() && said.has("lesson:" + String(rest));
    if (kind == "era_day") return whole(rest, n) && l.era >= 2 && era_day >= n;
    if (kind == "request") {
        if (!l.requests || rest.empty()) return false;
        for (const RequestRef& r : l.requests->requests())
            if (r && r->type == rest) return true;
        return false;
    }
    if (kind == "unlocked") return l.era >= 2 && l.goals && !rest.empty() && l.goals->is_unlocked(String(rest));
    if (kind == "built" || kind == "stage") {
        if (!l.registry) return false;
        String id(rest);
        if (kind == "stage") {
            // Splits at the last colon: "stage:ubosot:2" gives the id "ubosot" and the stage 2.
            // The number must be read before resize cuts it off.
            const size_t at = id.rfind(':');
            if (at == String::npos || !whole(std::string_view(id).substr(at + 1), n)) return false;
            id.resize(at);
        }
        if (id.empty() || l.registry->count_of(id) == 0) return false;
        // One building of the kind is enough: finished for "built", or at stage n or beyond for
        // "stage".
        for (Building* b : l.registry->buildings_of(id))
            if (kind == "built" ? b->fully_built() : b->stage_built() >= n) return true;
        return false;
    }
    return false;
}

// The goals a line, "skip_if" or "past_if" may name.
bool known_goal(const String& goal) {
    // Must be kept in step with goal_met and the goals reported by events. A goal missing here
    // still works in play but is reported as unknown by the data check.
    static const std::set<String> plain{"gate_placed", "temple_founded", "speed_changed", "camera_looked", "alms_changed",
                                        "side_gate",   "map:access",     "tray_open",     "upgraded",      "stage_ordered",
                                        "duty_set",    "consecration_set", "ordination_set", "celebration_set"};
    if (plain.count(goal)) return true;
    const DataDB* db = data();
    // Without the database no building is known, so goals that name one count as unknown.
    auto building = [db](const String& id) { return db && db->buildings.has(id); };
    int n = 0;
    if (begins(goal, "placed:")) return building(goal.substr(7));
    if (begins(goal, "selected:")) return building(goal.substr(9));
    if (begins(goal, "era_day:")) return whole(std::string_view(goal).substr(8), n);
    if (begins(goal, "tool:")) {
        const String tool = goal.substr(5);
        return std::find(BuildMenu::TOOLS.begin(), BuildMenu::TOOLS.end(), tool) != BuildMenu::TOOLS.end();
    }
    if (begins(goal, "opened:")) {
        // The first two are parts of the HUD; goal_met compares the others with the open manage
        // window.
        static const std::set<String> what{"calendar", "era_goals", "temple", "monks", "boys", "villages", "book"};
        return what.count(goal.substr(7)) > 0;
    }
    return false;
}

// Mirrors the kinds that due() understands, so a new kind has to be added in both. The ids of all
// lessons are passed in, which lets "after:" name a lesson that stands later in the list.
bool known_trigger(const String& trigger, const std::set<String>& lesson_ids) {
    if (trigger == "era_ready") return true;
    const DataDB* db = data();
    auto building = [db](const String& id) { return db && db->buildings.has(id); };
    int n = 0;
    // The colon belongs to the prefix and keeps "era_day:5" from being read as an "era:" trigger.
    if (begins(trigger, "era:")) return whole(std::string_view(trigger).substr(4), n);
    if (begins(trigger, "era_day:")) return whole(std::string_view(trigger).substr(8), n);
    if (begins(trigger, "after:")) return lesson_ids.count(trigger.substr(6)) > 0;
    if (begins(trigger, "built:")) return building(trigger.substr(6));
    if (begins(trigger, "unlocked:")) return building(trigger.substr(9));
    // The prefix is 8 characters long, so this asks for some type after it; the type itself is not
    // checked.
    if (begins(trigger, "request:")) return trigger.size() > 8;
    if (begins(trigger, "stage:")) {
        const String rest = trigger.substr(6);
        const size_t at = rest.rfind(':');
        return at != String::npos && building(rest.substr(0, at)) && whole(std::string_view(rest).substr(at + 1), n);
    }
    return false;
}

// The placeholders ("{name}") of a text.
std::vector<String> placeholders(const String& text) {
    std::vector<String> out;
    // "{name} in {days}" gives "name" and "days". An opening brace that is never closed ends the
    // search.
    for (size_t at = text.find('{'); at != String::npos; at = text.find('{', at + 1)) {
        const size_t end = text.find('}', at);
        if (end == String::npos) break;
        out.push_back(text.substr(at + 1, end - at - 1));
    }
    return out;
}

// Text under one of the four keys is enough; a line need not have both languages.
bool has_text(const Dictionary& line) {
    for (const char* key : {"th", "en", "th_touch", "en_touch"}) {
        const Variant& v = line.get(key);
        if (v.is_string() && !v.as_string(String()).empty()) return true;
    }
    return false;
}

}  // namespace

// ---- the data ---------------------------------------------------------------------------------

Array Tutorial::lesson_records() {
    const DataDB* db = data();
    if (!db) return Array();
    const Variant& v = db->tutorial.get("lessons");
    // A missing or wrong list gives an empty array, so callers can loop without a test of their
    // own.
    return v.is_array() ? v.as_array() : Array();
}

// The first record with the id wins, as the data check says of duplicates. An empty dictionary
// means there is none.
Dictionary Tutorial::lesson_record(const String& id) {
    for (const Variant& v : lesson_records())
        if (v.is_dict() && v.as_dict().get_string("id") == id) return v.as_dict();
    return Dictionary();
}

Dictionary Tutorial::moment_record(const String& id) {
    const DataDB* db = data();
    if (!db || id.empty()) return Dictionary();
    const Variant& list = db->tutorial.get("moments");
    if (!list.is_array()) return Dictionary();
    Dictionary found;
    // The loop does not stop at a match, so among moments with the same id the last one wins.
    for (const Variant& v : list.as_array())
        if (v.is_dict() && v.as_dict().get_string("id") == id) found = v.as_dict();
    return found;
}

// The return value tells whether the id is one of the moments. The words are the placeholders its
// cause can fill; pass null when they are not needed, and an unknown id leaves them untouched.
bool Tutorial::moment_words(const String& id, std::vector<String>* words) {
    struct Row {
        const char* id;
        std::vector<String> words;
    };
    static const Row rows[] = {
        {"rains", {}},         {"unserved_free", {"village"}}, {"unserved_alone", {"village"}}, {"kuti_calm", {}},
        {"festival_year_one", {"name"}}, {"festival_ahead", {"name", "days"}}, {"monk_joined", {}}, {"boy_joined", {}},
        {"event_done", {}},    {"sala_done", {}},   {"dirty", {"name"}}, {"faith_fade", {}}, {"build_queue", {}},
        {"era_ready", {}},
    };
    for (const Row& r : rows)
        if (id == r.id) {
            if (words) *words = r.words;
            return true;
        }
    return false;
}

// Says which keys a lesson's "covers" may mark as said. It reads the loaded data, so a "lesson:"
// key needs a record there.
bool Tutorial::coverable_key(const String& key) {
    if (begins(key, "lesson:")) return !lesson_record(key.substr(7)).empty();
    // The prefix is 18 characters long, and what follows must be a festival in the database.
    if (begins(key, "festival_year_one@")) {
        const DataDB* db = data();
        return db && !db->festival(key.substr(18)).empty();
    }
    if (key == "unserved") return true;
    // The three ids refused here are covered under other keys: "unserved" for the first two, and
    // "festival_year_one@" with a festival for the third.
    return key != "unserved_free" && key != "unserved_alone" && key != "festival_year_one" && moment_words(key);
}

// The "trigger" key alone tells the two apart, so a moment must not be given one.
const char* Tutorial::record_kind(const Dictionary& record) { return record.has("trigger") ? "lesson" : "moment"; }

// Collects a message for each problem and changes nothing. One bad record does not stop the check
// of the next.
std::vector<String> Tutorial::lesson_data_faults(const Dictionary& tutorial, const Dictionary& quests) {
    std::vector<String> faults;
    std::set<String> quest_ids;
    for (const Variant& q : quests.get_array("quests"))
        if (q.is_dict()) quest_ids.insert(q.as_dict().get_string("id"));
    const Variant& lv = tutorial.get("lessons");
    const Variant& mv = tutorial.get("moments");
    // An absent list is allowed; a value of another type is the fault.
    if (!lv.is_nil() && !lv.is_array()) faults.push_back("\"lessons\" is not a list; no lessons");
    if (!mv.is_nil() && !mv.is_array()) faults.push_back("\"moments\" is not a list; no moments");
    const Array lessons = lv.is_array() ? lv.as_array() : Array();
    // All ids are gathered before the main loop, so "after:" and "covers" may point forward to a
    // later lesson.
    std::set<String> ids;
    for (const Variant& v : lessons)
        if (v.is_dict()) ids.insert(v.as_dict().get_string("id"));
    std::set<String> seen;
    for (size_t i = 0; i < lessons.size(); ++i) {
        if (!lessons[i].is_dict()) {
            faults.push_back("lesson " + std::to_string(i) + " is not a record; never due");
            continue;
        }
        const Dictionary l = lessons[i].as_dict();
        const String id = l.get_string("id");
        // A lesson without an id is named by its place in the list, so that its other faults can
        // still be traced.
        const String name = "lesson " + (id.empty() ? std::to_string(i) : id);
        if (id.empty()) faults.push_back(name + " has no id; never due");
        else if (!seen.insert(id).second) faults.push_back(name + " is there twice; the first is used");
        const String trigger = l.get_string("trigger");
        if (!known_trigger(trigger, ids)) faults.push_back(name + ": unknown trigger \"" + trigger + "\"; never due");
        for (const char* key : {"skip_if", "past_if"}) {
            const String goal = l.get_string(key);
            if (!goal.empty() && !known_goal(goal))
                faults.push_back(name + ": unknown goal \"" + goal + "\" in \"" + key + "\"; never met");
        }
        for (const Variant& c : l.get_array("covers")) {
            const String key = c.as_string(String());
            // Lesson keys are checked against the data passed in, because coverable_key would look
            // them up in the loaded database.
            const bool known = begins(key, "lesson:") ? ids.count(key.substr(7)) > 0 : coverable_key(key);
            if (!known) faults.push_back(name + ": unknown \"covers\" key \"" + key + "\"; not marked");
        }
        const String quest = l.get_string("quest");
        if (!quest.empty() && !quest_ids.count(quest)) faults.push_back(name + ": unknown quest \"" + quest + "\"");
        const Variant& lines = l.get("lines");
        if (!lines.is_array() || lines.as_array().empty()) faults.push_back(name + " has no lines; never said");
        const Array ls = lines.is_array() ? lines.as_array() : Array();
        for (size_t j = 0; j < ls.size(); ++j) {
            const String where = name + " line " + std::to_string(j);
            if (!ls[j].is_dict()) {
                faults.push_back(where + " is not a record");
                continue;
            }
            const Dictionary line = ls[j].as_dict();
            const String goal = line.get_string("goal");
            // A line without a goal waits for nothing in the game, so the checks below do not
            // concern it.
            if (goal.empty()) continue;
            if (!known_goal(goal)) faults.push_back(where + ": unknown goal \"" + goal + "\"; never met");
            // A line with a goal needs a control it allows or the open map; having either one
            // passes.
            const bool allow = !line.get_array("allow").empty();
            if (!allow && !line.get_bool("map"))
                faults.push_back(where + " waits for \"" + goal + "\" with no allowed control and no map");
        }
    }
    const Array moments = mv.is_array() ? mv.as_array() : Array();
    for (size_t i = 0; i < moments.size(); ++i) {
        if (!moments[i].is_dict()) {
            faults.push_back("moment " + std::to_string(i) + " is not a record");
            continue;
        }
        const Dictionary m = moments[i].as_dict();
        const String id = m.get_string("id");
        std::vector<String> words;
        // For an unknown moment there is no list of words to compare with, so its lines are not
        // looked at.
        if (!moment_words(id, &words)) {
            faults.push_back("moment \"" + id + "\" is not one of the moments; never said");
            continue;
        }
        for (const Variant& lvv : m.get_array("lines")) {
            // A line that is not a record is treated as empty and has no placeholders to check. In
            // "festival_ahead", "{name}" and "{days}" pass while "{day}" is reported, under any of
            // the four text keys.
            const Dictionary line = lvv.is_dict() ? lvv.as_dict() : Dictionary();
            for (const char* key : {"th", "en", "th_touch", "en_touch"})
                for (const String& w : placeholders(line.get_string(key)))
                    if (std::find(words.begin(), words.end(), w) == words.end())
                        faults.push_back("moment \"" + id + "\": its cause gives no {" + w + "}; never said");
        }
    }
    return faults;
}

// ---- the bus ----------------------------------------------------------------------------------

bool Tutorial::lessons_on() const {
    // Either flag wins over the player's setting, which counts as on when it has not been stored.
    return !lessons_forced_off && !lessons_off_for_run &&
           GameSettings::get_value(GameSettings::LESSONS, true).as_bool(true);
}

bool Tutorial::card_open(bool request_too) const {
    // The cards are looked up by name beside the tutorial, under its parent. A card that is
    // missing counts as closed.
    const Node* screen = parent();
    if (!screen) return false;
    for (const char* name : {"EventCard", "FestivalCard", "EraCards", "RequestCard"}) {
        // _start_next_lesson passes false here because it closes an open request card itself,
        // while the other cards make it wait.
        if (!request_too && std::string_view(name) == "RequestCard") continue;
        if (const auto* q = dynamic_cast<const OpenQuery*>(screen->get_node(name)); q && q->is_open()) return true;
    }
    return false;
}

// ---- lessons ----------------------------------------------------------------------------------

bool Tutorial::trigger_due(const String& trigger) const {
    return due(trigger, look_up(_world()), _said, era_day());
}

// Queues the lessons that have come due and starts one if nothing is being said. Calling it again
// adds no doubles, because said, running and queued lessons are passed over.
void Tutorial::check_lessons() {
    if (!part1_over || !lessons_on()) return;
    const Lookups l = look_up(_world());
    const int days = era_day();
    const String running = _lesson.get_string("id");
    // Declared outside the loop so that its memory is used again for each lesson.
    String key;
    for (const Variant& v : lesson_records()) {
        if (!v.is_dict()) continue;
        const Dictionary& lesson = v.as_dict();
        const String id = lesson.get_string("id");
        if (id.empty() || id == running) continue;
        key.assign("lesson:").append(id);
        if (_said.has(key)) continue;
        if (std::find(_lesson_queue.begin(), _lesson_queue.end(), id) != _lesson_queue.end()) continue;
        // Lessons that come due in the same pass are queued, and so told, in the order of the
        // data.
        if (due(lesson.get_string("trigger"), l, _said, days)) _lesson_queue.push_back(id);
    }
    if (mode == Mode::OFF && !_lesson_queue.empty()) _start_next_lesson();
}

void Tutorial::_start_next_lesson() {
    if (_lesson_queue.empty() || !lessons_on()) return;
    // The queue is left as it is; _lessons_frame tries again on later frames while the mode is
    // OFF.
    if (card_open(false)) return;
    Dictionary lesson;
    // Takes lessons off the front until one has something to say, so one call can pass over
    // several.
    while (!_lesson_queue.empty()) {
        const String id = _lesson_queue.front();
        _lesson_queue.erase(_lesson_queue.begin());
        const Dictionary record = lesson_record(id);
        if (record.empty()) {
            Tutorial::_warn_once("the queued lesson \"" + id + "\" has no record; dropped");
            continue;
        }
        // Tested when the lesson is about to start, since the player may have done the thing while
        // it waited in the queue. It is marked as said, so lessons that come after it can still
        // follow.
        const String skip_if = record.get_string("skip_if");
        if (!skip_if.empty() && goal_met(skip_if)) {
            _said.set("lesson:" + id, true);
            continue;
        }
        Array lines;
        for (const Variant& l : record.get_array("lines"))
            if (l.is_dict()) lines.push_back(l);
        if (lines.empty()) {
            // Nothing to say would leave the lock on over an empty box.
            Tutorial::_warn_once("lesson \"" + id + "\" has no lines; marked as said");
            _said.set("lesson:" + id, true);
            continue;
        }
        // The copy receives the filtered lines, and the record in the database keeps its own.
        lesson = record.duplicate(false);
        lesson.set("lines", lines);
        break;
    }
    if (lesson.empty()) return;
    // A request card does not hold a lesson back, so an open one is closed before the lines begin.
    Node* screen = parent();
    if (auto* card = screen ? dynamic_cast<CardHolder*>(screen->get_node("RequestCard")) : nullptr; card && card->is_open())
        card->close();
    const String id = lesson.get_string("id");
    CrashReport::note_stage("lesson: " + id);
    _lesson = lesson;
    _highlight = lesson.get_string("highlight");
    say_lines(lesson.get_array("lines"), Mode::LINES);
}

void Tutorial::_end_lesson() {
    // A copy is needed because _lesson is cleared below while the id, the covered keys and the
    // lines are still in use.
    const Dictionary lesson = _lesson;
    const String id = lesson.get_string("id");
    // Must be marked before check_lessons runs below, or a lesson with "after:" this one would not
    // come due in the same call.
    _said.set("lesson:" + id, true);
    for (const Variant& c : lesson.get_array("covers")) {
        const String key = c.as_string(String());
        if (coverable_key(key)) _said.set(key, true);
    }
    _remember_said(lesson, lesson.get_array("lines"));
    _lesson = Dictionary();
    _line_goal.clear();
    // check_lessons starts a lesson in mode OFF alone, so the mode is set and the old line cleared
    // away before it is called.
    mode = Mode::OFF;
    _release();
    _highlight.clear();
    _shown.clear();
    _targets.clear();
    _show_ui(false);
    check_lessons();
    // Lessons go before quest lines. If check_lessons has just started one, the deferred call
    // finds the mode taken and leaves the quest queue alone.
    _say_next_quest_later();
}

void Tutorial::_remember_said(const Dictionary& record, const Array& lines) {
    // A record of an older game comes back as a copy (and may differ from today's data): the same
    // lesson or moment is known by its kind and id.
    const String kind = record_kind(record);
    const String id = record.get_string("id");
    // Runs backwards so that erasing an entry does not shift those still to be looked at. The test
    // comes before the decrement, which keeps the unsigned index from wrapping at 0.
    for (size_t i = _moments_said.size(); i-- > 0;) {
        const Dictionary e = _moments_said[i].as_dict().get_dict("entry");
        if (record_kind(e) == kind && e.get_string("id") == id) _moments_said.erase_at(i);
    }
    // The new entry goes to the end, so a lesson told again moves to the bottom of the replay
    // menu. Deep copies keep it independent of the records it came from.
    _moments_said.push_back(Dictionary{{"entry", record.duplicate(true)}, {"lines", lines.duplicate(true)}});
}

// A quest is covered once its lesson has been said, is running or is queued. The first lesson that
// names the quest decides, even if a later one names it too.
bool Tutorial::quest_covered(const String& quest_id) const {
    if (quest_id.empty()) return false;
    for (const Variant& v : lesson_records()) {
        if (!v.is_dict() || v.as_dict().get_string("quest") != quest_id) continue;
        const String id = v.as_dict().get_string("id");
        return _said.has("lesson:" + id) || _lesson.get_string("id") == id ||
               std::find(_lesson_queue.begin(), _lesson_queue.end(), id) != _lesson_queue.end();
    }
    return false;
}

void Tutorial::_lessons_after_load() {
    for (const Variant& v : lesson_records()) {
        if (!v.is_dict()) continue;
        const Dictionary& lesson = v.as_dict();
        // Lessons whose matter the loaded game has already passed are marked as said without being
        // told. This must come before check_lessons, which would otherwise queue them.
        const String past = lesson.get_string("past_if");
        if (!past.empty() && goal_met(past)) _said.set("lesson:" + lesson.get_string("id"), true);
    }
    check_lessons();
}

void Tutorial::_lessons_restored() {
    // What was waiting or being said belongs to the game before the load and is dropped. Lessons
    // still due are queued again by check_lessons.
    _lesson_queue.clear();
    _quest_queue.clear();
    _saying.reset();
    _poll_left = LOCK_LOOK_SECONDS;
}

// ---- every frame ------------------------------------------------------------------------------

void Tutorial::_lessons_frame(double delta) {
    // Polling keeps its count across lines, so a state goal is tested four times a second.
    if (in_lesson() && !_line_goal.empty()) {
        _poll_left -= delta;
        // The targets are worked out again with every poll, as the controls a line allows can
        // appear while it is on screen. goal_met stays false for goals that an event alone
        // reports, so polling does not complete those.
        if (_poll_left <= 0.0) {
            _poll_left = LOCK_LOOK_SECONDS;
            _work_out_targets();
            if (goal_met(_line_goal)) goal_reached(_line_goal);
        }
    }
    // _saying is set for quest lines alone, so a replay chosen from the menu is not put back when
    // a card opens.
    if (mode == Mode::REPLAY && _saying && card_open(true)) _put_back();
    if (mode != Mode::OFF) return;
    // A lesson goes first. The mode is tested again afterwards because that lesson may have
    // started, and the quest line then has to wait.
    if (!_lesson_queue.empty()) _start_next_lesson();
    if (mode == Mode::OFF && !_quest_queue.empty()) _say_next_quest();
}

// ---- quest lines ------------------------------------------------------------------------------

void Tutorial::say_quest(const Array& lines, const String& highlight) {
    // The runs that keep the lessons out of the way (scenario runs, tests and pictures not about
    // them) keep the clock free of quest lines too.
    if (lessons_forced_off || lessons_off_for_run) return;
    // The player's own lesson setting is not asked here, so quest lines are still said with the
    // lessons switched off. Lines without text are left out.
    Array kept;
    for (const Variant& l : lines)
        if (l.is_dict() && has_text(l.as_dict())) kept.push_back(l);
    if (kept.empty()) return;
    _quest_queue.emplace_back(kept, highlight);
    // A lesson already waiting gets its turn before this quest line. If it starts, _say_next_quest
    // sees the mode taken and returns.
    if (mode == Mode::OFF && !_lesson_queue.empty()) _start_next_lesson();
    _say_next_quest();
}

void Tutorial::_say_next_quest() {
    // Unlike a lesson, a quest line also waits for an open request card.
    if (mode != Mode::OFF || _quest_queue.empty() || card_open(true)) return;
    QueuedLines pair = std::move(_quest_queue.front());
    _quest_queue.pop_front();
    _highlight = pair.second;
    say_lines(pair.first, Mode::REPLAY);
    // Kept so that _put_back can return the lines to the queue. The move must come after
    // say_lines, which still reads the pair.
    _saying = std::move(pair);
}

void Tutorial::_say_next_quest_later() {
    // The weak reference covers a tutorial that is gone by the time the call runs. Without a tree
    // nothing is deferred, and _lessons_frame takes the queue up instead.
    if (SceneTree* t = tree()) t->call_deferred([ref = WeakRef<Tutorial>(this)] {
        if (Tutorial* me = ref.get()) me->_say_next_quest();
    });
}

void Tutorial::_put_back() {
    // The card that opened stops the game on its own only when it finds it running; the clock is
    // still held here, so it stays held until the lines are said again and end.
    _quest_queue.push_front(std::move(*_saying));
    // Moving the value out does not empty the optional, so it is reset by hand; otherwise it would
    // still test as set.
    _saying.reset();
    mode = Mode::OFF;
    _highlight.clear();
    _shown.clear();
    _targets.clear();
    _show_ui(false);
}

Dictionary Tutorial::set_aside_line(const Dictionary& quest) {
    const DataDB* db = data();
    const Variant& v = db ? db->quests.get("set_aside_line") : Variant();
    // A deep copy, because the text is overwritten below and the database must keep its template
    // for the next quest.
    Dictionary line = v.is_dict() ? v.as_dict().duplicate(true) : Dictionary();
    for (const char* lang : {"th", "en"}) {
        // A quest without a title in this language uses its English one.
        String title = quest.get_string(String("title_") + lang, quest.get_string("title_en"));
        line.set(lang, TranslationServer::format(line.get_string(lang), {{"title", title}}));
    }
    return line;
}

// ---- the replay menu --------------------------------------------------------------------------

void Tutorial::open_menu() {
    // Borrows the box of the lesson lines: a line of its own sets the figure, the step buttons are
    // hidden, and the skip button becomes the one that closes the menu.
    mode = Mode::MENU;
    _hold();
    _show_ui(true);
    const DataDB* db = data();
    const Dictionary speakers = db ? db->tutorial.get_dict("speakers") : Dictionary();
    speaker->set_text(localised(speakers.get_dict(SPEAKER), "name"));
    // The figure reads the line on screen: the guide, calm.
    _lines = Array{Dictionary{{"who", SPEAKER}, {"pose", "calm"}}};
    _line_index = 0;
    _line_goal.clear();
    const String text = TranslationServer::tr("TUTORIAL_MENU");
    // Shown whole at once, never typed out, also after a line that was cut off while typing.
    line->set_text(text);
    // The count of characters must follow set_text, since it is taken from the text now in the
    // label.
    _line_length = line->character_count();
    _finish_typing();
    next_button->set_visible(false);
    task->set_visible(false);
    hide_button->set_visible(false);
    skip_button->set_text(TranslationServer::tr("TUTORIAL_CLOSE"));
    _fill_menu();
    lessons->set_visible(true);
    // The box is placed in a deferred call, after the buttons have been filled in and shown.
    if (SceneTree* t = tree()) t->call_deferred([ref = WeakRef<Tutorial>(this)] {
        if (Tutorial* me = ref.get()) me->_place_box();
    });
}

void Tutorial::_fill_menu() {
    // The buttons of the last menu go at the next fill (one of them may be what opened it).
    _old_menu.clear();
    // Loops over a copy of the child list, because remove_child changes the list itself.
    for (Node* c : std::vector<Node*>(lessons->children())) _old_menu.push_back(lessons->remove_child(c));
    auto add = [this](const String& name, const String& title, int index) {
        auto* b = lessons->make_child<Button>(name, title);
        b->set_text_alignment(TextAlign::LEFT);
        b->set_focus_mode(FocusMode::NONE);
        b->set_h_size_flags(SizeFlags::EXPAND_FILL);
        Fonts::sized(b, Fonts::CAPTION);
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        b->pressed.connect(this, [this, index] { replay(index); });
    };
    // One count runs through the steps and on into the moments, and replay() splits it in the same
    // way. If the order changes here, it must change there too.
    int index = 0;
    for (const Variant& s : _steps) {
        const Dictionary step = s.as_dict();
        add("Lesson_" + step.get_string("id", std::to_string(index)), localised(step, "title"), index);
        ++index;
    }
    for (const Variant& e : _moments_said) {
        const Dictionary entry = e.as_dict().get_dict("entry");
        add("Moment_" + entry.get_string("id"), localised(entry, "title"), index);
        ++index;
    }
}

void Tutorial::replay(int index) {
    // Must come before the cast below, which would turn a negative index into a huge one.
    if (index < 0) return;
    if (size_t(index) < _steps.size()) {
        say_lines(_steps[size_t(index)].as_dict().get_array("lines"), Mode::REPLAY);
        return;
    }
    // Indexes after the steps belong to what was said later: with 3 steps, index 3 is the first
    // entry of _moments_said. An index past the end does nothing.
    const size_t at = size_t(index) - _steps.size();
    if (at >= _moments_said.size()) return;
    const Dictionary e = _moments_said[at].as_dict();
    _highlight = e.get_dict("entry").get_string("highlight");
    say_lines(e.get_array("lines"), Mode::REPLAY);
}

}  // namespace jv
