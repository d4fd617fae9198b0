#pragma once
// DisplaySettings: the player's display choices in the settings file's section "display" and
// their application: window mode, window size, screen, vertical sync, frame limit, and the two map
// switches, ground shadows and night lights. Every read loads the settings file afresh and every
// change writes one key back, so no value is cached; the only state is whether the saved choices
// were applied in this run.
//
// The window and the rendering are reached through a DisplayTarget the composition root sets; with
// none, or on phones and tablets, or without a display, the window is left alone (vertical sync is
// skipped without a display; the frame limit and the switches still apply).
//
// Nodes that draw ground shadows join SHADOWS_GROUP; nodes that carry night lights join
// NIGHT_LIGHTS_GROUP and answer set_lights_on(on).

#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "world/night_light_pool.hpp"

namespace jv {

class InputEventKey;
class SceneTree;

// DisplayTarget: what the display settings change, without knowing the window or the main loop:
// the window's mode, size and position, the screens, vertical sync and the frame cap. The
// composition root implements it over the real window; tests give a fake.
class DisplayTarget {
public:
    virtual ~DisplayTarget() = default;

    // A real display is there (false in a headless run).
    virtual bool has_display() const = 0;
    // The window's mode as the settings name it: "windowed", "borderless" or "fullscreen".
    virtual String window_mode() const = 0;
    // "windowed" shows the frame; "borderless" covers the screen without taking it over;
    // "fullscreen" takes the screen over.
    virtual void set_window_mode(const String& mode) = 0;
    virtual Vec2i window_size() const = 0;
    virtual void set_window_size(Vec2i size) = 0;
    virtual void set_window_position(Vec2i position) = 0;
    virtual int screen_count() const = 0;
    virtual int current_screen() const = 0;
    virtual void set_screen(int screen) = 0;
    // The screen without task bars and docks, in desktop coordinates.
    virtual Rect2i usable_rect(int screen) const = 0;
    virtual void set_vsync(bool on) = 0;
    // Frames per second, 0 for none.
    virtual void set_frame_cap(int fps) = 0;
};

class DisplaySettings {
public:
    static constexpr const char* SECTION = "display";
    static constexpr const char* SHADOWS_GROUP = "ground_shadows";
    static constexpr const char* NIGHT_LIGHTS_GROUP = NightLightPool::GROUP;
    static constexpr const char* SHADOWS_KEY = "shadows";
    static constexpr const char* NIGHT_LIGHTS_KEY = "night_lights";

    static constexpr const char* WINDOWED = "windowed";
    static constexpr const char* BORDERLESS = "borderless";
    static constexpr const char* FULLSCREEN = "fullscreen";
    static constexpr std::array<const char*, 3> MODES{WINDOWED, BORDERLESS, FULLSCREEN};
    static constexpr const char* DEFAULT_MODE = BORDERLESS;
    static constexpr std::array<Vec2i, 5> SIZES{Vec2i{1280, 720}, Vec2i{1600, 900}, Vec2i{1920, 1080},
                                                Vec2i{2560, 1440}, Vec2i{3840, 2160}};
    static constexpr Vec2i DEFAULT_SIZE{1280, 720};
    // Room kept free for the window's frame and title bar.
    static constexpr Vec2i FRAME{16, 40};
    static constexpr std::array<int, 4> FRAME_LIMITS{0, 30, 60, 120};

    // ---- readers (the saved value, by the rules of the section) ----
    static String mode();
    static Vec2i window_size();
    // The saved screen index, -1 for none.
    static int screen();
    static bool vsync();
    static int frame_limit();
    static bool shadows();
    static bool night_lights();

    // ---- changers ----
    static void set_mode(const String& new_mode);
    static void set_window_size(Vec2i size);
    // "windowed" becomes "borderless", either full-screen mode "windowed"; the new mode.
    static String toggle_fullscreen();
    static void set_vsync(bool on);
    static void set_frame_limit(int fps);
    // Store the switch and, given a tree, show or hide every shadow node / tell every light node.
    static void set_shadows(bool on, SceneTree* tree);
    static void set_night_lights(bool on, SceneTree* tree);

    // ---- window bookkeeping ----
    static void remember_window();
    static void remember_screen();

    // ---- appliers ----
    static bool can_change_window();
    static void apply_window();
    static void apply_rendering();
    // The window and the rendering, once per run (once a target is set).
    static void apply_saved();

    // ---- other ----
    static std::vector<Vec2i> sizes_for(Vec2i usable);
    static std::vector<Vec2i> fitting_sizes();
    // "1280×720".
    static String describe(Vec2i size);
    // F11, or Enter / keypad Enter with Alt, pressed and not a repeat.
    static bool is_toggle_key(const InputEventKey& key);

    // The window and loop the settings act on (null: none).
    static void set_target(DisplayTarget* target) { _target = target; }
    static DisplayTarget* target() { return _target; }
    // A window size given on the command line: it wins for this run (windowed, not stored).
    static void set_forced_size(Vec2i size) { _forced = size; }
    // Forgets that the saved choices were applied (tests).
    static void reset_run() {
        _applied = false;
        _forced = Vec2i();
    }

    // Something that carries night lights (a member of NIGHT_LIGHTS_GROUP).
    using LightsSwitch = NightLightPool::Switch;

private:
    static bool _read(const char* key);
    static void _store(const char* key, const Variant& value);
    // The saved screen when it exists now, else the window's current one.
    static int _chosen_screen();

    static inline DisplayTarget* _target = nullptr;
    static inline bool _applied = false;
    static inline Vec2i _forced;
};

}  // namespace jv
