#pragma once
// EventModifiers: one program-wide table of timed modifiers by key. Events and their choices add
// entries (a value, a lifetime in game hours, a source); the systems a key concerns ask for its
// factor (the product of the live values) or its amount (their sum) whenever they compute. An
// entry lives while its end lies after the clock's running hour count; every read of a key drops
// its expired entries first, so expiry needs no timer.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class EventModifiers {
public:
    // The lifetime of a modifier that lasts until it is removed.
    static constexpr double FOREVER = 1000000000000.0;

    static void add(const String& key, double value, double hours, const String& source);
    // Drops every entry of that source under every key.
    static void remove(const String& source);
    static double factor(std::string_view key);
    static double amount(std::string_view key);
    // Whether any live entry of any key has that source.
    static bool has(const String& source);
    static void clear();

    // The whole table: key -> list of {"value", "until", "source"} (a deep copy).
    static Dictionary snapshot();
    // Adds the entries of a saved table (a load clears first); malformed entries are left out.
    static void merge(const Dictionary& saved);

    // The running hour count the table compares with; the game clock's by default (0 without
    // one). Tests may point it elsewhere; an empty function restores the default.
    static void set_now_source(std::function<double()> now);

private:
    struct Entry {
        double value = 0.0;
        double until = 0.0;
        String source;
    };
    using Table = std::map<String, std::vector<Entry>, std::less<>>;

    static Table& _table();
    static double _now();
    // The key's list with its expired entries dropped; null when the key has none.
    static std::vector<Entry>* _live(std::string_view key, double now);
};

}  // namespace jv
