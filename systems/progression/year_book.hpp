#pragma once
// YearBook: the node "YearBook" of the world scene that keeps the temple's yearly record: the
// year's visits, alms mornings, festivals (and those held fully ready), funerals, finished
// buildings, completed quests and newly joined monks, and the twelve "firsts", milestones told
// once a game ("the first sala is finished"). At each new year it writes one book line, announces
// the year's summary for the year-end card and starts counting afresh.
//
// It only listens: building_completed, villager_donated, alms_set_out, monks_changed, boys_changed,
// festival_day_began (the day's readiness is looked at the end of that frame, once the festival
// system has set it), month_passed, quest_completed, milestone, year_passed. It reads the temple
// boys through `temple_boys_path` (none: 0 boys).
//
// A frame's roster reports count as one, judged at its end (the start's boys come one by one).
//
// Saved as the section "YearBook", given back twice: before the world is rebuilt and once more at
// the end, so the joins and firsts that the rebuilding itself reports are written over.

#include <array>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class YearBook : public Node, public SavedSection {
public:
    static constexpr const char* NODE_NAME = "YearBook";
    // The firsts, in the order a year's summary lists them.
    static const std::vector<String> FIRSTS;
    // The buildings that count as a sala.
    static const std::vector<String> SALAS;
    // The year's counters, in the summary's order.
    static const std::vector<String> COUNTERS;
    // A festival day counts as ready from this readiness on.
    static constexpr double READY = 0.999;

    // Where the temple boys are, from this node.
    String temple_boys_path = "../TempleBoys";

    YearBook();
    ~YearBook() override;

    // ---- the saved state ----
    // This year's counters: every key of COUNTERS, whole and 0 or more.
    Dictionary counts;
    // first id -> {"year", "day"} when it was noted; never reset.
    Dictionary firsts;
    int _alms_day = -1;
    int _last_monks = -1;
    int _last_boys = -1;

    // Notes a first (told with "FIRST_NOTE"); one already noted, or not one of FIRSTS, does nothing.
    void note_first(const String& id);
    // {"year", "monks", the counters, "boys", "firsts": the ids noted in that year in FIRSTS order}.
    Dictionary summary(int year) const;
    int count(const String& key) const { return int(counts.get_int(key)); }

    // {"counts", "firsts", "_alms_day", "_last_monks", "_last_boys"}.
    Dictionary snapshot() const;
    // Takes what is sound: counters whole and 0 or more, firsts known and with a whole year and day;
    // the rest is dropped or clamped, logged. Nil or not a record: a new book.
    void restore(const Variant& saved);

    // ---- the save file's section ----
    String section_key() const override { return NODE_NAME; }
    std::vector<int> restore_steps() const override { return {4, 26}; }
    Variant save_section(const SaveLinks&) const override { return snapshot(); }
    void restore_section(const Variant& saved, const SaveLinks&) override { restore(saved); }

    void enter_tree() override;
    void exit_tree() override;

private:
    void _add(const String& key, int64_t n = 1);
    void _reset_counts();
    void _building_completed(const String& building_id);
    void _report_later(int& pending, int count, void (YearBook::*judge)(int));
    void _monks_reported(int count);
    void _boys_reported(int count);
    void _festival_began();
    void _festival_ready_check();
    void _month_began();
    void _milestone(const String& kind);
    void _new_year(int year);
    int _boys_now() const;

    // A frame's last roster and boys counts, judged at its end; -1 for none.
    int _pending_monks = -1;
    int _pending_boys = -1;
    std::vector<Connection> _links;
};

}  // namespace jv
