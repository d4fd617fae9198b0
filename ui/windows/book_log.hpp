#pragma once
// BookLog: the temple's running log. Every notice for the player and every line a system writes for
// the book alone is entered with the game date and hour and filed under a notice category; the log
// keeps the newest `keep()` entries. The management window holds one as its `_book`, shows it in its
// "book" view with one filter button per category, and saves it with the game.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class VBoxContainer;

class BookLog {
public:
    static constexpr int BOOK_LINES = 60;
    // Width of an entry's text: the window's wrapped width less the stripe, the hour and the gaps.
    static constexpr float TEXT_WIDTH = 191.0f;
    static constexpr float HOUR_WIDTH = 34.0f;
    static constexpr float STRIPE_WIDTH = 3.0f;

    // The colour of a category (stripes and filter buttons); muted for one without a colour.
    static Color color_of(const String& category);
    // "book.lines" of the balance: 60 when missing; below 1 or not a number, 60 (logged once).
    static int keep();

    // The entries, oldest first: {"year", "season", "day", "hour", "category", "text"}.
    Array entries;
    // "" (every category) or one category; not saved.
    String filter;
    // Entries written since the book began (a view compares this: at the limit the count and the
    // newest entry may stay the same while the book changed).
    int64_t writes = 0;

    // Appends an entry stamped with the game clock and drops the oldest beyond `keep()`. An unknown
    // category files under "other".
    void write(const String& text, const String& category);
    // A deep copy of the entries.
    Array snapshot() const;
    // Replaces the entries with a checked copy of a saved list (nil or a non-list: an empty book).
    void restore(const Variant& saved);
    // Checks a saved entry; false when it is not a record with a text.
    static bool clean_entry(const Variant& saved, Dictionary& out);

    // The book view into `lines`: the filter strip, then the shown entries newest first under day
    // headings, or "BOOK_EMPTY". `pick` is called with the filter a button chose.
    void fill(VBoxContainer* lines, const std::function<void(const String&)>& pick) const;
    // The day heading of an entry in the current language.
    static String day_heading(const Dictionary& entry);
};

}  // namespace jv
