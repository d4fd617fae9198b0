/*
 * Measures how much of a festival's checklist the temple meets and turns that share into village
 * faith on the day, with notices before and a book entry after. The bus drives it through the
 * links made in enter_tree: the festival's start fills _today, visitor counts raise _visitors, and
 * a passing day writes the summary, gives the advance notice and announces the checklist, in that
 * order. Checklist results are computed afresh from the managers at each call. What is stored is
 * the day's record and the marks (_noticed, _shown, _fresh) that keep a message from being
 * repeated.
 */
#include "systems/rites/festival_system.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/faith_provider.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/rites/merit_events.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "world/road_map.hpp"
#include "world/terrain.hpp"

namespace jv {

namespace {

Dictionary settings() { return data() ? data()->festival_settings : Dictionary(); }

int setting_int(const char* key, int fallback) {
    const Variant& v = settings().get(key);
    // A value that is not a whole number gives the fallback. The clamp works in 64 bits before the
    // cast, so an oversized number ends at 100000 and does not wrap.
    return v.is_whole() ? int(std::clamp<int64_t>(v.as_int(), -100000, 100000)) : fallback;
}

std::vector<String> ids_of(const char* key) {
    std::vector<String> out;
    for (const Variant& v : settings().get_array(key))
        if (v.is_string()) out.push_back(v.as_string());
    return out;
}

String fill_n(const String& text, int n) { return TranslationServer::format(text, {{"n", int64_t(n)}}); }

String festival_name(const Dictionary& fest) { return data() ? data()->festival_text(fest, "name") : String(); }

}  // namespace

FestivalSystem::FestivalSystem() : Node(NODE_NAME) {}
FestivalSystem::~FestivalSystem() = default;

// The cast gives null when the node at the path has another type, so callers check these lookups
// before using them.
BuildingRegistry* FestivalSystem::_registry() const { return dynamic_cast<BuildingRegistry*>(get_node(registry_path)); }
VillageManager* FestivalSystem::_villages() const {
    return dynamic_cast<VillageManager*>(get_node(village_manager_path));
}
RoadMap* FestivalSystem::_roads() const { return dynamic_cast<RoadMap*>(get_node(road_map_path)); }
// The path may be left empty; the monk items of the checklist then count as not met. The merit
// lookup below follows the same rule.
const MonkManager* FestivalSystem::_monks() const {
    return monk_manager_path.empty() ? nullptr : dynamic_cast<const MonkManager*>(get_node(monk_manager_path));
}
const MeritEvents* FestivalSystem::_merit() const {
    return merit_events_path.empty() ? nullptr : dynamic_cast<const MeritEvents*>(get_node(merit_events_path));
}

// Without a registry the list is empty, so seats add up to 0 and the sala items are not met.
std::vector<Building*> FestivalSystem::_completed(const char* key) const {
    const BuildingRegistry* reg = _registry();
    return reg ? reg->completed_of(ids_of(key)) : std::vector<Building*>();
}

std::vector<Building*> FestivalSystem::_salas() const { return _completed("sala_buildings"); }

// ---------------------------------------------------------------------------------------------
// The checklist

bool FestivalSystem::resting(const String& festival_id) {
    const GameClock* clock = game_clock();
    // Rest days exist only in year 1; without a clock no festival rests.
    if (!clock || clock->year != 1) return false;
    for (const Variant& v : settings().get_array("year_one_rest"))
        if (v.is_string() && v.as_string() == festival_id) return true;
    return false;
}

// The meaning of n depends on the kind: a number of monks, seats or buildings, or the lowest
// cleanliness allowed. Kitchen, water and sala ignore it.
bool FestivalSystem::item_met(const String& kind, int n) const {
    const BuildingRegistry* reg = _registry();
    if (kind == "monks") {
        const MonkManager* monks = _monks();
        return monks && int(monks->monks.size()) >= n;
    }
    if (kind == "rains_monks") {
        const MeritEvents* merit = _merit();
        return merit && merit->rains_monks() >= n;
    }
    if (kind == "seats") {
        int seats = 0;
        // Seats are summed over the salas, so two of 20 and 15 together meet an n of 35.
        for (Building* b : _salas()) seats += b->capacity();
        return seats >= n;
    }
    // An item without "n" arrives here as 0, and without the floor of one it would be met with no
    // restroom at all.
    if (kind == "restroom") return reg && int(reg->completed_of({"restroom"}).size()) >= std::max(n, 1);
    if (kind == "kitchen") return reg && !reg->completed_of({"kitchen"}).empty();
    if (kind == "clean_sala") {
        const std::vector<Building*> salas = _salas();
        // all_of is true for an empty list, so without this check a temple with no sala would pass
        // as having clean ones.
        if (salas.empty()) return false;
        return std::all_of(salas.begin(), salas.end(), [n](Building* b) { return b->cleanliness() >= double(n); });
    }
    if (kind == "water") return has_water();
    if (kind == "yard") return reg && int(reg->completed_of({"temple_yard"}).size()) >= n;
    if (kind == "sala") return !_salas().empty();
    // A misspelt kind is logged and stays unmet, so it lowers the readiness instead of dropping
    // out of the count.
    BalanceKeys::log_once("FestivalSystem: unknown checklist kind '" + kind + "'", false);
    return false;
}

// Builds one entry per item with its texts and whether it is met at this moment. The list is empty
// for a resting festival as well as for one with no items, and readiness has to tell the two
// apart.
Array FestivalSystem::checklist(const Dictionary& fest) const {
    Array out;
    if (resting(fest.get_string("id"))) return out;
    const String lang = TranslationServer::language();
    const Dictionary kinds = settings().get_dict("checklist_kinds");
    for (const Variant& v : fest.get_array("checklist")) {
        const Dictionary item = v.as_dict();
        const String kind = item.get_string("kind");
        const int n = int(std::clamp<int64_t>(item.get_int("n", 0), -1000000, 1000000));
        const Dictionary kind_texts = kinds.get_dict(kind);
        // The item's own texts replace those of its kind as a whole: an item with only an "en"
        // text shows that one, even if the kind has a text in the current language.
        const bool own = item.get(lang).is_string() || item.get("en").is_string();
        const Dictionary& source = own ? item : kind_texts;
        // The label falls back from the current language to "en" and then to the bare kind, so it
        // is not lost when the data has no text for it.
        String label = source.get(lang).is_string() ? source.get_string(lang)
                                                     : (source.get("en").is_string() ? source.get_string("en") : kind);
        // The short form comes from the kind alone, and the full label stands in when the kind has
        // none.
        String shorter = kind_texts.get("short_" + lang).is_string()
                             ? kind_texts.get_string("short_" + lang)
                             : (kind_texts.get("short_en").is_string() ? kind_texts.get_string("short_en") : label);
        out.push_back(Dictionary{
            {"kind", kind}, {"label", fill_n(label, n)}, {"short", fill_n(shorter, n)}, {"met", item_met(kind, n)}});
    }
    return out;
}

double FestivalSystem::readiness(const Dictionary& fest) const {
    // Must come before the test for an empty list: a resting festival has an empty checklist too
    // and would otherwise count as fully ready.
    if (resting(fest.get_string("id"))) return 0.0;
    const Array items = checklist(fest);
    // Nothing asked for means fully ready, and it also keeps the division below from dividing by
    // zero.
    if (items.empty()) return 1.0;
    int met = 0;
    for (const Variant& v : items) met += v.as_dict().get_bool("met") ? 1 : 0;
    // Three of four items met gives 0.75; all items weigh the same.
    return double(met) / double(items.size());
}

// Water counts only when a road cell lies close enough to serve as a bank. A completed pond needs
// nothing more, while natural water or marsh must also lie near the gate or a sala.
bool FestivalSystem::has_water() const {
    const RoadMap* roads = _roads();
    if (!roads) return false;
    const int bank = std::max(setting_int("bank_cells", 4), 0);
    // Searches a square around the cell, not a circle: with a bank of 4 that is 9 by 9 cells,
    // corners included.
    auto has_bank = [&](Vec2i c) {
        for (int dy = -bank; dy <= bank; ++dy)
            for (int dx = -bank; dx <= bank; ++dx)
                if (roads->has_road(Vec2i(c.x + dx, c.y + dy))) return true;
        return false;
    };
    for (Building* pond : _completed("pond_buildings"))
        if (has_bank(pond->anchor())) return true;
    // The reach is measured per axis. With a reach of 10 and the gate at (5,5), water at (15,0) is
    // near enough, and water at (16,5) is not.
    const int near = std::max(setting_int("water_within_cells", 0), 0);
    std::vector<Vec2i> places;
    if (roads->gate != RoadMap::NO_CELL) places.push_back(roads->gate);
    for (Building* s : _salas()) places.push_back(s->anchor());
    if (places.empty()) return false;
    const Terrain& ground = terrain();
    // The distance test stands before has_bank in the condition, so the road search runs only for
    // water cells already within reach.
    for (Terrain::Kind kind : {Terrain::WATER, Terrain::MARSH})
        for (const Vec2i& c : ground.cells_of(kind))
            for (const Vec2i& p : places)
                if (std::abs(c.x - p.x) <= near && std::abs(c.y - p.y) <= near && has_bank(c)) return true;
    return false;
}

// Gives two lines, for being ready and for not. The faith shown first passes through the faith
// provider, if there is one, so the line shows the adjusted amount and not the raw figure of the
// data.
Array FestivalSystem::reward_lines(const Dictionary& fest) {
    const Dictionary bonus = fest.get_dict("ready_bonus");
    double faith = bonus.get_float("faith_each_village", 0.0);
    if (const Resources* res = resources())
        if (const FaithProvider* p = res->faith_provider()) faith = p->faith_change_each(faith);
    // Turns a share into whole percent. Rounding matters because 0.29 * 100 comes out just below
    // 29 in floating point, and a plain cast would show 28.
    const int64_t visitors = std::llround(bonus.get_float("visitors", 0.0) * 100.0);
    return Array{TranslationServer::format(TranslationServer::tr("FEST_IF_READY"),
                                           {{"visitors", visitors}, {"faith", VillageManager::faith_text(faith)}}),
                 TranslationServer::tr("FEST_IF_NOT_READY")};
}

// ---------------------------------------------------------------------------------------------
// The festival day

void FestivalSystem::begin_festival(const String& festival_id) {
    // An earlier festival may still be waiting for its summary, and its record in _today is
    // overwritten below, so it is written first.
    _write_summary();
    const Dictionary fest = data() ? data()->festival(festival_id) : Dictionary();
    if (fest.empty()) BalanceKeys::log_once("FestivalSystem: unknown festival '" + festival_id + "'", false);
    const Array items = checklist(fest);
    int met = 0;
    for (const Variant& v : items) met += v.as_dict().get_bool("met") ? 1 : 0;
    const double ready = readiness(fest);
    GameClock* clock = game_clock();
    if (clock) clock->festival_ready = ready;
    // The base faith comes in any case and the bonus in proportion to readiness: a base of 2 and a
    // bonus of 4 at 0.75 give 5 per village. A resting festival has readiness 0 and so gives the
    // base alone.
    const double gain = fest.get_float("faith_each_village", 0.0) +
                        fest.get_dict("ready_bonus").get_float("faith_each_village", 0.0) * ready;
    double gained = 0.0;
    if (VillageManager* vm = _villages(); vm && gain != 0.0) {
        // The ids are copied first, so a change to the village list during add_faith cannot upset
        // the loop.
        std::vector<String> ids;
        for (const VillageRef& v : vm->villages) ids.push_back(v->id);
        // Adds up what add_faith returns rather than gain times the number of villages, and the
        // summary reports this sum.
        for (const String& id : ids) gained += vm->add_faith(id, gain);
    }
    // The results are fixed here, so what is built or removed later in the day does not alter the
    // summary.
    _today = Dictionary{{"id", festival_id},
                        {"day", clock ? clock->total_days : 0},
                        {"met", met},
                        {"total", int64_t(items.size())},
                        {"faith", gained}};
    _visitors = 0;
    // A festival the data does not know has no notice to post.
    if (fest.empty()) return;
    // A festival that is not empty can only have come from data(), so it is used here without
    // another check.
    String text = data()->festival_text(fest, "notify");
    if (!items.empty()) {
        const String ready_part =
            TranslationServer::format(TranslationServer::tr(met == int(items.size()) ? "FEST_READY_ALL" : "FEST_READY_SOME"),
                                      {{"met", int64_t(met)}, {"total", int64_t(items.size())}});
        // Either part can stand alone: without a notice text the readiness is posted by itself,
        // and without a checklist the notice text is.
        text = text.empty() ? ready_part : text + " · " + ready_part;
    }
    if (!text.empty())
        if (EventBus* b = bus()) b->notify(text, EventBus::BOOK_FESTIVAL);
}

void FestivalSystem::_write_summary() {
    const GameClock* clock = game_clock();
    // Writes only once a later day has come, because visitors still arrive on the day itself: a
    // festival of day 40 is written up from day 41 on.
    if (_today.empty() || !clock || clock->total_days <= _today.get_int("day")) return;
    const Dictionary fest = data() ? data()->festival(_today.get_string("id")) : Dictionary();
    const int64_t total = _today.get_int("total");
    const String text = TranslationServer::format(
        TranslationServer::tr(total > 0 ? "BOOK_FESTIVAL_SUMMARY" : "BOOK_FESTIVAL_SUMMARY_PLAIN"),
        {{"name", festival_name(fest)},
         {"met", _today.get_int("met")},
         {"total", total},
         {"visitors", int64_t(_visitors)},
         {"faith", VillageManager::faith_text(_today.get_float("faith"))}});
    // Cleared before the entry goes out, so a listener that leads back here finds no record and
    // the summary is written once.
    _today = Dictionary();
    if (EventBus* b = bus()) b->book_written.emit(text, EventBus::BOOK_FESTIVAL);
}

void FestivalSystem::_ahead_notice() {
    const GameClock* clock = game_clock();
    if (!clock) return;
    const Dictionary next = clock->next_festival();
    if (next.empty()) return;
    const int days = int(next.get_int("days"));
    // The setting falls back to 0, and as days must be at least 1, there is then no advance notice
    // at all.
    if (days < 1 || days > setting_int("notice_days_before", 0)) return;
    const Dictionary fest = next.get_dict("festival");
    // The key holds the day of the festival, not today's: 3 days ahead on day 40 and 2 days ahead
    // on day 41 both give 43. Each occurrence is thus noticed once, and the same festival a year
    // later gets a new key.
    const String key = fest.get_string("id") + "@" + std::to_string(clock->total_days + days);
    if (key == _noticed || resting(fest.get_string("id"))) return;
    _noticed = key;
    String missing;
    for (const Variant& v : checklist(fest)) {
        const Dictionary item = v.as_dict();
        if (item.get_bool("met")) continue;
        // The short form keeps the list of missing things brief; the label is used when it is
        // empty.
        const String s = item.get_string("short").empty() ? item.get_string("label") : item.get_string("short");
        missing += (missing.empty() ? "" : ", ") + s;
    }
    const String text = TranslationServer::format(
        TranslationServer::tr(missing.empty() ? "FEST_NOTICE_READY" : "FEST_NOTICE_MISSING"),
        {{"name", festival_name(fest)}, {"days", int64_t(days)}, {"missing", missing}});
    if (EventBus* b = bus()) b->notify(text, EventBus::BOOK_FESTIVAL);
}

// Called hourly, daily and after building changes, so it compares the festival, the days left and
// the whole checklist with what was last sent and emits only on a difference or when _fresh is
// set.
void FestivalSystem::announce() {
    const GameClock* clock = game_clock();
    // This empty triple is sent when no festival is within the notice days, so that listeners can
    // take down an old checklist.
    Array triple{String(), int64_t(-1), Array()};
    if (clock) {
        const Dictionary next = clock->next_festival();
        // Unlike the advance notice, 0 days passes here, so a festival reported for today keeps
        // its checklist on show.
        if (!next.empty() && next.get_int("days") <= setting_int("notice_days_before", 0)) {
            const Dictionary fest = next.get_dict("festival");
            triple = Array{fest.get_string("id"), next.get_int("days"), checklist(fest)};
        }
    }
    if (!_fresh && triple == _shown) return;
    _fresh = false;
    // Stored before the signal goes out, so a listener that causes another announce is met with an
    // unchanged triple and the calls do not loop.
    _shown = triple;
    if (EventBus* b = bus())
        b->festival_checklist_changed.emit(triple.get_string(0), int(triple.get_int(1)), triple.at(2).as_array());
}

void FestivalSystem::_day_passed() {
    _write_summary();
    _ahead_notice();
    announce();
}

void FestivalSystem::_recompute_later() {
    // Many buildings may change at once; the flag folds their requests into a single deferred
    // announce.
    if (_recompute_due) return;
    _recompute_due = true;
    call_deferred([this] {
        // Reset before announcing, so a change raised by a listener can still queue the next one.
        _recompute_due = false;
        announce();
    });
}

// ---------------------------------------------------------------------------------------------
// Saving

Dictionary FestivalSystem::snapshot() const {
    // The deep copies keep later changes in play out of the saved data. _fresh is left out because
    // restore sets it anyway.
    return Dictionary{{"_shown", _shown.duplicate(true)},
                      {"_today", _today.duplicate(true)},
                      {"_visitors", _visitors},
                      {"_noticed", _noticed}};
}

void FestivalSystem::restore(const Dictionary& saved) {
    _shown = saved.get_array("_shown").duplicate(true);
    const Dictionary today = saved.get_dict("_today");
    // A record without a text id and a whole-number day is dropped, since _write_summary needs
    // both; no summary follows then.
    _today = today.get("id").is_string() && today.get("day").is_whole() ? today.duplicate(true) : Dictionary();
    _visitors = int(std::clamp<int64_t>(saved.get_int("_visitors", 0), 0, 100000000));
    _noticed = saved.get_string("_noticed");
    // The new scene's listeners have heard nothing yet.
    _fresh = true;
}

void FestivalSystem::enter_tree() {
    EventBus* b = bus();
    if (b) {
        _links.push_back(b->festival_day_began.connect(this, [this](const String& id) { begin_festival(id); }));
        _links.push_back(b->day_passed.connect(this, [this](int) { _day_passed(); }));
        _links.push_back(b->hour_passed.connect(this, [this](int) { announce(); }));
        // Keeps the highest count seen, not the latest: 12, 30, then 18 leaves 30. Counts outside
        // an open festival record are ignored.
        _links.push_back(b->visitor_stats_changed.connect(this, [this](int today, int) {
            if (!_today.empty()) _visitors = std::max(_visitors, today);
        }));
        _links.push_back(b->building_completed.connect(this, [this](BuildingEvent) { _recompute_later(); }));
        _links.push_back(b->building_removed.connect(this, [this](BuildingEvent) { _recompute_later(); }));
    }
    _fresh = true;
    // The first announcement takes the deferred path too, so it is not sent from inside
    // enter_tree.
    _recompute_later();
}

void FestivalSystem::exit_tree() {
    // The handlers hold this object, so they are cut when it leaves the tree; a later return then
    // connects each one once and not twice.
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
