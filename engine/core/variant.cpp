/*
 * Implements a tagged value and the two collections it can hold. Array and Dictionary reach their
 * contents through _d, which several handles may share, so a change through one is seen by the
 * others and duplicate is the way to separate contents. Dictionary keeps entries in insertion
 * order and finds them through a hash index, which relies on Variant's equality and hash agreeing.
 * Variant stores strings and collections in a union and builds and destroys them by hand, with
 * _type saying which member is live. The typed getters fall back to a default instead of failing,
 * and to_string writes debug text through a visitor.
 */
#include "engine/core/variant.hpp"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/core/variant_walk.hpp"

namespace jv {

// One shared nil that lives for the rest of the program, so lookups that find nothing can still
// return a reference.
const Variant& nil_variant() {
    static const Variant nil;
    return nil;
}

// ---- Array -------------------------------------------------------------------------------------

Array::Array() : _d(std::make_shared<std::vector<Variant>>()) {}
Array::Array(std::initializer_list<Variant> items) : _d(std::make_shared<std::vector<Variant>>(items)) {}

size_t Array::size() const { return _d->size(); }
bool Array::empty() const { return _d->empty(); }
// The index is not checked here and must be below size(); at() is the form that answers nil when
// out of range.
Variant& Array::operator[](size_t i) { return (*_d)[i]; }
const Variant& Array::operator[](size_t i) const { return (*_d)[i]; }
const Variant& Array::at(size_t i) const { return i < _d->size() ? (*_d)[i] : nil_variant(); }
void Array::push_back(Variant v) { _d->push_back(std::move(v)); }
void Array::append(Variant v) { _d->push_back(std::move(v)); }
void Array::insert(size_t i, Variant v) {
    // A position past the end appends instead.
    if (i > _d->size()) i = _d->size();
    _d->insert(_d->begin() + long(i), std::move(v));
}
void Array::erase_at(size_t i) {
    if (i < _d->size()) _d->erase(_d->begin() + long(i));
}
// Removes the first equal element only; later duplicates stay.
bool Array::erase(const Variant& v) {
    int i = find(v);
    if (i < 0) return false;
    erase_at(size_t(i));
    return true;
}
int Array::find(const Variant& v) const {
    for (size_t i = 0; i < _d->size(); ++i)
        if ((*_d)[i] == v) return int(i);
    return -1;
}
void Array::clear() { _d->clear(); }
void Array::resize(size_t n) { _d->resize(n); }
void Array::reserve(size_t n) { _d->reserve(n); }
Variant& Array::back() { return _d->back(); }
const Variant& Array::back() const { return _d->back(); }

int64_t Array::get_int(size_t i, int64_t def) const { return at(i).as_int(def); }
double Array::get_float(size_t i, double def) const { return at(i).as_float(def); }
String Array::get_string(size_t i, const String& def) const { return at(i).as_string(def); }

// A shallow copy gets its own element list, but nested collections are copied as handles and stay
// shared. A deep copy duplicates those as well.
Array Array::duplicate(bool deep) const {
    Array out;
    out._d->reserve(_d->size());
    for (const Variant& v : *_d) out._d->push_back(deep ? v.duplicate(true) : v);
    return out;
}

bool Array::operator==(const Array& o) const {
    // Handles on the same storage are equal without looking at the elements.
    if (_d == o._d) return true;
    if (_d->size() != o._d->size()) return false;
    for (size_t i = 0; i < _d->size(); ++i)
        if ((*_d)[i] != (*o._d)[i]) return false;
    return true;
}

std::vector<Variant>::iterator Array::begin() { return _d->begin(); }
std::vector<Variant>::iterator Array::end() { return _d->end(); }
std::vector<Variant>::const_iterator Array::begin() const { return _d->begin(); }
std::vector<Variant>::const_iterator Array::end() const { return _d->end(); }

// ---- Dictionary --------------------------------------------------------------------------------

struct Dictionary::Data {
    std::vector<Entry> entries;
    std::unordered_map<Variant, size_t> index;
    size_t dead = 0;

    // Drops the dead slots and keeps the order of the rest. Every position can change, so the
    // index is rebuilt, and pointers or references to values taken earlier no longer hold.
    void compact() {
        std::vector<Entry> kept;
        kept.reserve(entries.size() - dead);
        for (Entry& e : entries)
            if (e.alive) kept.push_back(std::move(e));
        entries.swap(kept);
        index.clear();
        for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].key, i);
        dead = 0;
    }
};

Dictionary::Dictionary() : _d(std::make_shared<Data>()) {}
Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> items) : Dictionary() {
    for (const auto& [k, v] : items) set(k, v);
}

size_t Dictionary::size() const { return _d->entries.size() - _d->dead; }
bool Dictionary::has(const Variant& key) const { return _d->index.count(key) != 0; }

// Inserts nil for a missing key, so even reading through it can grow the dictionary. The push may
// move all entries; a reference from an earlier call must not be kept across an insertion.
Variant& Dictionary::operator[](const Variant& key) {
    auto it = _d->index.find(key);
    if (it != _d->index.end()) return _d->entries[it->second].value;
    _d->entries.push_back(Entry{key, Variant(), true});
    _d->index.emplace(key, _d->entries.size() - 1);
    return _d->entries.back().value;
}

// Null means the key is absent, while a key stored with nil gives a valid pointer. The
// one-argument get returns nil in both cases.
const Variant* Dictionary::find(const Variant& key) const {
    auto it = _d->index.find(key);
    return it == _d->index.end() ? nullptr : &_d->entries[it->second].value;
}
Variant* Dictionary::find(const Variant& key) {
    auto it = _d->index.find(key);
    return it == _d->index.end() ? nullptr : &_d->entries[it->second].value;
}
const Variant& Dictionary::get(const Variant& key) const {
    const Variant* v = find(key);
    return v ? *v : nil_variant();
}
Variant Dictionary::get(const Variant& key, const Variant& def) const {
    const Variant* v = find(key);
    return v ? *v : def;
}
// Overwriting an existing key keeps its place in the order; a new key goes to the end.
void Dictionary::set(const Variant& key, Variant value) { (*this)[key] = std::move(value); }

bool Dictionary::erase(const Variant& key) {
    auto it = _d->index.find(key);
    if (it == _d->index.end()) return false;
    Entry& e = _d->entries[it->second];
    e.alive = false;
    // The value is released at once, although the slot itself waits for compact.
    e.value = Variant();
    _d->index.erase(it);
    ++_d->dead;
    // Compacting only when more than half the slots are dead spreads its cost over many erasures,
    // and small dictionaries are left alone. With 40 entries it happens at the 21st erasure (42 >
    // 40), with 30 at the 17th.
    if (_d->dead > 16 && _d->dead * 2 > _d->entries.size()) _d->compact();
    return true;
}

void Dictionary::clear() {
    _d->entries.clear();
    _d->index.clear();
    _d->dead = 0;
}

Array Dictionary::keys() const {
    Array out;
    out.reserve(size());
    for (const Entry& e : _d->entries)
        if (e.alive) out.push_back(e.key);
    return out;
}
Array Dictionary::values() const {
    Array out;
    out.reserve(size());
    for (const Entry& e : _d->entries)
        if (e.alive) out.push_back(e.value);
    return out;
}

// The default covers both a missing key and a value that does not convert, as in the getters
// below.
int64_t Dictionary::get_int(const Variant& key, int64_t def) const {
    const Variant* v = find(key);
    return v ? v->as_int(def) : def;
}
double Dictionary::get_float(const Variant& key, double def) const {
    const Variant* v = find(key);
    return v ? v->as_float(def) : def;
}
String Dictionary::get_string(const Variant& key, const String& def) const {
    const Variant* v = find(key);
    return v ? v->as_string(def) : def;
}
bool Dictionary::get_bool(const Variant& key, bool def) const {
    const Variant* v = find(key);
    return v ? v->as_bool(def) : def;
}
// A stored array comes back as a handle, but a missing key gives a new array that is not put into
// the dictionary, so additions to it are not stored.
Array Dictionary::get_array(const Variant& key) const {
    const Variant* v = find(key);
    return v ? v->as_array() : Array();
}
Dictionary Dictionary::get_dict(const Variant& key) const {
    const Variant* v = find(key);
    return v ? v->as_dict() : Dictionary();
}
Vec2i Dictionary::get_cell(const Variant& key, Vec2i def) const {
    const Variant* v = find(key);
    return v ? v->as_cell(def) : def;
}

Dictionary Dictionary::duplicate(bool deep) const {
    Dictionary out;
    // Only living entries are copied, so the result starts without dead slots.
    out._d->entries.reserve(size());
    for (const Entry& e : _d->entries)
        if (e.alive) out.set(e.key, deep ? e.value.duplicate(true) : e.value);
    return out;
}

// Order does not count: equal sizes plus every key of this one found in the other with an equal
// value is enough. Arrays, in contrast, compare position by position.
bool Dictionary::operator==(const Dictionary& o) const {
    if (_d == o._d) return true;
    if (size() != o.size()) return false;
    for (const Entry& e : _d->entries) {
        if (!e.alive) continue;
        const Variant* ov = o.find(e.key);
        if (!ov || *ov != e.value) return false;
    }
    return true;
}

void Dictionary::merge(const Dictionary& other, bool overwrite) {
    // Merging with itself could change nothing, and the loop below must not walk a list that set
    // is writing to.
    if (other._d == _d) return;
    for (const Entry& e : other._d->entries) {
        if (!e.alive) continue;
        if (overwrite || !has(e.key)) set(e.key, e.value);
    }
}

Dictionary::const_iterator Dictionary::begin() const { return const_iterator(&_d->entries, 0); }
Dictionary::const_iterator Dictionary::end() const { return const_iterator(&_d->entries, _d->entries.size()); }

// ---- Variant -----------------------------------------------------------------------------------

Variant::Variant() noexcept : _type(Type::NIL), _int(0) {}
Variant::Variant(std::nullptr_t) noexcept : Variant() {}
Variant::Variant(bool v) noexcept : _type(Type::BOOL), _bool(v) {}
Variant::Variant(int64_t v, IntTag) noexcept : _type(Type::INT), _int(v) {}
Variant::Variant(double v) noexcept : _type(Type::FLOAT), _float(v) {}
// A null pointer becomes an empty string, not nil. Placement new is needed because the union
// member has not been constructed yet.
Variant::Variant(const char* s) : _type(Type::STRING) { new (&_string) String(s ? s : ""); }
Variant::Variant(std::string_view s) : _type(Type::STRING) { new (&_string) String(s); }
Variant::Variant(const String& s) : _type(Type::STRING) { new (&_string) String(s); }
Variant::Variant(String&& s) : _type(Type::STRING) { new (&_string) String(std::move(s)); }
Variant::Variant(Vec2i v) noexcept : _type(Type::VEC2I), _vec2i(v) {}
Variant::Variant(Vec2 v) noexcept : _type(Type::VEC2), _vec2(v) {}
Variant::Variant(Color v) noexcept : _type(Type::COLOR), _color(v) {}
Variant::Variant(const Array& a) : _type(Type::ARRAY) { new (&_array) Array(a); }
Variant::Variant(const Dictionary& d) : _type(Type::DICTIONARY) { new (&_dict) Dictionary(d); }

Variant::Variant(const Variant& o) : _type(Type::NIL), _int(0) { _copy_from(o); }
Variant::Variant(Variant&& o) noexcept : _type(Type::NIL), _int(0) { _move_from(std::move(o)); }
Variant& Variant::operator=(const Variant& o) {
    if (this != &o) {
        // Copying first also means that a failed allocation leaves the old value in place.
        Variant tmp(o);  // o may live inside this value's own collection
        _destroy();
        _move_from(std::move(tmp));
    }
    return *this;
}
Variant& Variant::operator=(Variant&& o) noexcept {
    if (this != &o) {
        // Taken out before _destroy, which may free the collection that o is an element of.
        Variant tmp(std::move(o));
        _destroy();
        _move_from(std::move(tmp));
    }
    return *this;
}
Variant::~Variant() { _destroy(); }

// Ends as nil, so a second call, such as the destructor after a move, finds nothing to release.
void Variant::_destroy() noexcept {
    switch (_type) {
        case Type::STRING: _string.~String(); break;
        case Type::ARRAY: _array.~Array(); break;
        case Type::DICTIONARY: _dict.~Dictionary(); break;
        default: break;
    }
    _type = Type::NIL;
    _int = 0;
}

// Expects no live string or collection here, since placement new would overwrite it without
// releasing it. The type is set last, once the member exists.
void Variant::_copy_from(const Variant& o) {
    switch (o._type) {
        case Type::NIL: _int = 0; break;
        case Type::BOOL: _bool = o._bool; break;
        case Type::INT: _int = o._int; break;
        case Type::FLOAT: _float = o._float; break;
        case Type::STRING: new (&_string) String(o._string); break;
        case Type::VEC2I: _vec2i = o._vec2i; break;
        case Type::VEC2: _vec2 = o._vec2; break;
        case Type::COLOR: _color = o._color; break;
        case Type::ARRAY: new (&_array) Array(o._array); break;
        case Type::DICTIONARY: new (&_dict) Dictionary(o._dict); break;
    }
    _type = o._type;
}

void Variant::_move_from(Variant&& o) noexcept {
    switch (o._type) {
        case Type::STRING: new (&_string) String(std::move(o._string)); break;
        case Type::ARRAY: new (&_array) Array(std::move(o._array)); break;
        case Type::DICTIONARY: new (&_dict) Dictionary(std::move(o._dict)); break;
        // Plain values are simply copied and the source keeps them; only strings and collections
        // leave the source nil.
        default: _copy_from(o); return;
    }
    _type = o._type;
    o._destroy();
}

bool Variant::is_whole() const {
    if (_type == Type::INT) return true;
    // The limit lies just under 2^63 (about 9.22e18), so the cast in as_int cannot overflow. NaN
    // and infinities are rejected first.
    return _type == Type::FLOAT && std::isfinite(_float) && std::floor(_float) == _float &&
           std::fabs(_float) < 9.2e18;
}

// Only numbers convert; strings, collections and nil give the default, whereas truthy judges them
// by content.
bool Variant::as_bool(bool def) const {
    switch (_type) {
        case Type::BOOL: return _bool;
        case Type::INT: return _int != 0;
        case Type::FLOAT: return _float != 0.0;
        default: return def;
    }
}
int64_t Variant::as_int(int64_t def) const {
    if (_type == Type::INT) return _int;
    // Fractions are not rounded: 3.0 gives 3, but 3.5 gives the default.
    if (_type == Type::FLOAT && is_whole()) return int64_t(_float);
    return def;
}
double Variant::as_float(double def) const {
    if (_type == Type::FLOAT) return _float;
    if (_type == Type::INT) return double(_int);
    return def;
}
const String& Variant::as_string() const {
    static const String empty;
    return _type == Type::STRING ? _string : empty;
}
String Variant::as_string(const String& def) const { return _type == Type::STRING ? _string : def; }
Vec2i Variant::as_vec2i(Vec2i def) const { return _type == Type::VEC2I ? _vec2i : def; }
Vec2 Variant::as_vec2(Vec2 def) const {
    if (_type == Type::VEC2) return _vec2;
    if (_type == Type::VEC2I) return Vec2(_vec2i);
    return def;
}
Color Variant::as_color(Color def) const { return _type == Type::COLOR ? _color : def; }
Array Variant::as_array() const { return _type == Type::ARRAY ? _array : Array(); }
Dictionary Variant::as_dict() const { return _type == Type::DICTIONARY ? _dict : Dictionary(); }
// Also accepts an array whose first two elements are whole numbers, ignoring further ones: [3,
// 4.0] gives (3, 4), [3, 4.5] the default. The range is checked before narrowing to int, so large
// values give the default instead of wrapping.
Vec2i Variant::as_cell(Vec2i def) const {
    if (_type == Type::VEC2I) return _vec2i;
    if (_type == Type::ARRAY && _array.size() >= 2 && _array[0].is_whole() && _array[1].is_whole()) {
        int64_t x = _array[0].as_int(), y = _array[1].as_int();
        if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) return Vec2i(int(x), int(y));
    }
    return def;
}

bool Variant::truthy() const {
    switch (_type) {
        case Type::NIL: return false;
        case Type::BOOL: return _bool;
        case Type::INT: return _int != 0;
        case Type::FLOAT: return _float != 0.0;
        case Type::STRING: return !_string.empty();
        case Type::ARRAY: return !_array.empty();
        case Type::DICTIONARY: return !_dict.empty();
        // Vectors and colors count as true even when all their components are zero.
        default: return true;
    }
}

bool Variant::operator==(const Variant& o) const {
    // No conversion between types: int 1 and float 1.0 differ, and so are separate dictionary
    // keys.
    if (_type != o._type) return false;
    switch (_type) {
        case Type::NIL: return true;
        case Type::BOOL: return _bool == o._bool;
        case Type::INT: return _int == o._int;
        case Type::FLOAT: return _float == o._float;
        case Type::STRING: return _string == o._string;
        case Type::VEC2I: return _vec2i == o._vec2i;
        case Type::VEC2: return _vec2 == o._vec2;
        case Type::COLOR: return _color == o._color;
        case Type::ARRAY: return _array == o._array;
        case Type::DICTIONARY: return _dict == o._dict;
    }
    return false;
}

Variant Variant::duplicate(bool deep) const {
    if (_type == Type::ARRAY) return Variant(_array.duplicate(deep));
    if (_type == Type::DICTIONARY) return Variant(_dict.duplicate(deep));
    return *this;
}

// Equal values must hash alike or the dictionary index would miss them; unequal ones may collide
// and are then told apart by ==. Collections therefore get by with their size: [1, 2] and [3, 4]
// share a hash.
size_t Variant::hash() const {
    switch (_type) {
        case Type::NIL: return 0;
        case Type::BOOL: return _bool ? 1 : 2;
        case Type::INT: return std::hash<int64_t>{}(_int);
        case Type::FLOAT: return std::hash<double>{}(_float);
        case Type::STRING: return std::hash<String>{}(_string) ^ 0x9e3779b97f4a7c15ull;
        case Type::VEC2I: return std::hash<Vec2i>{}(_vec2i) * 31 + 7;
        case Type::VEC2: return std::hash<float>{}(_vec2.x) * 31 + std::hash<float>{}(_vec2.y);
        case Type::COLOR: return std::hash<float>{}(_color.r) ^ std::hash<float>{}(_color.g + _color.b);
        case Type::ARRAY: return std::hash<size_t>{}(_array.size()) + 11;
        case Type::DICTIONARY: return std::hash<size_t>{}(_dict.size()) + 13;
    }
    return 0;
}

static void append_quoted(String& out, const String& s) {
    out += '"';
    for (char c : s) {
        // Only quotes and backslashes are escaped; line breaks pass through as they are.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

namespace {

// Debug text deeper than this is cut: "[...]" or "{...}" (a structure that contains itself ends
// there instead of recursing without end).
constexpr int TEXT_MAX_DEPTH = 512;

// Strings at the top plain, inside collections quoted.
class TextWriter {
public:
    explicit TextWriter(String& out) : _out(out) {}

    void nil() { _out += "null"; }
    void boolean(bool b) { _out += b ? "true" : "false"; }
    void integer(int64_t i) { _out += std::to_string(i); }
    // 17 significant digits are enough to tell any two doubles apart, at the price of text such as
    // 0.10000000000000001 for 0.1. A whole 2.0 prints as 2, just like the integer.
    void real(double d) { print("%.17g", d); }
    void string(const String& s) {
        if (_nested) append_quoted(_out, s);
        else _out += s;
    }
    void cell(Vec2i c) { print("(%d, %d)", c.x, c.y); }
    void vec2(Vec2 p) { print("(%g, %g)", double(p.x), double(p.y)); }
    void color(Color c) { print("(%g, %g, %g, %g)", double(c.r), double(c.g), double(c.b), double(c.a)); }
    void cut(const Variant& v) { _out += v.is_array() ? "[...]" : "{...}"; }

    template <class Walk>
    void array(const Array& a, Walk& walk) {
        _nested = true;
        walk_inline_array(_out, a, walk);
    }
    template <class Walk>
    void dictionary(const Dictionary& d, Walk& walk) {
        _nested = true;
        walk_inline_dictionary(_out, d, walk);
    }

private:
    template <class... Args>
    void print(const char* format, Args... args) {
        char buf[96];
        // Four %g numbers with their punctuation stay well below 96 characters, and snprintf would
        // cut longer text rather than write past the buffer.
        std::snprintf(buf, sizeof buf, format, args...);
        _out += buf;
    }

    String& _out;
    bool _nested = false;
};

}  // namespace

String Variant::to_string() const {
    String out;
    TextWriter writer(out);
    walk_variant(*this, writer, TEXT_MAX_DEPTH);
    return out;
}

const char* Variant::type_name(Type t) {
    switch (t) {
        case Type::NIL: return "nil";
        case Type::BOOL: return "bool";
        case Type::INT: return "int";
        case Type::FLOAT: return "float";
        case Type::STRING: return "String";
        case Type::VEC2I: return "Vec2i";
        case Type::VEC2: return "Vec2";
        case Type::COLOR: return "Color";
        case Type::ARRAY: return "Array";
        case Type::DICTIONARY: return "Dictionary";
    }
    // Reached only by a value outside the enum.
    return "?";
}

}  // namespace jv
