/*
 * Keeps timed values in one static table and combines them only when asked. Adding stamps an
 * absolute end hour taken from the current time source, and the reads go through _live, which
 * erases ended entries before anything is counted. Saved entries carry those absolute hours
 * unchanged, so they keep their meaning only if the restored clock continues the same count.
 */
#include "services/event_modifiers.hpp"

#include <algorithm>
#include <cmath>

#include "services/game_clock.hpp"
#include "services/services.hpp"

namespace jv {

namespace {
std::function<double()>& now_source() {
    static std::function<double()> fn;
    return fn;
}
}  // namespace

EventModifiers::Table& EventModifiers::_table() {
    static Table table;
    return table;
}

void EventModifiers::set_now_source(std::function<double()> now) { now_source() = std::move(now); }

double EventModifiers::_now() {
    if (now_source()) return now_source()();
    GameClock* clock = game_clock();
    return clock ? clock->absolute_hours() : 0.0;
}

std::vector<EventModifiers::Entry>* EventModifiers::_live(std::string_view key, double now) {
    auto it = _table().find(key);
    if (it == _table().end()) return nullptr;
    std::vector<Entry>& list = it->second;
    // The end is exclusive: an entry until 10 is gone at hour 10. Written as a negation, the test
    // also drops a NaN end.
    list.erase(std::remove_if(list.begin(), list.end(), [now](const Entry& e) { return !(e.until > now); }),
               list.end());
    return &list;
}

void EventModifiers::add(const String& key, double value, double hours, const String& source) {
    // One NaN or infinite value would spoil every product or sum of its key. Infinite hours are
    // accepted and never run out.
    if (!std::isfinite(value) || std::isnan(hours)) return;
    // At hour 100, a modifier of 24 hours ends at 124.
    _table()[key].push_back({value, _now() + hours, source});
}

void EventModifiers::remove(const String& source) {
    for (auto& [key, list] : _table())
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return e.source == source; }),
                   list.end());
}

double EventModifiers::factor(std::string_view key) {
    // Starts neutral, so an unknown key changes nothing; entries 1.5 and 0.8 give 1.2.
    double f = 1.0;
    if (std::vector<Entry>* list = _live(key, _now()))
        for (const Entry& e : *list) f *= e.value;
    return f;
}

double EventModifiers::amount(std::string_view key) {
    double a = 0.0;
    if (std::vector<Entry>* list = _live(key, _now()))
        for (const Entry& e : *list) a += e.value;
    return a;
}

bool EventModifiers::has(const String& source) {
    const double now = _now();
    bool found = false;
    for (auto& [key, list] : _table()) {
        // Erases inside this key's vector but keeps the map node, so both the loop and list stay
        // valid.
        _live(key, now);
        for (const Entry& e : list) found = found || e.source == source;
    }
    return found;
}

void EventModifiers::clear() { _table().clear(); }

Dictionary EventModifiers::snapshot() {
    Dictionary out;
    // Nothing is expired here, so ended entries not yet read are copied too; the first read after
    // a merge drops them.
    for (const auto& [key, list] : _table()) {
        Array entries;
        for (const Entry& e : list)
            entries.push_back(Dictionary{{"value", e.value}, {"until", e.until}, {"source", e.source}});
        out.set(key, entries);
    }
    return out;
}

void EventModifiers::merge(const Dictionary& saved) {
    for (const auto& [key, value] : saved) {
        if (!key.is_string() || !value.is_array()) continue;
        // Appends to what is there: merging the same table twice would turn a factor of 1.5 into
        // 2.25.
        std::vector<Entry>& list = _table()[key.as_string()];
        for (const Variant& v : value.as_array()) {
            Dictionary e = v.as_dict();
            const Variant& val = e.get("value");
            const Variant& until = e.get("until");
            if (!val.is_number() || !until.is_number() || !std::isfinite(val.as_float())) continue;
            list.push_back({val.as_float(), until.as_float(), e.get_string("source")});
        }
    }
}

}  // namespace jv
