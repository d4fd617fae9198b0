/*
 * Lights the world at night in two rhythms. At a set interval a list of wishes is built from the
 * balance data, the clock and the world, pairing a host node with the light it should carry;
 * lights already standing are then matched to it by host, so those no longer wished for are freed
 * and new ones are added as children of their hosts. Every frame the stored base energy is scaled
 * by the amount of night and a flicker. The frame rate is watched alongside for a one-time hint,
 * and a separate warm-up draws one faint light early so that the lit shaders are built.
 */
#include "view/night_lights.hpp"

#include <algorithm>
#include <cmath>

#include "agents/agent.hpp"
#include "buildings/building.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/render/point_light_2d.hpp"
#include "engine/render/viewport.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/save/game_version.hpp"
#include "engine/os/window.hpp"
#include <chrono>
#include "systems/people/monk_manager.hpp"
#include "systems/sound/soundscape.hpp"
#include "systems/people/village_manager.hpp"
#include "view/day_night.hpp"
#include "world/road_map.hpp"
#include "world/village_view.hpp"

namespace jv {

namespace {

double num(const Dictionary& d, const char* key, double def) { return d.get_float(key, def); }
// Lamp numbers that cannot be negative.
double amount(const Dictionary& d, const char* key, double def) { return std::max(0.0, d.get_float(key, def)); }

// Without a viewport this is the world origin, so callers need no null check.
Vec2 screen_centre(SceneTree* tree) {
    const Viewport* vp = Viewport::of(tree);
    return vp ? vp->screen_to_world(Vec2(vp->size()) * 0.5f) : Vec2();
}

// Reuses the child of that name, since refresh() matches lights by host pointer: a new node at
// each refresh would drop and remake its light. An existing host is moved, so it follows a changed
// layout.
Node* child_host(Node* parent, const String& name, Vec2 at) {
    Node* n = parent->get_node(name);
    if (!n) {
        auto host = std::make_unique<CanvasItem>(name);
        host->set_position(at);
        n = parent->add_child(std::move(host));
    } else if (auto* ci = dynamic_cast<CanvasItem*>(n)) {
        ci->set_position(at);
    }
    return n;
}

// The building and everything drawn below it, except lights, get this mask.
void set_mask_below(Node* n, uint32_t mask) {
    // Stops at a light and does not go below it.
    if (dynamic_cast<PointLight2D*>(n)) return;
    if (auto* ci = dynamic_cast<CanvasItem*>(n)) ci->set_light_mask(mask);
    for (Node* c : n->children()) set_mask_below(c, mask);
}

}  // namespace

NightLights::NightLights() : Node("NightLights") { set_process(true); }
NightLights::~NightLights() = default;

// The stored value is a version rather than a flag, so a new game version makes this false again
// until a warm-up has finished.
bool NightLights::prepared() {
    return GameSettings::get_value(PREPARED_KEY, String()).as_string(String()) == String(game_version());
}

void NightLights::set_lights_on(bool on) {
    lights_on = on;
    // A spent countdown makes the next process() refresh at once. When switched off, wishes()
    // comes back empty and that refresh frees the lights.
    _countdown = 0.0;
}

void NightLights::_read() {
    _spec = balance_section("night_lights");
    Color c;
    // The fallback is the same colour as the default text: B2 is 178 / 255 = 0.698 and 5E is 94 /
    // 255 = 0.369.
    _colour = DayNight::parse_colour(_spec.get_string("colour", "#FFB25E"), c) ? c : Color(1.0f, 0.698f, 0.369f, 1.0f);
    _countdown = 0.0;
}

void NightLights::enter_tree() {
    add_to_group(DisplaySettings::NIGHT_LIGHTS_GROUP);
    lights_on = DisplaySettings::night_lights();
    _read();
    // Made once and kept when the node leaves the tree and enters again.
    if (!_texture) _texture = _make_texture();
    if (EventBus* b = bus()) _reloaded = b->data_reloaded.connect(this, [this] { _read(); });
}

void NightLights::exit_tree() { _reloaded.disconnect(); }

uint32_t NightLights::bit_of(const Building* b) const {
    auto it = _bits.find(b);
    // The map is keyed by address, which a new building may reuse after an old one is freed. The
    // weak reference tells them apart: a dead one counts as no entry, giving 0.
    return it != _bits.end() && it->second.first.get() ? it->second.second : 0u;
}

uint32_t NightLights::_give_bit(Building* b) {
    auto it = _bits.find(b);
    if (it != _bits.end() && it->second.first.get()) return it->second.second;
    // Entries of freed buildings are cleared only here, when a new bit is needed.
    for (auto i = _bits.begin(); i != _bits.end();) i = i->second.first.get() ? std::next(i) : _bits.erase(i);
    const uint32_t bit = 1u << (FIRST_BUILDING_BIT + _next_bit);
    // Bits are dealt in turn and wrap round after BUILDING_BITS buildings. From then on two
    // buildings can share a bit, and the light of one also reaches the other.
    _next_bit = (_next_bit + 1) % BUILDING_BITS;
    _bits[b] = {WeakRef<Building>(b), bit};
    return bit;
}

// Walks the registered buildings, skipping ghosts. The kutis of monks and the cells of awake
// agents are gathered once beforehand, for the "residents" and "people" rules below.
void NightLights::_building_wishes(Wishes& out, double sleep) {
    Node* world = _world.get();
    Node* registry = world ? world->get_node("Entities/Buildings") : nullptr;
    if (!registry) return;
    std::vector<const Building*> homes;
    if (auto* monks = world->get<MonkManager>("MonkManager"))
        for (const MonkRef& m : monks->monks)
            if (m && m->kuti.get()) homes.push_back(m->kuti.get());
    std::vector<Vec2i> people;
    if (SceneTree* t = tree())
        for (Node* n : t->group_nodes(GameClock::AGENTS_GROUP)) {
            auto* a = dynamic_cast<Agent*>(n);
            if (!a || a->activity() == "sleep") continue;
            // A hidden agent still counts when it is inside something; hidden and outside, it does
            // not.
            if (!a->is_visible_in_tree() && !a->inside_of()) continue;
            const Vec2 g = a->grid_pos();
            // Rounds to the nearest cell: 3.6 becomes 4, where a plain cast would give 3.
            people.push_back(Vec2i(int(std::lround(g.x)), int(std::lround(g.y))));
        }
    const Dictionary specs = _spec.get_dict("buildings");
    const int margin = int(std::max<int64_t>(0, _spec.get_int("people_margin", 1)));
    for (Node* child : registry->children()) {
        auto* b = dynamic_cast<Building*>(child);
        if (!b || b->ghost() != Building::Ghost::NONE) continue;
        const uint32_t bit = _give_bit(b);
        // Done before the checks for completion and a light entry, so unfinished and unlit
        // buildings carry their own bit too. The comparison avoids walking the children at each
        // refresh.
        if (b->light_mask() != bit) set_mask_below(b, bit);
        if (!b->is_complete() || !specs.has(b->building_id())) continue;
        const Dictionary spec = specs.get_dict(b->building_id());
        double energy = amount(spec, "energy", 0.5);
        const String when = spec.get_string("when", "always");
        if (when == "residents") {
            // A kuti with no monk stays dark.
            if (std::find(homes.begin(), homes.end(), b) == homes.end()) continue;
            energy *= sleep;
        } else if (when == "people") {
            // The upper bound is exclusive. With anchor 10, size 3 and margin 1 the range is 9 up
            // to but not including 14, so cells 9 to 13 count.
            const Vec2i lo = b->anchor() - Vec2i(margin, margin), hi = b->anchor() + b->size() + Vec2i(margin, margin);
            int count = 0;
            for (const Vec2i& c : people)
                if (c.x >= lo.x && c.y >= lo.y && c.x < hi.x && c.y < hi.y) ++count;
            if (count == 0) {
                // An empty place glows at its idle energy, or gets no light when that is 0. The
                // sleep factor is not applied in this branch, as people being awake there already
                // decides it.
                const double idle = amount(spec, "idle_energy", 0.0);
                if (idle <= 0.0) continue;
                energy = idle;
            } else {
                // The first person gives the plain energy and the others add to it up to the cap.
                // With per_person 0.1 and max_boost 1.3, three people give 1.2 and six give 1.3
                // instead of 1.5.
                energy *= std::min(1.0 + num(spec, "per_person", 0.0) * (count - 1), num(spec, "max_boost", 1.0));
            }
        } else {
            // Also reached by any word other than "residents" and "people".
            energy *= sleep;
        }
        // The front spot: the diamond's centre moved towards its bottom corner, raised.
        const auto& d = b->base();  // top, right, bottom, left
        const Vec2 centre = (d[0] + d[2]) * 0.5f;
        // A forward of 0 is the centre and 1 the bottom corner. Y grows downwards, so the height
        // is subtracted: centre (0, 0), bottom (0, 16), forward 0.5 and height 6 give (0, 2).
        const Vec2 front = centre + (d[2] - centre) * float(num(spec, "forward", 0.5)) - Vec2(0, float(num(spec, "height", 6.0)));
        const int count = int(std::max<int64_t>(0, spec.get_int("count", 1)));
        Wish w{"building", GROUND_MASK | bit, energy, amount(spec, "range", 40.0), front};
        if (count <= 1) {
            // A single light hangs on the building itself, so the wish carries the offset.
            out.push_back({b, w});
            continue;
        }
        const Vec2 e1 = d[2] - d[3], e2 = d[1] - d[2];
        // The two edges meeting at the bottom corner are compared and the lights run along the
        // longer one; a tie takes the left one.
        const Vec2 edge = e1.length() >= e2.length() ? e1 : e2;
        const float spread = float(num(spec, "spread", 0.8));
        for (int k = 0; k < count; ++k) {
            // Spots lie evenly about the front spot. For two lights and a spread of 0.8 the
            // factors are 0.8 * (0.25 - 0.5) = -0.2 and +0.2 of the edge.
            const Vec2 spot = front + edge * (spread * ((float(k) + 0.5f) / float(count) - 0.5f));
            Wish wk = w;
            wk.position = Vec2();
            // One host can hold one light, so several lights need a child node each. That child
            // already stands at the spot, which is why the wish's own position is zero.
            out.push_back({child_host(b, "BuildingLight" + std::to_string(k), spot), wk});
        }
    }
}

void NightLights::_house_wishes(Wishes& out, double sleep) {
    const Dictionary spec = _spec.get_dict("village_house");
    Node* world = _world.get();
    auto* villages = world ? world->get<VillageManager>("VillageManager") : nullptr;
    if (spec.empty() || !villages) return;
    const double energy = amount(spec, "energy", 0.5) * sleep, range = amount(spec, "range", 30.0);
    const float height = float(num(spec, "height", 6.0));
    for (const VillageRef& v : villages->villages) {
        VillageView* view = v ? v->view.get() : nullptr;
        if (!view) continue;
        // One host per house front, numbered in the order returned. If there are fewer fronts
        // later, the spare hosts get no wish and lose their lights at the next refresh.
        const std::vector<Vec2> spots = view->house_fronts(float(num(spec, "forward", 0.5)));
        for (size_t k = 0; k < spots.size(); ++k)
            out.push_back({child_host(view, "HouseLight" + std::to_string(k), spots[k]),
                           Wish{"house", GROUND_MASK, energy, range, Vec2(0, -height)}});
    }
}

void NightLights::_gate_wishes(Wishes& out) {
    const Dictionary spec = _spec.get_dict("gate");
    Node* world = _world.get();
    auto* roads = world ? world->get<RoadMap>("RoadMap") : nullptr;
    Node* gate = roads ? roads->gate_node() : nullptr;
    if (spec.empty() || !gate || !gate->is_inside_tree()) return;
    // Never dimmed for sleep: the gate stays lit all night.
    const Wish w{"gate", GROUND_MASK, amount(spec, "energy", 0.6), amount(spec, "range", 24.0), Vec2()};
    const std::vector<Vec2> spots = roads->gate_post_spots(num(spec, "inset", 0.1), num(spec, "height", 10.0));
    for (size_t k = 0; k < spots.size(); ++k) {
        Wish wk = w;
        wk.position = spots[k];
        // Hosts stay at the gate's origin and the wish holds the post's position, the reverse of
        // the building lights.
        out.push_back({child_host(gate, "GateLamp" + std::to_string(k), Vec2()), wk});
    }
}

void NightLights::_lantern_wishes(Wishes& out) {
    const Dictionary spec = _spec.get_dict("lantern");
    SceneTree* t = tree();
    if (spec.empty() || !t) return;
    std::vector<std::pair<float, Agent*>> walkers;
    const Vec2 centre = screen_centre(t);
    for (Node* n : t->group_nodes(GameClock::AGENTS_GROUP)) {
        auto* a = dynamic_cast<Agent*>(n);
        if (!a || !a->is_visible_in_tree()) continue;
        // Someone standing still carries a lantern only during "show" or "watch".
        if (!a->is_walking() && a->activity() != "show" && a->activity() != "watch") continue;
        // Squared distance sorts the same as the true one and needs no square root.
        walkers.push_back({(a->global_position() - centre).length_squared(), a});
    }
    const size_t max = size_t(std::max<int64_t>(0, spec.get_int("max", 32)));
    if (walkers.size() > max) {
        // Only the nearest `max` walkers have to come first; the order of the rest does not matter
        // because they are cut off.
        std::partial_sort(walkers.begin(), walkers.begin() + long(max), walkers.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
        walkers.resize(max);
    }
    const Wish w{"lantern", ALL_MASK, amount(spec, "energy", 0.3), amount(spec, "range", 14.0),
                 Vec2(float(num(spec, "side", 3.0)), -float(num(spec, "height", 6.0)))};
    for (const auto& [d, a] : walkers) out.push_back({a, w});
}

NightLights::Wishes NightLights::wishes(double n) {
    Wishes out;
    // The comparison includes equality, so at the default threshold of 0 full day gives no lights.
    if (_spec.empty() || !lights_on || n <= num(_spec, "on_above", 0.0)) return out;
    double sleep = 1.0;
    const Array span = _spec.get_array("sleep_hours");
    const GameClock* clock = game_clock();
    // Fewer than two hours in the span, or no clock, means no dimming.
    if (span.size() >= 2 && clock && Soundscape::in_hours(clock->hour, span)) sleep = num(_spec, "sleep_factor", 1.0);
    _building_wishes(out, sleep);
    _house_wishes(out, sleep);
    _gate_wishes(out);
    _lantern_wishes(out);
    return out;
}

void NightLights::refresh(double n) {
    const Wishes want = wishes(n);
    auto wish_of = [&](Node* host) -> const Wish* {
        for (const auto& [h, w] : want)
            if (h == host) return &w;
        return nullptr;
    };
    for (auto it = _lights.begin(); it != _lights.end();) {
        Node* host = it->host.get();
        PointLight2D* light = it->light.get();
        const Wish* w = host ? wish_of(host) : nullptr;
        // The cull mask is set only when a light is made, so a host whose wish changes kind needs
        // a new light. A light that has gone with its host is dropped here too.
        if (!light || !w || w->kind != it->kind) {
            if (light) light->queue_free();
            it = _lights.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [host, w] : want) {
        Lit* lit = nullptr;
        for (Lit& l : _lights)
            if (l.host.get() == host) lit = &l;
        if (!lit) {
            auto light = std::make_unique<PointLight2D>("NightLight");
            light->set_texture(_texture);
            light->set_color(_colour);
            light->set_cull_mask(w.mask);
            // Starts dark; process() sets the real energy right after this refresh, in the same
            // frame.
            light->set_energy(0.0f);
            PointLight2D* raw = host->add_child(std::move(light));
            _lights.push_back({WeakRef<PointLight2D>(raw), WeakRef<Node>(host), w.kind,
                               _rng.randf_range(0.0, 2.0 * M_PI), 0.0});
            // Taken after the push, which may move the elements of the list.
            lit = &_lights.back();
        }
        PointLight2D* light = lit->light.get();
        light->set_position(w.position);
        // The range is a radius and the texture spans the diameter: a range of 40 scales the
        // picture to 80 units across.
        light->set_texture_scale(float(w.range * 2.0 / LIGHT_TEXTURE_SIZE));
        // Only the base is stored, leaving night and flicker to process().
        lit->base = w.energy;
    }
}

void NightLights::process(double delta) {
    if (_spec.empty() || !_world.get()) return;
    _time += delta;
    const auto* day = dynamic_cast<const DayNight*>(parent());
    const GameClock* clock = game_clock();
    // With no clock it counts as noon.
    const double t = clock ? clock->time_of_day() : 12.0;
    const double n = day ? DayNight::night_amount(t, day->kept_keys()) : DayNight::night_amount(t);
    _countdown -= delta;
    if (_countdown <= 0.0) {
        _countdown = REFRESH_SECONDS;
        refresh(n);
    }
    const Dictionary flicker = _spec.get_dict("flicker");
    const double depth = flicker.get_float("amount", 0.0), speed = flicker.get_float("speed", 1.0);
    for (const Lit& l : _lights)
        if (PointLight2D* light = l.light.get()) {
            const double s = l.seed;
            // The weights add up to 1, so the wobble stays within -1 and 1. The seed shifts both
            // waves, which keeps neighbouring lamps from flickering together.
            const double wobble = 0.6 * std::sin(_time * speed + s) + 0.4 * std::sin(_time * speed * 2.3 + s * 1.7);
            // For example, base 0.5, night 0.8, depth 0.1 and a wobble of 1 give 0.5 * 0.8 * 1.1 =
            // 0.44.
            light->set_energy(float(l.base * n * (1.0 + depth * wobble)));
        }
    _watch_rate(delta);
}

void NightLights::_watch_rate(double delta) {
    _rate_seconds += delta;
    ++_rate_frames;
    if (_rate_seconds >= 1.0) {
        // Averages over a second or slightly more: 30 frames in 1.2 seconds is 25 per second. The
        // result holds until the next span is full.
        _own_fps = _rate_frames / _rate_seconds;
        _rate_seconds = 0.0;
        _rate_frames = 0;
    }
    const Dictionary hint = _spec.get_dict("slow_hint");
    // Slow time counts only while lights exist and the hint has not been shown.
    if (slow_hint_shown || hint.empty() || _lights.empty()) {
        _slow_seconds = 0.0;
        return;
    }
    // A measured_fps of 0 or more replaces the node's own count.
    const double fps = measured_fps >= 0.0 ? measured_fps : _own_fps;
    if (fps >= hint.get_float("below_fps", 24.0)) {
        // The slowness must be unbroken; one frame at or above the limit starts the count again.
        _slow_seconds = 0.0;
        return;
    }
    _slow_seconds += delta;
    if (_slow_seconds >= hint.get_float("seconds", 5.0)) {
        slow_hint_shown = true;
        if (EventBus* b = bus()) b->notify(TranslationServer::tr("NIGHT_LIGHTS_SLOW_HINT"), "other");
    }
}

void NightLights::warm_up(Node* world) {
    // The flag is set only after these checks, so a call made before the world is in the tree can
    // be repeated later.
    if (warmed_up || !world || !world->is_inside_tree()) return;
    warmed_up = true;
    if (CrashReport::skip_warm_up()) {
        log_info("NightLights: lit shaders not built at the logo (the last session closed during it)");
        return;
    }
    // A run that dies here skips the warm-up next time.
    CrashReport::note_stage(CrashReport::WARM_UP);
    // Read afresh instead of from _spec, which is filled only on entering the tree.
    const Dictionary spec = balance_section("night_lights").get_dict("warm_up");
    const auto started = std::chrono::steady_clock::now();
    auto light = std::make_unique<PointLight2D>("WarmUpLight");
    light->set_texture(_make_texture());
    light->set_texture_scale(float(spec.get_float("scale", 6.0)));
    // The light has to be drawn for its shaders to be built, so it sits in the middle of the view
    // with hardly any energy.
    light->set_energy(float(spec.get_float("energy", 0.01)));
    light->set_cull_mask(ALL_MASK);
    light->set_position(screen_centre(world->tree()));
    PointLight2D* raw = world->add_child(std::move(light));
    auto frames = std::make_shared<int>(int(std::max<int64_t>(1, spec.get_int("frames", 3))));
    WeakRef<PointLight2D> weak(raw);
    // Shared so that the handler can hold its own connection and end it.
    auto conn = std::make_shared<Connection>();
    *conn = world->tree()->process_frame.connect([weak, frames, conn, started] {
        // With 3 frames, the first two signals return here and the third finishes. If the light
        // has already gone, it finishes at once.
        if (--*frames > 0 && weak.get()) return;
        if (PointLight2D* l = weak.get()) l->queue_free();
        // A run without a display does not mark this version as prepared.
        if (Window::has_display()) GameSettings::set_value(PREPARED_KEY, String(game_version()));
        log_info("NightLights: lit shaders ready in %d ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
        CrashReport::note_stage(CrashReport::TITLE);
        // Kept last, since disconnecting may release the handler and what it captured.
        conn->disconnect();
    });
}

}  // namespace jv
