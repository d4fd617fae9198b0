/*
 * Records what the event bus announces, turns scripted steps into the signals a player's press
 * would send, and copies the progression systems' state into a dump. ProgressionLog connects to
 * the bus once and from then on gathers lines and summaries, which the dump later reads back
 * through the runner. The actions mostly emit on the bus and leave the work to whoever listens, so
 * an empty result means the request went out, not that it was granted. The dump copes with a
 * missing world or system node by leaving that system's fields out.
 */
#include "app/scenario/progression_harness.hpp"

#include <cstdio>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/node.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/resources.hpp"
#include "systems/progression/advisor.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/quests.hpp"
#include "systems/progression/renown.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/progression/year_book.hpp"

namespace jv {

// ---------------------------------------------------------------------------------------------
// What the player was told

void ProgressionLog::attach(EventBus& b, const ScenarioRunner& run) {
    // Set before the connections because _add reads the day from it. The log keeps a plain pointer
    // and owns nothing, so the runner has to outlive the signals handled here.
    _run = &run;
    // The signal carries just the text. The category is read from the bus while the handler runs,
    // so it must be set there before the notification is emitted.
    b.notification_posted.connect(this, [this, &b](const String& text) { _add("notice/" + b.notice_category, text); });
    b.book_written.connect(this, [this](const String& text, const String& cat) { _add("book/" + cat, text); });
    b.era_changed.connect(this, [this](int era) { _add("era_changed", std::to_string(era)); });
    b.era_chapter_changed.connect(
        this, [this](int era, int chapter) { _add("era_chapter_changed", std::to_string(era) + " " + std::to_string(chapter)); });
    // Only the last line is compared, so repeats in a row are dropped while a return to an earlier
    // state is logged again: A, A, B, A gives three lines. An empty state is written as "-" to
    // keep three fields, as in "2 - 0".
    b.era_petition_changed.connect(this, [this](int era, const String& state, int days) {
        const String now = std::to_string(era) + " " + (state.empty() ? String("-") : state) + " " + std::to_string(days);
        if (now == _last_petition) return;
        _last_petition = now;
        _add("era_petition_changed", now);
    });
    b.era_completed.connect(this, [this](const Dictionary& summary) {
        _summaries.push_back(summary.duplicate(true));
        _add("era_completed", std::to_string(summary.get_int("era")));
    });
    // Overwrites the previous year's summary and adds no line to the log.
    b.year_ended.connect(this, [this](const Dictionary& summary) { _last_year = summary.duplicate(true); });
}

void ProgressionLog::_add(const String& kind, const String& text) {
    const GameClock* clock = game_clock();
    char stamp[32];
    // Day 3 at hour 7 gives "D3 07:00 ". Without a runner or a clock the number falls back to 0,
    // so a line is still recorded.
    std::snprintf(stamp, sizeof stamp, "D%d %02d:00 ", _run ? _run->days_run() : 0, clock ? clock->hour : 0);
    _lines.push_back(String(stamp) + kind + " " + text);
}

// ---------------------------------------------------------------------------------------------
// The actions

namespace {

using Field = ScenarioActions::Field;

RequestManager* request_manager(ScenarioRunner& run) {
    return run.world() ? run.world()->get<RequestManager>(RequestManager::NODE_NAME) : nullptr;
}

// The open card of that id, or the first open card of that type.
String do_answer(ScenarioRunner& run, const ScenarioAction& a) {
    RequestManager* rm = request_manager(run);
    if (!rm) return "no_request_manager";
    RequestRef card;
    // The id is tried first. If no card has it and a type was given too, the search below falls
    // back to the first card of that type.
    if (a.args.has("id")) card = rm->get_request(a.args.get_int("id"));
    if (!card && a.args.has("type"))
        for (const RequestRef& r : rm->requests())
            if (r->type == a.args.get_string("type")) {
                card = r;
                break;
            }
    if (!card) return "no_such_card";
    // Answers through the bus, as a press on the card would. The option is passed on unchecked.
    bus()->request_answered.emit(int(card->id), a.args.get_string("option"));
    return {};
}

String do_petition(ScenarioRunner&, const ScenarioAction&) {
    bus()->era_petition_sent.emit();
    return {};
}

String do_next_era(ScenarioRunner&, const ScenarioAction&) {
    // Asks for the next era by the player's signal. The rites' "debug" action with "next_era"
    // emits a different one, debug_next_era_requested.
    bus()->era_next_requested.emit();
    return {};
}

String do_offer_transfer(ScenarioRunner&, const ScenarioAction&) {
    bus()->debug_offer_transfer_requested.emit();
    return {};
}

// The end of the lessons' first part, for runs with no lessons (the quests wait for it).
String do_lessons_done(ScenarioRunner&, const ScenarioAction&) {
    bus()->tutorial_part1_done.emit();
    return {};
}

}  // namespace

std::vector<ScenarioActions::Def> progression_actions() {
    // Each row is a name, its fields (name, type, whether required) and the function. "type" and
    // "id" are both optional here because ScenarioActions::check asks for at least one of them.
    return {
        {"answer", {{"type", Field::STRING, false}, {"id", Field::INT, false}, {"option", Field::STRING, true}}, do_answer},
        {"petition", {}, do_petition},
        {"next_era", {}, do_next_era},
        {"offer_transfer", {}, do_offer_transfer},
        {"lessons_done", {}, do_lessons_done},
    };
}

// ---------------------------------------------------------------------------------------------
// The dump

void add_progression_dump(Dictionary& d, const ScenarioRunner& run) {
    Node* world = run.world();
    Dictionary era;
    if (EraGoals* goals = world ? world->get<EraGoals>(EraGoals::NODE_NAME) : nullptr) {
        // Assigned before the extra keys are set, since a later assignment would replace them.
        era = goals->snapshot();
        era.set("state", goals->petition_state());
        era.set("days_left", goals->petition_days_left());
        era.set("goals", goals->goals());
        era.set("ends_by_celebration", goals->ends_by_celebration());
    }
    // Comes from the log and not from EraGoals, so it is present even when there is no world.
    era.set("summaries", run.progression().summaries());
    d.set("era", era);
    Dictionary requests;
    if (RequestManager* rm = world ? world->get<RequestManager>(RequestManager::NODE_NAME) : nullptr) {
        const Dictionary saved = rm->snapshot();
        requests.set("open", saved.get_array("list"));
        requests.set("coming", saved.get_array("coming"));
        requests.set("transfer_status", rm->transfer_status());
        requests.set("next_id", rm->next_id());
    }
    d.set("requests", requests);
    Dictionary quests;
    if (Quests* q = world ? world->get<Quests>(Quests::NODE_NAME) : nullptr) {
        // progress is asked only about a quest that exists. With none current the dump shows 0 of
        // 0.
        const auto [have, need] = q->current.empty() ? std::pair<int, int>{0, 0} : q->progress(q->current);
        quests.set("current", q->current.get_string("id"));
        quests.set("have", have);
        quests.set("need", need);
        quests.set("done", q->done_ids.duplicate(true));
        quests.set("set_aside", q->set_aside_ids.duplicate(true));
        quests.set("next_day", q->next_day);
    }
    d.set("quests", quests);
    d.set("announcements", run.progression().lines());

    Dictionary renown;
    const Resources* r = resources();
    // A missing resources service is dumped as zeros, so the section keeps its keys.
    renown.set("value", r ? r->renown : 0.0);
    renown.set("stars", r ? r->renown_stars() : 0);
    renown.set("visitor_factor", Renown::visitor_factor());
    d.set("renown", renown);
    Dictionary book;
    if (const auto* y = world ? world->get<YearBook>(YearBook::NODE_NAME) : nullptr) {
        book.set("counts", y->counts.duplicate(true));
        book.set("firsts", y->firsts.duplicate(true));
    }
    // The log's copy from the year_ended signal, kept apart from the counts of the year still
    // running.
    book.set("last_summary", run.progression().last_year());
    d.set("year_book", book);
    Dictionary advisor;
    if (const auto* a = world ? world->get<Advisor>(Advisor::NODE_NAME) : nullptr) {
        advisor.set("streaks", a->_streaks.duplicate(true));
        advisor.set("told", a->_told.duplicate(true));
    }
    d.set("advisor", advisor);
}

}  // namespace jv
