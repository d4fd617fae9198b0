/*
 * Decides on entering the scene whether the panel lives, and if so builds a hidden list of
 * buttons. Their presses all go through press(), which turns a text key into a bus signal or a
 * direct call on the clock, the resources or the data. process() counts frames and renews the
 * performance line at intervals, while a bus signal fills the visitor line. The shortcut keys are
 * read as unhandled input, so they work with the list hidden.
 */
#include "ui/hud/debug_panel.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_map.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "ui/kit/cards.hpp"

namespace jv {

namespace {

String fill(const char* key, const std::vector<std::pair<String, Variant>>& values) {
    return TranslationServer::format(TranslationServer::tr(key), values);
}

}  // namespace

DebugPanel::DebugPanel() : CanvasLayer(NODE_NAME, LAYER) {
    set_process_mode(ProcessMode::ALWAYS);
}

// A development build is let in before the balance is read. Otherwise the value must be a real
// boolean: the number 1 or the text "true" does not count, and a missing section or key means no.
bool DebugPanel::allowed(bool dev_build, const Dictionary& balance) {
    if (dev_build) return true;
    const Variant v = balance.get_dict("debug").get("cheats_in_release", Variant());
    return v.is_bool() && v.as_bool();
}

// Feeds the running build and the loaded balance to the check above. A value of the wrong type is
// warned about once per run, even in a development build where it changes nothing; a missing value
// stays silent.
bool DebugPanel::allowed() {
    const Dictionary balance = data() ? data()->balance : Dictionary();
    const Variant v = balance.get_dict("debug").get("cheats_in_release", Variant());
    if (!v.is_nil() && !v.is_bool()) {
        static bool told = false;
        if (!told) log_warning("DebugPanel: \"cheats_in_release\" is not true or false; read as false");
        told = true;
    }
    return allowed(OS::is_debug_build(), balance);
}

void DebugPanel::ready() {
    static bool logged = false;
    const bool dev = OS::is_debug_build();
    if (!allowed()) {
        if (!logged) log_info("DebugPanel: off");
        logged = true;
        // queue_free defers the removal, so processing is stopped at once. The early return leaves
        // the key action unregistered and the bus unconnected.
        set_process(false);
        queue_free();
        return;
    }
    if (!logged) log_info(dev ? "DebugPanel: on (development build)" : "DebugPanel: on (cheats_in_release)");
    logged = true;
    InputMap& map = InputMap::shared();
    if (!map.has_action(RELOAD_ACTION)) map.action_add_key(RELOAD_ACTION, Key::F5);
    // Built before the bus is connected, so the visitor line exists when the first signal arrives.
    _build();
    set_process(true);
    set_process_unhandled_input(true);
    if (EventBus* b = bus())
        b->visitor_stats_changed.connect(this, [this](int today, int on_map) { _show_visitors(today, on_map); });
}

void DebugPanel::_build() {
    auto* panel = make_child<PanelContainer>("Panel");
    Cards::paper(panel);
    // Paper without a stripe: the list needs room above its first button.
    if (const auto* box = dynamic_cast<const StyleBoxFlat*>(panel->theme_stylebox("panel"))) {
        // The box comes back read-only and may serve other panels too, so a copy is changed and
        // set as this panel's own override.
        auto copy = std::make_shared<StyleBoxFlat>(*box);
        copy->set_content_margin(Side::TOP, 8);
        panel->add_theme_stylebox_override("panel", copy);
    }
    panel->set_position({8.0f, 64.0f});
    panel->set_visible(false);
    _panel = panel;
    _items = panel->make_child<VBoxContainer>("Items");
    _items->add_theme_constant_override("separation", 2);
    for (const char* key : BUTTONS) {
        auto* b = _items->make_child<Button>(key);
        b->set_text(fill(key, {{"count", STRESS_VILLAGERS}, {"amount", int64_t(DEBUG_FUNDS)}}));
        b->add_theme_font_size_override("font_size", FONT_SIZE);
        b->set_focus_mode(FocusMode::NONE);
        // The handler outlives this loop, so it holds its own copy of the key.
        const std::string k = key;
        b->pressed.connect(this, [this, k] { press(k); });
    }
    _visitors = _items->make_child<Label>("Visitors");
    _visitors->add_theme_font_size_override("font_size", FONT_SIZE);
    _perf = _items->make_child<Label>("Perf");
    _perf->add_theme_font_size_override("font_size", FONT_SIZE);
    _show_visitors(0, 0);
    refresh_stats();
}

bool DebugPanel::is_open() const { return _panel && _panel->is_visible(); }

void DebugPanel::toggle() {
    if (_panel) _panel->set_visible(!_panel->is_visible());
}

void DebugPanel::_show_visitors(int today, int on_map) {
    if (_visitors) _visitors->set_text(fill("DEBUG_VISITORS", {{"today", today}, {"on_map", on_map}}));
}

// Keys must match BUTTONS word for word: an unknown key falls through and does nothing, so a new
// button needs a branch here as well. A branch whose service is absent does nothing either.
void DebugPanel::press(const std::string& key) {
    EventBus* b = bus();
    GameClock* clock = game_clock();
    if (key == "DEBUG_SPAWN_VILLAGER") {
        if (b) b->debug_spawn_villagers_requested.emit(1);
    } else if (key == "DEBUG_SPAWN_MANY") {
        if (b) b->debug_spawn_villagers_requested.emit(STRESS_VILLAGERS);
    } else if (key == "DEBUG_ADD_MONK") {
        if (b) b->debug_add_monk_requested.emit();
    } else if (key == "DEBUG_OFFER_TRANSFER") {
        if (b) b->debug_offer_transfer_requested.emit();
    } else if (key == "DEBUG_OFFER_FUNERAL") {
        if (b) b->debug_offer_funeral_requested.emit();
    } else if (key == "DEBUG_OFFER_BOY") {
        if (b) b->debug_offer_boy_requested.emit();
    } else if (key == "DEBUG_ADD_FUNDS") {
        if (Resources* r = resources()) r->add_funds(DEBUG_FUNDS);
    } else if (key == "DEBUG_UNLOCK_ALL") {
        if (b) b->debug_unlock_all_requested.emit();
    } else if (key == "DEBUG_NEXT_ERA") {
        if (b) b->debug_next_era_requested.emit();
    } else if (key == "DEBUG_NEXT_EVENT") {
        if (b) b->debug_event_requested.emit();
    } else if (key == "DEBUG_SKIP_DAY") {
        // The clock's own checked lengths, so the button and the clock agree.
        if (clock) clock->fast_forward(double(clock->hours_per_day()));
    } else if (key == "DEBUG_SKIP_MONTH") {
        // With 24 hours to a day and 30 days to a month, for example, this moves the clock 720
        // hours in one call.
        if (clock) clock->fast_forward(double(clock->hours_per_day()) * double(clock->days_per_month()));
    } else if (key == "DEBUG_RELOAD") {
        reload_data();
    }
}

// An absent data service counts as a failed reload, with the same warning and result.
bool DebugPanel::reload_data() {
    DataDB* db = data();
    if (db && db->reload()) {
        log_info("DebugPanel: data reloaded");
        return true;
    }
    log_warning("DebugPanel: reloading the data failed; the previous data stays");
    return false;
}

void DebugPanel::refresh_stats() {
    if (!_perf) return;
    // Shows 0 until the first whole interval has been measured.
    const int64_t fps = _stats_ready && std::isfinite(_fps) ? int64_t(std::llround(_fps)) : 0;
    const size_t agents = tree() ? tree()->group_nodes(GameClock::AGENTS_GROUP).size() : 0;
    _perf->set_text(fill("DEBUG_PERF", {{"fps", fps}, {"agents", int64_t(agents)}}));
}

// Averages over an interval so the number can be read: 31 frames in 0.5 seconds give 62. The count
// is divided by the time really elapsed, because a slow frame can overshoot STATS_INTERVAL. Frame
// time comes from the tree when there is one, and from delta otherwise.
void DebugPanel::process(double delta) {
    _stats_elapsed += tree() ? tree()->frame_delta() : delta;
    ++_stats_frames;
    if (_stats_elapsed < STATS_INTERVAL) return;
    _fps = double(_stats_frames) / _stats_elapsed;
    _stats_ready = true;
    _stats_elapsed = 0.0;
    _stats_frames = 0;
    refresh_stats();
}

void DebugPanel::unhandled_input(const InputEvent& event) {
    // Tested before the check for key events, so the action is not tied to the keyboard here.
    if (InputMap::shared().is_action_pressed(event, RELOAD_ACTION)) {
        reload_data();
        Input::set_input_as_handled();
        return;
    }
    if (event.type() != InputEventType::KEY) return;
    const auto& key = static_cast<const InputEventKey&>(event);
    // Repeats from a held key are ignored, or the panel would flicker open and shut.
    if (!key.pressed || key.echo || key.keycode != Key::F1) return;
    toggle();
    Input::set_input_as_handled();
}

}  // namespace jv
