#pragma once
// Variant: the game's plain value. Records loaded from data files, snapshots for saving and the
// payloads of generic signals are all made of these.
//
// Array and Dictionary are shared handles: copying one shares the same contents (a monk's profile
// is one dictionary held by the roster and by the figure). `duplicate(deep)` makes a real copy.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"

namespace jv {

class Variant;
class Array;
class Dictionary;

using String = std::string;

class Array {
public:
    Array();
    Array(std::initializer_list<Variant> items);

    size_t size() const;
    bool empty() const;
    Variant& operator[](size_t i);
    const Variant& operator[](size_t i) const;
    // Out of range gives a shared nil.
    const Variant& at(size_t i) const;
    void push_back(Variant v);
    void append(Variant v);
    void insert(size_t i, Variant v);
    void erase_at(size_t i);
    // Removes the first equal element; false when absent.
    bool erase(const Variant& v);
    int find(const Variant& v) const;
    bool has(const Variant& v) const { return find(v) >= 0; }
    void clear();
    void resize(size_t n);
    void reserve(size_t n);
    Variant& back();
    const Variant& back() const;

    int64_t get_int(size_t i, int64_t def = 0) const;
    double get_float(size_t i, double def = 0.0) const;
    String get_string(size_t i, const String& def = {}) const;

    Array duplicate(bool deep = false) const;
    bool same_as(const Array& o) const { return _d == o._d; }
    bool operator==(const Array& o) const;

    std::vector<Variant>::iterator begin();
    std::vector<Variant>::iterator end();
    std::vector<Variant>::const_iterator begin() const;
    std::vector<Variant>::const_iterator end() const;

    std::vector<Variant>& items() { return *_d; }
    const std::vector<Variant>& items() const { return *_d; }

private:
    std::shared_ptr<std::vector<Variant>> _d;
};

// Keys are text, integers or cells. The order of insertion is kept.
class Dictionary {
public:
    struct Entry;
    class const_iterator;

    Dictionary();
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> items);

    size_t size() const;
    bool empty() const { return size() == 0; }
    bool has(const Variant& key) const;
    // Write access: creates a nil entry when missing.
    Variant& operator[](const Variant& key);
    // Read access: a shared nil when missing.
    const Variant& get(const Variant& key) const;
    Variant get(const Variant& key, const Variant& def) const;
    const Variant* find(const Variant& key) const;
    Variant* find(const Variant& key);
    void set(const Variant& key, Variant value);
    bool erase(const Variant& key);
    void clear();
    Array keys() const;
    Array values() const;

    // Typed reads with defaults. get_int accepts an int or a whole float; get_float an int or a float.
    int64_t get_int(const Variant& key, int64_t def = 0) const;
    double get_float(const Variant& key, double def = 0.0) const;
    String get_string(const Variant& key, const String& def = {}) const;
    bool get_bool(const Variant& key, bool def = false) const;
    Array get_array(const Variant& key) const;
    Dictionary get_dict(const Variant& key) const;
    // A cell from a Vec2i value or from a two-number array [x, y].
    Vec2i get_cell(const Variant& key, Vec2i def = Vec2i(-1, -1)) const;

    Dictionary duplicate(bool deep = false) const;
    bool same_as(const Dictionary& o) const { return _d == o._d; }
    bool operator==(const Dictionary& o) const;
    // Copies every entry of `other` over this one.
    void merge(const Dictionary& other, bool overwrite = true);

    const_iterator begin() const;
    const_iterator end() const;

private:
    struct Data;
    std::shared_ptr<Data> _d;
    friend class const_iterator;
};

class Variant {
public:
    enum class Type : uint8_t { NIL, BOOL, INT, FLOAT, STRING, VEC2I, VEC2, COLOR, ARRAY, DICTIONARY };

    Variant() noexcept;
    Variant(std::nullptr_t) noexcept;
    Variant(bool v) noexcept;
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Variant(T v) noexcept : Variant(int64_t(v), IntTag{}) {}
    Variant(double v) noexcept;
    Variant(float v) noexcept : Variant(double(v)) {}
    Variant(const char* s);
    Variant(std::string_view s);
    Variant(const String& s);
    Variant(String&& s);
    Variant(Vec2i v) noexcept;
    Variant(Vec2 v) noexcept;
    Variant(Color v) noexcept;
    Variant(const Array& a);
    Variant(const Dictionary& d);

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    Type type() const { return _type; }
    bool is_nil() const { return _type == Type::NIL; }
    bool is_bool() const { return _type == Type::BOOL; }
    bool is_int() const { return _type == Type::INT; }
    bool is_float() const { return _type == Type::FLOAT; }
    bool is_number() const { return _type == Type::INT || _type == Type::FLOAT; }
    bool is_string() const { return _type == Type::STRING; }
    bool is_vec2i() const { return _type == Type::VEC2I; }
    bool is_vec2() const { return _type == Type::VEC2; }
    bool is_color() const { return _type == Type::COLOR; }
    bool is_array() const { return _type == Type::ARRAY; }
    bool is_dict() const { return _type == Type::DICTIONARY; }
    // A whole number: an int, or a float without a fraction.
    bool is_whole() const;

    bool as_bool(bool def = false) const;
    int64_t as_int(int64_t def = 0) const;
    double as_float(double def = 0.0) const;
    // Only strings convert; other types give `def`.
    const String& as_string() const;
    String as_string(const String& def) const;
    Vec2i as_vec2i(Vec2i def = Vec2i(-1, -1)) const;
    Vec2 as_vec2(Vec2 def = Vec2()) const;
    Color as_color(Color def = Color()) const;
    // Shared handles; an empty new one when the type differs.
    Array as_array() const;
    Dictionary as_dict() const;
    // Cell from a Vec2i or a two-number array.
    Vec2i as_cell(Vec2i def = Vec2i(-1, -1)) const;

    // Truthiness as the data reads it: nil, false, 0, "" and empty collections are false.
    bool truthy() const;

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

    Variant duplicate(bool deep = false) const;
    // Debug text: strings plain, collections JSON-like.
    String to_string() const;
    size_t hash() const;

    static const char* type_name(Type t);

private:
    struct IntTag {};
    Variant(int64_t v, IntTag) noexcept;
    void _destroy() noexcept;
    void _copy_from(const Variant& o);
    void _move_from(Variant&& o) noexcept;

    Type _type;
    union {
        bool _bool;
        int64_t _int;
        double _float;
        String _string;
        Vec2i _vec2i;
        Vec2 _vec2;
        Color _color;
        Array _array;
        Dictionary _dict;
    };
};

struct Dictionary::Entry {
    Variant key;
    Variant value;
    bool alive = true;
};

class Dictionary::const_iterator {
public:
    using value_type = std::pair<const Variant&, const Variant&>;
    const_iterator(const std::vector<Entry>* entries, size_t i) : _e(entries), _i(i) { _skip(); }
    std::pair<const Variant&, const Variant&> operator*() const { return {(*_e)[_i].key, (*_e)[_i].value}; }
    const_iterator& operator++() {
        ++_i;
        _skip();
        return *this;
    }
    bool operator!=(const const_iterator& o) const { return _i != o._i; }
    bool operator==(const const_iterator& o) const { return _i == o._i; }

private:
    void _skip() {
        while (_e && _i < _e->size() && !(*_e)[_i].alive) ++_i;
    }
    const std::vector<Entry>* _e;
    size_t _i;
};

// Shared nil for read accessors that return references.
const Variant& nil_variant();

}  // namespace jv

template <>
struct std::hash<jv::Variant> {
    size_t operator()(const jv::Variant& v) const noexcept { return v.hash(); }
};
