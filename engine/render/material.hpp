#pragma once
// Material: a Shader with named parameters (floats, vectors, colours, flags, textures) set from game
// code. Put it on any CanvasItem with set_material; the ground is drawn this way.

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/math.hpp"

namespace jv {

class Shader;
class Texture;

struct Vec3f {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3f&) const = default;
};

using MaterialParam = std::variant<float, int, bool, Vec2, Vec3f, Color, std::shared_ptr<Texture>>;

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader = nullptr) : _shader(std::move(shader)) {}
    static std::shared_ptr<Material> create(std::shared_ptr<Shader> shader) {
        return std::make_shared<Material>(std::move(shader));
    }

    const std::shared_ptr<Shader>& shader() const { return _shader; }
    void set_shader(std::shared_ptr<Shader> s) { _shader = std::move(s); }

    void set_param(const std::string& name, MaterialParam value) { _params[name] = std::move(value); }
    const MaterialParam* param(const std::string& name) const {
        auto it = _params.find(name);
        return it == _params.end() ? nullptr : &it->second;
    }
    float get_float(const std::string& name, float def = 0.0f) const;
    const std::map<std::string, MaterialParam>& params() const { return _params; }

private:
    std::shared_ptr<Shader> _shader;
    std::map<std::string, MaterialParam> _params;
};

}  // namespace jv
