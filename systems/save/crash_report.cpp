#include "systems/save/crash_report.hpp"

#include <ctime>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"

namespace jv {

namespace {
String local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}
}  // namespace

void CrashReport::note_previous_run(const Dictionary& last_marker) {
    _skip_warm_up = last_marker.get_string("stage") == WARM_UP;
}

String CrashReport::marker_path() { return Paths::join(Paths::user_dir(), MARKER_FILE); }

void CrashReport::note_stage(const String& stage) {
    if (!_started) return;
    log_info("Stage: %s", stage.c_str());
    _marker.set("stage", stage);
    _marker.set("stage_at", local_now());
    JsonStyle compact;
    if (!Files::write_atomic(marker_path(), json_stringify(_marker, compact)))
        log_error("CrashReport: cannot write %s", marker_path().c_str());
}

}  // namespace jv
