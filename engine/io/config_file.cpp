/*
 * Turns INI-style text into typed values held in memory, and back again. parse() cuts the text
 * into lines, tracks the current section and hands what follows the first '=' to a ValueReader, a
 * recursive-descent parser; to_text() sends the stored values through a ValueWriter. Both
 * directions meet in _sections, a dictionary of dictionaries, and in the name checks that decide
 * what a line can hold. The static update functions work on a path instead: they load, change and
 * save, and rename a damaged file before anything is written over it.
 */
#include "engine/io/config_file.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/core/variant_walk.hpp"
#include "engine/io/files.hpp"
#include "engine/io/quoted_text.hpp"

namespace jv {

namespace {

// ---- reading values ----------------------------------------------------------------------------

class ValueReader {
public:
    // Keeps only a view, so the text must outlive the reader. parse() builds a temporary reader
    // for one line, starting at the byte after '='.
    explicit ValueReader(std::string_view text) : _s(text) {}

    // Reads one value and the rest of the line (spaces and an optional comment).
    bool read_line_value(Variant& out, String& error) {
        if (!value(out, 0)) {
            error = _error;
            return false;
        }
        // value() stops at the end of the literal, so the rest is judged here: `1 ; loud` passes,
        // `1 2` does not. In the second case `out` already holds 1, so a caller must ignore `out`
        // when the result is false.
        skip_spaces();
        if (_i < _s.size() && _s[_i] != ';' && _s[_i] != '#') {
            error = "unexpected text after the value";
            return false;
        }
        return true;
    }

private:
    std::string_view _s;
    // Next unread byte. It never passes _s.size(), which is what lets the substr(_i, ...) calls
    // below run without throwing.
    size_t _i = 0;
    String _error;

    // Keeps the first message, the one set closest to the trouble, and returns false so that a
    // caller can fail and leave in one statement.
    bool fail(const char* what) {
        if (_error.empty()) _error = what;
        return false;
    }
    void skip_spaces() {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t')) ++_i;
    }
    // Moves past `c` only on a match. Spaces before it are consumed either way, so a failed eat()
    // may still advance _i; callers that try several characters in turn rely on nothing but spaces
    // having gone.
    bool eat(char c) {
        skip_spaces();
        if (_i < _s.size() && _s[_i] == c) {
            ++_i;
            return true;
        }
        return false;
    }
    bool peek_is(char c) {
        skip_spaces();
        return _i < _s.size() && _s[_i] == c;
    }
    // Matches a whole word: the byte after it must not continue a name. `inf` matches in `inf]`
    // but not in `info`, and _i stays put on a mismatch so the next word can be tried.
    bool word(std::string_view w) {
        if (_s.substr(_i, w.size()) != w) return false;
        size_t after = _i + w.size();
        if (after < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[after])) || _s[after] == '_'))
            return false;
        _i = after;
        return true;
    }

    bool value(Variant& out, int depth) {
        if (depth > ConfigFile::MAX_DEPTH) return fail("values nested too deeply");
        skip_spaces();
        if (_i >= _s.size()) return fail("expected a value");
        char c = _s[_i];
        if (c == '"') return string(out);
        if (c == '[') return array(out, depth);
        if (c == '{') return dictionary(out, depth);
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            // The signed infinities have to be tried before number(), which needs at least one
            // digit and would call `-inf` malformed.
            if (word("-inf")) {
                out = -INFINITY;
                return true;
            }
            if (word("+inf")) {
                out = INFINITY;
                return true;
            }
            return number(out);
        }
        if (word("true")) return (out = true), true;
        if (word("false")) return (out = false), true;
        if (word("null")) return (out = Variant()), true;
        if (word("inf")) return (out = INFINITY), true;
        if (word("nan")) return (out = NAN), true;
        // The order of the two vector names does not matter: word("Vector2") refuses `Vector2i`
        // because the 'i' continues the name.
        if (word("Vector2i")) {
            double v[2];
            if (!call_args(v, 2, 2, true)) return false;
            out = Vec2i(int(v[0]), int(v[1]));
            return true;
        }
        if (word("Vector2")) {
            double v[2];
            if (!call_args(v, 2, 2, false)) return false;
            out = Vec2(float(v[0]), float(v[1]));
            return true;
        }
        if (word("Color")) {
            // Alpha is preset to 1 and call_args() writes only the arguments it finds, so
            // `Color(1, 0.5, 0)` ends up as 1, 0.5, 0, 1.
            double v[4] = {0, 0, 0, 1};
            if (!call_args(v, 3, 4, false)) return false;
            out = Color(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
            return true;
        }
        return fail("expected a value");
    }

    // "(a, b, ...)" with between `min_n` and `max_n` numbers; whole numbers in int range when `ints`.
    bool call_args(double* v, int min_n, int max_n, bool ints) {
        if (!eat('(')) return fail("expected '('");
        int n = 0;
        while (true) {
            // Tested before v[n] is written. The callers' arrays are exactly max_n long, so this
            // keeps the write in bounds: in `Vector2(1, 2, 3)` the loop stops here with n at 2.
            if (n == max_n) return fail("too many arguments");
            Variant x;
            skip_spaces();
            if (!value(x, ConfigFile::MAX_DEPTH)) return false;
            if (ints) {
                // The range test makes the later int(v[...]) casts well defined, and a double
                // holds any 32-bit integer exactly. A float is refused even when it is whole, so
                // `Vector2i(3.0, 4)` fails.
                if (!x.is_int() || x.as_int() < INT32_MIN || x.as_int() > INT32_MAX)
                    return fail("Vector2i takes whole numbers");
                v[n++] = double(x.as_int());
            } else {
                if (!x.is_number()) return fail("expected a number argument");
                v[n++] = x.as_float();
            }
            if (eat(',')) continue;
            if (eat(')')) break;
            return fail("expected ',' or ')'");
        }
        if (n < min_n) return fail("too few arguments");
        return true;
    }

    bool number(Variant& out) {
        size_t start = _i;
        if (_s[_i] == '+' || _s[_i] == '-') ++_i;
        // Counts the digits on both sides of the point together, so `.5` and `5.` are accepted
        // while a lone `.` or `-` is not.
        size_t digits = 0;
        // Spelling alone decides the type: `2` becomes an integer, `2.0` and `2e0` become floats.
        // write_number() depends on this when it adds `.0`.
        bool is_float = false;
        while (_i < _s.size() && std::isdigit(static_cast<unsigned char>(_s[_i]))) ++_i, ++digits;
        if (_i < _s.size() && _s[_i] == '.') {
            is_float = true;
            ++_i;
            while (_i < _s.size() && std::isdigit(static_cast<unsigned char>(_s[_i]))) ++_i, ++digits;
        }
        if (digits == 0) return fail("malformed number");
        if (_i < _s.size() && (_s[_i] == 'e' || _s[_i] == 'E')) {
            is_float = true;
            ++_i;
            if (_i < _s.size() && (_s[_i] == '+' || _s[_i] == '-')) ++_i;
            size_t exp_digits = 0;
            while (_i < _s.size() && std::isdigit(static_cast<unsigned char>(_s[_i]))) ++_i, ++exp_digits;
            if (exp_digits == 0) return fail("malformed number");
        }
        // Without this test `12px` would be read as 12 and reported later as stray text after the
        // value.
        if (_i < _s.size() && (std::isalpha(static_cast<unsigned char>(_s[_i])) || _s[_i] == '_'))
            return fail("malformed number");
        std::string_view text = _s.substr(start, _i - start);
        // from_chars accepts a leading minus but no plus, so the plus is dropped first.
        if (text[0] == '+') text.remove_prefix(1);
        const char* b = text.data();
        const char* e = b + text.size();
        if (is_float) {
            double d = 0;
            auto res = std::from_chars(b, e, d);
            // Out of range: from_chars leaves `d` alone; read it as the infinity or zero it is.
            if (res.ec == std::errc::result_out_of_range)
                d = std::strtod(String(text).c_str(), nullptr);
            else if (res.ec != std::errc() || res.ptr != e)
                return fail("malformed number");
            out = d;
        } else {
            int64_t v = 0;
            auto res = std::from_chars(b, e, v);
            // A whole number beyond 64 bits is an error and does not turn into a float:
            // 9223372036854775807 is read, one more is refused.
            if (res.ec == std::errc::result_out_of_range) return fail("whole number out of range");
            if (res.ec != std::errc() || res.ptr != e) return fail("malformed number");
            out = v;
        }
        return true;
    }

    static int hex_value(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(uint32_t& cp) {
        if (_i + 4 > _s.size()) return fail("malformed \\u escape");
        cp = 0;
        // Each digit shifts the earlier ones up by four bits: `00e9` gives 0, 0, 14, then 14 * 16
        // + 9 = 233.
        for (int k = 0; k < 4; ++k) {
            int h = hex_value(_s[_i + k]);
            if (h < 0) return fail("malformed \\u escape");
            cp = cp * 16 + uint32_t(h);
        }
        _i += 4;
        return true;
    }
    // Picks the length from the size of the code point, six bits to each trailing byte. For 233
    // (0xe9) that is two bytes: 0xc0 | 3 = 0xc3 and 0x80 | 0x29 = 0xa9. Surrogates must be joined
    // or refused before this call, since they would be encoded like any other three-byte value.
    static void append_utf8(String& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xc0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += char(0xe0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        } else {
            out += char(0xf0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3f));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        }
    }

    bool string(Variant& out) {
        ++_i;  // opening quote
        String s;
        while (true) {
            if (_i >= _s.size()) return fail("text is never closed (missing '\"')");
            char c = _s[_i++];
            if (c == '"') break;
            if (c != '\\') {
                // Plain bytes are copied untouched, so UTF-8 text passes through and ';', '#' or
                // '=' inside quotes has no special meaning. A raw line feed cannot appear here
                // because parse() has already split on it.
                s += c;
                continue;
            }
            if (_i >= _s.size()) return fail("text is never closed (missing '\"')");
            char e = _s[_i++];
            switch (e) {
                case '"':
                    s += '"';
                    break;
                case '\\':
                    s += '\\';
                    break;
                case '/':
                    s += '/';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'u': {
                    uint32_t cp;
                    if (!hex4(cp)) return false;
                    // Code points above 0xffff are written as two escapes, a high half and then a
                    // low half. Either half alone is refused, because it stands for no character.
                    if (cp >= 0xd800 && cp <= 0xdbff) {
                        uint32_t lo;
                        if (_s.substr(_i, 2) != "\\u") return fail("unpaired surrogate in \\u escape");
                        _i += 2;
                        if (!hex4(lo)) return false;
                        if (lo < 0xdc00 || lo > 0xdfff) return fail("unpaired surrogate in \\u escape");
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
                    } else if (cp >= 0xdc00 && cp <= 0xdfff) {
                        return fail("unpaired surrogate in \\u escape");
                    }
                    append_utf8(s, cp);
                    break;
                }
                default:
                    return fail("unknown escape in text");
            }
        }
        out = std::move(s);
        return true;
    }

    bool array(Variant& out, int depth) {
        ++_i;
        Array a;
        // The empty array is handled before the loop because value() fails on ']'. For the same
        // reason `[,]` is an error, although `[1,]` is not.
        if (eat(']')) {
            out = a;
            return true;
        }
        while (true) {
            Variant item;
            if (!value(item, depth + 1)) return false;
            a.push_back(std::move(item));
            if (eat(',')) {
                if (eat(']')) break;  // a trailing comma is fine
                continue;
            }
            if (eat(']')) break;
            return fail("expected ',' or ']'");
        }
        out = a;
        return true;
    }

    bool dictionary(Variant& out, int depth) {
        ++_i;
        Dictionary d;
        if (eat('}')) {
            out = d;
            return true;
        }
        while (true) {
            Variant key, item;
            if (!value(key, depth + 1)) return false;
            // Keys are parsed by value() like any other literal, so text keys need their quotes:
            // `{"a": 1, 3: 2}` is read, `{a: 1}` fails.
            if (!key.is_string() && !key.is_int() && !key.is_vec2i())
                return fail("dictionary keys must be text, whole numbers or Vector2i");
            if (!eat(':')) return fail("expected ':' after a dictionary key");
            if (!value(item, depth + 1)) return false;
            d.set(key, std::move(item));
            if (eat(',')) {
                if (eat('}')) break;
                continue;
            }
            if (eat('}')) break;
            return fail("expected ',' or '}'");
        }
        out = d;
        return true;
    }
};

// ---- writing values ----------------------------------------------------------------------------

// `point`: always show a point or an exponent, so the number reads back as a float.
template <class T>
void write_number(String& out, T v, bool point) {
    // Handled apart from to_chars so that the output is exactly a word the reader knows. The sign
    // of a NaN is dropped, as `-nan` would not be read back.
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    // With no format given, to_chars writes the shortest digits that identify the value in type T.
    // This is why T is kept as float for vectors and colors: 0.1f comes out as `0.1`, while the
    // same value widened to double would need many more digits.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, size_t(res.ptr - buf));
    out += text;
    // A double of 3 is printed as `3`, which would come back as an integer, so it becomes `3.0`.
    // Text such as `1e+20` already marks itself as a float.
    if (point && text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Writes values as the reader above reads them. A structure that contains itself (shared handles
// can form a cycle) is cut: an array or dictionary deeper than MAX_DEPTH is written as null.
class ValueWriter {
public:
    explicit ValueWriter(String& out) : _out(out) {}

    void nil() { _out += "null"; }
    void boolean(bool b) { _out += b ? "true" : "false"; }
    void integer(int64_t i) { _out += std::to_string(i); }
    void real(double d) { write_number(_out, d, true); }
    void string(const String& s) { append_quoted(_out, s, Quoting::KEEP_BYTES); }
    void cell(Vec2i c) { _out += "Vector2i(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }
    void vec2(Vec2 p) { floats("Vector2(", {p.x, p.y}); }
    void color(Color c) { floats("Color(", {c.r, c.g, c.b, c.a}); }
    void cut(const Variant&) { _out += "null"; }

    template <class Walk>
    void array(const Array& a, Walk& walk) {
        walk_inline_array(_out, a, walk);
    }
    template <class Walk>
    void dictionary(const Dictionary& d, Walk& walk) {
        walk_inline_dictionary(_out, d, walk);
    }

private:
    // Passes `point` as false because call_args() turns whole numbers into floats anyway, so
    // `Vector2(1.5, 2)` keeps its type without a `.0`.
    void floats(const char* open, std::initializer_list<float> values) {
        _out += open;
        bool first = true;
        for (float f : values) {
            if (!first) _out += ", ";
            first = false;
            write_number(_out, f, false);
        }
        _out += ')';
    }

    String& _out;
};

// walk_variant drives the traversal and calls the writer's method for the type it meets; text is
// appended to `out`, so what the caller has already put there stays.
void write_value(String& out, const Variant& v) {
    ValueWriter writer(out);
    walk_variant(v, writer, ConfigFile::MAX_DEPTH + 1);
}

// Strips '\r' at the end only, which removes the rest of a CRLF after parse() has split on '\n'. A
// '\r' at the front stays and is caught by the name checks.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Printable form of a name for log lines.
String shown(std::string_view s) {
    String out;
    // Limits the name to 100 bytes and replaces control bytes, so a name containing a line break
    // cannot split a log line or an error message.
    for (char c : s.substr(0, 100)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    return out;
}

}  // namespace

// ---- ConfigFile --------------------------------------------------------------------------------

bool ConfigFile::is_valid_section_name(std::string_view section) {
    // The empty name passes: it is the section for keys above the first header, and a `[]` line
    // leads back to it. ';', '#' and '=' are allowed, since a line starting with '[' is taken as a
    // header before '=' is looked for.
    if (section.find_first_of("[]") != std::string_view::npos || has_line_break(section)) return false;
    if (section.find('\0') != std::string_view::npos) return false;
    return trim(section) == section;
}

bool ConfigFile::is_valid_key(std::string_view key) {
    // parse() trims keys, so a key with outer spaces would come back under another name. That is
    // why it is refused here and not trimmed quietly.
    if (key.empty() || trim(key) != key) return false;
    if (key.find('=') != std::string_view::npos || has_line_break(key)) return false;
    if (key.find('\0') != std::string_view::npos) return false;
    // A line starting with one of these would be read back as a header or a comment, not as a key.
    // Further inside a key they are harmless.
    return key[0] != '[' && key[0] != ';' && key[0] != '#';
}

void ConfigFile::clear() {
    _sections.clear();
    _error.clear();
}

ConfigFile::Error ConfigFile::parse(std::string_view text) {
    clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    String section;
    size_t line_no = 0;
    size_t pos = 0;
    // `<=` lets the last line be handled without a line break: `end` becomes text.size() and `pos`
    // one more, which ends the loop. Text ending in '\n' gives one extra empty line, which is
    // skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++line_no;

        // Drops everything read so far, so a caller sees either the whole file or nothing. It
        // captures line_no by reference and is called after the increment, so numbers start at 1.
        auto error = [&](const String& what) {
            _sections.clear();
            _error = "line " + std::to_string(line_no) + ": " + what;
            return Error::PARSE_ERROR;
        };

        // Comments and blank lines are not stored anywhere, so to_text() cannot write them back.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.find('\0') != std::string_view::npos) return error("stray NUL byte");
        if (line[0] == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) return error("section header without ']'");
            std::string_view rest = trim(line.substr(close + 1));
            if (!rest.empty() && rest[0] != ';' && rest[0] != '#')
                return error("unexpected text after the section header");
            std::string_view name = trim(line.substr(1, close - 1));
            if (!is_valid_section_name(name)) return error("bad section name");
            section = String(name);
            // A header seen twice continues the same section instead of emptying it. Registering
            // it here, before any key, keeps a section without keys visible to has_section() and
            // to_text().
            if (!_sections.has(section)) _sections.set(section, Dictionary());
            continue;
        }
        // The first '=' divides the line, so a value may contain more of them: `a="x=y"` has the
        // key `a`. This is also why a key cannot hold one.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return error("expected key=value");
        std::string_view key = trim(line.substr(0, eq));
        if (!is_valid_key(key)) return error("bad key name");
        Variant value;
        String why;
        if (!ValueReader(line.substr(eq + 1)).read_line_value(value, why))
            return error("key \"" + shown(key) + "\": " + why);
        Variant& sec = _sections[section];
        // Creates the dictionary on first use, which happens for keys above any header. Every
        // entry of _sections is a Dictionary because of this step and its twin in set_value(); the
        // lookups below call as_dict() without testing.
        if (!sec.is_dict()) sec = Dictionary();
        sec.as_dict().set(String(key), std::move(value));
    }
    return Error::OK;
}

ConfigFile::Error ConfigFile::load(const String& path) {
    clear();
    // A missing file needs its own code: update() goes on with empty contents for it, but treats a
    // file that exists and cannot be read as one to keep aside.
    if (!Files::exists(path)) {
        _error = "file not found";
        return Error::FILE_NOT_FOUND;
    }
    String text;
    // A file above MAX_FILE_SIZE fails here too and is reported as CANT_OPEN.
    if (!Files::read_bytes(path, text, MAX_FILE_SIZE)) {
        _error = "the file cannot be read";
        return Error::CANT_OPEN;
    }
    return parse(text);
}

String ConfigFile::to_text() const {
    String out;
    // Keys outside any section have to come before the first header.
    const Variant* top = _sections.find(String());
    if (top && top->is_dict()) {
        for (auto [k, v] : top->as_dict()) {
            out += k.as_string();
            out += '=';
            write_value(out, v);
            out += '\n';
        }
    }
    for (auto [name, keys] : _sections) {
        // Already written above without a header.
        if (name.as_string().empty()) continue;
        if (!out.empty()) out += '\n';
        out += '[' + name.as_string() + "]\n";
        for (auto [k, v] : keys.as_dict()) {
            out += k.as_string();
            out += '=';
            write_value(out, v);
            out += '\n';
        }
    }
    return out;
}

bool ConfigFile::save(const String& path) const { return Files::write_atomic(path, to_text()); }

Variant ConfigFile::get_value(const String& section, const String& key, const Variant& def) const {
    const Variant* sec = _sections.find(section);
    if (!sec) return def;
    const Variant* v = sec->as_dict().find(key);
    // `def` stands in only for a missing section or key. A key stored in the file as `null` is
    // found, so the result is nil and not `def`.
    return v ? *v : def;
}

bool ConfigFile::set_value(const String& section, const String& key, const Variant& value) {
    if (!is_valid_section_name(section) || !is_valid_key(key)) {
        log_error("ConfigFile: refused section \"%s\" key \"%s\" (not a name the file can hold)",
                  shown(section).c_str(), shown(key).c_str());
        return false;
    }
    // Goes through the erase path so that no section is created just to hold nil. The result is
    // true even if there was nothing to erase, and a section emptied this way remains.
    if (value.is_nil()) {
        erase_section_key(section, key);
        return true;
    }
    Variant& sec = _sections[section];
    if (!sec.is_dict()) sec = Dictionary();
    sec.as_dict().set(key, value);
    return true;
}

bool ConfigFile::has_section(const String& section) const { return _sections.has(section); }

bool ConfigFile::has_section_key(const String& section, const String& key) const {
    const Variant* sec = _sections.find(section);
    return sec && sec->as_dict().has(key);
}

bool ConfigFile::erase_section_key(const String& section, const String& key) {
    const Variant* sec = _sections.find(section);
    return sec && sec->as_dict().erase(key);
}

bool ConfigFile::erase_section(const String& section) { return _sections.erase(section); }

std::vector<String> ConfigFile::sections() const {
    std::vector<String> out;
    // Includes "" when keys were read or set outside a header. The names are copied, so the caller
    // may erase sections while going through the list.
    for (auto [name, keys] : _sections) out.push_back(name.as_string());
    return out;
}

std::vector<String> ConfigFile::section_keys(const String& section) const {
    std::vector<String> out;
    const Variant* sec = _sections.find(section);
    if (!sec) return out;
    for (auto [k, v] : sec->as_dict()) out.push_back(k.as_string());
    return out;
}

String ConfigFile::keep_aside(const String& path, const String& reason) {
    String target = path + ".broken";
    // Tries `.broken` first, then `.broken-1` up to `.broken-999`. With `.broken` and `.broken-1`
    // taken, the second pass sets `.broken-2` and the loop ends. Files::rename would replace an
    // existing target, so the search is what preserves earlier copies.
    for (int n = 1; Files::exists(target); ++n) {
        if (n > 999) {
            log_error("ConfigFile: %s cannot be read (%s) and there is no free name to keep it aside",
                      path.c_str(), reason.c_str());
            return String();
        }
        target = path + ".broken-" + std::to_string(n);
    }
    if (!Files::rename(path, target)) {
        log_error("ConfigFile: %s cannot be read (%s) and cannot be kept aside", path.c_str(),
                  reason.c_str());
        return String();
    }
    log_warning("ConfigFile: %s could not be read (%s); kept aside as %s, starting empty", path.c_str(),
                reason.c_str(), target.c_str());
    return target;
}

bool ConfigFile::update(const String& path, const std::function<void(ConfigFile&)>& change) {
    ConfigFile cf;
    Error err = cf.load(path);
    if (err == Error::PARSE_ERROR || err == Error::CANT_OPEN) {
        // The rename must succeed before save() runs, because saving would replace the only copy
        // of the damaged file. An empty result therefore ends the update with the file still in
        // place.
        if (keep_aside(path, cf.error_message()).empty()) return false;
        cf.clear();
    }
    // Runs on freshly loaded contents, so keys belonging to other owners of the file are carried
    // through the save.
    change(cf);
    return cf.save(path);
}

bool ConfigFile::update_value(const String& path, const String& section, const String& key,
                              const Variant& value) {
    // Checked before the file is touched. The callback below discards set_value()'s result, so a
    // refused name would otherwise rewrite the file unchanged and return true.
    if (!is_valid_section_name(section) || !is_valid_key(key)) {
        log_error("ConfigFile: refused section \"%s\" key \"%s\" for %s", shown(section).c_str(),
                  shown(key).c_str(), path.c_str());
        return false;
    }
    return update(path, [&](ConfigFile& cf) { cf.set_value(section, key, value); });
}

bool ConfigFile::erase_value(const String& path, const String& section, const String& key) {
    // The file is saved even when the key was not there, so true tells that the save worked, not
    // that something was erased. With no file at the path, an empty one is created.
    return update(path, [&](ConfigFile& cf) { cf.erase_section_key(section, key); });
}

}  // namespace jv
