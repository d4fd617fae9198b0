#pragma once
// CrashReport: notices at each start whether the previous run ended without an orderly exit, and
// composes a report of it for the crash card to offer.
//
// While a run is watched, the crash marker "running.json" lies in the user data folder: written
// when watching begins (version, start time) and rewritten at every stage note (the stage the
// player has reached and when). A keeper node under the application's root deletes it when it
// leaves the tree, which happens at every orderly exit. A start that finds a marker composes the
// report from it and the previous run's log, scrubbed of the home folder and the user name, and
// keeps it as the pending report "crash_report.txt" until it is sent or skipped.
//
// Nothing is watched or composed in touch mode; in a run started from a development editor only
// with the user argument "crash_report=on".

#include "engine/core/variant.hpp"
#include "systems/save/feedback_post.hpp"

namespace jv {

class SceneTree;

class CrashReport {
public:
    static constexpr const char* MARKER_FILE = "running.json";
    static constexpr const char* PENDING_FILE = "crash_report.txt";
    static constexpr const char* KEEPER_NAME = "CrashReportSession";
    // Stages noted by the night lights: while the lit drawing is prepared, and once it is.
    static constexpr const char* WARM_UP = "graphics warm-up";
    static constexpr const char* TITLE = "title";
    static constexpr const char* ON_ARG = "crash_report=on";
    // Lines kept from the head of a long log.
    static constexpr int HEAD_LINES = 4;
    static constexpr int DEFAULT_LOG_LINES = 120;
    static constexpr int MAX_LOG_LINES = 10000;
    static constexpr int DEFAULT_MAX_CHARS = 12000;
    // A smaller cap reads as this one, so the head and the tail always have room.
    static constexpr int MIN_MAX_CHARS = 400;
    static constexpr uint64_t MAX_MARKER_BYTES = uint64_t(64) << 10;

    // Whether crash reporting runs at all.
    static bool enabled();
    // Begins watching this run (once a run): a marker left behind becomes the pending report,
    // a new marker is written, and at the end of the frame the keeper joins `tree`'s root.
    // `facts` are the screen facts the report names.
    static void start_session(SceneTree* tree, const ScreenFacts& facts);

    // The previous run of the program ended during the graphics warm-up, so this one skips it.
    static bool skip_warm_up() { return _skip_warm_up; }
    // Reads the crash marker a previous run left behind: its last stage decides whether this run
    // skips the warm-up.
    static void note_previous_run(const Dictionary& last_marker);

    // Records the stage text ("gate placed at (12, 30)"); nothing until watching has begun.
    static void note_stage(const String& stage);

    static String marker_path();
    static String pending_path();
    static String logs_path();

    // Writes the pending report (a failure is logged once; the game goes on).
    static void write_pending(const String& report);
    // The pending report, scrubbed again (an older build may have written it), or empty text.
    static String pending();
    static void clear_pending();

    // The report of the run `last` describes, scrubbed and capped at "crash_report_max_chars".
    static String compose(const Dictionary& last, const ScreenFacts& facts);
    // The newest earlier log in the logs folder, or empty text.
    static String previous_log();
    // The log without noise or blank lines; of a long one the first HEAD_LINES lines, "…" and the
    // last `count` lines.
    static String log_text(const String& path, int count);
    static String log_text_of(const String& text, int count);

    // The home folder, the user data folder and the user name as a report must not show them.
    struct Identity {
        std::vector<String> folders;  // replaced by "~", in order
        std::vector<String> names;    // replaced by "~user"
    };
    static Identity identity();
    static String scrub(const String& text);
    static String scrub(const String& text, const Identity& who);
    // The head (M / 4 characters), "\n…\n" and the tail, M characters in all, when longer than M.
    static String cap(const String& text, int max_chars);
    static int log_lines();
    static int max_chars();

    // ---- per-run state (outlives reloads of the world scene) ----
    // The crash card has been shown in this run.
    static inline bool asked = false;
    // Development runs: the folder of the marker and the pending report (the user data folder
    // when empty), and a switch that turns reporting on.
    static inline String folder;
    static inline bool force_on = false;
    // Watching of this run has begun.
    static inline bool _started = false;
    // The marker's current content.
    static inline Dictionary _marker;
    static inline bool _skip_warm_up = false;
    // The keeper left the tree: the run ended in order and the marker is gone for good.
    static inline bool _ended = false;

    // Back to a fresh run (tests).
    static void reset();

private:
    static void _write_marker();
};

}  // namespace jv
