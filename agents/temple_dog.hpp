#pragma once
// TempleDog: a dog living in the temple grounds. The event scenes bring a small pack, one grown dog
// (the mother) and puppies that keep beside her. Kept dogs rest at their hangouts and wander from
// one to another, sleep at night, nap in tree shade on hot afternoons, trot beside villagers
// walking past, follow a monk on the alms trip and children at play (both asked by temple life),
// and come to eat leftovers; dogs that are re-homed walk off the map.
//
// The dog has no states: each step it runs a fixed order of checks (leaving, following, keeping
// with its mother, walking, resting). Every dog is in the node group "temple_dogs" while it is in
// the scene.
//
// Only the dogs' names are saved, by the event scenes; after a load they make the pack anew.

#include <vector>

#include "agents/agent.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class Pathfinding;

class TempleDog : public Agent {
public:
    static constexpr const char* GROUP = "temple_dogs";
    static constexpr const char* ART = "assets/characters/temple_dog.png";
    static constexpr const char* PUPPY_ART = "assets/characters/temple_dog_puppy.png";
    static constexpr double REST_HOURS[2] = {2.0, 6.0};
    static constexpr Color BODY = Color::hex(0x9C6B3F);
    static constexpr Color BODY_SHADE = Color::hex(0x6E4A2B);
    static constexpr Color SNOUT = Color::hex(0xD9B98C);
    static constexpr double PUPPY_SPEED = 1.2;
    static constexpr double GREET_LOOK_HOURS = 0.25;
    // Stands in for "villagers" "walk_cells_per_hour" when the data lacks it (logged once).
    static constexpr double DEFAULT_WALK_SPEED = 6.0;
    // A walk that found no way is not tried again toward the same cell for this long.
    static constexpr double RETRY_HOURS = 0.25;

    TempleDog();
    ~TempleDog() override;

    // ---- fields ----
    bool puppy = false;
    String dog_name;
    WeakRef<TempleDog> mother;
    std::vector<Vec2i> hangouts;
    std::vector<Vec2i> shade;
    Agent* following() const { return _following.get(); }
    bool leaving() const { return _leaving; }
    // Where a puppy stands beside its mother: one of the four grid steps.
    Vec2i side() const { return _side; }
    bool facing_left() const { return _facing_left; }
    double rest_left() const { return _rest_left; }
    double play_left() const { return _play_left; }
    const TextureRef& art() const { return _art; }
    double art_scale() const { return _art_scale; }
    double feet() const { return _feet; }

    // ---- operations ----
    void setup(Vec2i start, Pathfinding* pf, const std::vector<Vec2i>& places, bool is_puppy);
    // Follows the leader; only while it is in the temple area when `in_temple`; until now + hours
    // when `hours` is 0 or more.
    void follow(Agent* leader, bool in_temple = false, double hours = -1.0);
    void stop_following();
    // Walks to the cell and eats there for the hours; ignored while following or leaving, or when
    // no way leads there.
    void come_to_eat(Vec2i at, double hours);
    // Walks off to the cell and leaves the map there; without a way it leaves at once.
    void leave_to(Vec2i destination);
    void advance(double hours) override;
    String who() const override;

    // Whether the time of day lies in "dog_sleep_hours" [from, to), across midnight when from > to.
    static bool is_sleep_time();
    // The hot season and the time of day in "dogs" "nap_hours" [from, to).
    static bool is_nap_time();
    // "villagers" "walk_cells_per_hour", 1.2 times that for a puppy.
    double usual_speed() const;
    // Seeds the dog's own generator (tests; a dog seeds itself at random on entering).
    void seed(uint64_t s) { _rng.set_seed(s); }

protected:
    void _on_destination_unreachable() override;
    void _update_figure() override;
    double _figure_top() const override;
    void draw(Canvas& canvas) override;
    void enter_tree() override;
    void exit_tree() override;

private:
    void _follow(double hours);
    void _keep_with_mother(TempleDog& m, double hours);
    void _rest(double hours);
    bool _greet(double hours);
    bool _walk(Vec2i to);
    void _remove();
    void _load_art();

    WeakRef<Agent> _following;
    bool _follow_in_temple = false;
    double _follow_until = -1.0;
    double _rest_left = 0.0;
    double _greet_look = 0.0;
    double _play_left = 0.0;
    bool _mother_walking = false;
    bool _leaving = false;
    bool _gone = false;
    Vec2i _side{1, 0};
    bool _facing_left = false;
    TextureRef _art;
    double _art_scale = 1.0;
    double _feet = 0.0;
    Vec2i _failed_to = NO_CELL;
    double _failed_at = 0.0;
    Rng _rng;
};

}  // namespace jv
