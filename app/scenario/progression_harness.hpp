#pragma once
// The scenario harness's side of progression and requests: the actions that answer request cards
// and move the era on as the player would, the record of what the player was told (notices, book
// lines and the era's announcements, one line each, in order), and the dump's "era", "requests",
// "announcements", "renown", "year_book" and "advisor" sections.

#include <vector>

#include "app/scenario/scenario_actions.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class EventBus;
class ScenarioRunner;

class ProgressionLog : public Object {
public:
    // Starts listening; lines are stamped with the run's day and the clock's hour.
    void attach(EventBus& bus, const ScenarioRunner& run);
    // "D<day> <hh>:00 <kind> <text or numbers>", kinds notice/<category>, book/<category> and the
    // era signals' names (era_petition_changed only when its state or days change).
    const Array& lines() const { return _lines; }
    // Every era summary announced, in order.
    const Array& summaries() const { return _summaries; }
    // The summary of the last year that ended ({} before one).
    const Dictionary& last_year() const { return _last_year; }

private:
    void _add(const String& kind, const String& text);

    const ScenarioRunner* _run = nullptr;
    Array _lines;
    Array _summaries;
    Dictionary _last_year;
    String _last_petition;
};

// answer {type or id, option}, petition, next_era, offer_transfer, lessons_done (the developer
// panel's debug {what} is with the rites' actions).
std::vector<ScenarioActions::Def> progression_actions();
// The dump's "era", "requests", "quests", "announcements", "renown", "year_book" and "advisor"
// sections.
void add_progression_dump(Dictionary& dump, const ScenarioRunner& run);

}  // namespace jv
