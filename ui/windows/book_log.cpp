/*
 * Keeps the game's running book of events and builds the list that shows it. Each new line is
 * stamped with the game clock's date and a category, added at the end, and the oldest lines are
 * dropped once the limit is passed. A saved book is taken back entry by entry, with odd values
 * repaired and unusable entries skipped. The display walks the same list backwards, so storage
 * stays oldest first while the reader sees the newest on top. The filter only affects what is
 * shown, not what is kept.
 */
#include "ui/windows/book_log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/render/canvas.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/tip_row.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

String upper(String s) {
    // The cast matters: toupper is undefined for a negative char, which bytes above 127 can be.
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

bool known_category(const String& category) {
    const auto& all = EventBus::BOOK_CATEGORIES;
    return std::find(all.begin(), all.end(), category) != all.end();
}

Label* text_label(Control* parent, const char* name, const std::string& text, int size, Color color) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", color);
    // Labels let the mouse through, so the tooltip set on the entry's row can react over its text.
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

// A thin bar of one colour, `width` wide, as tall as its row.
class Stripe : public Control {
public:
    Stripe(Color color, float width) : Control("Stripe"), _color(color) {
        set_custom_minimum_size({width, 0});
        set_mouse_filter(MouseFilter::IGNORE);
    }

protected:
    void draw(Canvas& canvas) override { canvas.draw_rect(Rect2{{0, 0}, size()}, _color); }

private:
    Color _color;
};

}  // namespace

// A category not listed here gets the muted colour, so an unfamiliar one can still be drawn.
Color BookLog::color_of(const String& category) {
    if (category == EventBus::BOOK_FESTIVAL) return Palette::ACCENT;
    if (category == EventBus::BOOK_EVENT) return Palette::BAD;
    if (category == EventBus::BOOK_REQUEST) return Palette::FAITH;
    if (category == EventBus::BOOK_MONK) return Palette::HEAD;
    if (category == EventBus::BOOK_BUILD) return Palette::GOOD;
    if (category == EventBus::BOOK_FIRST) return Palette::TRADITION;
    return Palette::MUTED;
}

int BookLog::keep() {
    const Dictionary book = balance_section("book");
    if (!book.has("lines")) return BOOK_LINES;
    const Variant lines = book.get("lines", Variant());
    if (lines.is_number() && std::isfinite(lines.as_float()) && lines.as_float() >= 1.0)
        return int(std::min(lines.as_float(), 100000.0));
    // The limit is read on every write, so without this flag a bad setting would fill the log.
    static bool told = false;
    if (!told) {
        told = true;
        log_warning("BookLog: book.lines is below 1 or not a number; the book keeps %d lines", BOOK_LINES);
    }
    return BOOK_LINES;
}

// Without a clock the entry is dated year 1, day 1, hour 0 with an empty season, so a line can be
// written at any time.
void BookLog::write(const String& text, const String& category) {
    Dictionary entry;
    GameClock* clock = game_clock();
    entry.set("year", int64_t(clock ? std::max(1, clock->year) : 1));
    entry.set("season", clock ? clock->season() : String());
    entry.set("day", int64_t(clock ? std::max(1, clock->day_of_month) : 1));
    entry.set("hour", int64_t(clock ? std::clamp(clock->hour, 0, 23) : 0));
    // An unknown category is filed under the catch-all one; otherwise no filter button but "all"
    // would find the line.
    entry.set("category", known_category(category) ? category : String(EventBus::BOOK_OTHER));
    entry.set("text", text);
    entries.push_back(entry);
    const size_t limit = size_t(keep());
    if (entries.size() > limit) {
        // More than one line may have to go, for instance after a longer book was restored: 5
        // entries with a limit of 3 drop the first 2.
        const size_t drop = entries.size() - limit;
        Array kept;
        for (size_t i = drop; i < entries.size(); ++i) kept.push_back(entries[i]);
        entries = kept;
    }
    // Goes up on every write and restore, even when the number of entries stays the same because
    // an old line made room.
    ++writes;
}

// A deep copy, so later changes to the book do not reach the snapshot.
Array BookLog::snapshot() const { return entries.duplicate(true); }

// Only a value that is no record or has no string text is refused, and then out is left untouched.
// Every other field is brought into range instead of losing the line.
bool BookLog::clean_entry(const Variant& saved, Dictionary& out) {
    if (!saved.is_dict()) return false;
    const Dictionary d = saved.as_dict();
    const Variant text = d.get("text", Variant());
    if (!text.is_string()) return false;
    const String category = d.get("category", "").as_string("");
    const Variant season = d.get("season", Variant());
    auto whole = [&](const char* key, int64_t least, int64_t most) {
        const Variant v = d.get(key, Variant());
        // A missing, non-numeric or non-finite value becomes the lowest allowed. For the hour,
        // 30.5 is floored and clamped to 23, and -1 becomes 0.
        const double n = v.is_number() && std::isfinite(v.as_float()) ? v.as_float() : double(least);
        return int64_t(std::clamp(std::floor(n), double(least), double(most)));
    };
    out = Dictionary();
    out.set("year", whole("year", 1, 1000000));
    out.set("season", season.is_string() ? season.as_string("") : String());
    out.set("day", whole("day", 1, 1000));
    out.set("hour", whole("hour", 0, 23));
    out.set("category", known_category(category) ? category : String(EventBus::BOOK_OTHER));
    out.set("text", text.as_string(""));
    return true;
}

void BookLog::restore(const Variant& saved) {
    // The old book and filter are cleared before the saved value is looked at, so a bad save
    // leaves an empty book, not the previous game's lines. The limit is not applied here; the next
    // write trims the list.
    entries = Array();
    filter = "";
    ++writes;
    if (!saved.is_array()) {
        log_warning("BookLog: the saved book is %s; the book starts empty",
                    saved.is_nil() ? "missing" : "not a list");
        return;
    }
    const Array list = saved.as_array();
    int skipped = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Dictionary entry;
        if (clean_entry(list[i], entry))
            entries.push_back(entry);
        else
            ++skipped;
    }
    if (skipped > 0) log_warning("BookLog: %d saved entries are not records with a text; skipped", skipped);
}

String BookLog::day_heading(const Dictionary& entry) {
    const String season = entry.get("season", "").as_string("");
    // The season's stored word is turned into a translation key, "rain" becoming "SEASON_RAIN", so
    // old entries follow a change of language.
    return TranslationServer::format(tr("BOOK_DAY_HEAD"), {{"year", entry.get("year", 1)},
                                                           {"season", tr(String("SEASON_") + upper(season))},
                                                           {"day", entry.get("day", 1)}});
}

// Adds the filter buttons and the entries to the given container without clearing it first. A
// click only reports the choice through pick; the filter is not changed here.
void BookLog::fill(VBoxContainer* lines, const std::function<void(const String&)>& pick) const {
    if (!lines) return;
    // 1. The filter strip.
    auto* strip = lines->make_child<FlowContainer>("BookFilters");
    strip->add_theme_constant_override("h_separation", 2);
    strip->add_theme_constant_override("v_separation", 2);
    strip->set_mouse_filter(MouseFilter::IGNORE);
    auto add_filter = [&](const String& id, const String& label, Color color) {
        auto* b = strip->make_child<Button>("Filter_" + id, label);
        b->set_toggle_mode(true);
        b->set_focus_mode(FocusMode::NONE);
        b->add_theme_font_size_override("font_size", Fonts::CAPTION);
        for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"}) b->add_theme_color_override(k, color);
        // The "all" button stands for the empty filter, the value that lets each category through.
        const String chosen = id == "all" ? String() : id;
        b->set_pressed_no_signal(chosen == filter);
        b->pressed.connect([b, chosen, pick] {
            // A toggle button would pop up when clicked a second time; pressing it back in keeps
            // the chosen filter looking chosen. The callback is captured by value because the
            // click comes after fill has returned.
            b->set_pressed_no_signal(true);
            if (pick) pick(chosen);
        });
    };
    add_filter("all", tr("BOOK_ALL"), Palette::INK);
    for (const String& c : EventBus::BOOK_CATEGORIES) add_filter(c, tr(String("BOOK_CAT_") + upper(c)), color_of(c));
    // 2-4. The entries, newest first, under day headings.
    String last_heading;
    int shown = 0;
    // The index is tested before it is lowered, so 3 entries are visited as 2, 1, 0 and an empty
    // book ends at once without the unsigned index wrapping.
    for (size_t i = entries.size(); i-- > 0;) {
        if (!entries[i].is_dict()) continue;
        const Dictionary e = entries[i].as_dict();
        const String category = e.get("category", EventBus::BOOK_OTHER).as_string(EventBus::BOOK_OTHER);
        // Skipped before the heading is made, so a day with no matching entry leaves no empty
        // heading.
        if (!filter.empty() && category != filter) continue;
        const String heading = day_heading(e);
        // Grouping compares the heading texts of neighbouring shown entries, which works because
        // the entries are kept in the order they were written.
        if (heading != last_heading) {
            // The rule stands between days only, not above the first.
            if (shown > 0) {
                auto* rule_gap = lines->make_child<VBoxContainer>("DayRule");
                rule_gap->set_separation(6);
                rule_gap->set_mouse_filter(MouseFilter::IGNORE);
                rule_gap->add_child(Cards::rule());
            }
            Label* h = text_label(lines, "DayHead", heading, Fonts::TEXT, Palette::HEAD);
            Fonts::as_bold(h);
            last_heading = heading;
        }
        auto row = std::make_unique<TipRow>("BookEntry");
        row->set_tooltip_text(tr(String("BOOK_CAT_") + upper(category)));
        row->add_theme_stylebox_override("panel", std::make_shared<StyleBoxEmpty>());
        auto* box = row->make_child<HBoxContainer>("EntryBox");
        box->set_separation(5);
        box->set_mouse_filter(MouseFilter::IGNORE);
        box->add_child(std::make_unique<Stripe>(color_of(category), STRIPE_WIDTH));
        char hour[16];
        // Hour 7 reads "07:00". Even the longest int needs 15 characters with the ending zero, so
        // the buffer holds it.
        std::snprintf(hour, sizeof hour, "%02d:00", int(e.get("hour", 0).as_int(0)));
        Label* at = text_label(box, "Hour", hour, Fonts::CAPTION, Palette::MUTED);
        at->set_custom_minimum_size({HOUR_WIDTH, 0});
        // Keeps the hour beside the first line when a long text wraps over several.
        at->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
        Label* text = text_label(box, "Text", e.get("text", "").as_string(""), Fonts::TEXT, Palette::INK);
        text->set_autowrap(true);
        text->set_custom_minimum_size({TEXT_WIDTH, 0});
        text->set_h_size_flags(SizeFlags::EXPAND_FILL);
        lines->add_child(std::move(row));
        ++shown;
    }
    // 5. Nothing shown.
    if (shown == 0) {
        Label* empty = text_label(lines, "BookEmpty", tr("BOOK_EMPTY"), Fonts::TEXT, Palette::MUTED);
        empty->set_autowrap(true);
        empty->set_custom_minimum_size({TEXT_WIDTH + 47.0f, 0});
    }
}

}  // namespace jv
