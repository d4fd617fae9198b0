/*
 * Carries ordinations from the offered card to the new monk on the roster. daily_tick posts cards,
 * an accepted card becomes an entry in `scheduled`, and hourly_tick takes a due entry out and
 * hands it to begin, unless rain holds it back. begin sends the men walking and fills `ceremony`;
 * finish makes the monks, pays and announces, then empties it again. An empty `ceremony` means
 * none is under way, and the hourly tick starts no other while it or _rain_entry is filled. New
 * cards and new ceremonies depend on ubosot() finding a consecrated, fully built hall.
 */
#include "systems/rites/ordination.hpp"

#include <algorithm>
#include <cmath>

#include "agents/festival_goer.hpp"
#include "agents/monk_figure.hpp"
#include "agents/monk_profile.hpp"
#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/events/event_system.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/festival_activities.hpp"
#include "systems/rites/rite_support.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

namespace jv {

using TS = TranslationServer;

namespace {

using rite::live;
using rite::today;
using rite::now;
using rite::hours_per_day;
using rite::fill;

constexpr const char* WHO = "Ordination";
constexpr const char* PATH = "era2.ordination";

// A notice for the player, while book below sends a line to be written down. Both do nothing
// without a bus.
void notify(const String& text, const char* category) {
    if (EventBus* b = bus()) b->notify(text, category);
}
void book(const String& text, const char* category) {
    if (EventBus* b = bus()) b->book_written.emit(text, category);
}

// rfind with position 0 looks at the start of the string alone, so "th" and "th_TH" both count.
bool thai() { return TS::language().rfind("th", 0) == 0; }

// A [least, most] pair of whole numbers; false when missing or not one (logged as an error when
// required). A reversed pair is put in order and negative counts become 0 (both logged).
bool read_range(const Dictionary& s, const char* key, int& least, int& most, const String& path) {
    // On false the two outputs keep what they held, so the caller has to heed the result;
    // read_config folds it into usable.
    const Variant& v = s.get(key);
    const Array a = v.is_array() ? v.as_array() : Array();
    if (a.size() != 2 || !a[0].is_whole() || !a[1].is_whole()) {
        BalanceKeys::log_once(String(WHO) + ": " + path + "." + key + " is missing or not a [least, most] pair");
        return false;
    }
    // Limited while still 64 bits wide, so a huge number cannot wrap when it becomes an int.
    least = int(std::clamp<int64_t>(a[0].as_int(), -1000000, 1000000));
    most = int(std::clamp<int64_t>(a[1].as_int(), -1000000, 1000000));
    // Ordering comes before the cut at 0. [4, -2] is first turned into -2 and 4, then into 0 and
    // 4, so least stays at or below most for the random draw.
    if (least > most) {
        std::swap(least, most);
        BalanceKeys::log_once(String(WHO) + ": " + path + "." + key + " is reversed; read in order", false);
    }
    if (least < 0 || most < 0) {
        least = std::max(least, 0);
        most = std::max(most, 0);
        BalanceKeys::log_once(String(WHO) + ": " + path + "." + key + " holds a negative count; 0 is used", false);
    }
    return true;
}

// A count or amount that may not be negative (logged and 0 when it is).
double not_negative(double x, const char* key, const String& path) {
    // NaN fails this comparison as well, so it ends as 0 instead of spreading into the funds.
    if (x >= 0.0) return x;
    BalanceKeys::log_once(String(WHO) + ": " + path + "." + key + " is negative; 0 is used", false);
    return 0.0;
}

}  // namespace

Ordination::Ordination() : Node(NODE_NAME) { _rng.randomize(); }
Ordination::~Ordination() = default;

// ---------------------------------------------------------------------------------------------
// Links and data

BuildingRegistry* Ordination::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
EraGoals* Ordination::_goals() const { return dynamic_cast<EraGoals*>(get_node(era_goals_path)); }
RequestManager* Ordination::_requests() const { return dynamic_cast<RequestManager*>(get_node(request_manager_path)); }
VillageManager* Ordination::_villages() const { return dynamic_cast<VillageManager*>(get_node(village_manager_path)); }
MonkManager* Ordination::_monks() const { return dynamic_cast<MonkManager*>(get_node(monk_manager_path)); }
Pathfinding* Ordination::_paths() const { return dynamic_cast<Pathfinding*>(get_node(pathfinding_path)); }
RoadMap* Ordination::_roads() const { return dynamic_cast<RoadMap*>(get_node(road_map_path)); }
Node* Ordination::_agents() const { return get_node(agents_path); }
Node* Ordination::_sibling(const char* name) const { return parent() ? parent()->get_node(name) : nullptr; }

bool Ordination::_links_ok() const {
    // The neighbours are looked up again on each call, so the node starts working once a late one
    // appears. The message is logged once, as this is asked daily.
    const bool ok = _registry() && _goals() && _requests() && _villages() && _monks() && _paths() && _roads() &&
                    _agents();
    if (!ok) BalanceKeys::log_once("Ordination: a required neighbour is missing; the node stays idle");
    return ok;
}

Dictionary Ordination::cfg() { return BalanceKeys::section("era2").get_dict("ordination"); }

String Ordination::text(const String& key) {
    const DataDB* db = data();
    // Without the data service the key itself is shown, whereas story below gives an empty string.
    return db ? db->ceremony_text(TEXT, key) : key;
}

String Ordination::story(const String& key) {
    const DataDB* db = data();
    if (!db) return {};
    // The language is chosen by the ending of the key, for instance title_th or title_en, at the
    // moment of asking.
    return db->era2_story.get_dict(APPOINT).get_string(key + (thai() ? "_th" : "_en"));
}

void Ordination::read_config() {
    const Dictionary s = cfg();
    const String path = PATH;
    Config c;
    // Turns false when upajjhaya_pansa, card_days_before_rains, the mass monks pair, leave_share
    // or permanent_per_year is missing or of the wrong kind. The other keys have fallbacks and do
    // not stop the node.
    bool whole = true;
    auto required_whole = [&](const char* key, int& out) {
        if (!s.get(key).is_whole()) {
            BalanceKeys::log_once(String(WHO) + ": " + path + "." + key + " is missing or not a whole number");
            whole = false;
            return;
        }
        out = int(std::clamp<int64_t>(s.get(key).as_int(), -1000000, 1000000));
    };
    auto real = [&](const Dictionary& d, const char* key, double fallback) {
        return BalanceKeys::real(d, WHO, PATH, key, fallback, false);
    };
    c.fee = not_negative(real(s, "upajjhaya_fee", 0.0), "upajjhaya_fee", path);
    required_whole("upajjhaya_pansa", c.pansa);
    const Dictionary mass = s.get_dict("mass");
    const String mass_path = path + ".mass";
    if (!mass.get("card_days_before_rains").is_whole()) {
        BalanceKeys::log_once(String(WHO) + ": " + mass_path + ".card_days_before_rains is missing or not a whole number");
        whole = false;
    } else {
        c.card_days = int(std::clamp<int64_t>(mass.get("card_days_before_rains").as_int(), 0, 1000000));
    }
    // The &= evaluates its right side even when whole is already false, so the range is still read
    // and its own fault logged.
    whole &= read_range(mass, "monks", c.mass_least, c.mass_most, mass_path);
    c.host_faith = BalanceKeys::real(mass, WHO, "era2.ordination.mass", "host_faith", 0.0, false);
    if (mass.get("leave_share").is_number()) {
        c.leave_share = std::clamp(mass.get_float("leave_share", 0.0), 0.0, 1.0);
    } else {
        BalanceKeys::log_once(String(WHO) + ": " + mass_path + ".leave_share is missing or not a number");
        whole = false;
    }
    c.leave_faith_per_monk = BalanceKeys::real(mass, WHO, "era2.ordination.mass", "leave_faith_per_monk", 0.0, false);
    c.funds_per_naga = not_negative(real(s, "funds_per_naga", 0.0), "funds_per_naga", path);
    whole &= read_range(s, "permanent_per_year", c.per_year_least, c.per_year_most, path);
    c.first_day = BalanceKeys::whole(s, WHO, PATH, "first_day", 1, false);
    // An accepted ordination is held tomorrow at the earliest, so 0 days would name a day whose
    // procession hour may have gone by.
    if (c.first_day < 1) {
        BalanceKeys::log_once(String(WHO) + ": " + path + ".first_day is below 1; 1 is used", false);
        c.first_day = 1;
    }
    c.appoint_again_days = std::max(0, BalanceKeys::whole(s, WHO, PATH, "appoint_again_days", 10, false));
    c.first_again_days = std::max(0, BalanceKeys::whole(s, WHO, PATH, "first_again_days", 3, false));
    c.procession_hour = BalanceKeys::whole(s, WHO, PATH, "procession_hour", 8, false);
    // hourly_tick waits until the hour reaches this number. With 24 hours, a 24 here would not be
    // reached and entries would wait for good; the fallback is also kept inside a shorter day.
    if (c.procession_hour < 0 || c.procession_hour >= hours_per_day()) {
        BalanceKeys::log_once(String(WHO) + ": " + path + ".procession_hour is no hour of the day; 8 is used", false);
        c.procession_hour = std::min(8, hours_per_day() - 1);
    }
    c.rain_chance = std::clamp(real(s, "rain_chance", 0.0), 0.0, 1.0);
    c.give_up_hours = std::max(0.0, real(s, "give_up_hours", 8.0));
    c.rounds = std::max(0, BalanceKeys::whole(s, WHO, PATH, "rounds", 3, false));
    c.ring_gap_hours = std::max(0.0, real(s, "ring_gap_hours", 0.05));
    c.ring_pace = real(s, "ring_pace", 60.0);
    c.relatives_per_naga = int(not_negative(BalanceKeys::whole(s, WHO, PATH, "relatives_per_naga", 2, false),
                                            "relatives_per_naga", path));
    c.rite_hours = std::max(0.0, real(s, "rite_hours", 2.0));
    // Stored as usable, which offer, offer_appointment and _permanent_cards test before they do
    // anything. The finished Config then replaces the old one in one step, also on a data reload.
    c.usable = whole;
    _cfg = c;
}

// ---------------------------------------------------------------------------------------------
// Queries

Building* Ordination::ubosot() const {
    // Asked again at each stage rather than remembered, because a hall can burn, flood or be
    // removed between the card and the ceremony. Callers must handle null.
    const EraGoals* goals = _goals();
    const BuildingRegistry* reg = _registry();
    if (!goals || !reg || !goals->has_flag(CONSECRATED)) return nullptr;
    for (Building* b : reg->completed_of({UBOSOT}))
        if (b->fully_built()) return b;
    return nullptr;
}

// The number of men is not looked at: too few kutis do not forbid an ordination, since finish
// sends the surplus elsewhere.
bool Ordination::can_ordain(int) const { return ubosot() != nullptr; }

std::shared_ptr<Monk> Ordination::resident_preceptor() const {
    const MonkManager* mm = _monks();
    if (!mm) return nullptr;
    // The flag is set in request_fulfil when an appointment is accepted; the first monk carrying
    // it in roster order is used.
    for (const MonkRef& m : mm->monks)
        if (m->profile.get_bool("upajjhaya")) return m;
    return nullptr;
}

double Ordination::preceptor_fee() const {
    // Two ways to pay nothing: a preceptor living here, or the one-time favour in free_fee_next,
    // which lasts until the next ordination card is accepted.
    if (resident_preceptor() || free_fee_next) return 0.0;
    return _cfg.fee;
}

double Ordination::funds_for(int n) const { return _cfg.funds_per_naga * std::max(n, 0); }

int Ordination::days_to_rains() {
    const GameClock* c = game_clock();
    // -1 stands for no clock. daily_tick asks for at least 2 days, so this value cannot bring out
    // a mass card.
    if (!c) return -1;
    const String season = BalanceKeys::section("time").get_string("rains_season");
    return c->days_until(season.empty() ? String("rains") : season, 1);
}

std::shared_ptr<Monk> Ordination::appoint_candidate() const {
    const MonkManager* mm = _monks();
    if (!mm) return nullptr;
    MonkRef best;
    int most = -1;
    for (const MonkRef& m : mm->monks) {
        const int pansa = int(m->profile.get_int("pansa", 0));
        // The <= leaves an earlier monk in place on a tie. With 10 required and monks of 8, 12, 15
        // and 15, the first of the two with 15 is chosen.
        if (pansa < _cfg.pansa || pansa <= most) continue;
        best = m;
        most = pansa;
    }
    return best;
}

int Ordination::_promised() const {
    int n = 0;
    for (const Variant& v : scheduled) n += int(v.as_dict().get_int("n", 0));
    return n;
}

int Ordination::free_places() const {
    const MonkManager* mm = _monks();
    // Kutis promised to scheduled men are already spoken for: 6 free with entries of 3 and 1
    // leaves 2. More promised than free gives 0, not a negative number.
    return std::max(0, (mm ? mm->free_kutis() : 0) - _promised());
}

bool Ordination::rains_monks_here() const {
    const MonkManager* mm = _monks();
    if (!mm) return false;
    // True while at least one monk still carries the mark that finish sets for a mass ordination
    // and end_of_rains takes away.
    for (const MonkRef& m : mm->monks)
        if (m->profile.get_bool("rains_only")) return true;
    return false;
}

String Ordination::_village_name(const String& id) const {
    const VillageManager* vm = _villages();
    const VillageRef v = vm ? vm->get_village(id) : nullptr;
    // An unknown village gives an empty name, so texts built with it simply have a gap.
    return v && data() ? data()->village_name(v->data) : String();
}

// ---------------------------------------------------------------------------------------------
// Cards

RequestRef Ordination::offer_appointment() {
    RequestManager* rm = _requests();
    // One preceptor is enough, so a resident one stops these cards. After a refusal or a lapse,
    // appoint_again_day holds the next card back.
    if (!rm || !_cfg.usable || !ubosot() || resident_preceptor() || today() < appoint_again_day ||
        rm->has_type(APPOINT))
        return nullptr;
    const MonkRef m = appoint_candidate();
    if (!m) return nullptr;
    // The card remembers the monk by display name. request_options, request_detail and
    // request_fulfil each look him up again by it, so a monk who has left is noticed.
    return rm->post(APPOINT, story("title"), "", 5, Dictionary{{"monk", m->display_name}}, this);
}

RequestRef Ordination::offer(const String& kind) {
    RequestManager* rm = _requests();
    VillageManager* vm = _villages();
    // One ordination card at a time, of whatever kind. These refusals come before the year is
    // marked or the extra men are used, so a blocked mass card can be tried again the next day.
    if (!rm || !vm || !_cfg.usable || !ubosot() || rm->has_type(TYPE) || vm->villages.empty()) return nullptr;
    const VillageRef v = vm->villages[size_t(_rng.randi_range(0, int64_t(vm->villages.size()) - 1))];
    int n = 1;
    const bool mass = kind == MASS;
    if (mass) {
        const GameClock* c = game_clock();
        // Marked when the card is offered, not when it is accepted, so a declined mass ordination
        // does not come back in the same year.
        mass_year = c ? c->year : 0;
        // The extra men are added to one mass card and then reset. A draw of 5 from a range of 3
        // to 6 with 2 extra gives 7, before the limit of MOST_MEN below.
        n = int(_rng.randi_range(_cfg.mass_least, _cfg.mass_most)) + std::max(extra_nagas_next, 0);
        extra_nagas_next = 0;
    }
    n = std::clamp(n, 1, MOST_MEN);
    const String name = _village_name(v->id);
    const String title = fill(text(mass ? "mass_title" : "permanent_title"), {{"village", name}});
    // A mass card runs out before the rains begin: 10 days ahead gives it 9 days. The lower bound
    // of 1 also covers the -1 that days_to_rains gives without a clock.
    const int life = mass ? std::max(1, days_to_rains() - 1) : 5;
    return rm->post(TYPE, title, "", life, Dictionary{{"kind", kind}, {"village", v->id}, {"n", int64_t(n)}}, this);
}

bool Ordination::vow_ordination(const String& village_id, int days) {
    if (!ubosot()) return false;
    const MonkManager* mm = _monks();
    // Unlike a card, a vow needs a kuti of its own beyond those promised: with 2 promised, 3 free
    // are enough and 2 are not.
    if (!mm || mm->free_kutis() < 1 + _promised()) return false;
    // Goes straight into the schedule for tomorrow, with no card and no fee. hourly_tick then
    // treats it like the others, and vow_days travels with it to finish.
    scheduled.push_back(Dictionary{{"day", int64_t(today() + 1)},
                                   {"village", village_id},
                                   {"n", int64_t(1)},
                                   {"kind", VOW},
                                   {"vow_days", int64_t(std::max(days, 1))}});
    return true;
}

Array Ordination::request_options(const Request& r) {
    if (r.type == APPOINT) {
        bool there = false;
        if (const MonkManager* mm = _monks())
            for (const MonkRef& m : mm->monks) there |= m->display_name == r.data.get_string("monk");
        // The yes is unavailable once the named monk has left the roster.
        return Array{Dictionary{{"id", "accept"}, {"label", story("accept")}, {"enabled", there}}};
    }
    const int d = std::max(_cfg.first_day, 1);
    const String label = d == 1 ? TS::tr("REQ_ACCEPT_TOMORROW") : fill(TS::tr("REQ_ACCEPT_IN"), {{"days", int64_t(d)}});
    // A fee the funds cannot pay now leaves the yes unavailable rather than lost.
    const double fee = preceptor_fee();
    const Resources* res = resources();
    const bool affordable = fee <= 0.0 || (res && res->can_afford(fee));
    // The option's id carries the delay: 3 days gives "in_3", which request_fulfil reads back into
    // a number.
    return Array{Dictionary{{"id", "in_" + std::to_string(d)},
                            {"label", label},
                            {"enabled", can_ordain(int(r.data.get_int("n", 1))) && affordable}}};
}

String Ordination::request_detail(const Request& r) {
    if (r.type == APPOINT) {
        const String name = r.data.get_string("monk");
        int pansa = 0;
        // The pansa is read from the monk now, not from the day the card was posted; a monk who
        // has left shows 0.
        if (const MonkManager* mm = _monks())
            for (const MonkRef& m : mm->monks)
                if (m->display_name == name) pansa = int(m->profile.get_int("pansa", 0));
        return fill(story("body"), {{"name", name}, {"pansa", int64_t(pansa)}});
    }
    const int n = int(r.data.get_int("n", 1));
    const String village = _village_name(r.data.get_string("village"));
    std::vector<String> lines;
    lines.push_back(fill(text(r.data.get_string("kind") == MASS ? "mass_body" : "permanent_body"),
                         {{"village", village}, {"n", int64_t(n)}}));
    lines.push_back(fill(text("gives"), {{"funds", int64_t(std::llround(funds_for(n)))},
                                         {"village", village},
                                         {"faith", int64_t(std::llround(_cfg.host_faith))}}));
    const int free = free_places();
    // A shortage of kutis is told to the player here and does not block the card.
    lines.push_back(free >= n ? fill(text("kuti_enough"), {{"n", int64_t(n)}})
                              : fill(text("kuti_short"), {{"free", int64_t(free)}, {"n", int64_t(n)}}));
    if (const MonkRef p = resident_preceptor())
        lines.push_back(fill(story("fee_free"), {{"name", p->display_name}}));
    else if (preceptor_fee() > 0.0)
        lines.push_back(fill(text("upajjhaya_invite"), {{"amount", int64_t(preceptor_fee())}}));
    String out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

void Ordination::request_fulfil(const Request& r, const String& option) {
    if (r.type == APPOINT) {
        // Stays empty when the option is another one or the monk has left. Both cases count as a
        // refusal and start the wait before the next appointment card.
        MonkRef m;
        if (option == "accept")
            if (const MonkManager* mm = _monks())
                for (const MonkRef& x : mm->monks)
                    if (x->display_name == r.data.get_string("monk")) m = x;
        if (!m) {
            appoint_again_day = today() + _cfg.appoint_again_days;
            return;
        }
        // This flag is the whole appointment: from now on resident_preceptor finds the monk, the
        // fee falls to 0 and offer_appointment stops.
        m->profile.set("upajjhaya", true);
        const String done = fill(story("done"), {{"name", m->display_name}});
        notify(done, EventBus::BOOK_MONK);
        book(done, EventBus::BOOK_MONK);
        return;
    }
    // Worked out again at the moment of acceptance, because the funds or the resident preceptor
    // may have changed while the card was open. Nothing is scheduled until the payment has gone
    // through.
    const double fee = preceptor_fee();
    if (fee > 0.0) {
        Resources* res = resources();
        if (!res || !res->spend_funds(fee)) {
            // The yes must not vanish: tell the player, and count the card as dropped.
            notify(fill(TS::tr("ORD_FEE_SHORT"), {{"amount", int64_t(fee)}}), EventBus::BOOK_FESTIVAL);
            request_dropped(r, false);
            return;
        }
    }
    // Cleared at the first acceptance that gets this far, even when a resident preceptor had
    // already made it free. The failed payment above returns before this line.
    free_fee_next = false;
    int d = 1;
    // The digits start at the fourth character: "in_3" gives 3. Text without a number gives 0 from
    // atoi, which max turns into tomorrow.
    if (option.rfind("in_", 0) == 0) d = std::max(1, std::atoi(option.c_str() + 3));
    scheduled.push_back(Dictionary{{"day", int64_t(today() + d)},
                                   {"village", r.data.get_string("village")},
                                   {"n", int64_t(std::clamp<int64_t>(r.data.get_int("n", 1), 1, MOST_MEN))},
                                   {"kind", r.data.get_string("kind", PERMANENT)}});
    notify(r.title + " · " + fill(text("day_in"), {{"days", int64_t(d)}}), EventBus::BOOK_FESTIVAL);
}

void Ordination::request_dropped(const Request& r, bool) {
    if (r.type == APPOINT) {
        appoint_again_day = today() + _cfg.appoint_again_days;
        return;
    }
    // The wait applies until the first man has been ordained: dropped on day 12 with 3 days to
    // wait, the next card may come on day 15. After that the yearly plan sets the pace.
    if (ordained_total == 0) first_again_day = today() + _cfg.first_again_days;
}

// ---------------------------------------------------------------------------------------------
// Ticks

void Ordination::daily_tick() {
    // Runs before the checks below, so a vow still ends on time while the hall is out of use.
    leave_vow_monks();
    if (!_links_ok() || !ubosot()) return;
    offer_appointment();
    const int day = today();
    // The three kinds are tried in this order: first card, mass, permanent. offer refuses while an
    // ordination card is open, so an earlier kind keeps the later ones back for the day.
    _first_card(day);
    const GameClock* c = game_clock();
    const int year = c ? c->year : 0;
    const int to_rains = days_to_rains();
    // At least 2 days must remain because the card lives one day less than that. With card_days at
    // 10 the window is 10 down to 2 days before the rains.
    if (mass_year != year && to_rains >= 2 && to_rains <= _cfg.card_days) offer(MASS);
    _permanent_cards(day);
}

void Ordination::_first_card(int day) {
    // While nobody has been ordained a permanent card is offered outside the yearly plan, so the
    // first ordination need not wait for a drawn day. One that is agreed, held by rain or under
    // way stops it.
    if (ordained_total > 0 || !scheduled.empty() || !ceremony.empty() || !_rain_entry.empty() ||
        day < first_again_day)
        return;
    const RequestManager* rm = _requests();
    if (rm && !rm->has_type(TYPE)) offer(PERMANENT);
}

void Ordination::_permanent_cards(int day) {
    const GameClock* c = game_clock();
    if (!c || !_cfg.usable) return;
    // The year's card days are drawn once and kept in the save. They start from today, so none
    // lies in the past: on day 40 of a 120-day year they fall between 40 and 119.
    if (permanent.get_int("year", 0) != c->year) {
        const int count = int(_rng.randi_range(_cfg.per_year_least, _cfg.per_year_most));
        Array days;
        const int from = c->day_of_year(), last = c->days_per_year() - 1;
        for (int i = 0; i < count; ++i) days.push_back(int64_t(_rng.randi_range(from, std::max(from, last))));
        permanent = Dictionary{{"year", int64_t(c->year)}, {"days", days}};
    }
    const bool waiting = ordained_total == 0 && day < first_again_day;
    const RequestManager* rm = _requests();
    if (waiting || !rm || rm->has_type(TYPE)) return;
    Array days = permanent.get_array("days");
    for (size_t i = 0; i < days.size(); ++i) {
        if (days[i].as_int() > c->day_of_year()) continue;
        // The day is struck off the plan before the offer, so it brings one card at the most. The
        // return leaves other days that are due for later ticks.
        days.erase_at(i);
        permanent.set("days", days);
        offer(PERMANENT);
        return;
    }
}

void Ordination::hourly_tick(int hour) {
    if (!scheduled.empty()) {
        // Walks over a copy because the loop removes entries, and an answer to the rain given at
        // once can add one back to `scheduled`.
        const Array copy = scheduled.duplicate(false);
        for (const Variant& v : copy) {
            Dictionary entry = v.as_dict();
            // Tested anew for each entry, so when two fall due together the first to begin makes
            // the other wait. After the set hour an entry stays due for the rest of the day and on
            // later days.
            if (entry.get_int("day", 0) > today() || hour < _cfg.procession_hour || !ceremony.empty() ||
                !_rain_entry.empty())
                continue;
            // A hall burnt or flooded for now keeps the entry waiting; with the hall or the village
            // gone for good the agreed ordination is dropped and the player told.
            if (!ubosot()) {
                bool standing = false;
                if (const BuildingRegistry* reg = _registry())
                    for (Node* n : reg->children())
                        if (auto* b = dynamic_cast<Building*>(n); b && b->building_id() == UBOSOT && live(b)) standing = true;
                if (standing && _goals() && _goals()->has_flag(CONSECRATED)) continue;
            }
            // Found by value, as its place may have shifted since the copy was made; of two equal
            // entries it does not matter which goes. It is removed before begin so that it cannot
            // be started a second time.
            for (size_t i = 0; i < scheduled.size(); ++i)
                if (scheduled[i].as_dict() == entry) {
                    scheduled.erase_at(i);
                    break;
                }
            if (!_rain_holds(entry)) begin(entry);
        }
    }
    // Comes after the schedule, and runs even when nothing is scheduled, since this is what brings
    // a ceremony to its end.
    _check_ceremony();
}

bool Ordination::_rain_holds(Dictionary& entry) {
    if (entry.get_bool("rain_rolled")) return false;
    // Marked before the roll and kept inside the entry, so a postponed ordination is not rolled
    // for rain again the next day.
    entry.set("rain_rolled", true);
    auto* events = dynamic_cast<EventSystem*>(_sibling("EventSystem"));
    if (!events || _rng.randf() >= _cfg.rain_chance) return false;
    // Must be set before the event starts: rain_answered looks here for the held entry, and the
    // answer may come while start is still running. If the event does not start, the hold is
    // undone and the ceremony goes ahead.
    _rain_entry = entry;
    const bool started = events->start(RAIN_EVENT, Dictionary{{"village_id", entry.get_string("village")}});
    if (!started) {
        _rain_entry = Dictionary();
        return false;
    }
    // Held; an answer given inside the start has already dealt with it.
    return true;
}

void Ordination::rain_answered(const String& event_id, const String& choice_id) {
    if (event_id != RAIN_EVENT || _rain_entry.empty()) return;
    Dictionary entry = _rain_entry;
    // Emptied before the entry is used, so a second answer to the same event finds nothing to act
    // on.
    _rain_entry = Dictionary();
    if (choice_id == "postpone") {
        entry.set("day", int64_t(today() + 1));
        scheduled.push_back(entry);
        return;
    }
    // An answer other than "postpone" goes on at once with inside set, so the men go straight to
    // the door instead of circling the hall.
    begin(entry, true);
}

// ---------------------------------------------------------------------------------------------
// The ceremony

FestivalGoer* Ordination::_walker(Vec2i home, const std::vector<Vec2i>& route, double start, double pace,
                                  const String& label, const String& art) {
    Pathfinding* pf = _paths();
    Node* agents = _agents();
    // No figure is made without a route or from a cell that cannot be walked on. The callers count
    // the figures they really got.
    if (!pf || !agents || home == NO_CELL || !pf->is_walkable(home) || route.empty()) return nullptr;
    auto g = std::make_unique<FestivalGoer>();
    g->setup(home, pf, int(_rng.randi_range(0, 1 << 20)));
    g->village_id = ceremony.get_string("village");
    g->route = route;
    g->start_at = start;
    // A pace of 0 leaves the figure's own speed as it is; the preceptor walks that way.
    if (pace > 0.0) g->route_speed = pace;
    g->label_key = label;
    g->art = art;
    ++_walkers_made;
    FestivalGoer* raw = g.get();
    agents->add_child(std::move(g));
    // The agents node owns the figure, so a plain pointer is returned, and only if the figure is
    // still alive after entering the tree. Callers keep weak references.
    return live(raw) ? raw : nullptr;
}

int Ordination::begin(const Dictionary& entry, bool inside) {
    // Returns how many men are walking, which can be fewer than will be ordained. The hall and the
    // village are looked up again because either may have gone since the card was accepted.
    Building* hall = ubosot();
    VillageManager* vm = _villages();
    const VillageRef village = vm ? vm->get_village(entry.get_string("village")) : nullptr;
    if (!hall || !village) {
        _drop_entry(entry);
        return 0;
    }
    const Pathfinding* pf = _paths();
    const RoadMap* roads = _roads();
    const Vec2i gate = roads ? roads->gate : NO_CELL;
    const Vec2i door = pf ? pf->entrance_for(*hall, gate) : NO_CELL;
    const int n = int(std::clamp<int64_t>(entry.get_int("n", 1), 1, MOST_MEN));
    const double t = now();
    // Filled before any figure is made, since _walker reads the village from it. "inside" counts
    // the men who have arrived, "rite_end" stays -1 until the last one does, and "give_up_at" is
    // the latest end: begun at hour 200 with 8 hours allowed, that is 208.
    ceremony = Dictionary{{"village", village->id},
                          {"n", int64_t(n)},
                          {"kind", entry.get_string("kind", PERMANENT)},
                          {"inside", int64_t(0)},
                          {"rite_end", -1.0},
                          {"give_up_at", t + _cfg.give_up_hours},
                          {"door", door}};
    if (entry.has("vow_days")) ceremony.set("vow_days", entry.get_int("vow_days", DEFAULT_VOW_DAYS));
    _nagas.clear();
    _company.clear();
    _preceptor.reset();
    _resident.reset();
    _naga_walkers = 0;
    _walkers_made = 0;
    notify(fill(text("step_procession"), {{"village", _village_name(village->id)}}), EventBus::BOOK_FESTIVAL);

    std::vector<Vec2i> route;
    if (door != NO_CELL) route = inside ? std::vector<Vec2i>{door} : FestivalActivities::ring_route(*hall, door, _cfg.rounds);
    // Without a way to the hall nobody walks, but `ceremony` stays filled; _check_ceremony
    // finishes it once give_up_at has passed.
    if (route.empty()) return 0;
    double trip = 1.0;
    if (const Variant& v = BalanceKeys::section("walking").get("trip_hours"); v.is_number()) trip = v.as_float();
    // Leaves time for the trip from the village and half an hour more: begun at hour 200 with a
    // trip of 1.5, the circling starts at 202.
    const double start = t + trip + 0.5;
    // With the rain answer there is no circling, and without this key _check_ceremony does not
    // announce any.
    if (!inside) ceremony.set("ring_at", start);

    for (int k = 0; k < n; ++k) {
        // _walkers_made spaces the line out: with a gap of 0.05 the third figure starts 0.10 after
        // the first. The relatives below go on with the same counter, so they follow behind the
        // men.
        FestivalGoer* g = _walker(village->cell, route, start + _walkers_made * _cfg.ring_gap_hours, _cfg.ring_pace,
                                  "NAGA", "naga");
        if (!g) continue;
        g->stay_hours = CANDIDATE_STAY_HOURS;
        g->stay_activity = "practice";
        g->stay_began.connect(this, [this](FestivalGoer* who) { _candidate_inside(who); });
        _nagas.emplace_back(g);
        // Counts the figures actually placed. _candidate_inside waits for this number, not for n,
        // or a man who could not be placed would hold up the rite.
        ++_naga_walkers;
    }

    std::vector<Vec2i> near;
    if (auto* fa = dynamic_cast<FestivalActivities*>(_sibling(FestivalActivities::NODE_NAME)); fa && door != NO_CELL)
        near = fa->cells_near(door);

    if (_naga_walkers > 0) {
        auto* spawner = dynamic_cast<VillagerSpawner*>(_sibling(VillagerSpawner::NODE_NAME));
        const int most = n * _cfg.relatives_per_naga;
        for (int i = 0; i < most; ++i) {
            // The spawner is asked for each relative, and its first refusal ends the group.
            // Without a spawner the relatives are made without asking.
            if (spawner && !spawner->take_one(village->id)) break;
            std::vector<Vec2i> own = route;
            FestivalGoer* g = _walker(village->cell, own, start + _walkers_made * _cfg.ring_gap_hours, _cfg.ring_pace,
                                      "CEREMONY_GOER", "");
            if (!g) continue;
            if (!near.empty()) {
                // Relatives circle with the men, then take a place near the door. Places are
                // shared in turn: with 3 cells, the fourth relative gets the first cell again.
                // With no such cells they stay where the route ends.
                g->next_leg.route = {near[size_t(i) % near.size()]};
                g->next_leg.stay_hours = _cfg.rite_hours + 1.0;
                g->next_leg.stay_activity = "gift";
            } else {
                g->stay_hours = _cfg.rite_hours + 1.0;
                g->stay_activity = "gift";
            }
            _company.emplace_back(g);
        }
    }

    // The preceptor: the resident's own figure walks from where it is, or an elder from the gate.
    const MonkRef resident = resident_preceptor();
    MonkFigure* figure = resident ? resident->figure.get() : nullptr;
    // A resident who is hidden or has no live figure cannot be seen setting out, so an elder from
    // the gate is shown in his place.
    const bool as_resident = figure && live(figure) && figure->is_visible();
    const Vec2i from = as_resident ? figure->cell() : gate;
    if (!near.empty() && from != NO_CELL) {
        FestivalGoer* p = _walker(from, {near.front()}, t, 0.0, "UPAJJHAYA",
                                  as_resident ? figure->art_name() : String("upajjhaya"));
        if (p) {
            if (as_resident) {
                // The walker takes the place of the monk's own figure, which is hidden to avoid
                // showing him twice. _resident remembers whom to show again in finish.
                figure->set_visible(false);
                _resident = resident;
            }
            // The stay is as long as the ceremony may last at the latest, so he does not leave
            // before the end.
            p->stay_hours = _cfg.give_up_hours;
            p->stay_activity = "chant";
            _preceptor = p;
            _company.emplace_back(p);
            notify(text("upajjhaya_arrives"), EventBus::BOOK_FESTIVAL);
        }
    }
    const int made = _naga_walkers;
    // With no man on the way nobody would report arriving, so the ordination is completed at once;
    // its monks are still made.
    if (made == 0) finish();
    return made;
}

void Ordination::_drop_entry(const Dictionary& entry) {
    // The hall or the village is gone: the agreed ordination cannot be held. Say so.
    const String line = fill(TS::tr("ORD_DROPPED"), {{"village", _village_name(entry.get_string("village"))}});
    notify(line, EventBus::BOOK_FESTIVAL);
    book(line, EventBus::BOOK_FESTIVAL);
}

void Ordination::_candidate_inside(FestivalGoer* g) {
    // The man is hidden, not removed, to look as if he went in; finish frees the figure.
    if (g) g->set_visible(false);
    // A figure can report its stay after the ceremony has been finished, and must not start
    // counting again.
    if (ceremony.empty()) return;
    if (Building* hall = ubosot()) hall->set_door_open(true);
    const int64_t in = ceremony.get_int("inside", 0);
    if (in == 0) {
        notify(text("step_sema"), EventBus::BOOK_FESTIVAL);
        notify(text("step_inside"), EventBus::BOOK_FESTIVAL);
    }
    ceremony.set("inside", in + 1);
    // The rite begins with the last man: of 3 walking, the third arrival sets the end to now plus
    // rite_hours. If one does not arrive, give_up_at ends the ceremony instead.
    if (in + 1 >= _naga_walkers) ceremony.set("rite_end", now() + _cfg.rite_hours);
}

void Ordination::_check_ceremony() {
    if (ceremony.empty()) return;
    // A tiny allowance, so that a time built from sums such as 200 + 0.1 + 0.2 is not missed by a
    // rounding error and put off to the next hourly check.
    const double t = now() + 1e-9;
    if (!ceremony.get_bool("ring_told") && ceremony.has("ring_at") && t >= ceremony.get_float("ring_at", 0.0)) {
        ceremony.set("ring_told", true);
        notify(text("step_circle"), EventBus::BOOK_FESTIVAL);
    }
    const double end = ceremony.get_float("rite_end", -1.0);
    // A negative "rite_end" means the rite has not begun, so then the give-up time alone can end
    // the ceremony.
    if ((end >= 0.0 && t >= end) || t >= ceremony.get_float("give_up_at", 0.0)) finish();
}

std::vector<FestivalGoer*> Ordination::nagas() const {
    std::vector<FestivalGoer*> out;
    // The references are weak because the agents node owns the figures; those already gone are
    // left out.
    for (const auto& w : _nagas)
        if (FestivalGoer* g = w.get(); live(g)) out.push_back(g);
    return out;
}

std::vector<FestivalGoer*> Ordination::company() const {
    std::vector<FestivalGoer*> out;
    for (const auto& w : _company)
        if (FestivalGoer* g = w.get(); live(g)) out.push_back(g);
    return out;
}

Array Ordination::finish() {
    Array names;
    // A second call gives an empty list and changes nothing, so the hourly check, skip and the
    // deferred finish after a load can each call this.
    if (ceremony.empty()) return names;
    const Dictionary c = ceremony;
    if (Building* hall = ubosot()) hall->set_door_open(false);
    for (FestivalGoer* g : nagas()) g->queue_free();
    _nagas.clear();
    if (FestivalGoer* p = _preceptor.get(); live(p)) {
        if (!_resident.expired())
            p->queue_free();
        else
            p->go_home();
    }
    _preceptor.reset();
    if (const MonkRef r = _resident.lock())
        if (MonkFigure* f = r->figure.get()) f->set_visible(true);
    _resident.reset();

    MonkManager* mm = _monks();
    VillageManager* vm = _villages();
    const String village = c.get_string("village");
    const String kind = c.get_string("kind");
    const int n = int(c.get_int("n", 1));
    const Vec2i door = c.get_cell("door", NO_CELL);
    Array lines;
    std::vector<String> elsewhere, taken;
    for (int i = 0; i < n; ++i) {
        Dictionary profile = mm ? mm->roll_profile(taken) : Dictionary();
        const String th = profile.get_dict("chaya").get_string("chaya_th");
        // Collects the names given within this group, and each new roll is handed the list so far.
        if (!th.empty()) taken.push_back(th);
        String name = MonkProfile::display_name(profile);
        // Asked for each man, since those added before him take up room. With 5 men and 3 kutis, 3
        // join and 2 go elsewhere; these 2 still count as ordained and for the funds.
        if (!mm || !mm->has_free_kuti()) {
            if (name.empty())
                name = fill(TS::tr("MONK_DEFAULT_NAME"),
                            {{"n", int64_t((mm ? mm->monks.size() : 0) + elsewhere.size() + 1)}});
            elsewhere.push_back(name);
            names.push_back(name);
            ++ordained_total;
            continue;
        }
        profile.set("pansa", int64_t(0));
        profile.set("ordained_here", true);
        profile.set("village", village);
        // Marks him as here for the rains; end_of_rains later decides whether he leaves or stays.
        if (kind == MASS) profile.set("rains_only", true);
        const MonkRef m = mm->add_monk("", profile);
        if (kind == VOW)
            vow_monks.emplace_back(m, today() + int(c.get_int("vow_days", DEFAULT_VOW_DAYS)));
        names.push_back(m->display_name);
        ++ordained_total;
        // The new figure comes out of the door the men went in by. After a load the door is
        // unknown and this is skipped.
        if (MonkFigure* f = m->figure.get(); f && door != NO_CELL) f->arrive_from(door);
        const Dictionary chaya = profile.get_dict("chaya");
        if (!chaya.empty()) {
            const bool th_lang = thai();
            lines.push_back(m->display_name + " · " +
                            fill(text("chaya"), {{"chaya", chaya.get_string(th_lang ? "chaya_th" : "chaya_en")},
                                                 {"meaning", chaya.get_string(th_lang ? "meaning_th" : "meaning_en")}}));
        }
    }
    // Faith is given once for the ceremony, whatever the number of men, while the funds on the
    // next line grow with each man.
    if (vm && vm->get_village(village)) vm->add_faith(village, _cfg.host_faith);
    if (Resources* res = resources()) res->add_funds(funds_for(int(names.size())));
    if (!elsewhere.empty()) {
        String joined;
        for (size_t i = 0; i < elsewhere.size(); ++i) joined += (i ? ", " : "") + elsewhere[i];
        const String line = fill(text("went_elsewhere"), {{"names", joined}});
        lines.push_back(line);
        book(line, EventBus::BOOK_MONK);
    }
    const int64_t count = int64_t(names.size());
    const String title = fill(text("book_line"), {{"village", _village_name(village)}, {"n", count}});
    const String body = fill(text("step_done"), {{"n", count}});
    notify(body, EventBus::BOOK_MONK);
    book(title, EventBus::BOOK_MONK);
    // Emptied before the two signals go out, so a listener that asks finds no ceremony under way.
    ceremony = Dictionary();
    if (EventBus* b = bus()) {
        b->ordination_done.emit(title, body, lines);
        b->monks_ordained.emit(int(count));
    }
    return names;
}

Variant Ordination::skip() {
    if (ceremony.empty()) return Array();
    // Taken out before finish so that relatives can be sent home now; a normal end leaves them to
    // stay out their time.
    std::vector<WeakRef<FestivalGoer>> company = std::move(_company);
    _company.clear();
    const Array names = finish();
    for (const auto& w : company)
        if (FestivalGoer* g = w.get(); live(g)) g->go_home();
    return names;
}

void Ordination::leave_vow_monks() {
    MonkManager* mm = _monks();
    // Works on a copy, as entries are erased from vow_monks inside the loop.
    const auto copy = vow_monks;
    for (const auto& [weak, day] : copy) {
        const MonkRef m = weak.lock();
        const bool on_roster = m && mm && std::find(mm->monks.begin(), mm->monks.end(), m) != mm->monks.end();
        // The monk leaves on the day itself: with day 35 he stays through 34 and goes at the tick
        // of 35. A monk no longer on the roster has his entry dropped without a line in the book.
        if (on_roster && day > today()) continue;
        vow_monks.erase(std::find_if(vow_monks.begin(), vow_monks.end(), [&](const auto& p) {
            // owner_before compares the references themselves, so an entry whose monk no longer
            // exists can still be found; comparing locked pointers would make all such entries
            // look the same.
            return !p.first.owner_before(weak) && !weak.owner_before(p.first) && p.second == day;
        }));
        if (!on_roster) continue;
        book(fill(text("vow_leave"), {{"name", m->display_name}}), EventBus::BOOK_MONK);
        mm->leave(m);
    }
}

Array Ordination::end_of_rains() {
    Array names;
    MonkManager* mm = _monks();
    if (!mm) return names;
    VillageManager* vm = _villages();
    // Gathered first and sent off afterwards, because leave may change the roster this loop is
    // walking over.
    std::vector<MonkRef> leaving;
    for (const MonkRef& m : mm->monks) {
        if (!m->profile.has("rains_only")) continue;
        const bool was = m->profile.get_bool("rains_only");
        // The mark is taken from those who stay as well, which makes them ordinary monks and keeps
        // them out of next year's draw.
        m->profile.erase("rains_only");
        // Each monk is drawn separately, so a share of 0.7 among 10 monks means about 7 and not
        // exactly 7. A share of 0 lets nobody go.
        if (was && _rng.randf() < _cfg.leave_share) leaving.push_back(m);
    }
    Array lines;
    for (const MonkRef& m : leaving) {
        const String village = m->profile.get_string("village");
        const bool there = vm && vm->get_village(village);
        // Added once for each leaving monk, unlike the host's faith in finish. A village that is
        // gone gets none, and its name stays empty in the line.
        if (there) vm->add_faith(village, _cfg.leave_faith_per_monk);
        names.push_back(m->display_name);
        lines.push_back(fill(text("leave_line"), {{"name", m->display_name}, {"village", there ? _village_name(village) : String()}}));
        mm->leave(m);
    }
    if (!leaving.empty()) {
        const String body = fill(text("leave_body"), {{"n", int64_t(leaving.size())}});
        book(body, EventBus::BOOK_MONK);
        // Uses the same signal as a finished ordination, with a title for leaving; monks_ordained
        // is not sent, as nobody was ordained.
        if (EventBus* b = bus()) b->ordination_done.emit(text("leave_title"), body, lines);
    }
    return names;
}

bool Ordination::rains_monk_leaves(const String& village_id) {
    MonkManager* mm = _monks();
    if (!mm) return false;
    MonkRef pick, first;
    for (const MonkRef& m : mm->monks) {
        if (!m->profile.get_bool("rains_only")) continue;
        if (!first) first = m;
        // The search goes on to the end, so the last rains monk from the village is chosen. If
        // there is none, the first rains monk of another village goes, and without any the answer
        // is false.
        if (m->profile.get_string("village") == village_id) pick = m;
    }
    if (!pick) pick = first;
    if (!pick) return false;
    book(fill(text("early_leave"), {{"name", pick->display_name}}), EventBus::BOOK_MONK);
    mm->leave(pick);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saving

Array Ordination::_save_vows(const SaveLinks* links) const {
    Array out;
    const MonkManager* mm = _monks();
    for (const auto& [weak, day] : vow_monks) {
        const MonkRef m = weak.lock();
        if (!m) continue;
        int index = -1;
        // With links the monk's number comes from the save itself; without them his place on the
        // roster is used. Monks who are gone or have no number are left out, so a saved pair
        // points to somebody.
        if (links) {
            index = links->monk_index(m.get());
        } else if (mm) {
            auto it = std::find(mm->monks.begin(), mm->monks.end(), m);
            if (it != mm->monks.end()) index = int(it - mm->monks.begin());
        }
        if (index >= 0) out.push_back(Array{int64_t(index), int64_t(day)});
    }
    return out;
}

Dictionary Ordination::save_state() const {
    Array sched = scheduled.duplicate(true);
    // An entry held by rain is saved as a scheduled one. It carries its rain mark, so after
    // loading it begins without a second roll.
    if (!_rain_entry.empty()) sched.push_back(_rain_entry.duplicate(true));
    Dictionary under;
    // The walking figures are not saved. What is kept is enough for restore_state to complete the
    // ordination without them.
    if (!ceremony.empty())
        under = Dictionary{{"village", ceremony.get_string("village")},
                           {"n", ceremony.get_int("n", 1)},
                           {"kind", ceremony.get_string("kind")}};
    return Dictionary{{"scheduled", sched},
                      {"ordained_total", int64_t(ordained_total)},
                      {"mass_year", int64_t(mass_year)},
                      {"permanent", permanent.duplicate(true)},
                      {"under_way", under},
                      {"appoint_again_day", int64_t(appoint_again_day)},
                      {"first_again_day", int64_t(first_again_day)},
                      {"free_fee_next", free_fee_next},
                      {"extra_nagas_next", int64_t(extra_nagas_next)},
                      {"vows", _save_vows(nullptr)}};
}

namespace {
bool known_kind(const String& k) { return k == Ordination::MASS || k == Ordination::PERMANENT || k == Ordination::VOW; }
bool good_entry(const Dictionary& e, bool needs_day) {
    const Variant& n = e.get("n");
    // The limits on n matter because the value decides how many monks finish makes. A ceremony
    // under way has no day, so needs_day is false for it.
    return (!needs_day || e.get("day").is_whole()) && e.get("village").is_string() && n.is_whole() &&
           n.as_int() >= 1 && n.as_int() <= Ordination::MOST_MEN && known_kind(e.get_string("kind"));
}
}  // namespace

void Ordination::restore_state(const Dictionary& state) {
    scheduled = Array();
    int dropped = 0;
    for (const Variant& v : state.get_array("scheduled")) {
        if (!v.is_dict() || !good_entry(v.as_dict(), true)) {
            ++dropped;
            continue;
        }
        scheduled.push_back(v.as_dict().duplicate(true));
    }
    if (dropped) log_warning("Ordination: %d damaged schedule entries of the save dropped", dropped);
    mass_year = int(state.get_int("mass_year", 0));
    ordained_total = std::max(0, int(state.get_int("ordained_total", 0)));
    appoint_again_day = int(state.get_int("appoint_again_day", -1));
    first_again_day = int(state.get_int("first_again_day", -1));
    permanent = state.get_dict("permanent").duplicate(true);
    free_fee_next = state.get_bool("free_fee_next", false);
    extra_nagas_next = std::max(0, int(state.get_int("extra_nagas_next", 0)));
    // Left empty on purpose, since save_state put a held entry back among the scheduled ones.
    _rain_entry = Dictionary();
    vow_monks.clear();
    // The roster has to be restored before this point, as the vows name monks by their place on
    // it.
    const MonkManager* mm = _monks();
    for (const Variant& v : state.get_array("vows")) {
        const Array pair = v.is_array() ? v.as_array() : Array();
        if (pair.size() != 2 || !pair[0].is_whole() || !pair[1].is_whole() || !mm || pair[0].as_int() < 0 ||
            pair[0].as_int() >= int64_t(mm->monks.size())) {
            log_warning("Ordination: a vow of the save names no monk of the roster; dropped");
            continue;
        }
        vow_monks.emplace_back(mm->monks[size_t(pair[0].as_int())], int(pair[1].as_int()));
    }
    ceremony = Dictionary();
    const Dictionary under = state.get_dict("under_way");
    if (!under.empty()) {
        if (!good_entry(under, false)) {
            log_warning("Ordination: the ceremony under way in the save is damaged; not finished");
            // The ceremony is the last thing restored, so leaving here skips nothing else.
            return;
        }
        // Set to give up right now, with no door and nobody inside, so the next check ends it even
        // if the deferred call has not come yet.
        ceremony = Dictionary{{"village", under.get_string("village")},
                              {"n", under.get_int("n", 1)},
                              {"kind", under.get_string("kind")},
                              {"inside", int64_t(0)},
                              {"rite_end", -1.0},
                              {"give_up_at", now()},
                              {"door", NO_CELL}};
        // Finished once the load is through, never inside it.
        WeakRef<Node> self(this);
        call_deferred([self] {
            if (auto* o = dynamic_cast<Ordination*>(self.get())) o->_finish_restored();
        });
    }
}

void Ordination::_finish_restored() {
    // An hourly tick may have finished the ceremony already, as its give-up time had come.
    if (!ceremony.empty()) finish();
}

Variant Ordination::save_section(const SaveLinks& links) const {
    Dictionary d = save_state();
    // Replaces the roster places written by save_state with the numbers the save's own links give.
    d.set("vows", _save_vows(&links));
    return d;
}

void Ordination::restore_section(const Variant& saved, const SaveLinks&) {
    // Anything but a dictionary is read as an empty one, which resets the state to its starting
    // values.
    restore_state(saved.is_dict() ? saved.as_dict() : Dictionary());
}

// ---------------------------------------------------------------------------------------------
// Tree

void Ordination::enter_tree() {
    // The settings are read before the signals are connected, so no tick can run on an unread
    // configuration.
    read_config();
    add_to_group(SavedSection::GROUP);
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { daily_tick(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int h) { hourly_tick(h); }));
        _links.push_back(b->event_chosen.connect(
            this, [this](const String& id, const String& choice, const Dictionary&) { rain_answered(id, choice); }));
        _links.push_back(b->festival_day_began.connect(this, [this](const String& id) {
            // The end-of-rains partings hang on this one festival; the other festival days pass
            // without effect here.
            if (id == "ok_phansa") end_of_rains();
        }));
        _links.push_back(b->data_reloaded.connect(this, [this] { read_config(); }));
    }
}

void Ordination::exit_tree() {
    // The connected functions hold this node's pointer and must not be called after it has left
    // the tree.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
