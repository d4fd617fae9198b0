/*
 * Looks up entries of the balance's "routines" table by kind and activity, and copies their hours
 * into keys of other balance sections. The private helpers filter the table and read its hours;
 * apply() builds on them and writes one group of keys after another, while the lookup methods hand
 * back the table's own entries. An activity with no usable entry leaves its derived keys as they
 * were. Hours are real numbers such as 6.5, and several derived keys keep just the whole part.
 */
#include "services/routines.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/log.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"

namespace jv {

const std::vector<String> Routines::WHO = {"monk", "temple_boy", "villager", "elder", "child", "temple_dog"};

namespace {

Array list_of(const Dictionary& balance, const String& who) {
    Dictionary routines = balance.get_dict("routines");
    return routines.get_array(who);
}

// [from, to] of an entry; false when "hours" is missing or holds fewer than two numbers.
bool read_hours(const Dictionary& entry, double& from, double& to) {
    const Variant& h = entry.get("hours");
    if (!h.is_array()) return false;
    Array a = h.as_array();
    // Numbers after the second are ignored, and `from` and `to` stay untouched when this check
    // fails.
    if (a.size() < 2 || !a[0].is_number() || !a[1].is_number()) return false;
    from = a[0].as_float();
    to = a[1].as_float();
    return true;
}

struct Span {
    Dictionary entry;
    double from = 0.0;
    double to = 0.0;
};

// Every entry of that kind and activity with usable hours, in table order. Entries whose hours
// cannot be read are skipped with a log line.
std::vector<Span> spans(const Dictionary& balance, const String& who, const String& activity) {
    std::vector<Span> out;
    for (const Variant& v : list_of(balance, who)) {
        if (!v.is_dict()) continue;
        Dictionary e = v.as_dict();
        if (e.get_string("activity") != activity) continue;
        Span s;
        if (!read_hours(e, s.from, s.to)) {
            log_error("Routines: %s \"%s\" entry has no [from, to] hours; skipped", who.c_str(), activity.c_str());
            continue;
        }
        s.entry = e;
        out.push_back(s);
    }
    return out;
}

// The cast drops the fraction instead of rounding, so 6.75 becomes 6.
int64_t whole(double h) { return int64_t(h); }

Array whole_pair(const Span& s) { return Array{whole(s.from), whole(s.to)}; }

// A section the derived keys must go into; made empty (with a log line) when the balance lacks it.
Dictionary required_section(Dictionary& balance, const char* name) {
    // apply() sets keys on the returned record and does not put it back, so this relies on
    // Dictionary copies sharing their contents. A value of another type under that name is
    // replaced as well.
    const Variant& v = balance.get(name);
    if (v.is_dict()) return v.as_dict();
    log_error("Routines: balance has no \"%s\" section; made an empty one", name);
    Dictionary d;
    balance.set(name, d);
    return d;
}

}  // namespace

Array Routines::entries(const String& who) {
    DataDB* db = data();
    if (!db) return Array();
    return list_of(db->balance, who);
}

Dictionary Routines::find(const String& who, const String& activity, const Dictionary* balance) {
    Array list;
    // A given balance is searched instead of the shared one. Without either, the list stays empty
    // and so does the answer.
    if (balance) {
        list = list_of(*balance, who);
    } else if (DataDB* db = data()) {
        list = list_of(db->balance, who);
    }
    // Table order decides between several matches. Hours are not checked here, so an entry that
    // spans() would skip can still be returned.
    for (const Variant& v : list)
        if (v.is_dict() && v.as_dict().get_string("activity") == activity) return v.as_dict();
    return Dictionary();
}

Array Routines::all_of(const String& who, const String& activity, const Dictionary& balance) {
    Array out;
    for (const Variant& v : list_of(balance, who))
        if (v.is_dict() && v.as_dict().get_string("activity") == activity) out.push_back(v);
    return out;
}

// Derived keys overwrite what the balance already held. Blocks that may create a section read
// their spans first, so an activity absent from the schedule does not leave an empty section
// behind.
void Routines::apply(Dictionary& balance) {
    if (!balance.get("routines").is_dict()) return;

    // Monks: the alms round and the meals.
    auto alms = spans(balance, "monk", "alms");
    if (!alms.empty()) {
        Dictionary sec = required_section(balance, "alms");
        // The start loses its fraction but the return hour keeps it: [5.5, 7.5] gives hour 5 and
        // back_by_hour 7.5.
        sec.set("hour", whole(alms[0].from));
        sec.set("back_by_hour", alms[0].to);
    }
    auto eat = spans(balance, "monk", "eat");
    if (!eat.empty()) {
        Dictionary meals = required_section(balance, "meals");
        Array hours;
        for (const Span& s : eat) hours.push_back(whole(s.from));
        meals.set("hours", hours);
        // The first meal alone sets the length, as a difference of whole hours: [6.5, 8.25] gives
        // 8 - 6 = 2.
        meals.set("hours_at_table", whole(eat[0].to) - whole(eat[0].from));
        Dictionary food = required_section(balance, "food");
        // This is the end of the last "eat" entry in table order, not the latest by the clock, so
        // the order of the entries matters.
        food.set("meal_hour", whole(eat.back().to));
    }

    // Temple boys: written only when the section exists.
    if (balance.get("temple_boys").is_dict()) {
        // Work and sleep take their first entry as one pair, while meals become a list of pairs:
        // [6, 7] and [11.5, 12.5] give [[6, 7], [11, 12]].
        Dictionary boys = balance.get_dict("temple_boys");
        auto work = spans(balance, "temple_boy", "work");
        if (!work.empty()) boys.set("work_hours", whole_pair(work[0]));
        auto boy_eat = spans(balance, "temple_boy", "eat");
        if (!boy_eat.empty()) {
            Array list;
            for (const Span& s : boy_eat) list.push_back(whole_pair(s));
            boys.set("meal_hours", list);
        }
        auto sleep = spans(balance, "temple_boy", "sleep");
        if (!sleep.empty()) boys.set("sleep_hours", whole_pair(sleep[0]));
    }

    // Villagers: visit waves, food offerings, going home.
    auto visit = spans(balance, "villager", "visit");
    if (!visit.empty()) {
        // Each entry becomes one wave, in table order; an entry without a "share" gets 1.0.
        Dictionary vil = required_section(balance, "villagers");
        Array waves;
        for (const Span& s : visit)
            waves.push_back(Dictionary{{"hours", whole_pair(s)}, {"share", s.entry.get_float("share", 1.0)}});
        vil.set("visit_waves", waves);
    }
    auto offer = spans(balance, "villager", "offer");
    if (!offer.empty()) required_section(balance, "food").set("offering_hours", whole_pair(offer[0]));
    auto go_home = spans(balance, "villager", "go_home");
    if (!go_home.empty()) required_section(balance, "villagers").set("leave_hour", whole(go_home[0].from));

    // Everyday life: written only when "life" (and the record named) exists.
    if (balance.get("life").is_dict()) {
        Dictionary life = balance.get_dict("life");
        if (life.get("leftovers").is_dict()) {
            Dictionary left = life.get_dict("leftovers");
            auto take = spans(balance, "elder", "take_home");
            if (!take.empty()) {
                // The start is cut to a whole hour but the length comes from the uncut times:
                // [11.5, 13] gives hour 11 and stay_hours 1.5.
                left.set("hour", whole(take[0].from));
                left.set("stay_hours", take[0].to - take[0].from);
            }
            auto dog_eat = spans(balance, "temple_dog", "eat");
            if (!dog_eat.empty()) left.set("dog_hours", dog_eat[0].to - dog_eat[0].from);
        }
        if (life.get("kids").is_dict()) {
            Dictionary kids = life.get_dict("kids");
            auto play = spans(balance, "child", "play");
            if (!play.empty()) {
                kids.set("hour", whole(play[0].from));
                kids.set("chance_per_day", play[0].entry.get_float("chance", 1.0));
            }
        }
        auto dog_sleep = spans(balance, "temple_dog", "sleep");
        // Unlike the temple boys' sleep, this pair keeps its fractions.
        if (!dog_sleep.empty()) life.set("dog_sleep_hours", Array{dog_sleep[0].from, dog_sleep[0].to});
    }
}

String Routines::clock_text(double hour) {
    // Rounding to whole minutes first lets a carry reach the hour: 5.995 is 359.7 minutes, becomes
    // 360 and reads 06:00.
    int64_t minutes = int64_t(std::llround(hour * 60.0));
    // Integer division rounds toward zero, so negative times need their own branch to round down.
    // For -0.25 the minutes are -15, -((15 + 59) / 60) is -1, which wraps to 23, and the minutes
    // wrap to 45, giving 23:45.
    int64_t h = minutes >= 0 ? minutes / 60 : -((-minutes + 59) / 60);
    h = ((h % 24) + 24) % 24;
    int64_t m = ((minutes % 60) + 60) % 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int(h), int(m));
    return buf;
}

String Routines::hours_text(const Dictionary& entry) {
    double from = 0.0, to = 0.0;
    const Variant& h = entry.get("hours");
    // Missing hours read as 00:00, and a single number serves as both ends, so it prints as one
    // time.
    if (h.is_array()) {
        Array a = h.as_array();
        if (a.size() >= 1) from = a.get_float(0);
        to = a.size() >= 2 ? a.get_float(1) : from;
    }
    String start = clock_text(from);
    if (std::fabs(from - to) < 1e-6) return start;
    return start + "\u2013" + clock_text(to);
}

}  // namespace jv
