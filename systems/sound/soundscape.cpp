/*
 * Drives the background sound from the clock, the event bus and the state of the world: music with
 * gaps between tracks, ambience layers, rain, hourly signals and short cues. The configuration is
 * read on entering the tree, before the signals are connected. From then on bus events change
 * state or play cues, while process counts down the music gap, the ambience check and the delayed
 * event sounds. Rain is planned for one day at a time and feeds both the ambience and the thunder.
 * A festival takes over the music until it ends.
 */
#include "systems/sound/soundscape.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/people/villager_spawner.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/rites/ordination.hpp"

namespace jv {

namespace {
// A steady clock does not jump when the system time is changed, so the differences taken for the
// cue gap and the setup time stay valid.
double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// A given rng is kept by pointer and must outlive the node. Null falls back to the node's own
// generator, an empty clock to steady_seconds.
Soundscape::Soundscape(Rng* rng, RealClock clock)
    : Node(NODE_NAME), _rng(rng ? rng : &_own_rng), _clock(clock ? std::move(clock) : RealClock(steady_seconds)) {
    set_process(true);
}

Soundscape::~Soundscape() = default;

double Soundscape::_now() const { return _clock(); }
double Soundscape::_uniform(double lo, double hi) { return lo + (hi - lo) * _rng->randf(); }

// The span is half open and may run over midnight: [20, 5] holds 22 and 3 but not 5. Equal ends
// count as no hours at all, so a whole day is written [0, 24].
bool Soundscape::in_hours(int hour, const Array& span) {
    if (span.size() < 2) return false;
    const double from = span.get_float(0), to = span.get_float(1);
    if (from == to) return false;
    if (from < to) return hour >= from && hour < to;
    return hour >= from || hour < to;
}

// A missing key quietly gives the default, a malformed one is logged first. With `whole` the ends
// are rounded before their order is checked, so [12.6, 15.4] becomes 13 to 15.
Soundscape::Pair Soundscape::_pair(const Dictionary& d, const char* key, Pair def, bool whole) const {
    if (!d.has(key)) return def;
    const Array a = d.get_array(key);
    if (a.size() != 2 || !a.at(0).is_number() || !a.at(1).is_number()) {
        log_error("Soundscape: \"%s\" is not a pair of numbers; [%g, %g] is used", key, def.lo, def.hi);
        return def;
    }
    Pair p{a.get_float(0), a.get_float(1)};
    if (whole) p = {std::round(p.lo), std::round(p.hi)};
    if (p.lo > p.hi) {
        log_error("Soundscape: \"%s\" is [%g, %g], out of order; swapped", key, p.lo, p.hi);
        std::swap(p.lo, p.hi);
    }
    return p;
}

void Soundscape::_read() {
    const Sound* s = sound();
    _cfg = s ? s->data.get_dict("soundscape") : Dictionary();
    _check_every = _cfg.get_dict("layers").get_float("check_seconds", 0.5);
    // Zero or less would make process rebuild the layers on every frame.
    if (_check_every <= 0.0) {
        log_error("Soundscape: \"layers.check_seconds\" is %g; 0.5 is used", _check_every);
        _check_every = 0.5;
    }
    const Array ambient = _cfg.get_array("ambient");
    for (size_t i = 0; i < ambient.size(); ++i)
        if (ambient.at(i).as_dict().get_string("layer").empty())
            log_error("Soundscape: ambient entry %d has no \"layer\"; skipped", int(i));
}

// Fills a table of sound ids for the 24 hours. An explicit hour wins over an activity. An activity
// sounds at the start of each entry of the monks' routine with that name, cut to a whole hour, so
// 4.5 becomes 4.
void Soundscape::_read_signals() {
    _signal_hours.assign(24, {});
    const Array signals = _cfg.get_array("time_signals");
    const Array routine = game_balance().get_dict("routines").get_array("monk");
    for (size_t i = 0; i < signals.size(); ++i) {
        const Dictionary e = signals.at(i).as_dict();
        const String id = e.get_string("sound");
        if (id.empty()) {
            log_error("Soundscape: time signal %d has no \"sound\"; skipped", int(i));
            continue;
        }
        std::vector<int> hours;
        if (e.has("hour")) {
            hours.push_back(int(e.get_int("hour")));
        } else if (e.has("activity")) {
            for (size_t r = 0; r < routine.size(); ++r) {
                const Dictionary entry = routine.at(r).as_dict();
                if (entry.get_string("activity") == e.get_string("activity"))
                    hours.push_back(int(entry.get_array("hours").get_float(0)));
            }
        }
        // Hours outside 0 to 23 are dropped, which keeps the table index valid.
        for (int h : hours)
            if (h >= 0 && h < 24) _signal_hours[size_t(h)].push_back(id);
    }
}

// ---- music ----------------------------------------------------------------------------------

String Soundscape::track_for_hour(int hour) const {
    const Array schedule = _cfg.get_array("music_schedule");
    for (size_t i = 0; i < schedule.size(); ++i) {
        const Dictionary e = schedule.at(i).as_dict();
        if (in_hours(hour, e.get_array("hours"))) return e.get_string("track");
    }
    return {};
}

// Avoids playing the hour's track twice running: if it was also the last one, the schedule entry
// after it is taken, wrapping at the end. With entries A, B, C and a long stretch of C, the music
// goes C, A, C, A.
String Soundscape::next_track_for(int hour, const String& last) const {
    const String track = track_for_hour(hour);
    const Array schedule = _cfg.get_array("music_schedule");
    if (track != last || schedule.size() < 2) return track;
    for (size_t i = 0; i < schedule.size(); ++i)
        if (schedule.at(i).as_dict().get_string("track") == track)
            return schedule.at((i + 1) % schedule.size()).as_dict().get_string("track");
    return track;
}

void Soundscape::_play(const String& id) {
    Sound* s = sound();
    const bool started = s && s->play_music(id);
    // A silent hour or a track that cannot play sends no finished signal: try again after a gap.
    if (!started && !festival_on) _start_gap();
}

void Soundscape::_start_gap() {
    const Pair gap = _pair(_cfg, "gap_seconds", {6.0, 15.0}, false);
    _gap_left = _uniform(gap.lo, gap.hi);
}

void Soundscape::_choose_track() {
    if (festival_on) return;
    const GameClock* clock = game_clock();
    // last_track changes even if the track then fails to start, so a retry within the same hours
    // moves on to the neighbouring entry.
    last_track = next_track_for(clock ? clock->hour : 0, last_track);
    _play(last_track);
}

// A festival repeats its track without a pause. Otherwise the end of a track opens the gap that
// leads to the next choice.
void Soundscape::_on_music_finished(const String& id) {
    if (festival_on) {
        if (Sound* s = sound()) s->play_music(id);
        return;
    }
    _start_gap();
}

void Soundscape::_on_festival_scene(const String& kind) {
    const bool on = !kind.empty();
    // Only the step between no festival and some festival counts; a change from one kind to
    // another leaves the music running.
    if (on == festival_on) return;
    festival_on = on;
    // Drops a waiting track choice, so the normal schedule cannot come due during the festival.
    _gap_left = -1.0;
    if (on) {
        if (Sound* s = sound()) s->play_music(_cfg.get_string("festival_track", "festival"));
    } else {
        if (Sound* s = sound()) s->play_music("");
        _start_gap();
    }
    update_ambient();
}

// Reaching era 2 plays its track at once and cancels a running gap. A festival keeps its own
// music, and the era track is then not made up for later.
void Soundscape::_on_era(int era) {
    const String track = _cfg.get_string("era2_track");
    if (era != 2 || festival_on || track.empty()) return;
    _gap_left = -1.0;
    last_track = track;
    _play(track);
}

// ---- ambience -------------------------------------------------------------------------------

Dictionary Soundscape::ambient_for(int hour, const String& season, bool raining) const {
    Dictionary level;
    const Dictionary rain = _cfg.get_dict("rain");
    // Rain scales the other layers: volume 0.8 with a factor of 0.5 gives 0.4.
    const double factor = raining ? rain.get_float("others_factor", 1.0) : 1.0;
    const Array ambient = _cfg.get_array("ambient");
    for (size_t i = 0; i < ambient.size(); ++i) {
        const Dictionary e = ambient.at(i).as_dict();
        const String layer = e.get_string("layer");
        if (layer.empty() || !in_hours(hour, e.get_array("hours"))) continue;
        if (e.has("season") && e.get_string("season") != season) continue;
        // Entries naming the same layer replace each other, so the last one that matches sets the
        // level.
        level.set(layer, e.get_float("volume", 1.0) * factor);
    }
    // Set after the loop, so the rain layer keeps its own volume and is not scaled by the factor.
    if (raining && !rain.get_string("layer").empty()) level.set(rain.get_string("layer"), rain.get_float("volume", 1.0));
    return level;
}

// Looks for the rite nodes beside this one, under the same parent; an absent node leaves its flags
// false. During an ordination, naga and chant exclude each other: the first needs `inside` at 0,
// the second above 0.
Dictionary Soundscape::era2_rites() const {
    bool naga = false, chant = false, night_fair = false;
    const Node* p = parent();
    if (const auto* o = p ? dynamic_cast<const Ordination*>(p->get_node(Ordination::NODE_NAME)) : nullptr;
        o && !o->ceremony.empty()) {
        const int64_t inside = o->ceremony.get_int("inside", 0);
        naga = inside == 0 && o->ceremony.has("ring_at");
        chant = inside > 0;
    }
    if (const auto* c = p ? dynamic_cast<const Consecration*>(p->get_node(Consecration::NODE_NAME)) : nullptr) {
        chant |= c->rite_on;
        // The last festival day does not count: with 3 days configured, days 1 and 2 have the fair
        // and day 3 does not. A celebration in EraGoals can still switch it on below.
        const int day = c->festival_day();
        night_fair = day > 0 && day < c->config().days;
    }
    if (const auto* g = p ? dynamic_cast<const EraGoals*>(p->get_node("EraGoals")) : nullptr)
        night_fair |= g->celebration_today();
    Dictionary d;
    d.set("naga", naga);
    d.set("chant", chant);
    d.set("night_fair", night_fair);
    return d;
}

// Some building of the build queue is being worked on at this moment.
bool Soundscape::_building_now() const {
    const auto* registry = registry_path.empty() ? nullptr : dynamic_cast<const BuildingRegistry*>(get_node(registry_path));
    if (!registry) return false;
    for (const Building* b : registry->queue())
        if (b->being_built()) return true;
    return false;
}

// The crisis scenes hold a burning building that still exists.
bool Soundscape::_fire_now() const {
    const auto* crises = crisis_scenes_path.empty() ? nullptr : dynamic_cast<const CrisisScenes*>(get_node(crisis_scenes_path));
    return crises && crises->burning.get() != nullptr;
}

bool Soundscape::_flood_now() const {
    const auto* crises = crisis_scenes_path.empty() ? nullptr : dynamic_cast<const CrisisScenes*>(get_node(crisis_scenes_path));
    return crises && !crises->flood_cells.empty();
}

Dictionary Soundscape::state_layers() const {
    Dictionary level;
    const Dictionary layers = _cfg.get_dict("layers");
    // A state with no layer name in the data is left silent.
    auto put = [&](const char* key) {
        const Dictionary e = layers.get_dict(key);
        if (!e.get_string("layer").empty()) level.set(e.get_string("layer"), e.get_float("volume", 1.0));
    };
    // In this fixed order: a later state's layer of the same id sets its own level.
    if (_building_now()) put("construction");
    if (festival_on) put("festival");
    if (_fire_now()) put("fire");
    if (_flood_now()) put("flood");
    const Dictionary rites = era2_rites();
    const GameClock* clock = game_clock();
    const int hour = clock ? clock->hour : 0;
    for (const char* key : {"naga", "chant", "night_fair"}) {
        // The hours are optional: a rite without them is heard at any hour.
        const Dictionary e = layers.get_dict(key);
        if (rites.get_bool(key) && (!e.has("hours") || in_hours(hour, e.get_array("hours")))) put(key);
    }
    return level;
}

// Rebuilds the whole mix but hands it to Sound only when it differs from the last one, so it can
// be called often. State layers are laid over the ambience and win where both use the same id.
void Soundscape::update_ambient() {
    const GameClock* clock = game_clock();
    Dictionary layers = ambient_for(clock ? clock->hour : 0, clock ? clock->season() : String(), is_raining());
    for (const auto& [id, v] : state_layers()) layers.set(id, v);
    if (layers == ambient_now) return;
    ambient_now = layers;
    if (Sound* s = sound()) s->set_ambient(layers);
}

// ---- rain -----------------------------------------------------------------------------------

void Soundscape::plan_rain() {
    // Cleared first, so each early return below leaves the day without planned rain.
    rain_from = -1;
    rain_hours = 0;
    const Dictionary rain = _cfg.get_dict("rain");
    if (rain.empty()) return;
    Pair start = _pair(rain, "start_hours", {13, 16}, true);
    Pair length = _pair(rain, "hours", {1, 3}, true);
    const GameClock* clock = game_clock();
    const String season = clock ? clock->season() : String();
    bool heavy = false;
    if (Node* p = parent())
        if (const auto* spawner = dynamic_cast<const VillagerSpawner*>(p->get_node(VillagerSpawner::NODE_NAME)))
            heavy = spawner->heavy_rain_today;
    // A heavy rain day skips the chance roll. Ranges missing from its section fall back to the
    // usual ones.
    if (heavy) {
        const Dictionary h = rain.get_dict("heavy");
        start = _pair(h, "start_hours", start, true);
        length = _pair(h, "hours", length, true);
    } else if (season == rain.get_string("season")) {
        if (_rng->randf() >= rain.get_float("chance_per_day", 0.0)) return;
    } else {
        // A season that is not listed has chance 0 and stays dry. Out of season only the length
        // has its own range; the start hours are shared.
        if (_rng->randf() >= rain.get_dict("other_seasons").get_float(season, 0.0)) return;
        length = _pair(rain, "other_hours", length, true);
    }
    rain_from = int(_rng->randi_range(int64_t(start.lo), int64_t(start.hi)));
    rain_hours = int(_rng->randi_range(int64_t(length.lo), int64_t(length.hi)));
}

bool Soundscape::is_raining() const {
    const GameClock* clock = game_clock();
    if (!clock) return false;
    // Event rain ends at an absolute hour and so can run past midnight. Planned rain is compared
    // with the hour of the day: a start at 16 for 3 hours covers 16, 17 and 18, and a longer
    // window is cut off at midnight.
    if (clock->absolute_hours() < event_rain_end) return true;
    return rain_from >= 0 && clock->hour >= rain_from && clock->hour < rain_from + rain_hours;
}

void Soundscape::_check_rain() {
    const bool now = is_raining();
    if (now == raining_now) return;
    // Stored before the signal goes out, so a listener that leads back here finds no further
    // change.
    raining_now = now;
    if (EventBus* b = bus()) b->rain_changed.emit(raining_now);
    update_ambient();
    const GameClock* clock = game_clock();
    // Rain brought by an event posts no weather notice, and neither does rain in the rains season.
    if (!raining_now || !clock || clock->absolute_hours() < event_rain_end) return;
    const String season = clock->season();
    if (season == game_balance().get_dict("time").get_string("rains_season")) return;
    if (EventBus* b = bus()) b->notify(TranslationServer::tr(season == "hot" ? "NOTIFY_SUMMER_STORM" : "NOTIFY_OFF_SEASON_RAIN"), "other");
}

void Soundscape::_on_event_begun(const String& event_id) {
    const double hours = _cfg.get_dict("rain").get_dict("event_hours").get_float(event_id, 0.0);
    if (hours > 0.0)
        if (const GameClock* clock = game_clock()) {
            // The later end wins: with rain until hour 100, an event at hour 95 lasting 3 hours
            // leaves the end at 100.
            event_rain_end = std::max(event_rain_end, clock->absolute_hours() + hours);
            _check_rain();
        }
    const Array steps = _cfg.get_dict("event_sounds").get_array(event_id);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Array step = steps.at(i).as_array();
        const String id = step.get_string(0);
        // The delay is in seconds. A step without one plays now; the others wait in _pending,
        // which process counts down.
        const double delay = step.get_float(1, 0.0);
        if (delay <= 0.0) {
            if (Sound* s = sound()) s->play(id);
        } else {
            _pending.push_back({delay, id});
        }
    }
}

// ---- hour sounds and cues -------------------------------------------------------------------

std::vector<String> Soundscape::hour_sounds(int hour) {
    std::vector<String> out;
    if (hour >= 0 && hour < int(_signal_hours.size())) out = _signal_hours[size_t(hour)];
    const Dictionary thunder = _cfg.get_dict("rain_thunder");
    // The chance is rolled last, so a dry hour draws no random number. Because of these rolls, two
    // calls for the same hour can give different lists.
    if (is_raining() && !thunder.empty() && _rng->randf() < thunder.get_float("chance_per_hour", 0.0))
        out.push_back(thunder.get_string("sound"));
    const Dictionary dogs = _cfg.get_dict("temple_dogs");
    if (!dogs.empty()) {
        Array span;
        span.push_back(6);
        span.push_back(20);
        if (dogs.has("hours")) span = dogs.get_array("hours");
        SceneTree* t = tree();
        // Besides the hour and the chance, a node in the "temple_dogs" group must exist.
        if (in_hours(hour, span) && t && t->first_node_in_group("temple_dogs") &&
            _rng->randf() < dogs.get_float("chance_per_hour", 0.0))
            out.push_back(dogs.get_string("sound"));
    }
    return out;
}

void Soundscape::_on_hour(int hour) {
    update_ambient();
    _check_rain();
    SceneTree* t = tree();
    const uint64_t frame = t ? t->frame_count() : 0;
    // When several hours pass within one frame, only the first that has sounds is heard, so they
    // do not pile up. An hour without sounds does not claim the frame.
    if (frame == _signal_frame) return;
    const std::vector<String> ids = hour_sounds(hour);
    if (ids.empty()) return;
    _signal_frame = frame;
    if (Sound* s = sound())
        for (const String& id : ids) s->play(id);
}

void Soundscape::cue(const String& name) {
    _last_cue = _now();
    if (Sound* s = sound()) s->cue(name);
}

// A notice stays silent when another cue came shortly before: with a gap of 3 seconds and a cue at
// 10.0, a notice at 12.0 is dropped and one at 13.0 chimes. The chime counts as a cue too, so a
// burst of notices chimes once.
void Soundscape::_chime() {
    if (_now() - _last_cue < _cfg.get_float("notify_gap_seconds", 3.0)) return;
    cue("notification");
}

// Buildings placed or completed this soon after entering the tree make no sound, which keeps a
// world being filled quiet.
bool Soundscape::_in_setup() const { return (_now() - _started) * 1000.0 < SETUP_MSEC; }

// ---- life -----------------------------------------------------------------------------------

void Soundscape::enter_tree() {
    // Must come first: the signal table, the check interval, the rain plan and the first delay all
    // read _cfg.
    _read();
    _gap_left = -1.0;
    _read_signals();
    EventBus* b = bus();
    if (b) {
        _connections.push_back(b->hour_passed.connect(this, [this](int h) { _on_hour(h); }));
        _connections.push_back(b->day_passed.connect(this, [this](int) {
            // Deferred so that the other listeners of day_passed can run before the plan reads
            // heavy_rain_today.
            call_deferred([this] { plan_rain(); });
        }));
        _connections.push_back(b->event_begun.connect(
            this, [this](const String& id, const Dictionary&) { _on_event_begun(id); }));
        _connections.push_back(b->event_started.connect(this, [this](const String& id, const Dictionary&) {
            String kind;
            if (const DataDB* db = data())
                for (size_t i = 0; i < db->events.size(); ++i)
                    if (db->events.at(i).as_dict().get_string("id") == id) kind = db->events.at(i).as_dict().get_string("kind");
            // An id not found in the data leaves the kind empty and gets the ordinary card sound.
            cue(kind == "crisis" ? "crisis_card" : "event_card");
        }));
        _connections.push_back(b->festival_scene_changed.connect(
            this, [this](const String& kind, Vec2i) { _on_festival_scene(kind); }));
        _connections.push_back(b->notification_posted.connect(this, [this](const String&) {
            // Deferred so that a cue raised in the same moment is stamped first and silences the
            // chime.
            call_deferred([this] { _chime(); });
        }));
        _connections.push_back(b->event_choice_made.connect(this, [this](const String&) { cue("choice"); }));
        _connections.push_back(b->request_answered.connect(this, [this](int, const String&) { cue("choice"); }));
        _connections.push_back(b->era_completed.connect(this, [this](const Dictionary&) { cue("era_done"); }));
        _connections.push_back(b->consecration_done.connect(this, [this] { cue("rite_done"); }));
        _connections.push_back(b->ordination_done.connect(this, [this](const String& title, const String&, const Array&) {
            const String leave = data() ? data()->ceremonies.get_dict("ordination").get_string("leave_title") : String();
            // An ordination whose title is the configured leave title gets no cue.
            if (leave.empty() || title != leave) cue("rite_done");
        }));
        _connections.push_back(b->era_changed.connect(this, [this](int era) { _on_era(era); }));
        _connections.push_back(b->building_placed.connect(this, [this](BuildingEvent e) {
            if (!_in_setup() && e.building && !e.building->is_complete()) cue("place");
        }));
        _connections.push_back(b->building_completed.connect(this, [this](BuildingEvent e) {
            // A building with no building time is finished at once and gets no completion sound.
            if (!_in_setup() && e.building && e.building->total_days > 0.0) cue("build_done");
        }));
    }
    if (Sound* s = sound())
        _connections.push_back(s->music_finished.connect(this, [this](const String& id) { _on_music_finished(id); }));
    _started = _now();
    _check_left = _check_every;
    plan_rain();
    update_ambient();
    // The first track starts through the same countdown in process as the later ones.
    _gap_left = _cfg.get_float("first_track_delay_seconds", 2.0);
}

void Soundscape::exit_tree() {
    // Entering the tree connects everything again, so connections left over would answer each
    // signal twice.
    for (Connection& c : _connections) c.disconnect();
    _connections.clear();
    if (Sound* s = sound()) {
        s->play_music("");
        s->set_ambient(Dictionary());
    }
    // Matches the empty mix just sent. Otherwise re-entering with the same layers would look
    // unchanged and nothing would be sent.
    ambient_now = Dictionary();
}

void Soundscape::process(double delta) {
    // A negative value means no countdown is running. It is reset before _choose_track, because a
    // track that fails to start sets a new gap there, which must survive.
    if (_gap_left >= 0.0) {
        _gap_left -= delta;
        if (_gap_left <= 0.0) {
            _gap_left = -1.0;
            _choose_track();
        }
    }
    _check_left -= delta;
    if (_check_left <= 0.0) {
        _check_left = _check_every;
        // Nothing else here reacts when building work, a fire, a flood or a rite begins, so their
        // layers are picked up by this regular check or at the next full hour.
        update_ambient();
    }
    for (size_t i = 0; i < _pending.size();) {
        _pending[i].left -= delta;
        if (_pending[i].left <= 0.0) {
            // Copied because the erase destroys the entry. The index then stays put, since the
            // next entry has moved into its place.
            const String id = _pending[i].id;
            _pending.erase(_pending.begin() + long(i));
            if (Sound* s = sound()) s->play(id);
        } else {
            ++i;
        }
    }
}

}  // namespace jv
