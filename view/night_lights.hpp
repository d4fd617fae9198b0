#pragma once
// NightLights: warm point lights at night. Four times a second it decides which lights are wanted
// (lamps at the front of chosen buildings, at village houses and at the gate posts, lanterns carried
// by walkers near the middle of the screen), makes and frees them, and every frame sets their
// brightness from the night amount with a gentle flicker. Each building gets its own light-mask bit
// (1 to 19, reused in turn) so it is lit only by its own lamps and by lanterns; everything else
// keeps bit 0. Made by DayNight as its child "NightLights"; settings: balance "night_lights".

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"
#include "systems/display_settings.hpp"
#include "world/night_light_pool.hpp"

namespace jv {

class Building;
class PointLight2D;

class NightLights : public Node, public DisplaySettings::LightsSwitch {
public:
    static constexpr double REFRESH_SECONDS = 0.25;
    static constexpr int LIGHT_TEXTURE_SIZE = NightLightPool::LIGHT_TEXTURE_SIZE;
    static constexpr uint32_t GROUND_MASK = 1;
    static constexpr int FIRST_BUILDING_BIT = 1;
    static constexpr int BUILDING_BITS = 19;
    static constexpr uint32_t ALL_MASK = (1u << 20) - 1;
    static constexpr const char* PREPARED_KEY = "graphics_prepared";

    // One wanted light: its host carries it as a child "NightLight".
    struct Wish {
        String kind;  // "building", "house", "gate", "lantern"
        uint32_t mask = GROUND_MASK;
        double energy = 0.0;
        double range = 0.0;
        Vec2 position;  // relative to the host
    };
    using Wishes = std::vector<std::pair<Node*, Wish>>;

    NightLights();
    ~NightLights() override;

    void setup(Node* world) { _world = WeakRef<Node>(world); }
    void set_lights_on(bool on) override;

    static inline bool& lights_on = NightLightPool::lights_on;
    static inline bool warmed_up = false;
    static inline bool slow_hint_shown = false;
    // Replaces the measured frame rate in the slow-hint watch when 0 or more.
    double measured_fps = -1.0;

    // A new pool picture: a flat white radial falloff 128 by 64 (in colour and alpha alike).
    static TextureRef _make_texture() { return NightLightPool::make_texture(); }
    static bool prepared();
    // Has the lit drawing prepared once per run: a nearly dark light over the world for a few frames.
    static void warm_up(Node* world);

    // Which lights the world wants at night amount `n` (the own mask bits are handed out and set on
    // the buildings on the way). Pure of the lights that exist.
    Wishes wishes(double n);
    // The mask bit of a building (0 when it has none yet).
    uint32_t bit_of(const Building* b) const;
    int light_count() const { return int(_lights.size()); }
    // Runs the decision now (tests; normally every quarter second).
    void refresh(double n);

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    struct Lit {
        WeakRef<PointLight2D> light;
        WeakRef<Node> host;
        String kind;
        double seed = 0.0;
        double base = 0.0;
    };
    void _read();
    void _building_wishes(Wishes& out, double sleep);
    void _house_wishes(Wishes& out, double sleep);
    void _gate_wishes(Wishes& out);
    void _lantern_wishes(Wishes& out);
    uint32_t _give_bit(Building* b);
    void _watch_rate(double delta);

    WeakRef<Node> _world;
    Dictionary _spec;
    Color _colour{1.0f, 0.698f, 0.369f, 1.0f};
    std::vector<Lit> _lights;
    std::unordered_map<const Building*, std::pair<WeakRef<Building>, uint32_t>> _bits;
    int _next_bit = 0;
    double _countdown = 0.0;
    double _time = 0.0;
    double _slow_seconds = 0.0;
    double _rate_seconds = 0.0;
    int _rate_frames = 0;
    double _own_fps = 60.0;
    TextureRef _texture;
    Rng _rng;
    Connection _reloaded;
};

}  // namespace jv
