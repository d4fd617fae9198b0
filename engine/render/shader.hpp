#pragma once
// Shader: the fragment code of a Material. The code defines `vec4 fragment()` and may declare its
// own uniforms (the material's parameters). The renderer supplies, before the code:
//   in vec2 UV;            the texture coordinate (0..1)
//   in vec4 COLOR;         vertex colour times the item's modulate
//   in vec2 SCREEN_UV;     position on the target (0..1, y down)
//   uniform sampler2D TEXTURE;  the drawn texture (white when none)
//   uniform float TIME;    seconds since the renderer started
// and it applies the item's lighting and blend mode to what fragment() returns. Keep the code to
// what GLSL ES 3.0 also accepts. Code that does not compile logs once and draws as if there were no
// material.

#include <cstdint>
#include <memory>
#include <string>

namespace jv {

class Shader {
public:
    static std::shared_ptr<Shader> create(std::string code, std::string name = "shader");
    // A packaged file ("assets/shaders/ground.glsl"); a missing file logs and gives a shader with
    // no code (which draws as the default).
    static std::shared_ptr<Shader> load(const std::string& relative);

    const std::string& code() const { return _code; }
    const std::string& name() const { return _name; }
    uint64_t id() const { return _id; }
    // Set by the renderer once it has tried to compile it.
    bool failed() const { return _failed; }
    void set_failed(bool f) { _failed = f; }

private:
    std::string _code;
    std::string _name;
    uint64_t _id = 0;
    bool _failed = false;
};

}  // namespace jv
