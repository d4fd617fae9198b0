/*
 * Turns calendar signals into village gift processions. On entering the tree the node reads its
 * balance section and connects to the bus; _day_passed may then offer the one-off card, while
 * _month_passed either records the roster at the rains or offers an end-of-rains card. The village
 * and the figures travel inside the card's data, so request_detail and request_fulfil read them
 * from there and not from the settings. Acceptance runs through procession, which splits the gift
 * among walkers. The recorded monks are shared by the card choice, the broadcast count and the
 * saved state.
 */
#include "systems/rites/merit_events.hpp"

#include <algorithm>
#include <cmath>

#include "agents/villager.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/settings_check.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/rites/festival_activities.hpp"

namespace jv {

namespace {

constexpr const char* WHO = "MeritEvents";

// Reads the keys of one sub-section; `ok` turns false for every key missing or not a number
// (each logged once per read).
struct KeyReader {
    Dictionary section;
    const char* name;
    // Goes from true to false and not back within one reader, so it must be read after the last
    // key of the section has been asked for.
    bool ok = true;
    bool present(const char* key) {
        const Variant& v = section.get(key);
        // An infinite or NaN number counts as missing here, so it cannot reach the gift arithmetic
        // with ok still set.
        const bool there = v.is_number() && std::isfinite(v.as_float());
        ok = ok && there;
        return there;
    }
    double real(const char* key) {
        // The value falls back to 0.0, which could also be a real setting; ok is what tells a
        // missing key from a written 0.
        present(key);
        return SettingsCheck::real(section, WHO, name, key, 0.0);
    }
    // Negative numbers of people or money count as 0.
    double amount(const char* key) { return std::max(real(key), 0.0); }
    int whole(const char* key) {
        const Variant& v = section.get(key);
        // A value that is not whole clears ok. A negative whole number leaves ok set and is left
        // to the lower bound of 0 handed to whole_at_least.
        if (!v.is_whole()) ok = false;
        return SettingsCheck::whole_at_least(section, WHO, name, key, 0, 0);
    }
};

}  // namespace

MeritEvents::MeritEvents() : Node(NODE_NAME) {}
MeritEvents::~MeritEvents() = default;

// These lookups run afresh on each call and give null when the node at the path is of another
// type, so the callers test the result before using it.
RequestManager* MeritEvents::_requests() const { return dynamic_cast<RequestManager*>(get_node(request_manager_path)); }
VillageManager* MeritEvents::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }
MonkManager* MeritEvents::_monks() const {
    return monk_manager_path.empty() ? nullptr : dynamic_cast<MonkManager*>(get_node(monk_manager_path));
}

void MeritEvents::_read_settings() {
    const Dictionary balance = data() ? data()->balance : Dictionary();
    const Dictionary me = balance.get_dict("merit_events");
    // Filled aside and stored in one go at the end. Without a data service the balance is empty,
    // the ok flags end up false and no card is offered.
    Settings s;
    KeyReader pha{me.get_dict("pha_pa"), "merit_events.pha_pa"};
    s.pha_pa_day = pha.whole("day");
    s.pha_pa_expire_days = pha.whole("expire_days");
    s.pha_pa_amount = pha.amount("amount");
    // The number of people is cut, not rounded: 12.7 becomes 12.
    s.pha_pa_people = int(pha.amount("people"));
    s.pha_pa_ok = pha.ok;

    KeyReader kathin{me.get_dict("kathin"), "merit_events.kathin"};
    s.monks_required = kathin.whole("monks_required");
    s.kathin_expire_days = kathin.whole("expire_days");
    s.decline_faith = kathin.real("decline_faith");
    const Variant& season = kathin.section.get("season");
    const Array seasons = balance.get_dict("time").get_array("seasons");
    s.rains_season = balance.get_dict("time").get_string("rains_season");
    // Starts from the shared kathin keys read so far, and a season that is not text clears it too.
    // The two checks on the season's name below log without clearing it.
    bool end_ok = kathin.ok;
    if (!season.is_string()) {
        log_error("MeritEvents: merit_events.kathin.season is missing or not a season");
        end_ok = false;
    } else {
        s.kathin_season = season.as_string();
        if (!seasons.has(season)) log_error("MeritEvents: merit_events.kathin.season '%s' is not a season of the year",
                                            s.kathin_season.c_str());
        else if (s.kathin_season == s.rains_season)
            log_error("MeritEvents: merit_events.kathin.season '%s' is the rains season itself", s.kathin_season.c_str());
    }
    if (s.rains_season.empty()) log_error("MeritEvents: time.rains_season is missing");
    s.end_ok = end_ok;
    // Each gift gets its own reader and its own ok. A missing per_faith under season_pha_pa
    // therefore blocks that card kind while the kathin can still be offered.
    auto gift = [](const Dictionary& section, const char* name) {
        KeyReader r{section, name};
        Gift g;
        g.base = r.real("base");
        g.per_faith = r.real("per_faith");
        g.people = int(r.amount("people"));
        g.ok = r.ok;
        return g;
    };
    // The kathin's own gift sits beside its shared keys.
    s.kathin = gift(kathin.section, "merit_events.kathin");
    s.season_pha_pa = gift(me.get_dict("season_pha_pa"), "merit_events.season_pha_pa");
    _settings = s;
}

// ---------------------------------------------------------------------------------------------
// Rains monks

int MeritEvents::rains_monks() const {
    // Monks are matched by identity against the present roster. One who has left drops out of the
    // count but stays in _rains_monks, so that list's size is not the number to show.
    const MonkManager* mm = _monks();
    if (!mm) return 0;
    int n = 0;
    for (const std::shared_ptr<Monk>& m : _rains_monks)
        if (std::find(mm->monks.begin(), mm->monks.end(), m) != mm->monks.end()) ++n;
    return n;
}

void MeritEvents::_broadcast() {
    // Sent on each call, whether or not the count has changed, so listeners must accept repeats.
    if (EventBus* b = bus()) b->rains_monks_changed.emit(rains_monks(), _settings.monks_required, MonkManager::in_rains());
}

// ---------------------------------------------------------------------------------------------
// Cards

String MeritEvents::_village_name(const String& id) const {
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->find_village(id) : nullptr;
    // The id itself stands in for the name when the village or the data service cannot be found.
    return v && data() ? data()->village_name(v->data) : id;
}

RequestRef MeritEvents::offer_pha_pa() {
    VillageManager* vm = _villages();
    RequestManager* rm = _requests();
    // These refusals come before _offered is set, so a day without villages or without usable
    // settings does not use up the one offer; the next day tries again.
    if (_offered || !vm || vm->villages.empty() || !rm) return nullptr;
    if (!_settings.pha_pa_ok) return nullptr;
    // Set before posting and not taken back. A card that is declined or runs out therefore is not
    // replaced, and the flag is saved with the game.
    _offered = true;
    const VillageRef v = vm->villages[size_t(rng.pick_index(vm->villages.size()))];
    const String title =
        TranslationServer::format(TranslationServer::tr("REQ_PHA_PA_TITLE"), {{"village", _village_name(v->id)}});
    return rm->post(PHA_PA, title, "", _settings.pha_pa_expire_days,
                    Dictionary{{"village_id", v->id}, {"amount", _settings.pha_pa_amount}, {"people", _settings.pha_pa_people}},
                    this);
}

// Picks the card by the rains monks still here: with 5 required, 5 give the kathin and 4 give the
// seasonal pha pa. It must run while _rains_monks still holds this year's monks, because an empty
// list counts as 0.
RequestRef MeritEvents::offer_end_of_rains() {
    VillageManager* vm = _villages();
    RequestManager* rm = _requests();
    if (!vm || vm->villages.empty() || !rm || !_settings.end_ok) return nullptr;
    const int required = _settings.monks_required;
    const int monks = rains_monks();
    const bool kathin = monks >= required;
    const Gift& g = kathin ? _settings.kathin : _settings.season_pha_pa;
    // A card kind without its gift keys is never posted as a card worth nothing.
    if (!g.ok) return nullptr;
    const double faith = resources() ? resources()->faith : 0.0;
    // The gift grows with faith and is fixed when the card is posted. Base 1000 with 10 per faith
    // at faith 42.5 gives 1425; a negative result becomes 0, and without a resources service the
    // base stands alone.
    const double amount = std::max(std::round(g.base + g.per_faith * faith), 0.0);
    const VillageRef v = vm->villages[size_t(rng.pick_index(vm->villages.size()))];
    const String title = TranslationServer::format(
        TranslationServer::tr(kathin ? "REQ_KATHIN_TITLE" : "REQ_SEASON_PHA_PA_TITLE"), {{"village", _village_name(v->id)}});
    return rm->post(kathin ? KATHIN : SEASON_PHA_PA, title, "", _settings.kathin_expire_days,
                    Dictionary{{"village_id", v->id},
                               {"amount", amount},
                               {"people", g.people},
                               {"monks", monks},
                               {"required", required}},
                    this);
}

std::vector<Villager*> MeritEvents::procession(const String& village_id, double amount, int people) {
    std::vector<Villager*> out;
    people = std::max(people, 0);
    if (people == 0) return out;
    // An equal share: 3000 among 12 people is 250 each. A walker who cannot be placed takes that
    // share out of the total, so 10 who set out bring 2500. The early return above keeps this from
    // dividing by zero.
    const double gift = std::max(amount, 0.0) / double(people);
    auto* spawner = dynamic_cast<VillagerSpawner*>(get_node(spawner_path));
    if (!spawn_walker && !spawner) {
        log_warning("MeritEvents: no villager spawner; the procession of %s stays home", village_id.c_str());
        return out;
    }
    for (int i = 0; i < people; ++i) {
        Villager* v = spawn_walker ? spawn_walker(village_id, gift) : spawner->spawn_from(village_id, nullptr, gift);
        if (v) out.push_back(v);
    }
    return out;
}

Array MeritEvents::request_options(const Request& request) {
    // The one option is enabled at all times, which is why request_fulfil can ignore the option it
    // is given.
    return Array{Dictionary{
        {"id", ACCEPT},
        {"label", TranslationServer::tr(request.type == KATHIN ? "REQ_KATHIN_ACCEPT" : "REQ_PHA_PA_ACCEPT")},
        {"enabled", true}}};
}

String MeritEvents::request_detail(const Request& request) {
    const Dictionary& d = request.data;
    // Cut to whole money for the text alone; the procession still receives the amount with its
    // fraction.
    const int64_t amount = int64_t(std::trunc(d.get_float("amount")));
    if (request.type == KATHIN)
        return TranslationServer::format(TranslationServer::tr("REQ_KATHIN_DETAIL"),
                                         {{"monks", d.get_int("monks")}, {"amount", amount}});
    if (request.type == SEASON_PHA_PA)
        return TranslationServer::format(
            TranslationServer::tr("REQ_SEASON_PHA_PA_DETAIL"),
            {{"monks", d.get_int("monks")}, {"required", d.get_int("required")}, {"amount", amount}});
    return TranslationServer::format(TranslationServer::tr("REQ_PHA_PA_DETAIL"), {{"amount", amount}});
}

void MeritEvents::request_fulfil(const Request& request, const String&) {
    const Dictionary& d = request.data;
    const String village = d.get_string("village_id");
    // Clamped while still 64 bits wide, so a huge or negative count in the card's data cannot wrap
    // when it becomes an int.
    procession(village, d.get_float("amount"), int(std::clamp<int64_t>(d.get_int("people"), 0, 10000)));
    // The pha pa tree beside the procession hall's door comes with the festival-day scenes.
    if (request.type != KATHIN) {
        if (auto* scenes = get<FestivalActivities>(activities_path))
            scenes->show_pha_pa_tree();
        else
            log_info("MeritEvents: no festival scenes; the pha pa tree is not shown");
    }
    EventBus* b = bus();
    // Without a bus the walkers have already set out; just the announcements are lost.
    if (!b) return;
    if (request.type == KATHIN) b->kathin_accepted.emit(village);
    const char* key = request.type == KATHIN ? "NOTIFY_KATHIN"
                      : request.type == SEASON_PHA_PA ? "NOTIFY_SEASON_PHA_PA"
                                                      : "NOTIFY_PHA_PA";
    b->notify(TranslationServer::format(TranslationServer::tr(key), {{"village", _village_name(village)}}),
              EventBus::BOOK_FESTIVAL);
    b->milestone.emit(MILESTONE);
}

void MeritEvents::request_dropped(const Request& request, bool) {
    // The one-off pha pa costs nothing when dropped. For the other two, declining and running out
    // cost the same, since the flag that tells them apart is not used.
    if (request.type != KATHIN && request.type != SEASON_PHA_PA) return;
    const String village = request.data.get_string("village_id");
    // The setting is passed on with its own sign, so a loss of faith has to be written as a
    // negative number.
    if (VillageManager* vm = _villages()) vm->add_faith(village, _settings.decline_faith);
    if (EventBus* b = bus())
        b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_KATHIN_DECLINED"),
                                            {{"village", _village_name(village)}}),
                  EventBus::BOOK_FESTIVAL);
}

// ---------------------------------------------------------------------------------------------
// The calendar

void MeritEvents::_day_passed() {
    const GameClock* clock = game_clock();
    // Compared with >= and not ==, so an offer that could not be made on the set day is still made
    // on a later one.
    if (!_offered && clock && _settings.pha_pa_ok && clock->total_days >= _settings.pha_pa_day) offer_pha_pa();
    _broadcast();
}

void MeritEvents::_month_passed() {
    const GameClock* clock = game_clock();
    const String season = clock ? clock->season() : String();
    // The season is an empty string when there is no clock; the test for empty keeps that from
    // matching an unset rains season.
    if (!season.empty() && season == _settings.rains_season) {
        _rains_monks.clear();
        if (const MonkManager* mm = _monks()) _rains_monks = mm->monks;
    } else if (!season.empty() && season == _settings.kathin_season) {
        // The offer comes before the clearing because it counts _rains_monks. In the other order
        // the count would be 0, and a requirement of 1 or more could not be met.
        offer_end_of_rains();
        _rains_monks.clear();
    }
    // Comes after the list has changed, so listeners hear the new count: 0 once the kathin season
    // has begun.
    _broadcast();
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary MeritEvents::snapshot() const {
    Array indexes;
    const MonkManager* mm = _monks();
    for (const std::shared_ptr<Monk>& m : _rains_monks) {
        // A monk has no id here, so his place on the roster stands for him. This holds as long as
        // the roster is loaded back in the same order.
        int64_t at = -1;
        if (mm) {
            const auto it = std::find(mm->monks.begin(), mm->monks.end(), m);
            if (it != mm->monks.end()) at = int64_t(it - mm->monks.begin());
        }
        indexes.push_back(at);
    }
    return Dictionary{{"_offered", _offered}, {"rains_monks", indexes}};
}

void MeritEvents::restore(const Dictionary& saved) {
    _offered = saved.get_bool("_offered");
    _rains_monks.clear();
    // The roster must be restored before this runs, since the saved numbers are places on it. With
    // no monk manager the list stays empty.
    const MonkManager* mm = _monks();
    for (const Variant& v : saved.get_array("rains_monks")) {
        if (!mm || !v.is_whole()) continue;
        const int64_t i = v.as_int();
        if (i >= 0 && i < int64_t(mm->monks.size())) _rains_monks.push_back(mm->monks[size_t(i)]);
    }
    _broadcast();
}

void MeritEvents::enter_tree() {
    _read_settings();
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { _day_passed(); }));
        _links.push_back(b->month_passed.connect(this, [this](int) { _month_passed(); }));
        _links.push_back(b->data_reloaded.connect(this, [this] { _read_settings(); }));
    }
    // Deferred so that neighbours entering the tree after this node can be listening when the
    // first count goes out.
    call_deferred([this] { _broadcast(); });
}

void MeritEvents::exit_tree() {
    // The connected functions hold this node's pointer, so they must be cut before it leaves.
    // Clearing the list lets a later entry connect afresh.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
