#pragma once
// DebugPanel: the makers' shortcuts, a hidden list of buttons (visitors, a monk, requests, events,
// eras, funds, skipping time, reloading the data) with two lines of live numbers under them. F1
// shows and hides it; the action "reload_data" (F5) reloads the data at any time, shown or not.
//
// It exists in development builds, or in a release build whose balance data says
// "debug"."cheats_in_release": true; anywhere else it frees itself when the scene starts, leaving
// nothing behind. It speaks to the game through the event bus and the clock, resources and data
// services only. Runs while the game is paused.

#include <string>

#include "engine/core/variant.hpp"
#include "engine/render/canvas_layer.hpp"

namespace jv {

class Button;
class Control;
class Label;
class VBoxContainer;

class DebugPanel : public CanvasLayer {
public:
    static constexpr const char* NODE_NAME = "DebugPanel";
    static constexpr int LAYER = 50;
    static constexpr int FONT_SIZE = 10;
    static constexpr double STATS_INTERVAL = 0.5;
    static constexpr int STRESS_VILLAGERS = 100;
    static constexpr double DEBUG_FUNDS = 5000.0;
    static constexpr const char* RELOAD_ACTION = "reload_data";

    // The buttons, in their order on the list (each named by its text key).
    static constexpr const char* BUTTONS[] = {
        "DEBUG_SPAWN_VILLAGER", "DEBUG_SPAWN_MANY",   "DEBUG_ADD_MONK",   "DEBUG_OFFER_TRANSFER",
        "DEBUG_OFFER_FUNERAL",  "DEBUG_OFFER_BOY",    "DEBUG_ADD_FUNDS",  "DEBUG_UNLOCK_ALL",
        "DEBUG_NEXT_ERA",       "DEBUG_NEXT_EVENT",   "DEBUG_SKIP_DAY",   "DEBUG_SKIP_MONTH",
        "DEBUG_RELOAD",
    };

    DebugPanel();

    // Whether the panel may exist: a development build, or "cheats_in_release" a JSON true in the
    // balance data's "debug" section.
    static bool allowed(bool dev_build, const Dictionary& balance);
    static bool allowed();

    void ready() override;
    void process(double delta) override;
    void unhandled_input(const InputEvent& event) override;

    bool is_open() const;
    void toggle();
    // The effect of the button of `key` (as a press does).
    void press(const std::string& key);
    // Reloads the game data; false (and the data as it was) when that fails.
    bool reload_data();
    // The performance line now (frames per second over the last interval, walkers on the map).
    void refresh_stats();

    Label* visitors_line() const { return _visitors; }
    Label* perf_line() const { return _perf; }

private:
    void _build();
    void _show_visitors(int today, int on_map);

    Control* _panel = nullptr;
    VBoxContainer* _items = nullptr;
    Label* _visitors = nullptr;
    Label* _perf = nullptr;
    double _stats_elapsed = 0.0;
    int _stats_frames = 0;
    double _fps = 0.0;
    bool _stats_ready = false;  // a whole interval has passed
};

}  // namespace jv
