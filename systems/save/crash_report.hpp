#pragma once
// CrashReport: watches a run so that a report can say where a crashed run stopped. Parts of the
// game note the stage the player has reached; once watching has begun for this run, each note is
// printed to the log and written, with the local date and time, into the crash marker
// "running.json" in the user data folder. Before that a note does nothing.

#include "engine/core/variant.hpp"

namespace jv {

class CrashReport {
public:
    static constexpr const char* MARKER_FILE = "running.json";
    // Stages noted by the night lights: while the lit drawing is prepared, and once it is.
    static constexpr const char* WARM_UP = "graphics warm-up";
    static constexpr const char* TITLE = "title";

    // The previous run of the program ended during the graphics warm-up, so this one skips it.
    static bool skip_warm_up() { return _skip_warm_up; }
    // Reads the crash marker a previous run left behind (one that did not end in order) when
    // watching begins: its last stage decides whether this run skips the warm-up.
    static void note_previous_run(const Dictionary& last_marker);

    // Records the stage text ("gate placed at (12, 30)"); nothing until watching has begun.
    static void note_stage(const String& stage);
    // The crash marker's path in the user data folder.
    static String marker_path();
    // Watching of this run has begun (the title screen starts it; tests set it).
    static inline bool _started = false;
    // The marker's current content.
    static inline Dictionary _marker;
    static inline bool _skip_warm_up = false;
};

}  // namespace jv
