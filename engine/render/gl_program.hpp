#pragma once
// GlProgram: a linked GLSL program with its uniform locations looked up once by name. Sources are
// written without a #version line; the program adds the one the context wants (GLSL 3.30 core, or
// GLSL ES 3.00), so every shader must stay within what both accept.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace jv {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; on failure logs the compiler's message under `name` and returns false.
    bool build(const std::string& vertex, const std::string& fragment, const std::string& name);
    bool valid() const { return _id != 0; }
    uint32_t id() const { return _id; }
    // -1 when the program has no such active uniform.
    int uniform(const std::string& name);

private:
    uint32_t _id = 0;
    std::unordered_map<std::string, int> _locations;
};

}  // namespace jv
