/*
 * Watches a few conditions day by day and posts a hint once one has held for enough days in a row.
 * check runs on every day_passed and hands each condition to _hint, which keeps two records by
 * hint key: the current streak and the day the hint was last told. The settings are read before
 * the first check and again after a data reload. Both records are saved, so a load neither
 * restarts a streak nor forgets a cooldown.
 */
#include "systems/progression/advisor.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"

namespace jv {

using TS = TranslationServer;

namespace {

// A required whole number of days, or nothing (logged once): the hints that need it keep silent.
// `least` is the smallest value that makes sense; below it the value is raised, logged.
std::optional<int> days_setting(const char* section, const char* key, int least) {
    const Dictionary s = BalanceKeys::section(section);
    const String path = String(section) + "." + key;
    const Variant* v = s.find(key);
    if (!v) {
        BalanceKeys::log_once("Advisor: " + path + " is missing; its hints keep silent");
        return std::nullopt;
    }
    // The range test comes before the cast to int, so a huge value cannot overflow it.
    if (!v->is_whole() || v->as_float() > 1e6 || v->as_float() < -1e6) {
        BalanceKeys::log_once("Advisor: " + path + " is not a whole number; its hints keep silent");
        return std::nullopt;
    }
    int n = int(v->as_int());
    if (n < least) {
        BalanceKeys::log_once("Advisor: " + path + " is " + std::to_string(n) + ", below " + std::to_string(least) +
                                  "; using " + std::to_string(least),
                              false);
        n = least;
    }
    return n;
}

}  // namespace

Advisor::Advisor() : Node(NODE_NAME) { add_to_group(SavedSection::GROUP); }
Advisor::~Advisor() = default;

void Advisor::read_settings() {
    // A streak of 0 days would meet a need of 0 on a day without trouble: a need is a day at least.
    _settings.after_days = days_setting("advisor", "after_days", 1);
    _settings.unserved_after_days = days_setting("advisor", "unserved_after_days", 1);
    // A cooldown of 0 is allowed and lets a hint repeat at every check while its condition holds.
    _settings.cooldown_days = days_setting("advisor", "cooldown_days", 0);
    _settings.fade_after_unserved_days = days_setting("village_faith", "fade_after_unserved_days", 0);
}

// With a need of 3 and a cooldown of 5, trouble that starts on day 10 is told on day 12 and, if it
// lasts, again on day 17. The day told outlives the streak, so trouble that ends and returns
// within the cooldown stays silent until the cooldown is over.
void Advisor::_hint(const String& key, bool holds, const std::optional<int>& need, const String& text) {
    // Stored before any early return, so the streak keeps counting while a setting is missing or
    // the cooldown runs.
    const int64_t streak = holds ? _streaks.get_int(key) + 1 : 0;
    _streaks.set(key, streak);
    if (!holds || !need || !_settings.cooldown_days || streak < *need) return;
    const int today = game_clock() ? game_clock()->total_days : 0;
    if (const Variant* last = _told.find(key); last && today - last->as_int() < *_settings.cooldown_days) return;
    _told.set(key, int64_t(today));
    if (EventBus* b = bus()) b->notify(text, EventBus::BOOK_OTHER);
}

void Advisor::check() {
    const auto* monks = dynamic_cast<const MonkManager*>(get_node(monk_manager_path));
    if (monks)
        _hint(CALM, monks->summary().get_int("quality") == int64_t(Quality::DISTURBED), _settings.after_days,
              TS::tr("HINT_CALM"));
    const Resources* r = resources();
    // Without resources the condition does not hold, which resets the streak; a missing monk
    // roster above leaves its streak untouched.
    _hint(DEBT, r && r->merit_funds < 0.0, _settings.after_days, TS::tr("HINT_DEBT"));
    const auto* villages = dynamic_cast<const VillageManager*>(get_node(village_manager_path));
    if (!villages) return;
    const DataDB* db = data();
    for (const VillageRef& v : villages->villages) {
        const int days = villages->days_unserved(*v);
        // Two waits add up here. With fading after 3 unserved days and a need of 2, the streak
        // begins on the third unserved day and the hint comes on the fourth. A village without
        // faith has nothing to lose and gets no hint.
        const bool holds =
            _settings.fade_after_unserved_days && days >= *_settings.fade_after_unserved_days && v->faith > 0.0;
        const String text =
            holds ? TS::format(TS::tr("HINT_UNSERVED"),
                               {{"village", db ? db->village_name(v->data) : v->id}, {"days", int64_t(days)}})
                  : String();
        // The village id in the key gives each village its own streak and cooldown.
        _hint(UNSERVED + v->id, holds, _settings.unserved_after_days, text);
    }
}

Dictionary Advisor::snapshot() const {
    // Deep copies, so later checks do not change a snapshot already taken.
    return Dictionary{{"_streaks", _streaks.duplicate(true)}, {"_told", _told.duplicate(true)}};
}

void Advisor::restore(const Variant& saved) {
    // Emptied first, so whatever cannot be read below starts from nothing instead of keeping
    // values from before the load.
    _streaks = Dictionary();
    _told = Dictionary();
    if (saved.is_nil()) return;
    if (!saved.is_dict()) {
        log_warning("Advisor: the saved hints are not a record; they start afresh");
        return;
    }
    // Checks each entry by itself: one bad entry is dropped and the others are kept, and a broken
    // record of one kind does not cost the other. Only streaks are held at 0 or above.
    auto take = [](const Variant& from, Dictionary& into, const char* what, bool at_least_0) {
        if (from.is_nil()) return;
        if (!from.is_dict()) {
            log_warning("Advisor: the saved %s are not a record; they start afresh", what);
            return;
        }
        for (auto [k, v] : from.as_dict()) {
            const String key = k.is_string() ? k.as_string() : k.to_string();
            if (!k.is_string() || !v.is_whole() || v.as_float() > 1e9 || v.as_float() < -1e9) {
                log_warning("Advisor: the saved %s of \"%s\" is not a whole number; dropped", what, key.c_str());
                continue;
            }
            int64_t n = v.as_int();
            if (at_least_0 && n < 0) {
                log_warning("Advisor: the saved %s of \"%s\" is below 0; using 0", what, key.c_str());
                n = 0;
            }
            into.set(key, n);
        }
    };
    const Dictionary d = saved.as_dict();
    take(d.get("_streaks"), _streaks, "streaks", true);
    take(d.get("_told"), _told, "speaking days", false);
}

void Advisor::enter_tree() {
    // Must come before the links, since check works with the values read here.
    read_settings();
    if (!get_node(monk_manager_path))
        log_warning("Advisor: no monk roster at %s; the calm hint is off", monk_manager_path.c_str());
    if (!get_node(village_manager_path))
        log_warning("Advisor: no villages at %s; the village hints are off", village_manager_path.c_str());
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { check(); }));
        _links.push_back(b->data_reloaded.connect(this, [this] { read_settings(); }));
    }
}

void Advisor::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
