/*
 * Turns a pair of GLSL sources into a linked program. build() compiles both stages, each with the
 * context's #version line put in front, and takes the program id only once linking has succeeded.
 * uniform() needs that program: it asks the driver for a location once per name and answers later
 * calls from its map.
 */
#include "engine/render/gl_program.hpp"

#include <epoxy/gl.h>

#include <vector>

#include "engine/core/log.hpp"

namespace jv {

namespace {

const char* version_line() { return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\n"; }

GLuint compile(GLenum type, const std::string& src, const std::string& name) {
    GLuint s = glCreateShader(type);
    std::string full = std::string(version_line()) + src;
    const char* text = full.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one byte, so the message prints as an empty string when the driver gives no
        // log.
        std::vector<char> msg(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, msg.data());
        log_error("Renderer: shader %s does not compile (%s): %s", name.c_str(),
                  type == GL_VERTEX_SHADER ? "vertex" : "fragment", msg.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    if (_id) glDeleteProgram(_id);
}

bool GlProgram::build(const std::string& vertex, const std::string& fragment, const std::string& name) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, name);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, name) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Shaders attached to a program are only marked for deletion here; GL frees them when the
    // program itself goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char msg[1024] = {0};
        glGetProgramInfoLog(p, sizeof(msg) - 1, nullptr, msg);
        log_error("Renderer: shader %s does not link: %s", name.c_str(), msg);
        glDeleteProgram(p);
        return false;
    }
    _id = p;
    return true;
}

int GlProgram::uniform(const std::string& name) {
    auto it = _locations.find(name);
    if (it != _locations.end()) return it->second;
    int loc = glGetUniformLocation(_id, name.c_str());
    // A -1 is kept too, so a name the program does not use is not looked up again.
    _locations.emplace(name, loc);
    return loc;
}

}  // namespace jv
