#pragma once
// Logging: one line per call, with the part's name as its prefix ("DataDB: loaded 42 buildings").
// Lines go to the console and to logs/jorvane.log in the user data folder, flushed line by line, so
// a crash keeps the log whole. Never pass a translated or data text as the format: fill
// {placeholders} by replacement, or pass the text as a "%s" argument.

#include <functional>
#include <string>
#include <vector>

namespace jv {

enum class LogLevel { INFO, WARNING, ERROR };

void log_info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_line(LogLevel level, const std::string& text);

namespace logging {

// Opens logs/jorvane.log under `user_dir`; the previous run's log is kept as
// jorvane_YYYY-MM-DD_HH.MM.SS.log and only the newest `keep` of those remain.
bool open_file(const std::string& user_dir, int keep = 5);
void close_file();
std::string file_path();
// Console output on or off (tests turn it down to errors only).
void set_console(bool info, bool errors);

}  // namespace logging

// Collects every line logged while it lives, for tests. Captures nest; each sees every line.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return _lines; }
    std::vector<std::string> errors() const;
    std::vector<std::string> warnings() const;
    // True when any line contains `needle`.
    bool contains(const std::string& needle) const;
    int count(const std::string& needle) const;
    void clear() { _lines.clear(); }

private:
    friend void log_line(LogLevel, const std::string&);
    std::vector<Line> _lines;
};

}  // namespace jv
