#pragma once
// VariantWalk: the one walk of a Variant by type, shared by everything that turns a value into text
// or bytes (the settings file, JSON, the binary value store, Variant::to_string). The walk switches
// on the type and counts the depth; a visitor says what each kind of value becomes.
//
// The depth bound is also the cycle cut: arrays and dictionaries are shared handles, so a value can
// hold itself and a walk would never end. An array or dictionary met at depth `max_depth` or deeper
// (the value the walk starts with is at depth 0) is not opened but handed to the visitor's `cut`.
//
// A visitor has these members, each returning void, or bool where false stops the whole walk (the
// walk then returns false, and so does every walk(item) above it):
//   nil(), boolean(bool), integer(int64_t), real(double), string(const String&), cell(Vec2i),
//   vec2(Vec2), color(Color)
//   array(const Array&, VariantWalk&)             walks the items it wants with walk(item)
//   dictionary(const Dictionary&, VariantWalk&)   the same for keys and values
//   cut(const Variant&)                           an array or dictionary at the bound
// Inside array() and dictionary(), walk.depth() is the depth of the items.

#include <string>
#include <type_traits>

#include "engine/core/variant.hpp"

namespace jv {

template <class Visitor>
class VariantWalk {
public:
    VariantWalk(Visitor& visitor, int max_depth) : _visitor(visitor), _max_depth(max_depth) {}

    bool operator()(const Variant& v) {
        Visitor& w = _visitor;
        switch (v.type()) {
            case Variant::Type::NIL:
                return ok([&] { return w.nil(); });
            case Variant::Type::BOOL:
                return ok([&] { return w.boolean(v.as_bool()); });
            case Variant::Type::INT:
                return ok([&] { return w.integer(v.as_int()); });
            case Variant::Type::FLOAT:
                return ok([&] { return w.real(v.as_float()); });
            case Variant::Type::STRING:
                return ok([&] { return w.string(v.as_string()); });
            case Variant::Type::VEC2I:
                return ok([&] { return w.cell(v.as_vec2i()); });
            case Variant::Type::VEC2:
                return ok([&] { return w.vec2(v.as_vec2()); });
            case Variant::Type::COLOR:
                return ok([&] { return w.color(v.as_color()); });
            case Variant::Type::ARRAY:
            case Variant::Type::DICTIONARY: {
                if (_depth >= _max_depth) return ok([&] { return w.cut(v); });
                ++_depth;
                const bool going = v.is_array() ? ok([&] { return w.array(v.as_array(), *this); })
                                                : ok([&] { return w.dictionary(v.as_dict(), *this); });
                --_depth;
                return going;
            }
        }
        return false;
    }

    int depth() const { return _depth; }
    int max_depth() const { return _max_depth; }

private:
    template <class F>
    static bool ok(F&& f) {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            f();
            return true;
        } else {
            return bool(f());
        }
    }

    Visitor& _visitor;
    const int _max_depth;
    int _depth = 0;
};

// The one-line collection form of the settings file and the debug text: "[a, b]" and "{k: v, ...}",
// each item written by the walk (so its depth is counted and the bound holds).
template <class Walk>
void walk_inline_array(std::string& out, const Array& a, Walk& walk) {
    out += '[';
    bool first = true;
    for (const Variant& e : a) {
        if (!first) out += ", ";
        first = false;
        walk(e);
    }
    out += ']';
}

template <class Walk>
void walk_inline_dictionary(std::string& out, const Dictionary& d, Walk& walk) {
    out += '{';
    bool first = true;
    for (auto [k, e] : d) {
        if (!first) out += ", ";
        first = false;
        walk(k);
        out += ": ";
        walk(e);
    }
    out += '}';
}

// Walks `value` with `visitor`; see VariantWalk.
template <class Visitor>
bool walk_variant(const Variant& value, Visitor& visitor, int max_depth) {
    return VariantWalk<Visitor>(visitor, max_depth)(value);
}

}  // namespace jv
