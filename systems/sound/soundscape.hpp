#pragma once
// Soundscape: decides what the player hears from the map and drives the sound service with it:
// the music track by hour (a gap of silence between tracks, the festival track during a festival
// scene, the era-two track), the ambient layers by hour, season, rain and the temple's state, the
// day's rain (planned each day and announced on the bus with `rain_changed`), the hour's time
// signals and the interface cues of the game's events. A child of the world root; settings from
// the audio data's "soundscape" section. Its timers count real seconds and halt with the game.

#include <functional>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Soundscape : public Node {
public:
    static constexpr const char* NODE_NAME = "Soundscape";
    static constexpr double SETUP_MSEC = 1000.0;

    // Real seconds since some fixed moment.
    using RealClock = std::function<double()>;

    // The neighbours set in the scene, from this node; either may be missing (or "": none), and
    // the construction, fire and flood layers then stay off.
    String registry_path = "../Entities/Buildings";
    String crisis_scenes_path = "../CrisisScenes";

    // `rng` and `clock` may be left empty: a generator seeded from entropy and the steady clock.
    explicit Soundscape(Rng* rng = nullptr, RealClock clock = {});
    ~Soundscape() override;

    // The hour-span rule: [from, to] holds h when from <= h < to, or across midnight (from > to)
    // when h >= from or h < to; equal values hold no hour.
    static bool in_hours(int hour, const Array& span);

    String track_for_hour(int hour) const;
    String next_track_for(int hour, const String& last) const;
    Dictionary ambient_for(int hour, const String& season, bool raining) const;
    Dictionary state_layers() const;
    Dictionary era2_rites() const;
    void update_ambient();
    void plan_rain();
    bool is_raining() const;
    std::vector<String> hour_sounds(int hour);
    void cue(const String& cue_name);

    // ---- state, read by tests ----
    bool festival_on = false;
    String last_track;
    double event_rain_end = -1.0;
    int rain_from = -1;
    int rain_hours = 0;
    bool raining_now = false;
    Dictionary ambient_now;
    // Seconds left on the gap timer (-1 while stopped).
    double gap_left() const { return _gap_left; }
    const Dictionary& settings() const { return _cfg; }

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    struct Pair {
        double lo, hi;
    };
    void _read();
    bool _building_now() const;
    bool _fire_now() const;
    bool _flood_now() const;
    Pair _pair(const Dictionary& d, const char* key, Pair def, bool whole) const;
    void _read_signals();
    void _choose_track();
    void _play(const String& id);
    void _start_gap();
    void _on_music_finished(const String& id);
    void _on_hour(int hour);
    void _check_rain();
    void _on_event_begun(const String& event_id);
    void _on_festival_scene(const String& kind);
    void _on_era(int era);
    void _chime();
    bool _in_setup() const;
    double _now() const;
    double _uniform(double lo, double hi);

    Dictionary _cfg;
    Rng _own_rng;
    Rng* _rng;
    RealClock _clock;
    double _gap_left = -1.0;
    double _check_every = 0.5;
    double _check_left = 0.5;
    double _started = 0.0;
    double _last_cue = -1e9;
    uint64_t _signal_frame = UINT64_MAX;
    std::vector<std::vector<String>> _signal_hours;  // by hour of day
    struct Pending {
        double left;
        String id;
    };
    std::vector<Pending> _pending;
    std::vector<Connection> _connections;
};

}  // namespace jv
