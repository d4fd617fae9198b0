/*
 * Keeps the temple's yearly record: counters for the running year, and dated firsts that are
 * written once and outlast the year. The signals connected in `enter_tree` feed both, through
 * `_add` and `note_first`. Reports of monks and boys are first gathered per frame and then
 * compared with the last known count, so only a rise is noted. When a year passes, the counters
 * are summed up, announced and set back to 0. `snapshot` and `restore` carry counters, firsts and
 * the comparison baselines through a save.
 */
#include "systems/progression/year_book.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/event_bus.hpp"
#include "services/building_info.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/save/save_game.hpp"

namespace jv {

using TS = TranslationServer;

// An id missing here is ignored by `note_first` and dropped by `restore`. The order is also the
// order of "firsts" in a summary, whatever the dates. Each id needs a text under "FIRST_" plus its
// upper-case form, so "sermon_hall" is looked up as "FIRST_SERMON_HALL".
const std::vector<String> YearBook::FIRSTS = {"sala",    "kuti",  "monk",  "boy",  "festival", "festival_ready",
                                              "sermon",  "rains", "merit_procession", "funeral", "sermon_hall",
                                              "children"};
const std::vector<String> YearBook::SALAS = {"sala_small", "sala_kanparian", "sala_suat"};
// These keys start each year at 0, appear in the summary and are accepted from a save. A key
// passed to `_add` but not listed here would reach none of these and would vanish at the next
// reset.
const std::vector<String> YearBook::COUNTERS = {"monks_joined", "visits",    "alms_mornings", "festivals",
                                                "festivals_ready", "funerals", "buildings",   "quests"};

namespace {

bool listed(const std::vector<String>& list, const String& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

String upper(String s) {
    // The cast is needed because `toupper` is undefined for negative values, which a plain `char`
    // can hold for bytes above 127.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int clock_year() { return game_clock() ? game_clock()->year : 1; }
int clock_day() { return game_clock() ? game_clock()->total_days : 0; }

// A whole number that fits an int, or nothing.
bool whole_int(const Variant& v, int64_t& out) {
    if (!v.is_whole()) return false;
    const double f = v.as_float();
    // The bounds lie inside the range of a 32-bit int (about 2.147e9), so callers may narrow the
    // result. On failure `out` is left untouched.
    if (f < -2e9 || f > 2e9) return false;
    out = v.as_int();
    return true;
}

}  // namespace

YearBook::YearBook() : Node(NODE_NAME) {
    add_to_group(SavedSection::GROUP);
    _reset_counts();
}
YearBook::~YearBook() = default;

void YearBook::_reset_counts() {
    counts = Dictionary();
    for (const String& k : COUNTERS) counts.set(k, int64_t(0));
}

void YearBook::_add(const String& key, int64_t n) { counts.set(key, counts.get_int(key) + n); }

// The first call for an id wins; later calls return before the date could be overwritten.
void YearBook::note_first(const String& id) {
    if (firsts.has(id) || !listed(FIRSTS, id)) return;
    firsts.set(id, Dictionary{{"year", int64_t(clock_year())}, {"day", int64_t(clock_day())}});
    // The first is already stored at this point, so one noted during a load is kept but not
    // announced.
    if (SaveGame::loading()) return;
    if (EventBus* b = bus())
        b->notify(TS::format(TS::tr("FIRST_NOTE"), {{"what", TS::tr(String("FIRST_") + upper(id))}}), EventBus::BOOK_FIRST);
}

int YearBook::_boys_now() const {
    // The cast yields null both for a missing node and for one of another type; either way the
    // count is 0.
    const auto* boys = dynamic_cast<const TempleBoys*>(get_node(temple_boys_path));
    return boys ? int(boys->boys.size()) : 0;
}

// `year` only selects the firsts. The counters, monks and boys are the values at the moment of the
// call, so a closed year must be summed up before its counters are reset.
Dictionary YearBook::summary(int year) const {
    Dictionary s{{"year", int64_t(year)}, {"monks", int64_t(resources() ? resources()->monk_count : 0)}};
    for (const String& k : COUNTERS) s.set(k, counts.get_int(k));
    s.set("boys", int64_t(_boys_now()));
    Array of_year;
    for (const String& id : FIRSTS) {
        const Variant* rec = firsts.find(id);
        if (rec && rec->is_dict() && rec->as_dict().get_int("year") == year) of_year.push_back(id);
    }
    s.set("firsts", of_year);
    return s;
}

// ---------------------------------------------------------------------------------------------
// What it hears

void YearBook::_building_completed(const String& id) {
    const Dictionary def = building_definition_or_empty(id);
    // `rfind` with position 0 is a prefix test: it matches only ids that begin with "tree_". Trees
    // and paintable things stay out of the "buildings" counter, but the firsts below are checked
    // regardless.
    const bool tree = def.get_string("group") == "trees" || id.rfind("tree_", 0) == 0;
    if (!def.get_bool("paintable") && !tree) _add("buildings");
    if (listed(SALAS, id)) note_first("sala");
    if (id == "kuti") note_first("kuti");
    if (id == "sala_kanparian") note_first("sermon_hall");
}

// A baseline of -1 means no count is known yet, so the first report only sets it. Reports of 5, 7,
// 6 and 8 add 0, 2, 0 and 2: a fall adds nothing but lowers the baseline for the next rise.
void YearBook::_monks_reported(int count) {
    if (_last_monks >= 0 && count > _last_monks) {
        _add("monks_joined", count - _last_monks);
        note_first("monk");
    }
    _last_monks = count;
}

void YearBook::_boys_reported(int count) {
    if (_last_boys >= 0 && count > _last_boys) note_first("boy");
    _last_boys = count;
}

// `pending` is both the latest count and the mark that a call is queued, with -1 meaning none.
// Reports of 3, 4 and 5 in one frame queue one call, which judges 5. It must be a member, since
// the deferred call still refers to it after this method has returned.
void YearBook::_report_later(int& pending, int count, void (YearBook::*judge)(int)) {
    // The roster and the boys report every step of a change (the start's boys one by one): what a
    // frame reported is judged once, at its end, as one report.
    const bool queued = pending >= 0;
    // Clamped at 0 because a negative count would read as "nothing queued".
    pending = std::max(count, 0);
    if (queued) return;
    call_deferred([this, &pending, judge] {
        const int n = pending;
        // Cleared before judging, so a report made while `judge` runs queues a call of its own.
        pending = -1;
        // Below 0 when `restore` cleared the pending report after the call was queued; nothing is
        // judged then.
        if (n >= 0) (this->*judge)(n);
    });
}

void YearBook::_festival_began() {
    _add("festivals");
    note_first("festival");
    // The festival system sets the day's readiness while the day's signal runs: look once it has.
    call_deferred([this] { _festival_ready_check(); });
}

void YearBook::_festival_ready_check() {
    const GameClock* c = game_clock();
    if (!c || c->festival_ready < READY) return;
    _add("festivals_ready");
    note_first("festival_ready");
}

void YearBook::_month_began() {
    const GameClock* c = game_clock();
    const String rains = BalanceKeys::section("time").get_string("rains_season");
    // Tried at each month's start, so it also catches a game that begins in the middle of the
    // rains; `note_first` ignores the repeats.
    if (c && !rains.empty() && c->season() == rains) note_first("rains");
}

void YearBook::_milestone(const String& kind) {
    if (kind == "funeral_done") {
        _add("funerals");
        note_first("funeral");
    } else if (kind == "sermon") {
        note_first("sermon");
    } else if (kind == "merit_procession") {
        note_first("merit_procession");
    } else if (kind == "children_play") {
        note_first("children");
    }
}

void YearBook::_new_year(int year) {
    // The signal carries the year that begins: on 5, the book closes year 4. The summary is taken
    // before `_reset_counts`, which would otherwise leave only zeros to announce. The firsts are
    // not reset.
    const Dictionary s = summary(year - 1);
    if (EventBus* b = bus()) {
        const String line = TS::format(TS::tr("YEAR_BOOK_LINE"), {{"year", s.get("year")},
                                                                  {"monks", s.get("monks")},
                                                                  {"visits", s.get("visits")},
                                                                  {"festivals", s.get("festivals")},
                                                                  {"buildings", s.get("buildings")}});
        b->book_written.emit(line, EventBus::BOOK_FIRST);
        b->year_ended.emit(s);
    }
    _reset_counts();
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary YearBook::snapshot() const {
    // Deep copies, so that counting on after the snapshot cannot change what is being saved.
    return Dictionary{{"counts", counts.duplicate(true)},
                      {"firsts", firsts.duplicate(true)},
                      {"_alms_day", int64_t(_alms_day)},
                      {"_last_monks", int64_t(_last_monks)},
                      {"_last_boys", int64_t(_last_boys)}};
}

// The book is emptied first and then filled with the entries that pass their checks. A bad entry
// costs only itself, with a warning, and a missing record leaves a new book without one.
void YearBook::restore(const Variant& saved) {
    _reset_counts();
    firsts = Dictionary();
    _alms_day = _last_monks = _last_boys = -1;
    // Reports made before the saved baselines came back are the rebuilding's, not the game's.
    _pending_monks = _pending_boys = -1;
    if (saved.is_nil()) return;
    if (!saved.is_dict()) {
        log_warning("YearBook: the saved year book is not a record; a new book is begun");
        return;
    }
    const Dictionary d = saved.as_dict();
    const Variant& c = d.get("counts");
    if (c.is_dict()) {
        for (auto [k, v] : c.as_dict()) {
            const String key = k.is_string() ? k.as_string() : k.to_string();
            if (!k.is_string() || !listed(COUNTERS, key)) {
                log_warning("YearBook: the saved counter \"%s\" is not one the book keeps; dropped", key.c_str());
                continue;
            }
            int64_t n = 0;
            if (!whole_int(v, n)) {
                log_warning("YearBook: the saved counter \"%s\" is not a whole number; it starts at 0", key.c_str());
                continue;
            }
            if (n < 0) {
                log_warning("YearBook: the saved counter \"%s\" is %lld, below 0; using 0", key.c_str(), (long long)n);
                n = 0;
            }
            counts.set(key, n);
        }
    } else if (!c.is_nil()) {
        log_warning("YearBook: the saved counters are not a record; the year counts from 0");
    }
    const Variant& f = d.get("firsts");
    if (f.is_dict()) {
        for (auto [k, v] : f.as_dict()) {
            const String id = k.is_string() ? k.as_string() : k.to_string();
            if (!k.is_string() || !listed(FIRSTS, id)) {
                log_warning("YearBook: the saved first \"%s\" is not one the book knows; dropped", id.c_str());
                continue;
            }
            int64_t year = 0, day = 0;
            // A value that is no record is read as an empty one, so it fails the year and day
            // check below and is dropped there.
            const Dictionary rec = v.is_dict() ? v.as_dict() : Dictionary();
            if (!whole_int(rec.get("year"), year) || !whole_int(rec.get("day"), day)) {
                log_warning("YearBook: the saved first \"%s\" has no whole year and day; dropped", id.c_str());
                continue;
            }
            firsts.set(id, Dictionary{{"year", year}, {"day", day}});
        }
    } else if (!f.is_nil()) {
        log_warning("YearBook: the saved firsts are not a record; none are kept");
    }
    auto baseline = [&](const char* key, int& field) {
        const Variant& v = d.get(key);
        int64_t n = 0;
        if (v.is_nil()) return;
        if (!whole_int(v, n)) {
            log_warning("YearBook: the saved %s is not a whole number; using -1", key);
            return;
        }
        // Anything below -1 becomes -1, so a saved -7 reads as "not known". A missing key also
        // leaves the -1 set above, and the next report then sets the baseline without counting
        // newcomers.
        field = int(std::max<int64_t>(n, -1));
    };
    baseline("_alms_day", _alms_day);
    baseline("_last_monks", _last_monks);
    baseline("_last_boys", _last_boys);
}

// ---------------------------------------------------------------------------------------------
// The tree

void YearBook::enter_tree() {
    if (!get_node(temple_boys_path))
        log_warning("YearBook: no temple boys at %s; the summary counts 0 boys", temple_boys_path.c_str());
    EventBus* b = bus();
    if (!b) return;
    _links.push_back(b->building_completed.connect(this, [this](BuildingEvent e) {
        if (e.info) _building_completed(e.info->building_id());
    }));
    // Counts donations, whatever the sum: a villager who gives twice adds two visits.
    _links.push_back(b->villager_donated.connect(this, [this](const String&, double, double) { _add("visits"); }));
    _links.push_back(b->alms_set_out.connect(this, [this](MonkFigure*, Vec2i) {
        const int today = clock_day();
        // The signal can come more than once a day; three on day 12 add one alms morning.
        // `_alms_day` is saved, so loading later that day does not count the morning again.
        if (_alms_day == today) return;
        _alms_day = today;
        _add("alms_mornings");
    }));
    _links.push_back(b->monks_changed.connect(this, [this](const Dictionary& s) {
        _report_later(_pending_monks, int(s.get_int("count")), &YearBook::_monks_reported);
    }));
    _links.push_back(b->boys_changed.connect(this, [this](const Array& boys) {
        _report_later(_pending_boys, int(boys.size()), &YearBook::_boys_reported);
    }));
    _links.push_back(b->festival_day_began.connect(this, [this](const String&) { _festival_began(); }));
    _links.push_back(b->month_passed.connect(this, [this](int) { _month_began(); }));
    _links.push_back(b->quest_completed.connect(this, [this](const Dictionary&) { _add("quests"); }));
    _links.push_back(b->milestone.connect(this, [this](const String& kind) { _milestone(kind); }));
    _links.push_back(b->year_passed.connect(this, [this](int year) { _new_year(year); }));
}

void YearBook::exit_tree() {
    // The handlers capture `this`, so they are cut when the node leaves the tree. Emptying the
    // list lets `enter_tree` connect afresh without counting events twice.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
