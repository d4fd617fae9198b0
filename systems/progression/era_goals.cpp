/*
 * Reads the goals and unlock rules of each era from the balance data, measures the temple against
 * them and moves the era through its chapters to its end. Almost every change leads to refresh(),
 * which advances the chapters, opens buildings, and sends the heading, the goals and the petition
 * state, in that order. Once the era goals are met, send_petition() stores the day; after the
 * wait, _on_day() or _on_hour() grants the end, and only then does next_era() move on. The chapter
 * number, flags, unlocked names and petition day are the shared state that snapshot() and
 * restore() carry.
 */
#include "systems/progression/era_goals.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/rites/merit_events.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/people/village_manager.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

using TS = TranslationServer;

// Without a clock the day is 0, so waits counted from it do not advance.
int today() {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days : 0;
}

// At least 1, so that the last hour, worked out as this minus 1, cannot fall below 0.
int hours_per_day() {
    const GameClock* clock = game_clock();
    return clock ? std::max(clock->hours_per_day(), 1) : 24;
}

String upper(String s) {
    // The cast matters: toupper() is undefined for a negative char, which the bytes of non-ASCII
    // text can be.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

String trim(const String& s) {
    const size_t a = s.find_first_not_of(" \t\n");
    if (a == String::npos) return {};
    const size_t b = s.find_last_not_of(" \t\n");
    return s.substr(a, b - a + 1);
}

// A count of the settings: a whole number of 0 or more, else skipped with a warning.
std::optional<int> count_of(const Dictionary& d, const char* key, const String& where) {
    const Variant* v = d.find(key);
    if (!v) return std::nullopt;
    // The upper bound keeps the conversion to int in range. A 0 is accepted and gives a present
    // value, which is not the same as a missing setting: it makes a goal that is met at once.
    if (v->is_whole() && v->as_float() >= 0.0 && v->as_float() < 1e9) return int(v->as_int());
    log_warning("EraGoals: %s.%s is not a whole number of 0 or more; skipped", where.c_str(), key);
    return std::nullopt;
}

std::vector<EraGoals::Count> counts_of(const Dictionary& d, const char* key, const String& where) {
    std::vector<EraGoals::Count> out;
    const Variant* v = d.find(key);
    if (!v) return out;
    if (!v->is_dict()) {
        log_warning("EraGoals: %s.%s is not a record; skipped", where.c_str(), key);
        return out;
    }
    const Dictionary m = v->as_dict();
    const String here = where + "." + key;
    for (auto [k, n] : m) {
        if (!k.is_string() || k.as_string().empty()) continue;
        // Each entry is wrapped in a record of its own so that count_of() can check it and name
        // its full place in a warning.
        Dictionary one{{k, n}};
        if (std::optional<int> c = count_of(one, k.as_string().c_str(), here)) out.push_back({k.as_string(), *c});
    }
    return out;
}

// A building without an "era" entry, or without a definition, belongs to era 1.
int building_era(const String& id) {
    return int(building_definition_or_empty(id).get_int("era", 1));
}

// The finished buildings of an id: complete, in use and with every stage of their definition built.
int finished_count(const std::vector<Building*>& list, const String& id) {
    int n = 0;
    for (const Building* b : list)
        if (b->building_id() == id && b->is_complete() && b->out_of_use().empty() && b->fully_built()) ++n;
    return n;
}

}  // namespace

// Tests whether a goal is present, not its size: an upgrades setting of 0 still counts as a goal.
bool EraGoals::Chapter::has_goals() const {
    return !faith_village.empty() || upgrades || side_gates || !placed.empty() || !stages.empty() ||
           !buildings.empty() || !flags.empty() || ordinations;
}

// The chapters are left out on purpose of the test: it speaks only of the goals that come after
// them, which decide whether the era can end.
bool EraGoals::Era::has_goals() const {
    return monks || monks_in_rains || faith || faith_each_village || renown || stars || ordinations ||
           !buildings.empty();
}

EraGoals::EraGoals() : Node(NODE_NAME) {}
EraGoals::~EraGoals() = default;

// ---------------------------------------------------------------------------------------------
// The settings

void EraGoals::read_settings() {
    // The cached texts must go here, because new rules can leave every field of the cache key
    // unchanged.
    _conditions_made = false;
    _eras.clear();
    _rules.clear();
    // The default is in place before the early return below, so the wait has a value even without
    // data.
    _petition_wait_days = DEFAULT_PETITION_WAIT_DAYS;
    const DataDB* db = data();
    if (!db) return;
    const Variant* section = db->balance.find("era_goals");
    if (!section || !section->is_dict()) {
        log_error("EraGoals: the balance data has no \"era_goals\" section; there are no era goals");
    } else {
        const Dictionary all = section->as_dict();
        if (std::optional<int> w = count_of(all, "petition_wait_days", "era_goals")) _petition_wait_days = *w;
        for (auto [key, value] : all) {
            const String k = key.as_string(String());
            // Keys that begin with an underscore are passed over without a warning.
            if (k.empty() || k[0] == '_' || k == "petition_wait_days") continue;
            char* stop = nullptr;
            const long n = std::strtol(k.c_str(), &stop, 10);
            // The whole key must be a number: "2b" stops the parse at "b" and is refused. The
            // range also keeps the later conversion to int exact.
            if (*stop != '\0' || n < 1 || n > 1000) {
                log_warning("EraGoals: era_goals.%s is not an era number; skipped", k.c_str());
                continue;
            }
            if (!value.is_dict()) {
                log_warning("EraGoals: era_goals.%s is not a record; skipped", k.c_str());
                continue;
            }
            const Dictionary e = value.as_dict();
            const String where = "era_goals." + k;
            Era era_cfg;
            const Array chapters = e.get_array("chapters");
            for (size_t i = 0; i < chapters.size(); ++i) {
                const String cw = where + ".chapters." + std::to_string(i);
                if (!chapters[i].is_dict()) {
                    log_warning("EraGoals: %s is not a record; skipped", cw.c_str());
                    // Chapter numbers are places in the list that is kept, so a record skipped
                    // here moves the chapters after it down by one.
                    continue;
                }
                const Dictionary c = chapters[i].as_dict();
                if (c.empty()) break;  // an empty record ends the chapters
                Chapter ch;
                ch.faith_village = counts_of(c, "faith_village", cw);
                ch.upgrades = count_of(c, "upgrades", cw);
                ch.side_gates = count_of(c, "side_gates", cw);
                ch.placed = counts_of(c, "placed", cw);
                ch.stages = counts_of(c, "stages", cw);
                ch.buildings = counts_of(c, "buildings", cw);
                for (const Variant& f : c.get_array("flags")) {
                    if (f.is_string() && !f.as_string().empty())
                        ch.flags.push_back(f.as_string());
                    else
                        log_warning("EraGoals: %s.flags holds a flag that is not a name; skipped", cw.c_str());
                }
                ch.ordinations = count_of(c, "ordinations", cw);
                if (!ch.has_goals())
                    log_warning("EraGoals: %s gives no goal; the era stays in that chapter", cw.c_str());
                // A chapter without goals is kept all the same; all_met() is false for an empty
                // list, so _advance_chapters() stops there.
                era_cfg.chapters.push_back(std::move(ch));
            }
            era_cfg.monks = count_of(e, "monks", where);
            era_cfg.monks_in_rains = count_of(e, "monks_in_rains", where);
            era_cfg.ordination_counts_rains = e.get_bool("ordination_counts_rains");
            era_cfg.faith = count_of(e, "faith", where);
            era_cfg.faith_each_village = count_of(e, "faith_each_village", where);
            era_cfg.renown = count_of(e, "renown", where);
            era_cfg.stars = count_of(e, "stars", where);
            // An era holds one star for each era completed from the second on before it, and earns
            // the next only by ending: a need above that can never be met, and the era never ends.
            if (era_cfg.stars && *era_cfg.stars > std::max<int>(int(n) - 2, 0))
                log_warning("EraGoals: %s.stars %d is above the %d star(s) era %d can hold before it ends; that "
                            "era is never ready",
                            where.c_str(), *era_cfg.stars, std::max<int>(int(n) - 2, 0), int(n));
            era_cfg.ordinations = count_of(e, "ordinations", where);
            era_cfg.buildings = counts_of(e, "buildings", where);
            if (e.has("ends_by")) {
                const String how = e.get_string("ends_by");
                // Any value other than the petition's selects the celebration, including an
                // unknown one.
                era_cfg.by_celebration = how != PETITION;
                if (how != PETITION && how != CELEBRATION)
                    log_warning("EraGoals: %s.ends_by \"%s\" is neither \"petition\" nor \"celebration\"; the era "
                                "ends by a celebration",
                                where.c_str(), e.get("ends_by").to_string().c_str());
            }
            const Dictionary party = e.get_dict("celebration");
            const String pw = where + ".celebration";
            if (std::optional<int> w = count_of(party, "wait_days", pw)) era_cfg.wait_days = *w;
            if (std::optional<int> h = count_of(party, "end_hour", pw)) era_cfg.end_hour = *h;
            // With a day of 24 hours, an end_hour of 24 becomes 23. Left at 24, the test in
            // _on_hour() would find every hour of the day too early and the celebration would not
            // end.
            if (era_cfg.end_hour >= hours_per_day()) {
                log_warning("EraGoals: %s.end_hour %d is past the day's last hour; using %d", pw.c_str(),
                            era_cfg.end_hour, hours_per_day() - 1);
                era_cfg.end_hour = hours_per_day() - 1;
            }
            if (const Variant* v = party.find("visitors")) {
                if (v->is_number() && std::isfinite(v->as_float()) && v->as_float() >= 0.0)
                    era_cfg.visitors = v->as_float();
                else
                    log_warning("EraGoals: %s.visitors is not a number of 0 or more; using 1", pw.c_str());
            }
            if (!era_cfg.has_goals())
                log_warning("EraGoals: %s gives no era goal; that era is never ready", where.c_str());
            _eras.emplace_back(int(n), std::move(era_cfg));
        }
    }
    // The unlock rules are a section of their own and are read even when the era goals are
    // missing.
    for (auto [key, value] : db->balance.get_dict("unlocks")) {
        const String k = key.as_string(String());
        if (k.empty() || k[0] == '_') continue;
        char* stop = nullptr;
        const long n = std::strtol(k.c_str(), &stop, 10);
        if (*stop != '\0' || n < 1 || n > 1000 || !value.is_array()) {
            log_warning("EraGoals: unlocks.%s is not an era number with a list of rules; skipped", k.c_str());
            continue;
        }
        std::vector<Rule> list;
        const Array rules_in = value.as_array();
        for (size_t i = 0; i < rules_in.size(); ++i) {
            const String where = "unlocks." + k + "." + std::to_string(i);
            const Dictionary r = rules_in[i].as_dict();
            if (!rules_in[i].is_dict() || !r.get("id").is_string() || r.get_string("id").empty()) {
                log_warning("EraGoals: %s has no building id; skipped", where.c_str());
                continue;
            }
            Rule rule;
            rule.id = r.get_string("id");
            // An unknown id is reported by the data service and counts as era 1.
            rule.building_era = int(db->get_building(rule.id).get_int("era", 1));
            rule.faith = count_of(r, "faith", where);
            rule.monks = count_of(r, "monks", where);
            rule.chapter = count_of(r, "chapter", where);
            // A flag that is not a name drops only this condition; the rule stays with its others.
            if (const Variant* f = r.find("flag")) {
                if (f->is_string() && !f->as_string().empty())
                    rule.flag = f->as_string();
                else
                    log_warning("EraGoals: %s.flag is not a flag name; skipped", where.c_str());
            }
            list.push_back(std::move(rule));
        }
        _rules.emplace_back(int(n), std::move(list));
    }
}

// The reference points into _eras or to the shared empty era, so callers need no null test. It
// must not be kept across read_settings(), which clears the list.
const EraGoals::Era& EraGoals::era_settings(int n) const {
    static const Era none;
    for (const auto& [e, cfg] : _eras)
        if (e == n) return cfg;
    return none;
}

// An era without rules gives a shared empty list. As with the era settings, the reference lasts
// only until the next read_settings().
const std::vector<EraGoals::Rule>& EraGoals::rules(int n) const {
    static const std::vector<Rule> none;
    for (const auto& [e, list] : _rules)
        if (e == n) return list;
    return none;
}

// ---------------------------------------------------------------------------------------------
// Neighbours

BuildingRegistry* EraGoals::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }

// Gives null when this node has no parent; the callers pass the result to dynamic_cast, which
// keeps a null as null.
Node* EraGoals::_sibling(const char* name) const { return parent() ? parent()->get_node(name) : nullptr; }

int EraGoals::_monks() const {
    const Resources* r = resources();
    return r ? r->monk_count : 0;
}

double EraGoals::_faith() const {
    const Resources* r = resources();
    return r ? r->faith : 0.0;
}

namespace {
// Takes the villages from the provider that Resources holds, while the chapter goals look for a
// sibling node by name.
VillageManager* faith_villages() {
    const Resources* r = resources();
    return r ? dynamic_cast<VillageManager*>(r->faith_provider()) : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Goals

void EraGoals::_goal(Array& out, const String& key, const String& text, int have, int need, const String& note,
                     std::optional<bool> met) const {
    // The label caps the count at the need while the record keeps the real one: 7 of 5 reads as
    // 5/5, with "have" still 7.
    String label = TS::format(text, {{"have", int64_t(std::min(have, need))}, {"need", int64_t(need)}});
    if (!note.empty()) label += " " + note;
    // The caller's own answer wins where the shown count is not what decides the goal, as with the
    // rains goal.
    const bool done = met ? *met : have >= need;
    // The record made last at this place is sent again while it reads the same (records are never
    // altered once sent).
    const size_t at = out.size();
    // The cache goes by place in the list, and chapter goals and era goals share the places. After
    // a change of chapter the comparison fails and the slot is overwritten.
    if (at < _goal_cache.size()) {
        const Dictionary& last = _goal_cache[at];
        if (last.get_int("have") == have && last.get_int("need") == need && last.get_bool("met") == done &&
            last.get_string("key") == key && last.get_string("label") == label) {
            out.push_back(last);
            return;
        }
    }
    String name = text;
    // 13 is the length of "{have}/{need}"; what is left, trimmed, is the goal's bare name.
    if (const size_t cut = name.find("{have}/{need}"); cut != String::npos) name.erase(cut, 13);
    Dictionary g{{"key", key},          {"label", label},         {"name", trim(name)}, {"note", note},
                 {"have", int64_t(have)}, {"need", int64_t(need)}, {"met", done}};
    if (at >= _goal_cache.size()) _goal_cache.resize(at + 1);
    _goal_cache[at] = g;
    out.push_back(g);
}

void EraGoals::_chapter_goals(Array& out, const Chapter& c) const {
    const DataDB* db = data();
    const BuildingRegistry* reg = _registry();
    const std::vector<Building*> list = reg ? reg->buildings() : std::vector<Building*>();
    const VillageManager* vm = dynamic_cast<VillageManager*>(_sibling(VillageManager::NODE_NAME));
    for (const Count& fv : c.faith_village) {
        const VillageRef v = vm ? vm->find_village(fv.id) : nullptr;
        // An unknown village is shown by its id, and its goal stands at 0.
        const String name = v && db ? db->village_name(v->data) : fv.id;
        // Faith is rounded to the nearest whole number, so 59.5 already meets a need of 60.
        _goal(out, "faith_village", TS::format(TS::tr("GOAL_FAITH_VILLAGE"), {{"village", name}}),
              v ? int(std::lround(v->faith)) : 0, fv.n);
    }
    if (c.upgrades) _goal(out, "upgrade", TS::tr("GOAL_UPGRADES"), upgraded_count(), *c.upgrades);
    if (c.side_gates) {
        const RoadMap* roads = dynamic_cast<RoadMap*>(_sibling("RoadMap"));
        const int gates = roads ? int(roads->side_gate_list().size()) : 0;
        _goal(out, "side_gates", TS::tr("GOAL_SIDE_GATES"), std::min(gates, *c.side_gates), *c.side_gates);
    }
    for (const Count& p : c.placed) {
        int n = 0;
        // Counts every building of the id in the registry, finished or not, by adding the
        // comparison as 0 or 1.
        for (const Building* b : list) n += b->building_id() == p.id;
        _goal(out, p.id, TS::format(TS::tr("GOAL_PLACED"), {{"name", db ? db->building_name(p.id) : p.id}}), n, p.n);
    }
    // The need is a stage number, so the furthest building decides and the stages are not added
    // up: two buildings at stages 1 and 2 give 2.
    for (const Count& s : c.stages) {
        int best = 0;
        for (const Building* b : list)
            if (b->building_id() == s.id) best = std::max(best, b->stage_built());
        _goal(out, s.id,
              TS::format(TS::tr("GOAL_STAGE"), {{"name", db ? db->building_name(s.id) : s.id}, {"n", int64_t(s.n)}}),
              best, s.n);
    }
    // Stricter than the placed goals: finished_count() leaves out buildings that are incomplete,
    // out of use or short of a stage.
    for (const Count& f : c.buildings)
        _goal(out, f.id, TS::format(TS::tr("GOAL_BUILDING"), {{"name", db ? db->building_name(f.id) : f.id}}),
              finished_count(list, f.id), f.n);
    for (const String& flag : c.flags) {
        const String key = String("GOAL_FLAG_") + upper(flag);
        // The flag counts as 0 or 1 against a need of 1.
        _goal(out, flag, TS::tr(key), has_flag(flag), 1);
    }
    if (c.ordinations) {
        const Ordination* o = dynamic_cast<Ordination*>(_sibling(Ordination::NODE_NAME));
        _goal(out, "ordinations", TS::tr("GOAL_ORDINATIONS"), std::min(o ? o->ordained_total : 0, *c.ordinations),
              *c.ordinations);
    }
}

void EraGoals::_count_rains() {
    const Era& e = era_settings(era);
    // Outside the rains the last count is kept, so a goal met during the season stays met after
    // it.
    if (!e.monks_in_rains || !MonkManager::in_rains()) return;
    const auto* merit = dynamic_cast<MeritEvents*>(_sibling(MeritEvents::NODE_NAME));
    if (!merit) return;
    const int now = merit->rains_monks();
    // With ordination_counts_rains the count can only rise within an era; without it, it follows
    // the present number. A fall from 5 monks to 3 therefore leaves 5 in the first case and 3 in
    // the second.
    rains_count = e.ordination_counts_rains ? std::max(now, rains_count) : now;
}

void EraGoals::_era_goals(Array& out) {
    const Era& e = era_settings(era);
    const int monks = _monks();
    if (e.monks) _goal(out, "monks", TS::tr("GOAL_MONKS"), monks, *e.monks);
    if (e.monks_in_rains) {
        // The count is brought up to date before it is read. This write is why goals() and
        // is_ready() are not const.
        _count_rains();
        const int need = *e.monks_in_rains;
        String note;
        if (rains_count < need)
            note = TS::format(story_text("rains_note"), {{"now", int64_t(monks)}});
        // The label may show the present monks, but only rains_count decides. With a need of 5, a
        // rains count of 4 and 6 monks now, it reads 5/5, is not met, and the note gives the 6.
        _goal(out, "monks_in_rains", TS::tr("GOAL_MONKS_RAINS"), std::max(rains_count, monks), need, note,
              rains_count >= need);
    }
    if (e.faith) _goal(out, "faith", TS::tr("GOAL_FAITH"), int(std::lround(_faith())), *e.faith);
    if (e.faith_each_village) {
        const VillageManager* vm = faith_villages();
        // Without villages there is no lowest one to measure, and the goal is left out of the
        // list.
        if (vm && !vm->villages.empty()) {
            VillageRef low;
            // The comparison is strict, so among equally low villages the first in the list is
            // named.
            for (const VillageRef& v : vm->villages)
                if (!low || v->faith < low->faith) low = v;
            const int have = int(std::lround(low->faith));
            String note;
            if (have < *e.faith_each_village) {
                const DataDB* db = data();
                note = TS::format(TS::tr("GOAL_FAITH_LOWEST"), {{"village", db ? db->village_name(low->data) : low->id}});
            }
            _goal(out, "faith_each_village", TS::tr("GOAL_FAITH_EACH"), have, *e.faith_each_village, note);
        }
    }
    const Resources* r = resources();
    // Renown is rounded down, unlike faith: 99.9 counts as 99.
    if (e.renown) _goal(out, "renown", TS::tr("GOAL_RENOWN"), r ? int(std::floor(r->renown)) : 0, *e.renown);
    if (e.stars) _goal(out, "stars", TS::tr("GOAL_STARS"), r ? r->renown_stars() : 0, *e.stars);
    if (e.ordinations) {
        const Ordination* o = dynamic_cast<Ordination*>(_sibling(Ordination::NODE_NAME));
        _goal(out, "ordinations", TS::tr("GOAL_ORDINATIONS"), std::min(o ? o->ordained_total : 0, *e.ordinations),
              *e.ordinations);
    }
    if (!e.buildings.empty()) {
        const DataDB* db = data();
        const BuildingRegistry* reg = _registry();
        const std::vector<Building*> list = reg ? reg->buildings() : std::vector<Building*>();
        for (const Count& f : e.buildings)
            _goal(out, f.id, TS::format(TS::tr("GOAL_BUILDING"), {{"name", db ? db->building_name(f.id) : f.id}}),
                  finished_count(list, f.id), f.n);
    }
}

Array EraGoals::goals() {
    Array out;
    const Era& e = era_settings(era);
    // Chapters count from 1 and the list from 0, hence the minus 1; in_chapter() has already
    // proved the index valid.
    if (in_chapter())
        _chapter_goals(out, e.chapters[size_t(chapter - 1)]);
    else
        _era_goals(out);
    return out;
}

bool EraGoals::in_chapter() const {
    // A number past the last chapter means the chapters are over. With 3 chapters, 4 selects the
    // era goals; an era with none is there from chapter 1.
    return chapter >= 1 && size_t(chapter) <= era_settings(era).chapters.size();
}

namespace {
bool all_met(const Array& goals) {
    // An empty list is not a success; otherwise an era without goals would be ready as soon as it
    // began.
    if (goals.empty()) return false;
    for (const Variant& g : goals)
        if (!g.as_dict().get_bool("met")) return false;
    return true;
}
}  // namespace

// Builds the whole goal list to answer, so the cheap chapter test comes first.
bool EraGoals::is_ready() { return !in_chapter() && all_met(goals()); }

String EraGoals::chapter_name(int n) const {
    // A negative number stands for the current chapter.
    if (n < 0) n = chapter;
    const String key = "ERA_" + std::to_string(era) + "_CHAPTER_" + std::to_string(n);
    const String text = TS::tr(key);
    // A text equal to its key counts as missing and gives an empty name.
    return text == key ? String() : text;
}

String EraGoals::heading() const {
    if (in_chapter()) return TS::format(TS::tr("CHAPTER_TITLE_SHORT"), {{"chapter", int64_t(chapter)}});
    return TS::format(TS::tr("ERA_TITLE_SHORT"), {{"era", int64_t(era)}});
}

String EraGoals::heading_tip() const {
    if (in_chapter())
        return TS::format(TS::tr("CHAPTER_TITLE"),
                          {{"era", int64_t(era)}, {"chapter", int64_t(chapter)}, {"name", chapter_name()}});
    if (!ends_by_celebration())
        return TS::format(TS::tr("ERA_TITLE"), {{"era", int64_t(era)}}) + "\n" + TS::tr("ERA_PETITION_TIP");
    return TS::format(TS::tr("ERA_TITLE_GOALS"), {{"era", int64_t(era)}});
}

int EraGoals::upgraded_count() const {
    const BuildingRegistry* reg = _registry();
    if (!reg) return 0;
    int n = 0;
    // A building counts once from level 2 on, however many levels it has gained.
    for (const Building* b : reg->buildings()) n += b->level() >= 2;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Flags and unlocks

void EraGoals::set_flag(const String& flag) {
    // Setting a flag twice does nothing, which lets callers repeat it freely and keeps a repeat
    // from causing another refresh.
    if (flag.empty() || has_flag(flag)) return;
    flags.set(flag, true);
    refresh();
}

bool EraGoals::is_unlocked(const String& building_id) const {
    // The building's own era comes first: no rule can open it earlier.
    if (building_era(building_id) > era) return false;
    bool ruled = false;
    for (const Rule& r : rules(era)) ruled = ruled || r.id == building_id;
    // Only the present era's rules bind. A building without a rule there is open by its era alone,
    // even if an earlier era had a rule for it that was never reached.
    return !ruled || _unlocked.get_bool(building_id);
}

String EraGoals::unlock_condition(const String& building_id) const {
    const int needs_era = building_era(building_id);
    if (needs_era > era) return TS::format(TS::tr("UNLOCK_WHEN_ERA"), {{"n", int64_t(needs_era)}});
    if (_unlocked.get_bool(building_id)) return {};
    // One condition is told even when the rule has several, in the order monks, chapter, flag,
    // faith: a rule with 5 monks and faith 40 gives the text about monks.
    for (const Rule& r : rules(era)) {
        if (r.id != building_id) continue;
        if (r.monks) return TS::format(TS::tr("UNLOCK_WHEN_MONKS"), {{"n", int64_t(*r.monks)}});
        if (r.chapter) return TS::format(TS::tr("UNLOCK_WHEN_CHAPTER"), {{"n", int64_t(*r.chapter)}});
        if (!r.flag.empty()) {
            const String key = String("UNLOCK_WHEN_FLAG_") + upper(r.flag);
            return TS::tr(key);
        }
        if (r.faith) return TS::format(TS::tr("UNLOCK_WHEN_FAITH"), {{"n", int64_t(*r.faith)}});
        return {};
    }
    return {};
}

bool EraGoals::_rule_reached(const Rule& r) const {
    // All the conditions that are present must hold together, and a rule with none is reached at
    // the first check. Faith is rounded as in the goals, so both agree on the same number.
    if (r.faith && std::lround(_faith()) < *r.faith) return false;
    if (r.monks && _monks() < *r.monks) return false;
    if (r.chapter && chapter < *r.chapter) return false;
    if (!r.flag.empty() && !has_flag(r.flag)) return false;
    return true;
}

void EraGoals::_check_unlocks() {
    std::vector<const Rule*> opened;
    for (const Rule& r : rules(era)) {
        if (_unlocked.get_bool(r.id) || !_rule_reached(r)) continue;
        // An opening is lasting: a later fall in faith or monks does not take the name out again.
        // With two rules for one building, the first one reached opens it.
        _unlocked.set(r.id, true);
        // Notices wait until all the names are marked. The pointers lead into the rule list, which
        // this function does not change.
        opened.push_back(&r);
    }
    const DataDB* db = data();
    for (const Rule* r : opened)
        // A rule may name a building of a later era: it is open by the rule, but still shut by its
        // era, so nothing is told until then.
        if (r->building_era <= era)
            _notify(TS::format(TS::tr("NOTIFY_UNLOCKED"), {{"name", db ? db->building_name(r->id) : r->id}}),
                    EventBus::BOOK_BUILD);
    // The conditions' texts change only with what the rules read; between such changes the last
    // map is sent again.
    const ConditionsKey key{era,         chapter, _monks(), std::lround(_faith()), flags.size(), _unlocked.size(),
                            _restores,   TS::locale()};
    // Sizes can stand for the contents because flags and unlocked names are only added during
    // play. restore() may replace them with as many others, which is why the key also holds
    // _restores.
    if (!(key == _conditions_key) || !_conditions_made) {
        Dictionary conditions;
        for (const auto& [e, list] : _rules)
            for (const Rule& r : list)
                if (!conditions.has(r.id)) conditions.set(r.id, unlock_condition(r.id));
        _conditions = conditions;
        _conditions_key = key;
        _conditions_made = true;
    }
    // Sent at every refresh, even when the map is the old one.
    if (EventBus* b = bus()) b->building_unlocks_changed.emit(_conditions);
}

// ---------------------------------------------------------------------------------------------
// The cycle

void EraGoals::_notify(const String& text, const char* category) const {
    // story_text() gives an empty string for a missing text; it ends here without a notice.
    if (text.empty()) return;
    if (EventBus* b = bus()) b->notify(text, category);
}

Array EraGoals::_advance_chapters() {
    // One call can pass several chapters when their goals are already met, with a notice and a
    // signal for each one.
    while (in_chapter()) {
        Array list;
        _chapter_goals(list, era_settings(era).chapters[size_t(chapter - 1)]);
        // The goals of the chapter that holds are handed back, which saves refresh() from building
        // them again.
        if (!all_met(list)) return list;
        const int done = chapter;
        // The number moves on before anything is sent, so listeners that ask see the new chapter,
        // while the notice uses the number kept in "done".
        ++chapter;
        _notify(TS::format(TS::tr("NOTIFY_CHAPTER_DONE"), {{"chapter", int64_t(done)}, {"name", chapter_name(done)}}),
                EventBus::BOOK_OTHER);
        if (EventBus* b = bus()) b->era_chapter_changed.emit(era, chapter);
    }
    return {};
}

void EraGoals::refresh() {
    // The chapter's goals as the advance left them; opening buildings changes none of them.
    Array list = _advance_chapters();
    // Comes after the chapters have advanced, because a rule may wait for a chapter number.
    _check_unlocks();
    // Past the last chapter the advance returns an empty list, so the era goals are built here.
    if (!in_chapter()) list = goals();
    const bool ready = !in_chapter() && all_met(list);
    EventBus* b = bus();
    if (b) b->era_heading_changed.emit(heading(), heading_tip());
    if (b) b->era_progress_changed.emit(era, list, ready);
    if (ready && !announced) {
        // Set before the notice and kept even if the goals slip again, so an era is announced
        // once; set_era() clears it.
        announced = true;
        _notify(TS::format(TS::tr(ends_by_celebration() ? "NOTIFY_ERA_READY_GOALS" : "NOTIFY_ERA_READY"),
                           {{"era", int64_t(era)}}),
                EventBus::BOOK_OTHER);
    }
    // The same order of precedence as in petition_state(), written out here to reuse the readiness
    // already worked out.
    const String state = granted ? "granted" : petition_day >= 0 ? "waiting" : ready ? "ready" : "";
    if (b) b->era_petition_changed.emit(era, state, petition_days_left());
}

void EraGoals::set_era(int n) {
    n = std::max(n, 1);
    // Asking for the present era changes nothing, so its petition and chapter are not reset by
    // accident.
    if (n == era) return;
    era = n;
    // All that belongs to one era starts over before era_changed is sent, so listeners do not meet
    // the old petition under the new number. Flags and unlocked names carry over.
    announced = false;
    petition_day = -1;
    granted = false;
    chapter = 1;
    rains_count = 0;
    era_started_day = today();
    if (EventBus* b = bus()) b->era_changed.emit(n);
    refresh();
}

// ---------------------------------------------------------------------------------------------
// The era's end

bool EraGoals::ends_by_celebration() const { return era_settings(era).by_celebration; }

int EraGoals::petition_wait() const {
    return ends_by_celebration() ? era_settings(era).wait_days : _petition_wait_days;
}

String EraGoals::petition_state() {
    if (granted) return "granted";
    if (petition_day >= 0) return "waiting";
    return is_ready() ? "ready" : "";
}

int EraGoals::petition_days_left() const {
    // 0 also stands for "nothing sent" and "already granted", so callers that mean "the wait is
    // over" test petition_day and granted as well.
    if (petition_day < 0 || granted) return 0;
    // With a wait of 3 days sent on day 10, day 12 leaves 1, day 13 leaves 0, and later days stay
    // at 0.
    return std::max(petition_wait() - (today() - petition_day), 0);
}

void EraGoals::send_petition() {
    // A second request during the wait is ignored, so it cannot restart the count. The readiness
    // test is last because it builds the goal list.
    if (petition_day >= 0 || granted || !is_ready()) return;
    petition_day = today();
    if (ends_by_celebration())
        _notify(story_text("set"), EventBus::BOOK_FESTIVAL);
    else
        _notify(TS::format(TS::tr("NOTIFY_PETITION_SENT"), {{"days", int64_t(petition_wait())}}), EventBus::BOOK_OTHER);
    refresh();
}

void EraGoals::next_era() {
    // set_era() clears the grant, so a repeated request cannot skip an era.
    if (granted) set_era(era + 1);
}

bool EraGoals::celebration_today() const {
    // True from the end of the wait until the grant, not for one calendar day alone. With a wait
    // of 0 it holds as soon as the celebration is set.
    return ends_by_celebration() && petition_day >= 0 && !granted && petition_days_left() == 0;
}

double EraGoals::visitor_factor() const { return celebration_today() ? era_settings(era).visitors : 1.0; }

void EraGoals::_on_day() {
    if (petition_day < 0 || granted || petition_days_left() > 0) return;
    // The new day only tells of the celebration; the grant comes from _on_hour() at its end hour.
    // A petition is granted right here.
    if (ends_by_celebration()) {
        _notify(story_text("day"), EventBus::BOOK_FESTIVAL);
        refresh();
        return;
    }
    // Granted first, then refreshed, so the state "granted" is out before era_completed is sent.
    granted = true;
    refresh();
    if (EventBus* b = bus()) b->era_completed.emit(summary());
}

void EraGoals::_on_hour(int hour) {
    // The hourly refresh picks up values that have no signal of their own here, such as faith and
    // renown.
    refresh();
    // Any hour from the end hour on will do: with 18, a first look at 20 still ends the
    // celebration.
    if (!celebration_today() || hour < era_settings(era).end_hour) return;
    // This makes celebration_today() false, so the ending runs once.
    granted = true;
    EventBus* b = bus();
    // A missing book text leaves out the entry but does not hold up the end of the era.
    if (const String book = story_text("book"); b && !book.empty()) b->book_written.emit(book, EventBus::BOOK_FESTIVAL);
    refresh();
    if (b) b->era_completed.emit(summary());
}

void EraGoals::_on_ordained() {
    const Era& e = era_settings(era);
    if (!e.monks_in_rains || !e.ordination_counts_rains) return;
    // Unlike _count_rains(), this raises the count outside the rains too: with 4 counted and 6
    // monks after an ordination, it becomes 6.
    rains_count = std::max(rains_count, _monks());
    refresh();
}

Dictionary EraGoals::summary() const {
    Dictionary s;
    s.set("era", era);
    // Days count from 0, so day 9 is the tenth. The figure covers the whole game and not just this
    // era.
    s.set("days", today() + 1);
    s.set("monks", _monks());
    int count = 0;
    if (const BuildingRegistry* reg = _registry())
        for (const Building* b : reg->buildings())
            if (b->is_complete() && !building_definition_or_empty(b->building_id()).get_bool("paintable")) ++count;
    s.set("buildings", count);
    Array villages;
    if (const VillageManager* vm = faith_villages()) {
        const DataDB* db = data();
        for (const VillageRef& v : vm->villages)
            villages.push_back(Dictionary{{"name", db ? db->village_name(v->data) : v->id},
                                          {"faith", int64_t(std::lround(v->faith))}});
    }
    s.set("villages", villages);
    // In the first era these two keys are absent, so a reader of the summary must allow for that.
    if (era >= 2) {
        const Ordination* o = dynamic_cast<Ordination*>(_sibling(Ordination::NODE_NAME));
        s.set("ordained", o ? o->ordained_total : 0);
        const Resources* r = resources();
        s.set("stars", r ? r->renown_stars() : 0);
    }
    return s;
}

String EraGoals::story_text(const String& field) const {
    const DataDB* db = data();
    const Dictionary party = db ? db->era2_story.get_dict("celebration") : Dictionary();
    // The player's language is tried first and English second; only when both are empty is the gap
    // logged, once.
    const String own = field + (TS::language() == "th" ? "_th" : "_en");
    String text = party.get_string(own);
    if (text.empty()) text = party.get_string(field + "_en");
    if (text.empty())
        BalanceKeys::log_once("EraGoals: era2_story.json has no text celebration." + own + "; nothing is shown",
                              false);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary EraGoals::snapshot() const {
    // Flags and unlocked names are copied in depth, so later play cannot alter a snapshot already
    // taken. Settings and caches are left out, since they are rebuilt.
    return Dictionary{{"era", era},
                      {"announced", announced},
                      {"petition_day", petition_day},
                      {"granted", granted},
                      {"chapter", chapter},
                      {"flags", flags.duplicate(true)},
                      {"era_started_day", era_started_day},
                      {"_unlocked", _unlocked.duplicate(true)},
                      {"rains_count", rains_count}};
}

namespace {
int whole_in(const Dictionary& d, const char* key, int def, int64_t lo, int64_t hi) {
    const Variant& v = d.get(key);
    // What is not a finite number gives the default, as a missing key does.
    if (!v.is_number() || !std::isfinite(v.as_float())) return def;
    // Clamped twice: first so that llround() gets a value it can hold, then to the caller's
    // limits. A saved era of 2.6 reads as 3, and one of 0 as 1.
    return int(std::clamp<int64_t>(int64_t(std::llround(std::clamp(v.as_float(), -1e12, 1e12))), lo, hi));
}

// Names that are set: a map of name -> true (or an older list of names); what is not a name is skipped.
void names_into(const Variant& saved, Dictionary& out, const char* what) {
    // Emptied first, so a save without this entry leaves no names from the game before.
    out.clear();
    auto take = [&](const Variant& k) {
        if (k.is_string() && !k.as_string().empty())
            out.set(k, true);
        else
            log_warning("EraGoals: a saved %s that is not a name is skipped", what);
    };
    if (saved.is_dict()) {
        for (auto [k, v] : saved.as_dict())
            if (v.truthy()) take(k);
    } else if (saved.is_array()) {
        for (const Variant& k : saved.as_array()) take(k);
    }
}
}  // namespace

void EraGoals::restore(const Dictionary& saved) {
    // Makes the cache key differ, so the condition texts are rebuilt even if the new name counts
    // match the old ones.
    ++_restores;
    const int saved_era = whole_in(saved, "era", 1, 1, 1000);
    // Runs before the other fields are read, because it resets them and lets listeners know of the
    // era. After it, the saved values take the place of the reset ones.
    if (saved_era != era) set_era(saved_era);
    era = saved_era;
    announced = saved.get_bool("announced");
    petition_day = whole_in(saved, "petition_day", -1, -1, 10000000);
    granted = saved.get_bool("granted");
    chapter = whole_in(saved, "chapter", 1, 1, 1000);
    names_into(saved.get("flags"), flags, "flag");
    // A save without the start day keeps the present one, which is today if the era has just
    // changed.
    era_started_day = whole_in(saved, "era_started_day", era_started_day, 0, 10000000);
    names_into(saved.get("_unlocked"), _unlocked, "unlocked building");
    rains_count = whole_in(saved, "rains_count", 0, 0, 100000);
}

// ---------------------------------------------------------------------------------------------
// The tree

void EraGoals::enter_tree() {
    // The settings come before the connections, since the handlers rely on them.
    read_settings();
    if (EventBus* b = bus()) {
        _links.push_back(b->hour_passed.connect(this, [this](int hour) { _on_hour(hour); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _on_day(); }));
        auto now = [this](BuildingEvent) { refresh(); };
        _links.push_back(b->building_completed.connect(this, now));
        _links.push_back(b->building_upgraded.connect(this, now));
        _links.push_back(b->building_stage_done.connect(this, [this](BuildingEvent, int) { refresh(); }));
        // Placing, removing and monk changes can come in bursts, so they share one refresh;
        // completions and upgrades refresh at once.
        auto later = [this](BuildingEvent) { _refresh_later(); };
        _links.push_back(b->building_placed.connect(this, later));
        _links.push_back(b->building_removed.connect(this, later));
        _links.push_back(
            b->monks_changed.connect(this, [this](const Dictionary&) { _refresh_later(); }));
        _links.push_back(
            b->monks_ordained.connect(this, [this](int) { call_deferred([this] { _on_ordained(); }); }));
        _links.push_back(b->era_petition_sent.connect(this, [this] { send_petition(); }));
        _links.push_back(b->era_next_requested.connect(this, [this] { next_era(); }));
        _links.push_back(b->debug_unlock_all_requested.connect(this, [this] {
            // The rules are marked directly, so _check_unlocks() finds them open and sends no
            // notices, only the new conditions.
            for (const Rule& r : rules(era)) _unlocked.set(r.id, true);
            refresh();
        }));
        // Skips the petition and its grant, unlike next_era().
        _links.push_back(b->debug_next_era_requested.connect(this, [this] { set_era(era + 1); }));
        _links.push_back(b->data_reloaded.connect(this, [this] {
            read_settings();
            refresh();
        }));
    }
    // Deferred, so neighbours that enter the tree later in the same frame can be found by the
    // first refresh.
    _refresh_later();
}

void EraGoals::_refresh_later() {
    if (_refresh_queued) return;
    _refresh_queued = true;
    call_deferred([this] {
        // Cleared before the refresh, so a change that the refresh itself sets off can queue
        // another.
        _refresh_queued = false;
        refresh();
    });
}

void EraGoals::exit_tree() {
    // Left set, the flag would make _refresh_later() do nothing after a new entry if the waiting
    // call had not run.
    _refresh_queued = false;
    for (Connection& c : _links) c.disconnect();
    // Emptied so that entering the tree again starts with a fresh set of links.
    _links.clear();
}

}  // namespace jv
