/*
 * Formats printf-style messages and hands each finished line to the console, the open log file and
 * the live captures. The level functions go through vlog to log_line, which does all the output
 * under one mutex. That mutex also guards the file handle, console switches and capture list, all
 * held in a single shared state. Opening the file first sets the previous log aside under a dated
 * name and prunes old ones.
 */
#include "engine/core/log.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace jv {

namespace {

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    std::string path;
    bool console_info = true;
    bool console_errors = true;
    std::vector<LogCapture*> captures;
};

// Built on first use, so logging already works from the constructors of other static objects.
LogState& state() {
    static LogState s;
    return s;
}

// Tries a stack buffer first and allocates only for long messages. A format error (negative
// result) drops the message.
void vlog(LogLevel level, const char* fmt, va_list ap) {
    char stack_buf[1024];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and ap stays fresh for the
    // second pass.
    va_copy(copy, ap);
    int n = std::vsnprintf(stack_buf, sizeof stack_buf, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    // n leaves out the terminator: 1023 characters still fit, while 1024 need the heap path with
    // 1025 bytes.
    if (size_t(n) < sizeof stack_buf) {
        log_line(level, std::string(stack_buf, size_t(n)));
        return;
    }
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(size_t(n));
    log_line(level, text);
}

}  // namespace

void log_line(LogLevel level, const std::string& text) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const char* prefix = level == LogLevel::ERROR ? "ERROR: " : level == LogLevel::WARNING ? "WARNING: " : "";
    // Warnings and errors share one switch. The switches affect the console only; the file and the
    // captures still get the line.
    bool to_console = level == LogLevel::INFO ? s.console_info : s.console_errors;
    if (to_console) {
        FILE* out = level == LogLevel::INFO ? stdout : stderr;
        std::fprintf(out, "%s%s\n", prefix, text.c_str());
        std::fflush(out);
    }
    if (s.file) {
        std::fprintf(s.file, "%s%s\n", prefix, text.c_str());
        std::fflush(s.file);
    }
    // Captures store the bare text without the prefix, as the level is kept beside it.
    for (LogCapture* c : s.captures) c->_lines.push_back({level, text});
}

void log_info(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlog(LogLevel::INFO, fmt, ap);
    va_end(ap);
}
void log_warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlog(LogLevel::WARNING, fmt, ap);
    va_end(ap);
}
void log_error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlog(LogLevel::ERROR, fmt, ap);
    va_end(ap);
}

namespace logging {

bool open_file(const std::string& user_dir, int keep) {
    namespace fs = std::filesystem;
    LogState& s = state();
    std::error_code ec;
    fs::path dir = fs::path(user_dir) / "logs";
    fs::create_directories(dir, ec);
    fs::path current = dir / "jorvane.log";
    {
        // The old file is closed before it is renamed. Until the new one opens, lines reach only
        // the console and the captures, because the lock is not held across the directory work.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.file) {
            std::fclose(s.file);
            s.file = nullptr;
        }
    }
    if (fs::exists(current, ec)) {
        // Name the old log by the time it was last written, so names sort in time order.
        auto ftime = fs::last_write_time(current, ec);
        std::time_t t = std::time(nullptr);
        if (!ec) {
            // The file clock may have another epoch than the system clock, so the age is carried
            // over instead: a file written 90 seconds ago gives -90 s, added to the system's now.
            auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                ftime - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
            t = std::chrono::system_clock::to_time_t(sys);
        }
        std::tm tm{};
        localtime_r(&t, &tm);
        char name[64];
        std::strftime(name, sizeof name, "jorvane_%Y-%m-%d_%H.%M.%S", &tm);
        fs::path target = dir / (std::string(name) + ".log");
        // Two logs with the same second in their names must not overwrite each other: the second
        // becomes "_2", then "_3", up to "_99".
        for (int i = 2; fs::exists(target, ec) && i < 100; ++i)
            target = dir / (std::string(name) + "_" + std::to_string(i) + ".log");
        fs::rename(current, target, ec);
    }
    // Keep only the newest `keep` earlier logs.
    std::vector<fs::path> old;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        // The current log has no underscore after its base name, so it can never be picked for
        // removal.
        if (n.rfind("jorvane_", 0) == 0 && e.path().extension() == ".log") old.push_back(e.path());
    }
    std::sort(old.begin(), old.end());
    // Oldest names come first: with 7 logs and keep = 5, indexes 0 and 1 are removed. The log just
    // renamed counts among them, and a negative keep acts as 0.
    for (size_t i = 0; i + size_t(std::max(keep, 0)) < old.size(); ++i) fs::remove(old[i], ec);

    std::lock_guard<std::mutex> lock(s.mutex);
    s.file = std::fopen(current.c_str(), "w");
    s.path = s.file ? current.string() : std::string();
    return s.file != nullptr;
}

void close_file() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
}

std::string file_path() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path;
}

void set_console(bool info, bool errors) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.console_info = info;
    s.console_errors = errors;
}

}  // namespace logging

// The state holds this object's address, so a capture must stay where it was built until its
// destructor takes it out.
LogCapture::LogCapture() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Removal is by address, so overlapping captures may end in any order.
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

std::vector<std::string> LogCapture::errors() const {
    std::vector<std::string> out;
    for (const Line& l : _lines)
        if (l.level == LogLevel::ERROR) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::warnings() const {
    std::vector<std::string> out;
    for (const Line& l : _lines)
        if (l.level == LogLevel::WARNING) out.push_back(l.text);
    return out;
}

bool LogCapture::contains(const std::string& needle) const { return count(needle) > 0; }

// Counts matching lines, not occurrences: a line holding the needle twice adds one.
int LogCapture::count(const std::string& needle) const {
    int n = 0;
    for (const Line& l : _lines)
        if (l.text.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace jv
