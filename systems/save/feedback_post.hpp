#pragma once
// FeedbackPost: what the feedback form and the crash card share: the build version, the five lines
// of machine facts, the latest errors of the current log, the web form's body and post, and the
// mail fallback's address and link. The form service's address, its field names and the makers'
// mail address are balance data (section "feedback"); nothing is posted while they are empty.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/os/http_client.hpp"

namespace jv {

// The screen facts a report names; the caller fills them from the interface it runs.
struct ScreenFacts {
    Vec2i screen{0, 0};
    Vec2i window{0, 0};  // (0, 0) without a window
    int mode = -1;       // windowed 0, minimised 1, maximised 2, full screen 3, exclusive 4; -1 headless
    int ui_percent = 100;
    String language;
};

class FeedbackPost {
public:
    static constexpr const char* SECTION = "feedback";
    // Log lines that say nothing about the game; left out of the facts and of crash reports.
    static constexpr std::array<const char*, 4> LOG_NOISE{"Unreferenced static string", "RID allocations",
                                                          "Pages in use", "leaked at exit"};
    static constexpr int LOG_LINES = 8;
    static constexpr size_t ERROR_LINE_MAX = 160;
    static constexpr size_t MAIL_MAX = 1800;
    static constexpr double FORM_TIMEOUT_SECONDS = 15.0;
    static constexpr double CARD_TIMEOUT_SECONDS = 20.0;
    // Of a log, only the head and the tail are read, so a huge one costs no more than a small one.
    static constexpr uint64_t LOG_HEAD_BYTES = uint64_t(64) << 10;
    static constexpr uint64_t LOG_TAIL_BYTES = uint64_t(2) << 20;
    // The engine's log files: the current run's under a fixed name in the "logs" folder of the
    // user data folder, earlier runs' under that name with the date and time added.
    static constexpr const char* LOGS_FOLDER = "logs";
    static constexpr const char* LOG_PREFIX = "jorvane";
    static constexpr const char* LOG_EXTENSION = ".log";
    static constexpr const char* CURRENT_LOG = "jorvane.log";
    static constexpr const char* VALUE_NAMES[4] = {"type", "message", "contact", "info"};

    // Class-level settings tests change: the time-outs, loopback http (the local test server only)
    // and the program that opens mail links.
    static inline double form_timeout = FORM_TIMEOUT_SECONDS;
    static inline double card_timeout = CARD_TIMEOUT_SECONDS;
    static inline bool allow_loopback = false;
    static std::function<bool(const std::string& uri)> mail_opener;

    static String version();
    // Five lines: system, processor and memory, graphics adapter, graphics interface, screen.
    static String system(const ScreenFacts& facts);
    // The last LOG_LINES lines of the current log that carry "ERROR" or "WARNING" (noise left
    // out), trimmed and cut to ERROR_LINE_MAX characters.
    static std::vector<String> recent_errors();
    static String current_log_path();
    // The head and the tail of a log file, cut at line feeds; nullopt when it cannot be read.
    static std::optional<String> read_log(const String& path);
    static bool is_noise(std::string_view line);

    // The form's fields in the data's order: the service's field name and the text of the value
    // of that name (empty when absent); empty when the form is not configured.
    static HttpFields form_fields(const Dictionary& values);
    // The URL-encoded body of those fields, or empty text.
    static String form_body(const Dictionary& values);
    static String form_url();
    // Starts the post of the fields; the result comes to `done` on the main loop unless `owner`
    // is gone. False when there is nothing to post.
    static bool post(HttpClient& client, const HttpFields& fields, const Object* owner, HttpCallback done,
                     double timeout_seconds);
    // The request completed with a status of 200 to 399 (redirects are not followed).
    static bool is_success(const HttpResult& result);

    // The makers' mail address; anything but one plain address reads as empty (logged once).
    static String address();
    static bool is_plain_address(std::string_view address);
    // "mailto:" address "?subject=" ... "&body=" ..., at most MAIL_MAX characters, never cut
    // inside an escape or a character.
    static String mail_link(const String& subject, const String& body);
    // "[tag] text".
    static String tagged(const String& tag, const String& text);
    // The mail subject "[tag] Jorvane <version>".
    static String subject(const String& tag);
    // Hands the link to the mail program; false when none could be started.
    static bool open_mail(const String& link);

    // RFC 3986 percent-encoding, the one the form body uses.
    static String encode(const String& text);
    // Cuts to at most `max` code points.
    static String cut_chars(const String& text, size_t max);
    static size_t char_count(std::string_view text);
    static String trim(std::string_view text);
};

}  // namespace jv
