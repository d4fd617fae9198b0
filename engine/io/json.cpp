/*
 * Turns JSON text into Variant trees and back. Parsing first scans the bracket depth, then lets
 * the nlohmann SAX parser drive VariantBuilder, which builds the tree directly without a library
 * document in between. Writing hands a Writer to walk_variant(), which calls it back for the
 * values it meets. Both directions share the limit JSON_MAX_DEPTH: parsing fails beyond it,
 * writing puts null. The result of a parse is handed over only on full success, so a failed one
 * leaves a null Variant.
 */
#include "engine/io/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/variant_walk.hpp"
#include "engine/io/files.hpp"
#include "engine/io/quoted_text.hpp"

namespace jv {

namespace {

using Json = nlohmann::ordered_json;

// 1-based line and column (in bytes) of the byte at `offset`.
void line_column(std::string_view text, size_t offset, size_t& line, size_t& column) {
    line = 1;
    column = 1;
    offset = std::min(offset, text.size());
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// Offset of the first bracket that opens a level deeper than `max_depth`, or npos. Strings are
// skipped as the lexer would, so brackets inside them do not count.
size_t find_too_deep(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The outermost bracket is level 1, so exactly max_depth levels pass.
            if (++depth > max_depth) return i;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket must not push the count below zero and hide later depth; the
            // parser reports it as a syntax error.
            if (depth > 0) --depth;
        }
    }
    return std::string_view::npos;
}

// Receives the parser's events in text order and attaches each value to the innermost open
// container. Returning false from an event stops the parse, with the reason in `error`.
class VariantBuilder {
public:
    explicit VariantBuilder(std::string_view text) : _text(text) {}

    Variant root;
    std::string error;

    bool null() { return add(Variant()); }
    bool boolean(bool v) { return add(Variant(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Variant(int64_t(v))); }
    // The parser reports integers without a minus sign here. Those up to INT64_MAX stay integers;
    // 9223372036854775808 is one too many and becomes a double, which may lose low digits.
    bool number_unsigned(Json::number_unsigned_t v) {
        if (v <= Json::number_unsigned_t(INT64_MAX)) return add(Variant(int64_t(v)));
        return add(Variant(double(v)));
    }
    bool number_float(Json::number_float_t v, const Json::string_t&) {
        // The lexer refuses numbers beyond the double range itself; this is a last guard.
        if (!std::isfinite(v)) {
            error = "number out of range";
            return false;
        }
        return add(Variant(double(v)));
    }
    bool string(Json::string_t& v) { return add(Variant(std::move(v))); }
    // JSON text has no binary values; the SAX interface requires the method.
    bool binary(Json::binary_t&) { return add(Variant()); }

    bool start_object(std::size_t) {
        if (!deeper()) return false;
        Dictionary d;
        // The dictionary joins its parent while still empty. The frame keeps a handle to the same
        // storage, so entries added later appear in the tree; a deep copy here would leave the
        // parent's one empty.
        if (!add(Variant(d))) return false;
        _stack.push_back(Frame{std::move(d), {}});
        return true;
    }
    bool key(Json::string_t& k) {
        // Held until add() receives the value that follows. Keys occur only inside an object, so
        // the stack is not empty.
        _stack.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        // Only the frame's handle goes away; the container already hangs in its parent or in
        // `root`.
        _stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        if (!deeper()) return false;
        Array a;
        if (!add(Variant(a))) return false;
        _stack.push_back(Frame{std::move(a), {}});
        return true;
    }
    bool end_array() {
        _stack.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        // `position` counts the bytes read, the offending one included. The library's own line
        // and column go wrong at line breaks, so point at that byte ourselves.
        size_t line, column;
        // Position 0 is kept at 0, since subtracting 1 would wrap around to a huge offset.
        line_column(_text, position > 0 ? position - 1 : 0, line, column);
        // Its text reads "[json.exception.parse_error.101] parse error at line 1, column 5:
        // syntax error ..." or "[json.exception.out_of_range.406] number overflow ..."; keep the
        // description.
        std::string what = ex.what();
        size_t start = what.find("] ");
        start = start == std::string::npos ? 0 : start + 2;
        if (what.compare(start, 11, "parse error") == 0) {
            // The search begins after the bracketed prefix, so it finds the colon behind the
            // column number and leaves only "syntax error ...".
            size_t colon = what.find(": ", start);
            if (colon != std::string::npos) start = colon + 2;
        }
        error =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what.substr(start);
        return false;
    }

private:
    // One open container; `key` is used only while the container is a dictionary.
    struct Frame {
        std::variant<Array, Dictionary> container;
        std::string key;
    };
    std::string_view _text;
    std::vector<Frame> _stack;

    bool deeper() {
        // The stack holds one frame per open container, so its size is the current depth before
        // the new one is added.
        if (int(_stack.size()) >= JSON_MAX_DEPTH) {
            error = "nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels";
            return false;
        }
        return true;
    }

    // With nothing open the value is the document itself. Otherwise it goes to the end of the open
    // array, or under the key that key() stored.
    bool add(Variant v) {
        if (_stack.empty()) {
            root = std::move(v);
            return true;
        }
        Frame& top = _stack.back();
        if (Array* a = std::get_if<Array>(&top.container)) {
            a->push_back(std::move(v));
        } else {
            std::get<Dictionary>(top.container).set(Variant(std::move(top.key)), std::move(v));
            // A moved-from string has an unspecified value, so it is reset before the next key.
            top.key.clear();
        }
        return true;
    }
};

// A template so that floats are formatted as floats: to_chars gives the shortest text that reads
// back to the same value of that type, 0.1 for 0.1f, where widening to double first would give
// 0.10000000149011612.
template <class T>
void write_float(std::string& out, T v) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, size_t(res.ptr - buf));
    out += text;
    // Keeps the value a float when it is parsed again: 3.0 comes out as "3" and would return as an
    // integer without the suffix. Text such as 1e+30 already reads as a float.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// JSON keys are strings, so the key's type is lost: 7 is written as "7" and the cell (3, -2) as
// "3,-2", and parsing gives string keys back.
std::string key_text(const Variant& k) {
    switch (k.type()) {
        case Variant::Type::STRING:
            return k.as_string();
        case Variant::Type::INT:
            return std::to_string(k.as_int());
        case Variant::Type::VEC2I: {
            Vec2i c = k.as_vec2i();
            return std::to_string(c.x) + "," + std::to_string(c.y);
        }
        default:
            return k.to_string();
    }
}

// A structure that contains itself (shared handles can form a cycle) is cut: an array or
// dictionary at JSON_MAX_DEPTH is written as null, with one error logged.
class Writer {
public:
    // Keeps references to both arguments, so the style and the output string must outlive the
    // writer.
    Writer(const JsonStyle& style, std::string& out) : _style(style), _out(out) {}

    void nil() { _out += "null"; }
    void boolean(bool b) { _out += b ? "true" : "false"; }
    void integer(int64_t i) { _out += std::to_string(i); }
    void real(double d) { write_float(_out, d); }
    void string(const String& s) { append_quoted(_out, s, Quoting::JSON); }
    void cell(Vec2i c) { _out += '[' + std::to_string(c.x) + sep() + std::to_string(c.y) + ']'; }
    void vec2(Vec2 p) { write_floats({p.x, p.y}); }
    void color(Color c) { write_floats({c.r, c.g, c.b, c.a}); }

    void cut(const Variant&) {
        if (!_warned)
            log_error("JSON: value nested deeper than %d levels (a cycle?); written as null", JSON_MAX_DEPTH);
        _warned = true;
        _out += "null";
    }

    // `walk.depth()` is the depth of the items, one below the array's own.
    template <class Walk>
    void array(const Array& a, Walk& walk) {
        if (a.empty()) {
            _out += "[]";
            return;
        }
        // Items are indented one step deeper than the closing bracket, which lines up with the
        // array's own level.
        const int depth = walk.depth() - 1;
        _out += '[';
        for (size_t i = 0; i < a.size(); ++i) {
            if (i) _out += ',';
            newline(depth + 1);
            walk(a[i]);
        }
        newline(depth);
        _out += ']';
    }

    template <class Walk>
    void dictionary(const Dictionary& d, Walk& walk) {
        if (d.empty()) {
            _out += "{}";
            return;
        }
        const int depth = walk.depth() - 1;
        // Holds the key texts and pointers to the values, so the dictionary must not change until
        // the loop below is done.
        std::vector<std::pair<std::string, const Variant*>> entries;
        entries.reserve(d.size());
        for (auto [k, v] : d) entries.emplace_back(key_text(k), &v);
        // Sorts by the written text, byte by byte, so "10" comes before "9". Keys with equal text
        // keep the dictionary's order, as they all do when sorting is off.
        if (_style.sort_keys)
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        _out += '{';
        bool first = true;
        for (const auto& [k, v] : entries) {
            if (!first) _out += ',';
            first = false;
            newline(depth + 1);
            append_quoted(_out, k, Quoting::JSON);
            _out += pretty() ? ": " : ":";
            walk(*v);
        }
        newline(depth);
        _out += '}';
    }

private:
    const JsonStyle& _style;
    std::string& _out;
    bool _warned = false;

    bool pretty() const { return !_style.indent.empty(); }
    // Short arrays of numbers stay on one line in indented output as well.
    const char* sep() const { return pretty() ? ", " : ","; }

    // Writes nothing in compact style, so array() and dictionary() can call it for both styles.
    void newline(int depth) {
        if (!pretty()) return;
        _out += '\n';
        for (int i = 0; i < depth; ++i) _out += _style.indent;
    }

    void write_floats(std::initializer_list<float> values) {
        _out += '[';
        bool first = true;
        for (float f : values) {
            if (!first) _out += sep();
            first = false;
            write_float(_out, f);
        }
        _out += ']';
    }
};

}  // namespace

bool json_parse(std::string_view text, Variant& out, std::string* error) {
    // Cleared before any check, so each failure path leaves null and not the former value.
    out = Variant();
    // Runs before the parser, so text that is both too deep and malformed reports the depth, with
    // its position.
    size_t deep = find_too_deep(text, JSON_MAX_DEPTH);
    if (deep != std::string_view::npos) {
        if (error) {
            size_t line, column;
            line_column(text, deep, line, column);
            *error = "line " + std::to_string(line) + ", column " + std::to_string(column) +
                     ": nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels";
        }
        return false;
    }
    VariantBuilder builder(text);
    const char* begin = text.data();
    // Strict mode makes anything but white space after the first value an error.
    bool ok = Json::sax_parse(begin, begin + text.size(), &builder, nlohmann::json::input_format_t::json,
                              /*strict=*/true);
    if (!ok) {
        if (error) *error = builder.error.empty() ? std::string("malformed JSON") : builder.error;
        return false;
    }
    // Until here the tree lives in the builder, so a half-built one does not reach `out`.
    out = std::move(builder.root);
    return true;
}

std::string json_stringify(const Variant& value, const JsonStyle& style) {
    std::string out;
    Writer writer(style, out);
    walk_variant(value, writer, JSON_MAX_DEPTH);
    return out;
}

bool json_load_file(const std::string& path, Variant& out, std::string* error) {
    out = Variant();
    std::optional<std::string> text = Files::read_text(path);
    if (!text) {
        // Existence is checked only after the read has failed, just to choose the message. `error`
        // may be null and is left alone on success.
        if (error) *error = Files::exists(path) ? "cannot read the file" : "file not found";
        return false;
    }
    return json_parse(*text, out, error);
}

}  // namespace jv
