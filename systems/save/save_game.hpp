#pragma once
// The save node: added to the world root at every start of the world scene. It writes the running
// world into a slot and puts a saved state back into a freshly started world.
//
// A slot lives in the user folder's "saves": "<slot>.dat" (the state, one dictionary in the binary
// value store), "<slot>.json" (a small description the slot page reads) and "<slot>.png" (a shot of
// the map). The slots are "auto" (the daily autosave), then "1" ... `save.slots`. A slot name that
// is not one of them is refused everywhere, so nothing outside "saves" is ever touched.
//
// `loading()` lasts the whole run, across the restart of the world scene: true from the moment a
// save node takes a pending state until one frame after it has been applied. Other parts read it to
// stay quiet while a game is being put back.
//
// Loading always restarts the world: `load_file` reads a slot, `prepare` lays its map and temple
// into the data and makes it pending, the caller restarts the world scene, and the new save node
// applies the state at the end of its first frame, in a fixed order (see `apply`).
//
// Listens: hour_passed (the autosave), the window's BACKGROUND (a phone sent away); announces
// (while applying): wan_phra_changed, resource_changed, camera_focus_requested, game_loaded.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Image;
struct SaveLinks;

class SaveGame : public Node {
public:
    static constexpr const char* NODE_NAME = "SaveGame";
    static constexpr const char* AUTO = "auto";
    // The state version this build writes, and the oldest it reads.
    static constexpr int VERSION = 2;
    static constexpr int OLDEST = 1;
    // The older builds' single save, in the user folder itself.
    static constexpr const char* PATH = "save_1.dat";
    static constexpr const char* FOLDER = "saves";
    static constexpr int MAX_SLOTS = 9;
    static constexpr Vec2i DEFAULT_SHOT_SIZE{192, 108};

    // Balance "save", checked (a value out of range logged once and replaced).
    struct Settings {
        int slots = 3;
        bool autosave = true;
        int hour = 23;
        bool on_app_pause = true;
        Vec2i shot_size = DEFAULT_SHOT_SIZE;
    };
    static Settings settings();

    SaveGame();

    // ---- slots and files (no world needed) ----
    static std::vector<String> slots();
    static bool is_slot(const String& slot);
    static String slot_path(const String& slot);
    static String meta_path(const String& slot);
    static String shot_path(const String& slot);
    // Its state file exists (after the one-time take-over of the older single save).
    static bool slot_used(const String& slot);
    // The description read back, with "slot" and "loadable" added; empty for an unused slot. A used
    // slot whose description is missing or broken gives {"slot", "loadable": false}.
    static Dictionary slot_info(const String& slot);
    static bool can_load(int64_t format);
    static Dictionary upgrade(const Dictionary& save);
    // systems.EraGoals.era of a state, 1 when missing.
    static int era_of(const Dictionary& save);
    static bool has_save();
    // The loadable slot saved last (ties to the earlier slot); "" for none.
    static String latest_slot();
    static Dictionary saved_date();
    static void delete_slot(const String& slot);
    // The state of a slot ready to apply ("" = the latest), or empty (logged, naming the file).
    static Dictionary load_file(const String& slot = "");
    // Lays the state's map, temple and camp into the data and makes it pending; false (and nothing
    // changed) for an empty state or a map that cannot be chosen.
    static bool prepare(const Dictionary& save);
    static const Dictionary& pending() { return _pending; }
    static bool loading() { return _loading; }

    // The description of a state ("format", "version", "saved_at", "saved_local", "map", "date",
    // "monks", "faith", "era").
    static Dictionary describe(const Dictionary& state, int64_t saved_at, const String& saved_local);
    // "YYYY-MM-DDThh:mm:ss" of a Unix time in local time.
    static String local_text(int64_t unix_seconds);
    // The shot cut from a screen picture, scaled to `size`; an empty image when the picture is
    // smaller than the wanted size on either side.
    static Image shot_from(const Image& screen, Vec2i size);

    // Where two saved values part, "" when they are equal: "roads.given: 41 entries saved, 40
    // loaded", "monks.2.duty: saved \"auto\", loaded \"practice\"".
    static String first_difference(const Variant& saved, const Variant& loaded, const String& at);

    // ---- the node ----
    // Saves the world into the slot; false when refused, for a slot that is not one, or when a file
    // cannot be written (the slot's old files then stay as they were).
    bool write(const String& slot = AUTO);
    // "not founded", "people of an event", "an event", "a festival crowd", or "".
    String busy() const;
    Dictionary save_state() const;
    void apply(const Dictionary& save);
    // A phone sent to the background: paused and, when nothing refuses, saved.
    void left_app();
    int saved_day() const { return _saved_day; }
    // The hour's autosave (public for tests and the harness).
    void on_hour(int hour);

    void ready() override;
    void exit_tree() override;
    void process(double delta) override;
    void input(const InputEvent& event) override;

    // ---- for tests ----
    // Forgets the pending state and the run's take-over of the older save.
    static void reset_run();
    // A state file that cannot be written (tests of a failed write).
    static inline bool fail_writes_for_test = false;

protected:
    static inline bool _loading = false;
    static inline Dictionary _pending;
    static inline bool _legacy_tried = false;

private:
    static void _take_over_legacy();
    static bool _write_description(const String& slot, const Dictionary& state);
    bool _write_shot(const String& slot) const;
    bool _in_running_scene() const;
    void _restore_sections(int step, const Dictionary& systems, const SaveLinks& links);
    void _finish_load();

    int _saved_day = -1;
    // Frames until this node's load ends (0: none running).
    int _finish_frames = 0;
    bool _muted = false;
};

}  // namespace jv
