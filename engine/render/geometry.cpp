#include "engine/render/geometry.hpp"

#include <cmath>

namespace jv {

float Geometry::signed_area2(const std::vector<Vec2>& p) {
    double a = 0.0;
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % n];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return float(a);
}

static float cross(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

static bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Inclusive on edges so a reflex vertex touching the candidate ear blocks it.
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    return d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f;
}

// A convex outline (every corner turning the same way, or straight, and the outline going round
// once) is cut as a fan from its first point, leaving out the flat triangles of straight corners.
static bool fan_if_convex(const std::vector<Vec2>& poly, float area, std::vector<uint32_t>& out) {
    const size_t n = poly.size();
    int x_turns = 0, y_turns = 0;
    float last_dx = 0.0f, last_dy = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % n], c = poly[(i + 2) % n];
        const float cr = cross(a, b, c);
        if ((area > 0 && cr < 0.0f) || (area < 0 && cr > 0.0f)) return false;
        // Going round once: each coordinate's direction changes at most twice.
        const float dx = b.x - a.x, dy = b.y - a.y;
        if (dx != 0.0f) {
            if (last_dx != 0.0f && (dx > 0) != (last_dx > 0)) ++x_turns;
            last_dx = dx;
        }
        if (dy != 0.0f) {
            if (last_dy != 0.0f && (dy > 0) != (last_dy > 0)) ++y_turns;
            last_dy = dy;
        }
    }
    if (x_turns > 2 || y_turns > 2) return false;
    const size_t start = out.size();
    for (size_t i = 1; i + 1 < n; ++i) {
        if (cross(poly[0], poly[i], poly[i + 1]) == 0.0f) continue;
        out.push_back(0);
        out.push_back(uint32_t(i));
        out.push_back(uint32_t(i + 1));
    }
    return out.size() > start;
}

bool Geometry::triangulate_polygon(const std::vector<Vec2>& poly, std::vector<uint32_t>& out) {
    size_t n = poly.size();
    if (n < 3) return false;
    float area = signed_area2(poly);
    if (!(std::fabs(area) > 1e-9f)) return false;
    if (fan_if_convex(poly, area, out)) return true;
    std::vector<uint32_t> idx(n);
    // Work in counter-clockwise order (positive area) so convex corners have positive cross.
    for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(area > 0 ? i : n - 1 - i);
    size_t start = out.size();
    size_t guard = 0;
    size_t i = 0;
    while (idx.size() > 3) {
        size_t m = idx.size();
        if (guard > m) {  // a full pass found no ear: not a simple polygon
            out.resize(start);
            return false;
        }
        size_t ip = (i + m - 1) % m, in = (i + 1) % m;
        Vec2 a = poly[idx[ip]], b = poly[idx[i]], c = poly[idx[in]];
        float cr = cross(a, b, c);
        bool ear = cr > 0.0f;
        if (ear) {
            for (size_t k = 0; k < m; ++k) {
                if (k == ip || k == i || k == in) continue;
                Vec2 p = poly[idx[k]];
                if (p == a || p == b || p == c) continue;
                if (in_triangle(p, a, b, c)) {
                    ear = false;
                    break;
                }
            }
        } else if (cr == 0.0f) {
            // A collinear corner adds nothing: drop it.
            idx.erase(idx.begin() + long(i));
            guard = 0;
            if (i >= idx.size()) i = 0;
            continue;
        }
        if (ear) {
            out.push_back(idx[ip]);
            out.push_back(idx[i]);
            out.push_back(idx[in]);
            idx.erase(idx.begin() + long(i));
            guard = 0;
            if (i >= idx.size()) i = 0;
        } else {
            i = (i + 1) % m;
            ++guard;
        }
    }
    if (idx.size() == 3 && cross(poly[idx[0]], poly[idx[1]], poly[idx[2]]) != 0.0f) {
        out.push_back(idx[0]);
        out.push_back(idx[1]);
        out.push_back(idx[2]);
    }
    return out.size() > start;
}

}  // namespace jv
