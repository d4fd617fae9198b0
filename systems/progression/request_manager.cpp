/*
 * Keeps the list of open request cards and a second list of accepted cards whose people are still
 * on their way. A card enters through post, is answered or expires, and then either takes effect
 * at once or waits in the second list until the hourly step finds its time has come. Cards with a
 * handler leave their options, detail text and effect to that node; a transfer card without one
 * adds a monk here. The daily step expires cards first and then decides whether a monk asks to
 * join. Changes to the open list end in refresh, which sends the cards and the transfer status
 * over the event bus.
 */
#include "systems/progression/request_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "agents/monk_figure.hpp"
#include "agents/monk_profile.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "world/temple_area.hpp"

namespace jv {

namespace {

using TS = TranslationServer;
constexpr const char* WHO = "RequestManager";

// Day 0 without a clock, so cards can still be posted and their expiry worked out.
int today() {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days : 0;
}

// At least 1, because clock_text takes a remainder by the day's length and a zero there would be a
// division by zero.
int hours_per_day() {
    const GameClock* clock = game_clock();
    return clock ? std::max(clock->hours_per_day(), 1) : 24;
}

Dictionary transfer_settings() { return BalanceKeys::section("requests").get_dict("transfer"); }

// The three keys the daily roll cannot do without; logged once when one is missing.
bool transfer_settings_ok(const Dictionary& t) {
    // Stops at the first bad key, so the log names one key at a time and the next shows up once
    // that one is mended.
    for (const char* key : {"expire_days", "chance_per_day", "chance_step_per_day"}) {
        if (t.get(key).is_number()) continue;
        BalanceKeys::log_once(String("RequestManager: requests.transfer.") + key +
                              " is missing or not a number; no monk asks to transfer");
        return false;
    }
    return true;
}

// [from, to) of the hours a card's people come; [7, 15] unless two hours of the day are given.
std::pair<double, double> people_hours() {
    const Array h = BalanceKeys::section("walking").get_array("card_people_hours");
    const double day = hours_per_day();
    if (h.size() == 2 && h[0].is_number() && h[1].is_number()) {
        const double from = h[0].as_float(), to = h[1].as_float();
        // The end may equal the day's length, since it is exclusive, but the start must lie
        // strictly before it: an empty window or one that runs over midnight falls back to the
        // default.
        if (from >= 0.0 && from < to && to <= day) return {from, to};
    }
    BalanceKeys::log_once("RequestManager: walking.card_people_hours is not two hours of the day; using [7, 15]",
                          false);
    return {7.0, 15.0};
}

bool people_walk_in(const String& type) {
    for (const Variant& t : BalanceKeys::section("walking").get_array("card_people_types"))
        if (t.is_string() && t.as_string() == type) return true;
    return false;
}

}  // namespace

// The clock time "hh:mm" of an hour of the day (any real): rounded to the minute first, then
// wrapped into the day, so 23:59:40 reads 00:00.
String RequestManager::clock_text(double hours) {
    const int64_t day = int64_t(hours_per_day()) * 60;
    int64_t minutes = std::llround(hours * 60.0) % day;
    // The remainder keeps the sign in C++, so negative hours need one day added: in a 24-hour day
    // -0.5 gives -30 minutes, then 1410, which reads 23:30.
    if (minutes < 0) minutes += day;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int(minutes / 60), int(minutes % 60));
    return buf;
}

// The handler is held as a plain node, so the cast finds its request interface anew on each call.
// Null means there is no handler to ask, either because none was given or because it has gone;
// callers tell the two apart with orphaned().
RequestHandler* Request::handler_ops() const { return dynamic_cast<RequestHandler*>(handler.get()); }

RequestManager::RequestManager() : Node(NODE_NAME) {}
RequestManager::~RequestManager() = default;

// Adds an open card and returns it. A handler that doesn't implement RequestHandler is logged and
// left out, and the card is posted as one without a handler.
RequestRef RequestManager::post(const String& type, const String& title, const String& detail, int expire_days,
                                const Dictionary& data, Node* handler) {
    auto r = std::make_shared<Request>();
    r->id = _next_id++;
    r->type = type;
    r->title = title;
    r->detail = detail;
    // The daily step removes a card once the day reaches this number: posted on day 10 with 3
    // days, it goes in the step of day 13. Negative spans count as 0, which means the next daily
    // step.
    r->expires_day = today() + std::max(expire_days, 0);
    r->data = data;
    if (handler && !dynamic_cast<RequestHandler*>(handler)) {
        log_error("RequestManager: the card \"%s\" names %s, which answers no requests; it has no handler",
                  type.c_str(), handler->name().c_str());
        handler = nullptr;
    }
    r->handler = handler;
    // Kept apart from the pointer, so that a card whose handler has gone can still be told from
    // one that never had any.
    r->had_handler = handler != nullptr;
    _requests.push_back(r);
    if (EventBus* b = bus())
        b->book_written.emit(TS::format(TS::tr("BOOK_NEW_REQUEST"), {{"title", title}}), EventBus::BOOK_REQUEST);
    // The refresh sends the whole list, so code that posts a card needs no announcement of its
    // own.
    refresh();
    return r;
}

RequestRef RequestManager::get_request(int64_t id) const {
    for (const RequestRef& r : _requests)
        if (r->id == id) return r;
    return nullptr;
}

namespace {
// The single option of a card without a handler. It stays in the list when disabled, so the card
// can show it although answer will refuse it.
Array accept_option(bool enabled) {
    return Array{Dictionary{{"id", RequestManager::ACCEPT}, {"label", TS::tr("REQ_ACCEPT")}, {"enabled", enabled}}};
}
}  // namespace

bool RequestManager::_kuti_free() const {
    const auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    return monks && monks->has_free_kuti();
}

// The handler decides if there is one. An orphaned card gets no options at all; otherwise there is
// one accept option, which for a transfer is enabled only while a kuti is free.
Array RequestManager::options_for(const Request& request) const {
    if (RequestHandler* h = request.handler_ops()) return h->request_options(request);
    if (request.orphaned()) return Array();
    return accept_option(request.type != TRANSFER || _kuti_free());
}

bool RequestManager::can_accept(const Request& request) const {
    for (const Variant& o : options_for(request))
        if (o.as_dict().get_bool("enabled")) return true;
    return false;
}

// Removes the card from the open list and hands it back, or null if the id isn't there. The shared
// reference keeps the card alive after it has left the list.
RequestRef RequestManager::_take(int64_t id) {
    auto it = std::find_if(_requests.begin(), _requests.end(), [id](const RequestRef& r) { return r->id == id; });
    if (it == _requests.end()) return nullptr;
    RequestRef r = *it;
    _requests.erase(it);
    return r;
}

// Removes orphaned cards from both lists. No handler is told, since the one that would have been
// is gone.
void RequestManager::_drop_orphans() {
    for (std::vector<RequestRef>* list : {&_requests, &_coming}) {
        for (auto it = list->begin(); it != list->end();) {
            if (!(*it)->orphaned()) {
                ++it;
                continue;
            }
            log_warning("RequestManager: the card %lld (%s) lost its handler; it is dropped",
                        static_cast<long long>((*it)->id), (*it)->type.c_str());
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
            // steps forward only past cards it keeps.
            it = list->erase(it);
        }
    }
}

// Carries out an accepted card that has already left its list. The orphan case matters for cards
// that waited in the second list, whose handler may have gone since the answer. Any other type
// without a handler has no effect.
void RequestManager::_fulfil(const RequestRef& r, const String& option) {
    if (RequestHandler* h = r->handler_ops()) {
        h->request_fulfil(*r, option);
    } else if (r->orphaned()) {
        log_warning("RequestManager: the card %lld (%s) lost its handler; it is dropped",
                    static_cast<long long>(r->id), r->type.c_str());
    } else if (r->type == TRANSFER) {
        _add_transfer_monk(*r);
    }
}

// Decides whether an accepted card must wait for the hours in which people walk. Returns true once
// it has queued the card; on false the caller fulfils it at once, which is also what happens
// without a clock.
bool RequestManager::_comes_later(const RequestRef& r, const String& option) {
    if (!people_walk_in(r->type)) return false;
    const GameClock* clock = game_clock();
    if (!clock) return false;
    const auto [from, to] = people_hours();
    const double now = clock->time_of_day();
    if (from <= now && now < to) return false;
    // Before the window opens they set out today, after it closes tomorrow. With the window [7,
    // 15) and a 24-hour day, an answer at 16:30 on day 4 gives day 5 and hour 5 × 24 + 7 = 127;
    // one at 5:00 gives 4 × 24 + 7 = 103.
    const int day = now < from ? clock->total_days : clock->total_days + 1;
    const double sets_out = double(day) * hours_per_day() + from;
    // Both values live in the card's data, so they are saved with it and hourly_step can finish
    // the chosen option after a load.
    r->data.set("comes_at", sets_out);
    r->data.set("option", option);
    _coming.push_back(r);
    // The time told is the arrival, the start hour plus the length of the walk, while the stored
    // hour is when they set out.
    if (EventBus* b = bus())
        b->notify(TS::format(TS::tr("NOTIFY_COMING_AT"),
                             {{"title", r->title}, {"time", clock_text(from + TempleArea::trip_hours())}}),
                  EventBus::BOOK_REQUEST);
    return true;
}

// Answers an open card. An empty option declines it; any other must match an option that is
// enabled now. An unknown card, or an option that is unknown or disabled, changes nothing and
// leaves the card open.
void RequestManager::answer(int64_t id, const String& option_id) {
    RequestRef r = get_request(id);
    if (!r) return;
    if (r->orphaned()) {
        _drop_orphans();
        refresh();
        return;
    }
    if (option_id.empty()) {
        // The card leaves the list before its handler is called, so a handler that looks at the
        // open cards or posts a new one no longer finds this one. The flag true marks a decline by
        // the player; expiry passes false.
        _take(id);
        if (RequestHandler* h = r->handler_ops()) h->request_dropped(*r, true);
        refresh();
        return;
    }
    // The options are asked for afresh rather than read from the last list sent, since a kuti may
    // have been filled in the meantime.
    for (const Variant& v : options_for(*r)) {
        const Dictionary o = v.as_dict();
        if (o.get_string("id") != option_id || !o.get_bool("enabled")) continue;
        _take(id);
        if (!_comes_later(r, option_id)) _fulfil(r, option_id);
        refresh();
        return;
    }
}

// Counts cards on their way as well, so an accepted transfer still blocks the next one until the
// monk has arrived.
bool RequestManager::has_type(const String& type) const {
    auto same = [&type](const RequestRef& r) { return r->type == type; };
    return std::any_of(_requests.begin(), _requests.end(), same) || std::any_of(_coming.begin(), _coming.end(), same);
}

// ---------------------------------------------------------------------------------------------
// Transfers

bool RequestManager::_transfer_open() const { return has_type(TRANSFER); }

// The first obstacle in this order is the one reported: a transfer already under way, the rains,
// no free kuti. The daily roll runs only on "wait".
String RequestManager::transfer_status() const {
    if (_transfer_open()) return "card";
    if (transfer_settings().get_bool("none_in_rains") && MonkManager::in_rains()) return "rains";
    const auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    if (!monks || !monks->has_free_kuti()) return "no_kuti";
    return "wait";
}

// Grows with each day waited and is capped at 1 before the era factor, so from the second era on
// the factor itself is the ceiling. With 0.1 a day, a step of 0.05 and 3 days waited it is 0.25; a
// factor of 0.5 makes that 0.125.
double RequestManager::transfer_chance() const {
    const Dictionary t = transfer_settings();
    double chance = t.get_float("chance_per_day") + t.get_float("chance_step_per_day") * _transfer_wait_days;
    chance = std::min(chance, 1.0);
    const auto* goals = dynamic_cast<EraGoals*>(parent() ? parent()->get_node(EraGoals::NODE_NAME) : nullptr);
    if (goals && goals->era >= 2)
        chance *= BalanceKeys::real(BalanceKeys::section("era2"), WHO, "era2", "transfer_factor", 1.0);
    return chance;
}

// True in the last days of the month before the rains begin to matter only by the configured
// season: this month must belong to the rains season, no such monk may have been offered this
// year, no transfer may be open and a kuti must be free.
bool RequestManager::rains_monk_due() const {
    const Dictionary rains = transfer_settings().get_dict("rains_monk");
    const GameClock* clock = game_clock();
    if (rains.empty() || !clock || _rains_monk_year == clock->year || _transfer_open()) return false;
    const auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    if (!monks || !monks->has_free_kuti()) return false;
    const Dictionary time = BalanceKeys::section("time");
    const Array seasons = time.get_array("seasons");
    if (seasons.empty()) return false;
    if (seasons[size_t(clock->month) % seasons.size()].as_string(String()) != time.get_string("rains_season"))
        return false;
    const int before = BalanceKeys::whole(rains, WHO, "requests.transfer.rains_monk", "days_before", 5, false);
    // With a 30-day month and 5 days before, day 26 passes (30 - 26 = 4) and day 25 does not (30 -
    // 25 = 5).
    return clock->days_per_month() - clock->day_of_month < before;
}

// Builds the card both kinds of monk share. The name and profile go into the data, where
// _add_transfer_monk reads them on acceptance; extra is set last and so wins over an equal key.
RequestRef RequestManager::_post_monk(const String& title_key, const String& detail_key, Dictionary profile,
                                      const Dictionary& extra,
                                      const std::vector<std::pair<String, Variant>>& detail_values) {
    auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    String name = MonkProfile::display_name(profile);
    if (name.empty())
        name = TS::format(TS::tr("MONK_DEFAULT_NAME"), {{"n", int64_t(monks ? monks->monks.size() + 1 : 1)}});
    const String title = TS::format(TS::tr(title_key), {{"name", name}});
    const String who = TS::format(TS::tr("REQ_TRANSFER_WHO"),
                                  {{"pansa", profile.get("pansa")}, {"traits", MonkProfile::trait_names(profile)}});
    const String detail = who + "\n" + TS::format(TS::tr(detail_key), detail_values);
    Dictionary data{{"name", name}, {"profile", profile}};
    for (auto [k, v] : extra) data.set(k, v);
    const int expire = BalanceKeys::whole(transfer_settings(), WHO, "requests.transfer", "expire_days", 3);
    return post(TRANSFER, title, detail, expire, data);
}

RequestRef RequestManager::offer_transfer() {
    auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    if (!monks || !monks->has_free_kuti()) return nullptr;
    // Names on open cards and on monks still walking are handed to the roll as taken, because
    // those monks are not yet among the manager's own.
    std::vector<String> taken;
    for (const std::vector<RequestRef>* list : {&_requests, &_coming})
        for (const RequestRef& r : *list)
            if (r->type == TRANSFER)
                taken.push_back(r->data.get_dict("profile").get_dict("chaya").get_string("chaya_th"));
    return _post_monk("REQ_TRANSFER_TITLE", "REQ_TRANSFER_DETAIL", monks->roll_profile(taken), Dictionary(), {});
}

RequestRef RequestManager::offer_rains_monk() {
    auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    const auto* vm = dynamic_cast<VillageManager*>(parent() ? parent()->get_node(VillageManager::NODE_NAME) : nullptr);
    const GameClock* clock = game_clock();
    if (!monks || !monks->has_free_kuti() || !vm || vm->villages.empty()) return nullptr;
    // Marked before the card is posted, so the year counts as used even if the player declines or
    // lets it expire.
    _rains_monk_year = clock ? clock->year : 0;
    Dictionary profile = monks->roll_profile();
    profile.set("pansa", 0);
    const VillageRef v = vm->villages[size_t(_rng.pick_index(vm->villages.size()))];
    const DataDB* db = data();
    // The village id is kept in the data so that, on acceptance, the monk's figure sets out from
    // the village the card named.
    return _post_monk("REQ_RAINS_MONK_TITLE", "REQ_RAINS_MONK_DETAIL", profile, Dictionary{{"village", v->id}},
                      {{"village", db ? db->village_name(v->data) : v->id}});
}

void RequestManager::_add_transfer_monk(const Request& r) {
    auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    if (!monks) return;
    const MonkRef m = monks->add_monk(r.data.get_string("name"), r.data.get_dict("profile"));
    if (!m) return;
    const auto* vm = dynamic_cast<VillageManager*>(parent() ? parent()->get_node(VillageManager::NODE_NAME) : nullptr);
    if (MonkFigure* fig = m->figure.get(); fig && vm && !vm->villages.empty()) {
        // An ordinary transfer carries no village, so one is picked at random; the same happens
        // when the saved village can't be found.
        VillageRef from = vm->get_village(r.data.get_string("village"));
        if (!from) from = vm->villages[size_t(_rng.pick_index(vm->villages.size()))];
        fig->arrive_from(from->cell);
    }
    if (EventBus* b = bus())
        b->notify(TS::format(TS::tr("NOTIFY_MONK_ARRIVES"), {{"name", m->display_name}}), EventBus::BOOK_MONK);
}

// ---------------------------------------------------------------------------------------------
// The day and the hour

void RequestManager::daily_step() {
    _drop_orphans();
    const int day = today();
    std::vector<RequestRef> gone;
    for (auto it = _requests.begin(); it != _requests.end();) {
        if (day >= (*it)->expires_day) {
            gone.push_back(*it);
            it = _requests.erase(it);
        } else {
            ++it;
        }
    }
    // Handlers are told only after the loop is done, since a handler that posts a card would
    // change the list while it is being walked.
    for (const RequestRef& r : gone)
        if (RequestHandler* h = r->handler_ops()) h->request_dropped(*r, false);
    // The rains monk comes first and resets the wait. Otherwise a failed roll adds a day to it,
    // and days on which no roll is made leave it as it is.
    if (rains_monk_due() && offer_rains_monk()) {
        _transfer_wait_days = 0;
    } else if (transfer_status() == "wait" && transfer_settings_ok(transfer_settings())) {
        if (_rng.randf() < transfer_chance()) {
            offer_transfer();
            _transfer_wait_days = 0;
        } else {
            ++_transfer_wait_days;
        }
    }
    refresh();
}

void RequestManager::hourly_step() {
    const GameClock* clock = game_clock();
    const double now = clock ? clock->absolute_hours() : 0.0;
    // Walks a copy, because fulfilling a card can change the list. Each card is looked up again
    // before it is erased, in case an earlier one's effect has already removed it.
    const std::vector<RequestRef> waiting = _coming;
    for (const RequestRef& r : waiting) {
        // The small margin keeps a rounding difference in the hours from delaying the card to the
        // next hourly step.
        if (r->data.get_float("comes_at") - 0.001 > now) continue;
        auto it = std::find(_coming.begin(), _coming.end(), r);
        if (it == _coming.end()) continue;
        _coming.erase(it);
        _fulfil(r, r->data.get_string("option", ACCEPT));
    }
    refresh();
}

// ---------------------------------------------------------------------------------------------
// The card list

Dictionary RequestManager::_summary(Request& r, const Array& plain, const Array& transfer) const {
    RequestHandler* h = r.handler_ops();
    // The manager's own accept option is made once per refresh.
    const Array options = h ? h->request_options(r) : r.orphaned() ? Array() : r.type == TRANSFER ? transfer : plain;
    const String detail = h ? h->request_detail(r) : r.detail;
    const int days_left = std::max(r.expires_day - today(), 0);
    const bool can_decline = !r.data.get_bool("no_decline");
    const Dictionary& last = r.shown;
    // Gives back the last summary while nothing shown has changed. The id and type are not
    // compared because the summary takes them from the card itself, and can_accept follows from
    // the options. A new field that can change by itself must join this comparison.
    if (!last.empty() && last.get_int("days_left") == days_left && last.get_bool("can_decline") == can_decline &&
        last.get_string("detail") == detail && last.get_string("title") == r.title &&
        last.get_array("options") == options)
        return last;
    bool any = false;
    for (const Variant& o : options) any |= o.as_dict().get_bool("enabled");
    r.shown = Dictionary{{"id", r.id},
                         {"type", r.type},
                         {"title", r.title},
                         {"detail", detail},
                         {"days_left", days_left},
                         {"options", options},
                         {"can_accept", any},
                         {"can_decline", can_decline}};
    return r.shown;
}

// Sends the open cards and the transfer status to the listeners. Without a bus it returns at once
// and orphans stay until a later call.
void RequestManager::refresh() {
    EventBus* b = bus();
    if (!b) return;
    _drop_orphans();
    const auto* monks = dynamic_cast<MonkManager*>(parent() ? parent()->get_node(MonkManager::NODE_NAME) : nullptr);
    const int free = monks ? monks->free_kutis() : 0;
    // Both accept options are made once, from the same count of free kutis that goes out with the
    // status, so cards and status agree.
    const Array plain = accept_option(true), transfer = accept_option(free > 0);
    // Handlers may post or answer from their calls: walk a copy.
    const std::vector<RequestRef> open = _requests;
    Array list;
    list.reserve(open.size());
    for (const RequestRef& r : open) list.push_back(_summary(*r, plain, transfer));
    b->requests_changed.emit(list);
    b->transfer_status_changed.emit(transfer_status(), free);
}

// ---------------------------------------------------------------------------------------------
// Saving

namespace {
Array cards_of(const std::vector<RequestRef>& list) {
    Array out;
    for (const RequestRef& r : list) {
        // A node pointer can't be saved, so the handler goes in by name and restore looks it up
        // again. The data is copied deeply so that later changes to the card don't reach the
        // snapshot.
        const Node* h = r->handler.get();
        out.push_back(Dictionary{{"id", r->id},
                                 {"type", r->type},
                                 {"title", r->title},
                                 {"detail", r->detail},
                                 {"expires_day", r->expires_day},
                                 {"data", r->data.duplicate(true)},
                                 {"handler", h ? String(h->name()) : String()}});
    }
    return out;
}
}  // namespace

Dictionary RequestManager::snapshot() const {
    return Dictionary{{"_next_id", _next_id},
                      {"_transfer_wait_days", _transfer_wait_days},
                      {"_rains_monk_year", _rains_monk_year},
                      {"list", cards_of(_requests)},
                      {"coming", cards_of(_coming)}};
}

// Replaces both lists with the saved ones. A bad card is logged and skipped without stopping the
// rest.
void RequestManager::restore(const Dictionary& saved) {
    _requests.clear();
    _coming.clear();
    int64_t top = 0;
    // Shared by both lists, so an id may appear only once across open and coming cards.
    std::vector<int64_t> seen;
    Node* root = parent();
    auto rebuild = [&](const char* key, std::vector<RequestRef>& into) {
        for (const Variant& v : saved.get_array(key)) {
            const Dictionary d = v.as_dict();
            const Variant& id = d.get("id");
            if (!v.is_dict() || !id.is_whole() || !d.get("type").is_string()) {
                log_warning("RequestManager: a saved card without a whole id or a type is dropped");
                continue;
            }
            const int64_t n = id.as_int();
            if (std::find(seen.begin(), seen.end(), n) != seen.end()) {
                log_warning("RequestManager: the saved card %lld comes twice; the second is dropped",
                            static_cast<long long>(n));
                continue;
            }
            // A handler is a request handler among the world root's children, by its exact name.
            const String name = d.get_string("handler");
            Node* handler = nullptr;
            if (!name.empty()) {
                if (root)
                    for (Node* c : root->children())
                        if (c->name() == name && dynamic_cast<RequestHandler*>(c)) handler = c;
                if (!handler) {
                    log_warning("RequestManager: the saved card %lld names no request handler %s; it is dropped",
                                static_cast<long long>(n), name.c_str());
                    continue;
                }
            }
            seen.push_back(n);
            auto r = std::make_shared<Request>();
            r->id = n;
            r->type = d.get_string("type");
            r->title = d.get_string("title");
            r->detail = d.get_string("detail");
            const Variant& exp = d.get("expires_day");
            // The bound keeps the cast to int within range. A missing or unusable day becomes
            // today, so the card goes at the next daily step.
            r->expires_day = exp.is_whole() && std::abs(exp.as_float()) < 1e9 ? int(exp.as_int()) : today();
            r->data = d.get("data").is_dict() ? d.get_dict("data").duplicate(true) : Dictionary();
            r->handler = handler;
            r->had_handler = handler != nullptr;
            top = std::max(top, n);
            into.push_back(r);
        }
    };
    rebuild("list", _requests);
    rebuild("coming", _coming);
    auto whole = [&saved](const char* key, int64_t def) {
        const Variant& v = saved.get(key);
        return v.is_whole() && std::abs(v.as_float()) < 1e15 ? v.as_int() : def;
    };
    // Never at or below an id in use: a saved counter of 4 with a card 9 in the list gives 10.
    _next_id = std::max<int64_t>(whole("_next_id", 1), top + 1);
    _transfer_wait_days = int(std::clamp<int64_t>(whole("_transfer_wait_days", 0), 0, 100000));
    _rains_monk_year = int(std::clamp<int64_t>(whole("_rains_monk_year", 0), 0, 10000000));
    refresh();
}

void RequestManager::enter_tree() {
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { daily_step(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int) { hourly_step(); }));
        _links.push_back(
            b->request_answered.connect(this, [this](int id, const String& option) { answer(id, option); }));
        _links.push_back(b->monks_changed.connect(this, [this](const Dictionary&) { refresh(); }));
        _links.push_back(b->building_completed.connect(this, [this](BuildingEvent) { refresh(); }));
        _links.push_back(b->building_removed.connect(this, [this](BuildingEvent) { refresh(); }));
        _links.push_back(b->debug_offer_transfer_requested.connect(this, [this] { offer_transfer(); }));
    }
    // Deferred, so siblings and listeners that enter the tree after this node can be there for the
    // first list.
    call_deferred([this] { refresh(); });
}

void RequestManager::exit_tree() {
    // The connected lambdas hold this node's pointer, so they must not outlast its time in the
    // tree.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
