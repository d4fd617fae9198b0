/*
 * Maps points by p.x * x + p.y * y + origin, with helpers to build, combine and invert such maps.
 */
#pragma once
// Transform2D: a 2D affine transform (a 2x2 matrix in columns x and y, plus an origin).

#include <cmath>

#include "engine/core/math.hpp"

namespace jv {

struct Transform2D {
    Vec2 x{1.0f, 0.0f};
    Vec2 y{0.0f, 1.0f};
    Vec2 origin{0.0f, 0.0f};

    constexpr Transform2D() = default;
    constexpr Transform2D(Vec2 x_, Vec2 y_, Vec2 o) : x(x_), y(y_), origin(o) {}

    // Scales first, then rotates, then moves to `position`.
    static Transform2D make(Vec2 position, float rotation, Vec2 scale) {
        float c = std::cos(rotation), s = std::sin(rotation);
        return {Vec2{c * scale.x, s * scale.x}, Vec2{-s * scale.y, c * scale.y}, position};
    }
    static constexpr Transform2D translation(Vec2 p) { return {{1, 0}, {0, 1}, p}; }
    static constexpr Transform2D scaling(Vec2 s) { return {{s.x, 0}, {0, s.y}, {0, 0}}; }

    constexpr Vec2 xform(Vec2 p) const { return {x.x * p.x + y.x * p.y + origin.x, x.y * p.x + y.y * p.y + origin.y}; }
    // Leaves out the origin, for directions and sizes rather than points.
    constexpr Vec2 basis_xform(Vec2 v) const { return {x.x * v.x + y.x * v.y, x.y * v.x + y.y * v.y}; }
    // The right-hand transform applies first: (a * b).xform(p) equals a.xform(b.xform(p)), up to
    // rounding.
    constexpr Transform2D operator*(const Transform2D& o) const {
        return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    constexpr float determinant() const { return x.x * y.y - x.y * y.x; }
    Transform2D affine_inverse() const {
        float d = determinant();
        // A transform that flattens the plane has no inverse; identity is returned instead.
        if (d == 0.0f) return {};
        float id = 1.0f / d;
        Transform2D t{{y.y * id, -x.y * id}, {-y.x * id, x.x * id}, {0, 0}};
        // Needs the inverted basis already in t: scale 2 with origin (10, 0) gives basis 0.5 and
        // origin (-5, 0).
        t.origin = -t.basis_xform(origin);
        return t;
    }
    // Mirroring is reported on y, so a scale of (-1, 1) reads back as (1, -1) with a half turn.
    Vec2 get_scale() const { return {x.length(), determinant() < 0 ? -y.length() : y.length()}; }
    float get_rotation() const { return std::atan2(x.y, x.x); }
    constexpr bool operator==(const Transform2D&) const = default;
};

}  // namespace jv
