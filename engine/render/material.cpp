/*
 * Reads a float parameter by name, converting a stored int and giving the default for anything
 * else.
 */
#include "engine/render/material.hpp"

#include "engine/render/texture.hpp"

namespace jv {

float Material::get_float(const std::string& name, float def) const {
    const MaterialParam* p = param(name);
    if (!p) return def;
    if (auto f = std::get_if<float>(p)) return *f;
    if (auto i = std::get_if<int>(p)) return float(*i);
    return def;
}

}  // namespace jv
