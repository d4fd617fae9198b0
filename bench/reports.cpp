// The reports' text work on the packaged data, with a previous and a current log of 200,000 lines
// (about 25 MB each, every tenth line noise with "at: " lines after it):
//   - Compose: the crash report from the previous log (aim: at most 100 ms).
//   - RecentErrors: the feedback facts' error lines from the current log (aim: at most 50 ms).
//   - Scrub: a 12,000-character report (aim: at most 0.5 ms).
//   - FormBodyAndMailLink: the form body and the mail link of that report (aim: at most 0.5 ms).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/save/feedback_post.hpp"

namespace {

using namespace jv;

void write_log(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int i = 0; i < 200000; ++i) {
        line = "[12:00:00] ";
        if (i % 10 == 3)
            line += "WARNING: Pages in use: 1234 (a note of the engine, nothing for the report)";
        else if (i % 10 == 4)
            line += "   at: allocator (engine/core/object.cpp:12) and a little more text here";
        else if (i % 50 == 7)
            line += "ERROR: SaveGame: cannot write /home/bench_user/.local/share/jorvane/saves/slot_1.dat";
        else
            line += "MonkRoutine: monk " + std::to_string(i % 40) + " goes to the hall for the evening chanting";
        line.resize(124, ' ');
        out << line << '\n';
    }
}

struct Reports {
    SceneTree tree;
    String report;
    Dictionary values;
    ScreenFacts facts;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "jorvane_bench_reports";

    ~Reports() {
        Paths::set_user_dir_override("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Reports() {
        logging::set_console(false, false);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "logs");
        Paths::set_user_dir_override(dir.string());
        create_services(tree.root());
        Dictionary feedback = data()->balance.get_dict("feedback").duplicate();
        feedback.set("form_url", "https://forms.example/post");
        feedback.set("email", "dev@quillmere.example");
        data()->balance.set("feedback", feedback);
        write_log(dir / "logs" / "jorvane_2026-12-31_10.00.00.log");
        write_log(dir / "logs" / "jorvane.log");
        setenv("HOME", "/home/bench_user", 1);
        setenv("USER", "bench_user", 1);
        facts.screen = {1920, 1080};
        facts.window = {1280, 720};
        facts.mode = 0;
        facts.language = "th";
        // A 12,000-character report with the home folder and the user name throughout.
        while (FeedbackPost::char_count(report) < 12000)
            report += "ERROR: /home/bench_user/.local/share/jorvane/saves ของ bench_user เขียนไม่ได้\n";
        report = FeedbackPost::cut_chars(report, 12000);
        values.set("type", "Bug");
        values.set("message", "[Crash] -");
        values.set("contact", "");
        values.set("info", report);
    }
};

Reports& reports() {
    static Reports r;
    return r;
}

void Compose(benchmark::State& state) {
    Reports& r = reports();
    Dictionary marker;
    marker.set("version", "0.1.0");
    marker.set("started", "2026-12-31 10:00:00");
    marker.set("stage", "saved day 12 (slot_1)");
    size_t chars = 0;
    for (auto _ : state) {
        String text = CrashReport::compose(marker, r.facts);
        chars = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel("aim <= 100 ms; " + std::to_string(chars) + " bytes");
}
BENCHMARK(Compose)->Unit(benchmark::kMillisecond);

void RecentErrors(benchmark::State& state) {
    reports();
    for (auto _ : state) {
        auto errors = FeedbackPost::recent_errors();
        benchmark::DoNotOptimize(errors);
    }
    state.SetLabel("aim <= 50 ms");
}
BENCHMARK(RecentErrors)->Unit(benchmark::kMillisecond);

void Scrub(benchmark::State& state) {
    Reports& r = reports();
    const CrashReport::Identity who = CrashReport::identity();
    for (auto _ : state) {
        String out = CrashReport::scrub(r.report, who);
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel("aim <= 0.5 ms");
}
BENCHMARK(Scrub)->Unit(benchmark::kMicrosecond);

void FormBodyAndMailLink(benchmark::State& state) {
    Reports& r = reports();
    for (auto _ : state) {
        String body = FeedbackPost::form_body(r.values);
        String link = FeedbackPost::mail_link("[Crash] Jorvane 0.1.0", r.report);
        benchmark::DoNotOptimize(body);
        benchmark::DoNotOptimize(link);
    }
    state.SetLabel("aim <= 0.5 ms");
}
BENCHMARK(FormBodyAndMailLink)->Unit(benchmark::kMicrosecond);

}  // namespace
