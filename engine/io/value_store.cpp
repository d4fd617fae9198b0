/*
 * Turns a Variant tree into a compact binary form and back. A store is a magic, a version and one
 * value; each value is a tag byte followed by its payload, with numbers in little-endian order and
 * containers holding further tagged values. encode() has walk_variant drive a Writer, decode()
 * lets a Reader recurse over the bytes, and the two must agree on tags, limits and key types. The
 * file functions wrap these two and log failures.
 */
#include "engine/io/value_store.hpp"

#include <bit>
#include <cstring>
#include <type_traits>

#include "engine/core/log.hpp"
#include "engine/core/variant_walk.hpp"
#include "engine/io/files.hpp"

namespace jv {

namespace {

// These numbers are stored in the files, so renumbering one would make existing stores read back
// as other types. read_key() also relies on TAG_DICTIONARY being the highest.
enum Tag : uint8_t {
    TAG_NIL = 0,
    TAG_BOOL = 1,
    TAG_INT = 2,
    TAG_FLOAT = 3,
    TAG_STRING = 4,
    TAG_VEC2I = 5,
    TAG_VEC2 = 6,
    TAG_COLOR = 7,
    TAG_ARRAY = 8,
    TAG_DICTIONARY = 9,
};

const char* tag_name(uint8_t tag) {
    switch (tag) {
        case TAG_NIL:
            return "nil";
        case TAG_BOOL:
            return "bool";
        case TAG_INT:
            return "int";
        case TAG_FLOAT:
            return "float";
        case TAG_STRING:
            return "string";
        case TAG_VEC2I:
            return "vec2i";
        case TAG_VEC2:
            return "vec2";
        case TAG_COLOR:
            return "color";
        case TAG_ARRAY:
            return "array";
        case TAG_DICTIONARY:
            return "dictionary";
    }
    return "unknown";
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char* end = p + s.size();
    while (p < end) {
        // Runs of ASCII eight bytes at a time: most of a save's text is plain ASCII.
        while (end - p >= 8) {
            // memcpy because `p` may not be aligned for a 64-bit read. The mask tests the top bit
            // of all eight bytes at once; if one is set, `p` stays put and the bytes are looked at
            // singly.
            uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if (chunk & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // `extra` is the number of continuation bytes and `cp` starts with the lead byte's payload
        // bits. C0 and C1 could only start overlong forms, and F5 and up would exceed U+10FFFF, so
        // they are refused here.
        int extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes: E2 82 at the very end leaves 2, which is not more
        // than extra = 2, and is refused.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            unsigned char cc = p[i];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Range checks on the finished code point: E0 80 80 decodes to 0 and is overlong, ED A0 80
        // decodes to U+D800, a surrogate. Two-byte forms need no check because their lead byte
        // starts at C2.
        if (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        p += extra + 1;
    }
    return true;
}

// Appends the lowest byte first on any host, so a uint32_t 298 becomes 2A 01 00 00. Only integers
// are accepted; floats are passed in as their bit patterns.
template <class T>
void put_le(std::string& out, T v) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    U u = U(v);
    char buf[sizeof(T)];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(buf, &u, sizeof(T));
    } else {
        for (size_t i = 0; i < sizeof(T); ++i) buf[i] = char((u >> (8 * i)) & 0xFF);
    }
    out.append(buf, sizeof(T));
}

void put_f32(std::string& out, float f) { put_le<uint32_t>(out, std::bit_cast<uint32_t>(f)); }

// ---- writing -----------------------------------------------------------------------------------

// A structure that contains itself (shared handles can form a cycle) reaches the depth bound, so it
// is refused like any value nested too deeply.
class Writer {
public:
    // Appends to a string owned by the caller, which must outlive the writer. The methods below
    // are the visitor's side of walk_variant(); those returning bool stop the walk with false.
    explicit Writer(std::string& out) : _out(out) {}

    void nil() { _out.push_back(char(TAG_NIL)); }
    void boolean(bool b) {
        _out.push_back(char(TAG_BOOL));
        // Written as exactly 0 or 1, because the reader refuses any other value.
        _out.push_back(char(b ? 1 : 0));
    }
    void integer(int64_t i) {
        _out.push_back(char(TAG_INT));
        put_le<int64_t>(_out, i);
    }
    // Stores the bits rather than a rounded text, so the same double comes back, negative zero
    // included.
    void real(double d) {
        _out.push_back(char(TAG_FLOAT));
        put_le<uint64_t>(_out, std::bit_cast<uint64_t>(d));
    }
    bool string(const String& s) { return write_string(s); }
    void cell(Vec2i c) {
        _out.push_back(char(TAG_VEC2I));
        put_le<int32_t>(_out, c.x);
        put_le<int32_t>(_out, c.y);
    }
    void vec2(Vec2 p) {
        _out.push_back(char(TAG_VEC2));
        put_f32(_out, p.x);
        put_f32(_out, p.y);
    }
    void color(Color c) {
        _out.push_back(char(TAG_COLOR));
        put_f32(_out, c.r);
        put_f32(_out, c.g);
        put_f32(_out, c.b);
        put_f32(_out, c.a);
    }
    // A value nested too deeply fails the whole encode instead of being stored with a part left
    // out.
    bool cut(const Variant&) { return fail_depth(); }

    // The count goes before the elements, since the format has no end marker. `walk` brings each
    // element back to this visitor, so nested containers are written in place.
    template <class Walk>
    bool array(const Array& a, Walk& walk) {
        // Checked before the cast below, which would silently drop the upper bits of a larger
        // size.
        if (a.size() > UINT32_MAX) return fail("an array has more than 2^32 elements");
        _out.push_back(char(TAG_ARRAY));
        put_le<uint32_t>(_out, uint32_t(a.size()));
        for (const Variant& item : a.items())
            if (!walk(item)) return false;
        return true;
    }

    // Entries are written in the dictionary's own iteration order, each as a key followed by its
    // value, both with their tags.
    template <class Walk>
    bool dictionary(const Dictionary& d, Walk& walk) {
        if (d.size() > UINT32_MAX) return fail("a dictionary has more than 2^32 entries");
        _out.push_back(char(TAG_DICTIONARY));
        put_le<uint32_t>(_out, uint32_t(d.size()));
        for (auto [key, value] : d) {
            // The same three key types that read_key() accepts, so a dictionary written here is
            // not refused for its keys when loaded.
            if (!key.is_string() && !key.is_int() && !key.is_vec2i())
                return fail(std::string("a dictionary key of type ") + Variant::type_name(key.type()) +
                            " (keys are strings, ints or cells)");
            if (!walk(key) || !walk(value)) return false;
        }
        return true;
    }

    const std::string& error() const { return _error; }

private:
    // Applies the length limit and UTF-8 rule of string_body(), and does so before a byte of the
    // string is appended.
    bool write_string(const String& s) {
        if (s.size() > ValueStore::MAX_STRING_BYTES)
            return fail("a string is " + std::to_string(s.size()) + " bytes long (the limit is " +
                        std::to_string(ValueStore::MAX_STRING_BYTES) + ")");
        if (!valid_utf8(s)) return fail("a string is not valid UTF-8");
        _out.push_back(char(TAG_STRING));
        put_le<uint32_t>(_out, uint32_t(s.size()));
        _out.append(s);
        return true;
    }

    bool fail_depth() {
        return fail("arrays and dictionaries are nested deeper than " +
                    std::to_string(ValueStore::MAX_DEPTH) + " levels (or a structure contains itself)");
    }

    // Returns false so that callers can report and stop in one statement. The output may already
    // hold part of the value by then; encode() throws it away.
    bool fail(std::string message) {
        _error = std::move(message);
        return false;
    }

    std::string& _out;
    std::string _error;
};

// ---- reading -----------------------------------------------------------------------------------

class Reader {
public:
    // Keeps a view, so the bytes must outlive the reader. `start` must not exceed their size, or
    // left() would wrap around to a huge number.
    Reader(std::string_view bytes, size_t start) : _b(bytes), _pos(start) {}

    size_t pos() const { return _pos; }
    size_t left() const { return _b.size() - _pos; }
    const std::string& error() const { return _error; }

    // Reads one tagged value at the current position; `depth` is the number of containers around
    // it. `out` is assigned only once the value is complete, so a failed read leaves it as it was.
    bool read(Variant& out, int depth) {
        // Remembers where the tag is, so that errors point at the start of the value and not at
        // wherever reading stopped.
        size_t at = _pos;
        uint8_t tag = 0;
        if (!u8(tag, "a type tag")) return false;
        switch (tag) {
            case TAG_NIL:
                out = Variant();
                return true;
            case TAG_BOOL: {
                uint8_t b = 0;
                if (!u8(b, "a bool")) return false;
                if (b > 1) return fail_at(at + 1, "bool byte is " + std::to_string(b) + " (must be 0 or 1)");
                out = Variant(b == 1);
                return true;
            }
            case TAG_INT: {
                uint64_t u = 0;
                if (!le(u, "an int")) return false;
                // Read as unsigned and then cast, which restores the sign: eight FF bytes become
                // -1.
                out = Variant(int64_t(u));
                return true;
            }
            case TAG_FLOAT: {
                uint64_t u = 0;
                if (!le(u, "a float")) return false;
                out = Variant(std::bit_cast<double>(u));
                return true;
            }
            case TAG_STRING: {
                String s;
                if (!string_body(s)) return false;
                out = Variant(std::move(s));
                return true;
            }
            case TAG_VEC2I: {
                uint32_t x = 0, y = 0;
                if (!le(x, "a vec2i") || !le(y, "a vec2i")) return false;
                out = Variant(Vec2i(int32_t(x), int32_t(y)));
                return true;
            }
            case TAG_VEC2: {
                float x = 0, y = 0;
                if (!f32(x, "a vec2") || !f32(y, "a vec2")) return false;
                out = Variant(Vec2(x, y));
                return true;
            }
            case TAG_COLOR: {
                float c[4] = {};
                for (float& f : c)
                    if (!f32(f, "a color")) return false;
                out = Variant(Color(c[0], c[1], c[2], c[3]));
                return true;
            }
            case TAG_ARRAY: {
                // The outermost container is read at depth 0, so MAX_DEPTH of them may be nested.
                // Refusing before the recursion bounds the stack used on damaged or hostile input.
                if (depth >= ValueStore::MAX_DEPTH) return fail_at(at, depth_message());
                uint32_t count = 0;
                if (!le(count, "an array count")) return false;
                // Every element takes at least its tag byte.
                if (count > left())
                    return fail_at(at + 1, "array claims " + std::to_string(count) + " elements but only " +
                                               std::to_string(left()) + " bytes are left");
                Array a;
                // Allocated only after the count was checked against the bytes left, so a false
                // count cannot ask for more than one element per remaining byte.
                a.resize(count);
                for (uint32_t i = 0; i < count; ++i)
                    if (!read(a[i], depth + 1)) return false;
                out = Variant(a);
                return true;
            }
            case TAG_DICTIONARY: {
                if (depth >= ValueStore::MAX_DEPTH) return fail_at(at, depth_message());
                uint32_t count = 0;
                if (!le(count, "a dictionary count")) return false;
                // Every entry takes at least a key tag and a value tag.
                if (uint64_t(count) * 2 > left())
                    return fail_at(at + 1, "dictionary claims " + std::to_string(count) +
                                               " entries but only " + std::to_string(left()) +
                                               " bytes are left");
                Dictionary d;
                Variant key;
                for (uint32_t i = 0; i < count; ++i) {
                    size_t key_at = _pos;
                    if (!read_key(key)) return false;
                    // operator[] adds a missing key, so an unchanged size means the key was there
                    // already: a second "a" after a first leaves the size at 1. Without this the
                    // later value would silently replace the earlier one.
                    size_t before = d.size();
                    Variant& slot = d[key];
                    if (d.size() == before)
                        return fail_at(key_at, "duplicate dictionary key " + key.to_string());
                    // `slot` refers into `d`, which must not gain entries until this read is done;
                    // the nested read fills only containers of its own.
                    if (!read(slot, depth + 1)) return false;
                }
                out = Variant(d);
                return true;
            }
        }
        // Every case above returns, so this is reached only for a tag outside the enum.
        return fail_at(at, "unknown type tag " + std::to_string(tag));
    }

    // Public because decode() also uses it, to report leftover bytes with the same "byte N:"
    // prefix.
    bool fail_at(size_t at, std::string message) {
        _error = "byte " + std::to_string(at) + ": " + message;
        return false;
    }

private:
    // Looks at the tag without consuming it, because read() expects to find it again. Unknown tags
    // are sorted out first, so they get their own message and tag_name() sees only known ones.
    bool read_key(Variant& key) {
        size_t at = _pos;
        if (left() < 1) return truncated("a dictionary key");
        uint8_t tag = uint8_t(_b[_pos]);
        if (tag > TAG_DICTIONARY)
            return fail_at(at, "unknown type tag " + std::to_string(tag) + " for a dictionary key");
        if (tag != TAG_STRING && tag != TAG_INT && tag != TAG_VEC2I)
            return fail_at(at, std::string("a dictionary key of type ") + tag_name(tag) +
                                   " (keys are strings, ints or cells)");
        // Depth 0 is enough here: the three types let through cannot contain other values.
        return read(key, 0);
    }

    // Reads the length and text that follow a string tag. The length is checked before the text is
    // touched, since substr() would quietly shorten a view that runs past the end.
    bool string_body(String& s) {
        size_t at = _pos;
        uint32_t len = 0;
        if (!le(len, "a string length")) return false;
        if (len > ValueStore::MAX_STRING_BYTES)
            return fail_at(at, "string length " + std::to_string(len) + " exceeds the limit of " +
                                   std::to_string(ValueStore::MAX_STRING_BYTES) + " bytes");
        if (len > left())
            return fail_at(at, "string length " + std::to_string(len) + " but only " +
                                   std::to_string(left()) + " bytes are left");
        std::string_view body = _b.substr(_pos, len);
        // Reports the first byte of the text, whereas the length errors above point at the length
        // field.
        if (!valid_utf8(body)) return fail_at(_pos, "string is not valid UTF-8");
        s.assign(body);
        _pos += len;
        return true;
    }

    // `what` names the value being read and completes the message from truncated().
    bool u8(uint8_t& v, const char* what) {
        if (left() < 1) return truncated(what);
        v = uint8_t(_b[_pos++]);
        return true;
    }

    // Meant for unsigned types. Nothing is consumed when too few bytes are left, so truncated()
    // reports where the number starts.
    template <class T>
    bool le(T& v, const char* what) {
        if (left() < sizeof(T)) return truncated(what);
        T u = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&u, _b.data() + _pos, sizeof(T));
        } else {
            u = 0;
            // The uint8_t cast comes first so that a byte of 0x80 or more is not sign-extended
            // over the higher bits.
            for (size_t i = 0; i < sizeof(T); ++i) u |= T(uint8_t(_b[_pos + i])) << (8 * i);
        }
        _pos += sizeof(T);
        v = u;
        return true;
    }

    bool f32(float& f, const char* what) {
        uint32_t u = 0;
        if (!le(u, what)) return false;
        f = std::bit_cast<float>(u);
        return true;
    }

    bool truncated(const char* what) {
        return fail_at(_pos, std::string("the data ends in the middle of ") + what);
    }

    static std::string depth_message() {
        return "arrays and dictionaries are nested deeper than " + std::to_string(ValueStore::MAX_DEPTH) +
               " levels";
    }

    std::string_view _b;
    size_t _pos;
    std::string _error;
};

// Callers may pass null when they do not want the reason.
void set_error(std::string* error, const std::string& message) {
    if (error) *error = message;
}

}  // namespace

// Success yields at least the header, so an empty string can only mean failure; save_file() relies
// on that.
std::string ValueStore::encode(const Variant& value, std::string* error) {
    std::string out;
    out.reserve(4096);
    out.append(MAGIC, 4);
    put_le<uint32_t>(out, VERSION);
    Writer w(out);
    if (!walk_variant(value, w, MAX_DEPTH)) {
        set_error(error, w.error());
        return {};
    }
    return out;
}

bool ValueStore::decode(std::string_view bytes, Variant& out, std::string* error) {
    // Must come first, because the magic and the version are read below without further bounds
    // checks.
    if (bytes.size() < HEADER_SIZE) {
        set_error(error, "too short for a value store (" + std::to_string(bytes.size()) + " bytes)");
        return false;
    }
    if (std::memcmp(bytes.data(), MAGIC, 4) != 0) {
        set_error(error, "not a value store (the file does not start with JVST)");
        return false;
    }
    uint32_t version = 0;
    // Assembled by shifts, so the result does not depend on the host's byte order.
    for (int i = 0; i < 4; ++i) version |= uint32_t(uint8_t(bytes[4 + i])) << (8 * i);
    if (version != VERSION) {
        set_error(error, "store version " + std::to_string(version) + " is not supported (this build reads " +
                             std::to_string(VERSION) + ")");
        return false;
    }
    Reader r(bytes, HEADER_SIZE);
    // Decoded into a local and moved out at the very end, so `out` keeps its old value on every
    // failure.
    Variant value;
    if (!r.read(value, 0)) {
        set_error(error, r.error());
        return false;
    }
    // The value must use up the input exactly; anything after it marks the store as damaged.
    if (r.left() != 0) {
        r.fail_at(r.pos(), std::to_string(r.left()) + " unexpected bytes after the value");
        set_error(error, r.error());
        return false;
    }
    out = std::move(value);
    return true;
}

// The value is encoded completely before the disk is touched, so one that cannot be stored leaves
// an existing file alone.
bool ValueStore::save_file(const std::string& path, const Variant& value, std::string* error) {
    std::string why;
    std::string bytes = encode(value, &why);
    if (bytes.empty()) {
        log_error("ValueStore: cannot save %s: %s", path.c_str(), why.c_str());
        set_error(error, why);
        return false;
    }
    if (!Files::write_atomic(path, bytes)) {
        log_error("ValueStore: cannot write %s", path.c_str());
        set_error(error, "the file could not be written");
        return false;
    }
    return true;
}

bool ValueStore::load_file(const std::string& path, Variant& out, std::string* error) {
    // Logs the reason, hands the same text to the caller and returns false, so each refusal is a
    // single statement.
    auto refuse = [&](const std::string& why) {
        log_error("ValueStore: cannot load %s: %s", path.c_str(), why.c_str());
        set_error(error, why);
        return false;
    };
    // Tested separately so that a missing file gets a different message from one that exists but
    // cannot be read.
    if (!Files::is_file(path)) return refuse("no such file");
    std::string bytes;
    if (!Files::read_bytes(path, bytes, MAX_FILE_BYTES)) return refuse("the file cannot be read");
    std::string why;
    // A decode error carries its byte position into the log line, and `out` is still unchanged at
    // this point.
    if (!decode(bytes, out, &why)) return refuse(why);
    return true;
}

}  // namespace jv
