/*
 * Makes shaders from source text or a packaged file, each with its own id from an atomic counter;
 * load ends in create either way, so even a failed shader has one.
 */
#include "engine/render/shader.hpp"

#include <atomic>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"

namespace jv {

// Starts at 1, leaving 0 as the id of a Shader not made by create.
static std::atomic<uint64_t> g_next_shader{1};

std::shared_ptr<Shader> Shader::create(std::string code, std::string name) {
    auto s = std::make_shared<Shader>();
    s->_code = std::move(code);
    s->_name = std::move(name);
    s->_id = g_next_shader++;
    return s;
}

std::shared_ptr<Shader> Shader::load(const std::string& relative) {
    std::string full = Paths::resolve_packaged(relative);
    std::optional<std::string> text;
    if (!full.empty()) text = Files::read_text(full);
    if (!text) {
        log_error("Shader: cannot read %s; drawing without it", relative.c_str());
        auto s = create("", relative);
        s->_failed = true;
        return s;
    }
    return create(*text, relative);
}

}  // namespace jv
