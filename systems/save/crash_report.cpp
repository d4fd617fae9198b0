/*
 * Recognises that the previous run ended without an orderly exit and leaves a report about it on
 * disk. start_session() takes a marker file still present as the sign, composes and stores the
 * report, then writes a new marker that note_stage() keeps current. A keeper node under the tree's
 * root deletes that marker on the way out, so it survives only when the exit was cut short. All
 * state is static and shared by the whole program. Report text passes through scrub() when
 * composed and again when pending() reads it back.
 */
#include "systems/save/crash_report.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "engine/os/os_info.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/balance_keys.hpp"
#include "systems/save/patch_notes.hpp"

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

// The marker's text field, or "?" when it is missing, empty or not text.
String field(const Dictionary& d, const char* key) {
    const Variant& v = d.get(key);
    return v.is_string() && !v.as_string().empty() ? v.as_string() : String("?");
}

// Bytes outside A to Z stay as they are, so the result has the same length and offsets as the
// input; replace_all_nocase() relies on this to cut the original text at positions found in the
// lowered copy.
String ascii_lower(std::string_view s) {
    String out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Every occurrence of `needle` (ignoring ASCII case) becomes `with`.
String replace_all_nocase(const String& text, const String& needle, const String& with) {
    // An empty needle would match at the same place for ever, so it must be turned away here.
    if (needle.empty() || text.size() < needle.size()) return text;
    const String low = ascii_lower(text), low_needle = ascii_lower(needle);
    size_t at = low.find(low_needle);
    if (at == String::npos) return text;
    String out;
    out.reserve(text.size());
    size_t from = 0;
    while (at != String::npos) {
        out.append(text, from, at - from);
        out += with;
        from = at + needle.size();
        // The search goes on in the original text behind the match, so inserted text is never
        // searched: a user named "user" does not make "~user" grow again.
        at = low.find(low_needle, from);
    }
    out.append(text, from, String::npos);
    return out;
}

String strip_trailing_separators(String s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    // The last remaining character is kept, so the root "/" does not become empty.
    return s;
}

void add_unique(std::vector<String>& list, const String& value) {
    if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Deletes the crash marker when it leaves the tree: at every orderly exit of the program.
class CrashReportSession : public Node {
public:
    // The path is fixed at creation, so a later change of CrashReport::folder does not turn the
    // deletion to another file.
    explicit CrashReportSession(String marker) : Node(CrashReport::KEEPER_NAME), _marker(std::move(marker)) {}
    void exit_tree() override {
        // Set before the file goes, so that a late note_stage() cannot write the marker again.
        CrashReport::_ended = true;
        if (Files::exists(_marker) && !Files::remove_file(_marker))
            log_error("CrashReport: cannot delete %s", _marker.c_str());
    }

private:
    String _marker;
};

}  // namespace

bool CrashReport::enabled() {
    // Comes first, so neither force_on nor the argument turns reports on for mobile.
    if (Touch::is_mobile()) return false;
    return force_on || !OS::from_editor() || OS::has_user_arg(ON_ARG);
}

// Resets only the state in memory; the marker and the pending report on disk stay.
void CrashReport::reset() {
    asked = false;
    folder.clear();
    force_on = false;
    _started = false;
    _marker = Dictionary();
    _skip_warm_up = false;
    _ended = false;
}

void CrashReport::note_previous_run(const Dictionary& last_marker) {
    _skip_warm_up = last_marker.get_string("stage") == WARM_UP;
}

String CrashReport::marker_path() { return Paths::join(folder.empty() ? Paths::user_dir() : folder, MARKER_FILE); }

String CrashReport::pending_path() { return Paths::join(folder.empty() ? Paths::user_dir() : folder, PENDING_FILE); }

// Not moved by `folder`, unlike the marker and the pending report.
String CrashReport::logs_path() { return Paths::user_path(FeedbackPost::LOGS_FOLDER); }

void CrashReport::_write_marker() {
    JsonStyle compact;
    // The whole marker is rewritten at every stage, so a failure is logged once instead of each
    // time.
    if (!Files::write_atomic(marker_path(), json_stringify(_marker, compact)))
        BalanceKeys::log_once("CrashReport: cannot write the crash marker " + marker_path());
}

void CrashReport::start_session(SceneTree* tree, const ScreenFacts& facts) {
    // Only the first call counts. When reports are disabled _started stays false, which also
    // silences note_stage().
    if (_started || !enabled()) return;
    _started = true;
    const String path = marker_path();
    if (Files::exists(path)) {
        // The previous run did not end in order.
        Dictionary last;
        const int64_t size = Files::file_size(path);
        Variant parsed;
        std::optional<String> text;
        // An oversized marker is not loaded at all. An unreadable one still means the last run
        // broke off, so the report is composed all the same, from empty fields.
        if (size >= 0 && uint64_t(size) <= MAX_MARKER_BYTES) text = Files::read_text(path, MAX_MARKER_BYTES);
        if (text && json_parse(*text, parsed) && parsed.is_dict())
            last = parsed.as_dict();
        else
            log_warning("CrashReport: the crash marker %s cannot be read; its fields read \"?\"", path.c_str());
        note_previous_run(last);
        log_info("CrashReport: the last session closed by itself (stage %s)", field(last, "stage").c_str());
        // The report is stored before the new marker replaces the old one, so a crash in between
        // still leaves the old marker to be found.
        write_pending(compose(last, facts));
    }
    // Begun empty, so the old run's stage is not carried over; a crash before the first
    // note_stage() reads as stage "?".
    _marker = Dictionary();
    _marker.set("version", String(PatchNotes::version()));
    _marker.set("started", local_now());
    _write_marker();
    if (!tree) tree = SceneTree::current();
    if (!tree || !tree->root()) return;
    Node* root = tree->root();
    // The keeper is added later, by the deferred call, and the name check keeps the root from
    // getting a second one.
    root->call_deferred([root, path] {
        if (!root->get_node(KEEPER_NAME)) root->add_child(std::make_unique<CrashReportSession>(path));
    });
}

void CrashReport::note_stage(const String& stage) {
    // Once the keeper has left the tree, writing would bring the marker back and the next start
    // would report a crash that never was.
    if (!_started || _ended) return;
    log_info("Stage: %s", stage.c_str());
    _marker.set("stage", stage);
    _marker.set("stage_at", local_now());
    _write_marker();
}

void CrashReport::write_pending(const String& report) {
    if (!Files::write_atomic(pending_path(), report))
        BalanceKeys::log_once("CrashReport: cannot write the pending report " + pending_path());
}

String CrashReport::pending() {
    const String path = pending_path();
    if (!Files::is_file(path)) return String();
    const size_t cap_chars = size_t(max_chars());
    // Four times the cap in characters of up to four bytes.
    const uint64_t most = uint64_t(cap_chars) * 16;
    std::ifstream in(path, std::ios::binary);
    if (!in) return String();
    // One byte more than the limit is asked for; getting it is how a longer file is recognised.
    String text(most + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (text.size() > most) {
        // The cut may fall inside a UTF-8 character, so trailing continuation bytes go first and
        // then the lead byte they belonged to.
        text.resize(most);
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    }
    // With a cap of 12000, up to 48000 characters are handed on whole; a longer text is cut to
    // 12000.
    if (FeedbackPost::char_count(text) > 4 * cap_chars) {
        BalanceKeys::log_once("CrashReport: the pending report is over four times the cap; it is cut", false);
        text = cap(text, int(cap_chars));
    }
    // Scrubbed on reading too, since the file may hold other text than compose() wrote.
    return scrub(text);
}

void CrashReport::clear_pending() {
    const String path = pending_path();
    if (Files::exists(path) && !Files::remove_file(path)) log_error("CrashReport: cannot delete %s", path.c_str());
}

int CrashReport::log_lines() {
    const Dictionary section = balance_section(FeedbackPost::SECTION);
    const Variant& v = section.get("crash_log_lines");
    if (v.is_nil()) return DEFAULT_LOG_LINES;
    // Anything but a number becomes -1 and so fails the range test, whose negated form also
    // catches NaN.
    const double n = v.is_number() ? v.as_float() : -1.0;
    if (!(n >= 1.0 && n <= double(MAX_LOG_LINES))) {
        BalanceKeys::log_once("CrashReport: feedback.crash_log_lines is not a number from 1 to 10000; using 120",
                              false);
        return DEFAULT_LOG_LINES;
    }
    return int(n);
}

int CrashReport::max_chars() {
    const Dictionary section = balance_section(FeedbackPost::SECTION);
    const Variant& v = section.get("crash_report_max_chars");
    if (v.is_nil()) return DEFAULT_MAX_CHARS;
    // NaN is the one number not equal to itself; unchecked, it would slip past both limits below.
    if (!v.is_number() || !(v.as_float() == v.as_float())) {
        BalanceKeys::log_once("CrashReport: feedback.crash_report_max_chars is not a number; using 12000", false);
        return DEFAULT_MAX_CHARS;
    }
    const double n = v.as_float();
    // Numbers out of range are moved to the nearer limit, whereas log_lines() falls back to its
    // default.
    if (n < MIN_MAX_CHARS) return MIN_MAX_CHARS;
    return n > 1e8 ? 100000000 : int(n);
}

String CrashReport::compose(const Dictionary& last, const ScreenFacts& facts) {
    String out = "Jorvane " + String(PatchNotes::version()) + ": the game closed by itself (session from " +
                 field(last, "started") + ", version " + field(last, "version") + ")\n";
    out += "last stage: " + field(last, "stage") + " (at " + field(last, "stage_at") + ")\n";
    out += FeedbackPost::system(facts);
    out += '\n';
    const String log = previous_log();
    std::optional<String> text;
    if (!log.empty()) text = FeedbackPost::read_log(log);
    if (!text) {
        out += "(no log of that session)";
    } else {
        const size_t slash = log.rfind('/');
        out += "--- " + (slash == String::npos ? log : log.substr(slash + 1)) + " ---";
        const String body = log_text_of(*text, log_lines());
        if (!body.empty()) out += "\n" + body;
    }
    // Scrubbing comes before the cut, because a name or folder split by the cut would no longer be
    // recognised.
    return cap(scrub(out), max_chars());
}

String CrashReport::previous_log() {
    const String dir = logs_path();
    String best;
    for (const String& name : Files::list_dir(dir, FeedbackPost::LOG_EXTENSION)) {
        if (name == FeedbackPost::CURRENT_LOG || name.rfind(FeedbackPost::LOG_PREFIX, 0) != 0) continue;
        // The greatest name in byte order wins, so this depends on log names that sort by age.
        if (name > best) best = name;
    }
    return best.empty() ? String() : Paths::join(dir, best);
}

String CrashReport::log_text(const String& path, int count) {
    const std::optional<String> text = FeedbackPost::read_log(path);
    return text ? log_text_of(*text, count) : String();
}

String CrashReport::log_text_of(const String& text, int count) {
    // These are views into `text`, not copies, so `text` must outlive them; put() makes the
    // copies.
    std::vector<std::string_view> kept;
    std::string_view all(text);
    bool after_noise = false;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        size_t lead = 0;
        while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead]))) ++lead;
        if (lead == line.size()) {  // blank: dropped, and it ends a chain of "at: " lines
            after_noise = false;
            continue;
        }
        if (FeedbackPost::is_noise(line)) {
            after_noise = true;
            continue;
        }
        // Indented or not, "at: " lines right after a noise line belong to it and are dropped with
        // it; any other line ends the chain.
        if (after_noise && line.substr(lead).rfind("at: ", 0) == 0) continue;
        after_noise = false;
        kept.push_back(line);
    }
    const size_t n = std::max(count, 0);
    String out;
    auto put = [&out](std::string_view l) {
        if (!out.empty()) out += '\n';
        out.append(l);
    };
    // Up to HEAD_LINES + n lines are given whole. Beyond that the first HEAD_LINES and the last n
    // are kept, and they cannot overlap.
    if (kept.size() <= size_t(HEAD_LINES) + n) {
        for (std::string_view l : kept) put(l);
        return out;
    }
    for (size_t i = 0; i < size_t(HEAD_LINES); ++i) put(kept[i]);
    put("…");
    for (size_t i = kept.size() - n; i < kept.size(); ++i) put(kept[i]);
    return out;
}

CrashReport::Identity CrashReport::identity() {
    Identity who;
    add_unique(who.folders, strip_trailing_separators(OSInfo::home_dir()));
    add_unique(who.folders, strip_trailing_separators(Paths::user_dir()));
    add_unique(who.names, OSInfo::user_name());
    add_unique(who.names, OS::env_or("USER", ""));
    add_unique(who.names, OS::env_or("LOGNAME", ""));
    return who;
}

String CrashReport::scrub(const String& text) { return scrub(text, identity()); }

String CrashReport::scrub(const String& text, const Identity& who) {
    String out = text;
    for (const String& folder_text : who.folders) {
        // Very short folders such as "/" are skipped, or every slash in the report would turn into
        // "~".
        if (FeedbackPost::char_count(folder_text) <= 3) continue;
        String forward = folder_text, doubled;
        std::replace(forward.begin(), forward.end(), '\\', '/');
        // Doubles each backslash, the way escaped text spells a path: C:\Games becomes C:\\Games.
        for (char c : folder_text) {
            doubled += c;
            if (c == '\\') doubled += '\\';
        }
        // The doubled spelling first: it holds the plain one.
        out = replace_all_nocase(out, doubled, "~");
        out = replace_all_nocase(out, folder_text, "~");
        out = replace_all_nocase(out, forward, "~");
    }
    // Names come after folders: a home path usually holds the user name, and replacing that first
    // would keep the path from matching.
    for (const String& name : who.names) {
        // A name of one or two characters would match inside ordinary words all over the report.
        if (FeedbackPost::char_count(name) < 3) continue;
        out = replace_all_nocase(out, name, "~user");
    }
    return out;
}

String CrashReport::cap(const String& text, int max_chars_in) {
    const size_t m = size_t(std::max(max_chars_in, MIN_MAX_CHARS));
    std::vector<size_t> starts;  // byte offset of each code point
    starts.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= m) return text;
    // The three characters of the "\n…\n" mark count too: for 12000 the head is 3000 and the tail
    // 8997. The tail gets more, as the last lines are nearest the crash.
    const size_t head = m / 4, tail = m - head - 3;
    String out = text.substr(0, starts[head]);
    out += "\n…\n";
    out += text.substr(starts[starts.size() - tail]);
    return out;
}

}  // namespace jv
