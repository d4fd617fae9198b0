/*
 * Gathers what a report carries (version, machine facts, recent errors of the log) and sends it by
 * one of two routes, a web form or a mailto link. form_fields pairs the caller's values with the
 * field names in the balance data and comes back empty when no form address is set. post answers
 * an empty list or a refused address with false, which tells the caller to take the mail route
 * through mail_link and open_mail. The balance section and the log are asked for again at each
 * call, so no result is kept here between calls.
 */
#include "systems/save/feedback_post.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/open_uri.hpp"
#include "engine/os/os_info.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/save/patch_notes.hpp"

namespace jv {

std::function<bool(const std::string&)> FeedbackPost::mail_opener = [](const std::string& uri) {
    return open_uri(uri);
};

namespace {

String size_text(Vec2i s) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d, %d)", s.x, s.y);
    return buf;
}

// The mask keeps the two top bits: 0xA9 gives 0x80 and continues a character, while "A" (0x41)
// gives 0x40 and starts one.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The byte length a UTF-8 sequence led by `c` has (1 for anything that is not a lead byte).
size_t sequence_length(unsigned char c) {
    // 0xC0, 0xC1 and 0xF5 upwards never lead valid UTF-8, so they fall through to 1 like ASCII and
    // continuation bytes.
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

String FeedbackPost::version() { return PatchNotes::version(); }

String FeedbackPost::trim(std::string_view text) {
    // The casts below matter: std::isspace is undefined for negative values, which UTF-8 bytes
    // become where char is signed. Text of blanks only ends with a equal to b and gives empty
    // text.
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return String(text.substr(a, b - a));
}

size_t FeedbackPost::char_count(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if (!is_continuation(c)) ++n;
    return n;
}

// Cuts just before the lead byte of the first character too many, so the last kept one stays
// whole: with max 2, the four bytes of "aéb" are cut at index 3 and give "aé".
String FeedbackPost::cut_chars(const String& text, size_t max) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == max) return text.substr(0, i);
        ++seen;
    }
    return text;
}

String FeedbackPost::system(const ScreenFacts& f) {
    // "12 (bookworm)": the number, then the name in parentheses.
    const String os_version = OSInfo::os_version();
    String number = os_version, name = os_version;
    if (size_t open = os_version.find('('); open != String::npos) {
        const size_t close = os_version.find(')', open);
        name = os_version.substr(open + 1, close == String::npos ? String::npos : close - open - 1);
        number = trim(os_version.substr(0, open));
    } else {
        // Without parentheses the whole version text stays the name, and the kernel version takes
        // the place of the number.
        number = OSInfo::kernel_version();
    }
    char line[512];
    String out = OSInfo::os_name() + " " + name + " (" + number + ")\n";
    std::snprintf(line, sizeof line, "CPU %s × %d · RAM %.1f GB\n", OSInfo::cpu_model().c_str(), OSInfo::cpu_count(),
                  double(OSInfo::memory_total()) / double(uint64_t(1) << 30));
    out += line;
    out += "GPU " + OSInfo::gpu_vendor() + " · " + OSInfo::gpu_name() + " · driver " + OSInfo::video_driver() + "\n";
    out += "graphics " + OSInfo::renderer() + " · canvas\n";
    // The size_text temporaries live until the call ends, so their c_str() pointers stay valid
    // while the line is formatted.
    std::snprintf(line, sizeof line, "screen %s · window %s (mode %d) · UI %d%% · language %s",
                  size_text(f.screen).c_str(), size_text(f.window).c_str(), f.mode, f.ui_percent,
                  f.language.c_str());
    out += line;
    return out;
}

String FeedbackPost::current_log_path() { return Paths::user_path(String(LOGS_FOLDER) + "/" + CURRENT_LOG); }

std::optional<String> FeedbackPost::read_log(const String& path) {
    const int64_t size = Files::file_size(path);
    if (size < 0 || !Files::is_file(path)) return std::nullopt;
    // Above this sum (65536 + 2097152 = 2162688 bytes) the head and the tail read below cannot
    // overlap, so no line turns up twice.
    if (uint64_t(size) <= LOG_HEAD_BYTES + LOG_TAIL_BYTES) return Files::read_text(path, LOG_HEAD_BYTES + LOG_TAIL_BYTES);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    String head(LOG_HEAD_BYTES, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    // Drops the half line at the end of the head, which would otherwise run into the first line of
    // the tail. A head without a line feed is kept whole.
    if (size_t nl = head.rfind('\n'); nl != String::npos) head.resize(nl + 1);
    String tail(LOG_TAIL_BYTES, '\0');
    // A head that came up short leaves the stream in a failed state, in which seekg does nothing.
    in.clear();
    in.seekg(std::streamoff(size - int64_t(LOG_TAIL_BYTES)));
    in.read(tail.data(), std::streamsize(tail.size()));
    tail.resize(size_t(in.gcount()));
    // The tail begins inside a line: it starts after the first line feed.
    if (size_t nl = tail.find('\n'); nl != String::npos) tail.erase(0, nl + 1);
    return head + tail;
}

bool FeedbackPost::is_noise(std::string_view line) {
    for (const char* n : LOG_NOISE)
        if (line.find(n) != std::string_view::npos) return true;
    return false;
}

std::vector<String> FeedbackPost::recent_errors() {
    std::vector<String> out;
    const std::optional<String> text = read_log(current_log_path());
    if (!text) return out;
    std::string_view all(*text);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        // A last line without a line feed ends with the text; the step past it then ends the loop.
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (line.find("ERROR") == std::string_view::npos && line.find("WARNING") == std::string_view::npos) continue;
        if (is_noise(line)) continue;
        out.push_back(cut_chars(trim(line), ERROR_LINE_MAX));
    }
    // The log runs from old to new, so the surplus goes from the front: of 11 matches the first 3
    // are erased.
    if (out.size() > size_t(LOG_LINES)) out.erase(out.begin(), out.end() - LOG_LINES);
    return out;
}

String FeedbackPost::form_url() {
    const Dictionary section = balance_section(SECTION);
    const Variant& v = section.get("form_url");
    // A missing address is silent and one of the wrong type is logged; both read as empty text,
    // for which form_fields returns no fields.
    if (v.is_nil()) return String();
    if (!v.is_string()) {
        BalanceKeys::log_once("FeedbackPost: feedback.form_url is not text; nothing is posted", false);
        return String();
    }
    return v.as_string();
}

HttpFields FeedbackPost::form_fields(const Dictionary& values) {
    HttpFields out;
    if (form_url().empty()) return out;
    const Dictionary section = balance_section(SECTION);
    const Variant& fields = section.get("fields");
    if (fields.is_nil()) return out;
    if (!fields.is_dict()) {
        BalanceKeys::log_once("FeedbackPost: feedback.fields is not an object; nothing is posted", false);
        return out;
    }
    for (const auto& [key, name] : fields.as_dict()) {
        if (!key.is_string() || !name.is_string()) {
            BalanceKeys::log_once("FeedbackPost: feedback.fields has an entry that is not text; it is skipped", false);
            continue;
        }
        const Variant& value = values.get(key);
        // Values are not converted: a number goes out as empty text, just as an absent value does,
        // and the field itself is still sent.
        out.emplace_back(name.as_string(), value.is_string() ? value.as_string() : String());
    }
    return out;
}

String FeedbackPost::form_body(const Dictionary& values) { return HttpClient::encode_form(form_fields(values)); }

// On false no request has been started and `done` has not been called, so the caller must carry on
// by itself.
bool FeedbackPost::post(HttpClient& client, const HttpFields& fields, const Object* owner, HttpCallback done,
                        double timeout_seconds) {
    if (fields.empty()) return false;
    const String url = form_url();
    // Passed on before the check below, which asks this same client, and at each post because the
    // switch can change in between.
    client.set_allow_loopback_http(allow_loopback);
    std::string why;
    if (!client.address_allowed(url, &why)) {
        BalanceKeys::log_once("FeedbackPost: feedback.form_url is refused (" + why + "); the mail is offered instead",
                              false);
        return false;
    }
    client.post_form(url, fields, owner, std::move(done), timeout_seconds);
    return true;
}

bool FeedbackPost::is_success(const HttpResult& r) { return r.error.empty() && r.status >= 200 && r.status < 400; }

bool FeedbackPost::is_plain_address(std::string_view a) {
    if (a.empty() || a.size() > 254) return false;
    const size_t at = a.find('@');
    if (at == 0 || at == std::string_view::npos || a.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view local = a.substr(0, at), domain = a.substr(at + 1);
    for (char c : local)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '+'))
            return false;
    if (domain.empty() || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
        domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    for (char c : domain)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    return true;
}

String FeedbackPost::address() {
    const Dictionary section = balance_section(SECTION);
    const Variant& v = section.get("email");
    if (v.is_nil()) return String();
    // A value that is not text becomes "?", which is_plain_address refuses, so both kinds of bad
    // data end in the same message and empty text.
    const String a = v.is_string() ? v.as_string() : String("?");
    if (a.empty()) return a;
    if (!is_plain_address(a)) {
        BalanceKeys::log_once("FeedbackPost: feedback.email is not one plain mail address; no address is used", false);
        return String();
    }
    return a;
}

String FeedbackPost::encode(const String& text) { return HttpClient::encode_component(text); }

// Builds the whole link first and then shortens it from the end, so a long body loses its last
// part. Without a configured address the link begins "mailto:?subject=" and names no recipient.
String FeedbackPost::mail_link(const String& subject, const String& body) {
    String link = "mailto:" + address() + "?subject=" + encode(subject) + "&body=" + encode(body);
    if (link.size() <= MAIL_MAX) return link;
    size_t end = MAIL_MAX;
    // Never inside an escape: a "%" in the last two places starts one that was cut.
    if (link[end - 1] == '%')
        end -= 1;
    else if (link[end - 2] == '%')
        end -= 2;
    // Never inside a character: the escapes at the end must close their UTF-8 sequence.
    size_t p = end, bytes = 0;
    // Walks back over whole escapes to the lead byte of the last character. If the cut left only
    // "%C3" of "%C3%A9" (é), the lead wants 2 bytes but 1 was counted, so the cut moves before it;
    // with both escapes there it stays.
    while (p >= 3 && link[p - 3] == '%') {
        const int hi = hex_value(link[p - 2]), lo = hex_value(link[p - 1]);
        if (hi < 0 || lo < 0) break;
        const unsigned char byte = static_cast<unsigned char>(hi * 16 + lo);
        p -= 3;
        ++bytes;
        if (!is_continuation(byte)) {
            if (sequence_length(byte) > bytes) end = p;
            break;
        }
        // No UTF-8 sequence is longer than 4 bytes, so a longer run of continuation bytes is not a
        // cut character and the end stays.
        if (bytes >= 4) break;
    }
    link.resize(end);
    return link;
}

String FeedbackPost::tagged(const String& tag, const String& text) {
    String out;
    // The 3 extra bytes are "[" and "] ".
    out.reserve(tag.size() + text.size() + 3);
    out.push_back('[');
    out.append(tag);
    out.append("] ");
    out.append(text);
    return out;
}

String FeedbackPost::subject(const String& tag) { return tagged(tag, "Jorvane " + version()); }

// Calling an empty std::function would throw; the test turns that case into false.
bool FeedbackPost::open_mail(const String& link) { return mail_opener && mail_opener(link); }

}  // namespace jv
