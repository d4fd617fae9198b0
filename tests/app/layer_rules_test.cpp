// The directions of the includes, as ../shared/design/ARCHITECTURE.md section 1 writes them down.
// Every .hpp and .cpp under engine/ and the game folders is scanned (tests/, bench/ and tools/ are
// not: they sit above everything and may include whatever they use), and each #include is held to
// four rules:
//   1. an engine file includes no game header (engine/ knows nothing of temples);
//   2. SDL (<SDL...>) is included only under engine/render, engine/input, engine/audio, engine/os
//      and engine/app;
//   3. OpenGL (<epoxy/...>, <GL/...>, <GLES...>) is included only under engine/render;
//   4. the game folders are layers, lowest first: services, world, buildings, agents, systems, view,
//      ui, app. A file includes its own folder and folders below it, never one above; where a lower
//      layer must call up, it declares a small interface that the higher one implements.
// Includes are read as the compiler reads them: '#', spaces, "include", then "..." or <...>;
// commented-out lines and block comments do not count. Paths are from the source root, as the
// code writes them ("world/road_map.hpp").

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/files.hpp"

namespace jv::test {
namespace {

// Lowest first.
constexpr std::string_view GAME_LAYERS[] = {"services", "world", "buildings", "agents",
                                            "systems",  "view",  "ui",        "app"};
constexpr std::string_view SDL_FOLDERS[] = {"engine/render", "engine/input", "engine/audio", "engine/os",
                                            "engine/app"};
constexpr std::string_view GL_FOLDERS[] = {"engine/render"};

std::string_view first_part(std::string_view path) { return path.substr(0, path.find('/')); }

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Whether `file` lies in `folder` or below it ("engine/render" holds "engine/render/x.cpp", not
// "engine/renderer/x.cpp").
bool is_under(std::string_view file, std::string_view folder) {
    return starts_with(file, folder) && file.size() > folder.size() && file[folder.size()] == '/';
}

bool is_under_any(std::string_view file, const auto& folders) {
    return std::any_of(std::begin(folders), std::end(folders),
                       [&](std::string_view f) { return is_under(file, f); });
}

// The layer of a path (0 for services), or -1 when it is no game folder.
int layer_of(std::string_view path) {
    const std::string_view top = first_part(path);
    for (size_t i = 0; i < std::size(GAME_LAYERS); ++i)
        if (GAME_LAYERS[i] == top) return int(i);
    return -1;
}

std::string layer_order() {
    std::string out;
    for (std::string_view l : GAME_LAYERS) out += (out.empty() ? "" : " -> ") + std::string(l);
    return out;
}

bool is_sdl(std::string_view included) { return starts_with(included, "SDL"); }

bool is_opengl(std::string_view included) {
    return starts_with(included, "epoxy/") || starts_with(included, "GL/") || starts_with(included, "GLES");
}

// The rule that `file` (a path from the source root) breaks by including `included` (the path
// between the quotes or brackets), or nothing when the include is allowed.
std::optional<std::string> broken_rule(std::string_view file, std::string_view included) {
    const bool engine = first_part(file) == "engine";
    if (engine && layer_of(included) >= 0)
        return "an engine file includes a game header (engine/ knows nothing of the game)";
    if (is_sdl(included) && !is_under_any(file, SDL_FOLDERS))
        return "SDL is included only under engine/render, engine/input, engine/audio, engine/os and "
               "engine/app";
    if (is_opengl(included) && !is_under_any(file, GL_FOLDERS))
        return "OpenGL is included only under engine/render";
    const int from = layer_of(file), to = layer_of(included);
    if (from >= 0 && to > from)
        return std::string(GAME_LAYERS[size_t(from)]) + "/ includes " + std::string(GAME_LAYERS[size_t(to)]) +
               "/, a layer above it (lowest first: " + layer_order() + ")";
    return std::nullopt;
}

struct Include {
    int line;            // 1-based
    std::string path;    // between the quotes or brackets
    std::string source;  // the line as written, trimmed
};

// The #include lines of a source text; comments are skipped.
std::vector<Include> includes_in(std::string_view text) {
    std::vector<Include> out;
    bool in_block = false;
    int line_no = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        // The line without its comments (string literals cannot hold an #include that counts).
        std::string code;
        for (size_t i = 0; i < raw.size();) {
            if (in_block) {
                size_t close = raw.find("*/", i);
                if (close == std::string_view::npos) break;
                in_block = false;
                i = close + 2;
            } else if (raw.substr(i, 2) == "/*") {
                in_block = true;
                i += 2;
            } else if (raw.substr(i, 2) == "//") {
                break;
            } else {
                code += raw[i++];
            }
        }
        size_t i = code.find_first_not_of(" \t");
        if (i == std::string::npos || code[i] != '#') continue;
        i = code.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || code.compare(i, 7, "include") != 0) continue;
        i = code.find_first_not_of(" \t", i + 7);
        if (i == std::string::npos || (code[i] != '"' && code[i] != '<')) continue;
        const char close = code[i] == '"' ? '"' : '>';
        const size_t stop = code.find(close, i + 1);
        if (stop == std::string::npos) continue;
        const size_t first = raw.find_first_not_of(" \t");
        const size_t last = raw.find_last_not_of(" \t\r");
        out.push_back(
            {line_no, code.substr(i + 1, stop - i - 1), std::string(raw.substr(first, last - first + 1))});
    }
    return out;
}

TEST(LayerRulesTest, EachRuleAsATable) {
    struct Case {
        const char* file;
        const char* included;
        const char* broken;  // a piece of the rule's message, or nullptr when allowed
    } cases[] = {
        // 4. game layers
        {"world/road_map.cpp", "agents/agent.hpp", "world/ includes agents/, a layer above it"},
        {"world/calm_map.cpp", "buildings/building.hpp", "world/ includes buildings/"},
        {"services/resources.cpp", "buildings/building.hpp", "services/ includes buildings/"},
        {"buildings/building.cpp", "agents/agent.hpp", "buildings/ includes agents/"},
        {"view/camera.hpp", "ui/play_screen.hpp", "view/ includes ui/"},
        {"systems/save_file.cpp", "view/overlay.hpp", "systems/ includes view/"},
        {"ui/tools/road_tool.cpp", "app/world_builder.hpp", "ui/ includes app/"},
        // a sub-folder belongs to its layer: climbing out of one is caught, its neighbours are not
        {"systems/people/monk_manager.cpp", "ui/hud/hud.hpp", "systems/ includes ui/"},
        {"systems/people/monk_manager.cpp", "view/day_night.hpp", "systems/ includes view/"},
        {"systems/rites/ordination.hpp", "app/scenario/runner.hpp", "systems/ includes app/"},
        {"view/day_night.cpp", "ui/kit/palette.hpp", "view/ includes ui/"},
        {"systems/people/monk_manager.cpp", "systems/progression/era_goals.hpp", nullptr},
        {"systems/people/food_system.cpp", "systems/balance_keys.hpp", nullptr},
        {"ui/hud/hud.cpp", "ui/tools/build_menu.hpp", nullptr},
        {"ui/hud/hud.cpp", "systems/people/monk_manager.hpp", nullptr},
        {"ui/play_screen.cpp", "world/terrain.hpp", nullptr},
        {"ui/play_screen.cpp", "ui/window.hpp", nullptr},
        {"agents/agent.cpp", "buildings/building.hpp", nullptr},
        {"world/road_map.cpp", "world/grid.hpp", nullptr},
        {"world/road_map.cpp", "services/services.hpp", nullptr},
        {"world/road_map.cpp", "engine/core/node.hpp", nullptr},
        {"app/main.cpp", "ui/front_end.hpp", nullptr},
        {"app/world_scene.cpp", "systems/rosters.hpp", nullptr},
        {"world/road_map.cpp", "worldly/thing.hpp", nullptr},  // no game folder
        {"world/road_map.cpp", "vector", nullptr},
        // 1. engine stays ignorant of the game
        {"engine/ui/label.cpp", "services/services.hpp", "an engine file includes a game header"},
        {"engine/core/node.hpp", "systems/save/game_version.hpp", "an engine file includes a game header"},
        {"engine/io/json.cpp", "world/grid.hpp", "an engine file includes a game header"},
        {"engine/ui/label.cpp", "engine/render/canvas.hpp", nullptr},
        {"engine/io/json.cpp", "nlohmann/json.hpp", nullptr},
        // 2. SDL
        {"engine/io/image.cpp", "SDL.h", "SDL is included only under"},
        {"engine/io/image.cpp", "SDL_image.h", "SDL is included only under"},
        {"engine/core/log.cpp", "SDL2/SDL.h", "SDL is included only under"},
        {"engine/renderer/x.cpp", "SDL.h", "SDL is included only under"},  // not engine/render
        {"world/terrain.cpp", "SDL.h", "SDL is included only under"},
        {"app/main.cpp", "SDL.h", "SDL is included only under"},
        {"engine/render/sdl_png_codec.cpp", "SDL_image.h", nullptr},
        {"engine/input/sdl_event_converter.cpp", "SDL.h", nullptr},
        {"engine/audio/audio_server.cpp", "SDL.h", nullptr},
        {"engine/os/window.cpp", "SDL.h", nullptr},
        {"engine/app/main_loop.cpp", "SDL.h", nullptr},
        // 3. OpenGL
        {"engine/os/window.cpp", "epoxy/gl.h", "OpenGL is included only under engine/render"},
        {"engine/ui/control.cpp", "GL/gl.h", "OpenGL is included only under engine/render"},
        {"ui/play_screen.cpp", "GLES3/gl3.h", "OpenGL is included only under engine/render"},
        {"engine/render/gl_renderer.cpp", "epoxy/gl.h", nullptr},
        {"engine/render/gl_program.cpp", "GL/gl.h", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> rule = broken_rule(c.file, c.included);
        if (!c.broken) {
            EXPECT_FALSE(rule.has_value()) << c.file << " including " << c.included << ": " << *rule;
        } else {
            ASSERT_TRUE(rule.has_value()) << c.file << " including " << c.included << " passes";
            EXPECT_NE(rule->find(c.broken), std::string::npos)
                << c.file << " including " << c.included << ": " << *rule;
        }
    }
    EXPECT_EQ(layer_order(), "services -> world -> buildings -> agents -> systems -> view -> ui -> app");
}

TEST(LayerRulesTest, ReadsIncludesAsTheCompilerDoes) {
    const std::string text =
        "#include \"world/grid.hpp\"\n"
        "  #  include <SDL.h>   // trailing words\n"
        "// #include \"agents/agent.hpp\"\n"
        "/* #include \"ui/a.hpp\"\n"
        "   #include \"ui/b.hpp\" */ #include \"ui/c.hpp\"\n"
        "int x; /* one line */ \n"
        "#include_next <foo.h>\n"
        "#define include \"nothing\"\n"
        "#include <epoxy/gl.h>";
    const std::vector<Include> found = includes_in(text);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[0].path, "world/grid.hpp");
    EXPECT_EQ(found[1].line, 2);
    EXPECT_EQ(found[1].path, "SDL.h");
    EXPECT_EQ(found[1].source, "#  include <SDL.h>   // trailing words");
    EXPECT_EQ(found[2].line, 5);  // after a block comment closes, the line counts
    EXPECT_EQ(found[2].path, "ui/c.hpp");
    EXPECT_EQ(found[3].line, 9);
    EXPECT_EQ(found[3].path, "epoxy/gl.h");
}

TEST(LayerRulesTest, TheSourcesKeepTheDirections) {
    namespace fs = std::filesystem;
    const fs::path root = JORVANE_SOURCE_DIR;
    std::vector<std::string> folders = {"engine"};
    for (std::string_view l : GAME_LAYERS) folders.emplace_back(l);
    int files = 0, includes = 0;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(root / folder, ec)) continue;
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder, ec)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            const std::string file = fs::relative(path, root).generic_string();
            const auto text = Files::read_text(path.string());
            ASSERT_TRUE(text.has_value()) << file;
            ++files;
            for (const Include& inc : includes_in(*text)) {
                ++includes;
                if (auto rule = broken_rule(file, inc.path))
                    ADD_FAILURE() << file << ":" << inc.line << ": " << inc.source << ": " << *rule;
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_GT(includes, 500);
}

}  // namespace
}  // namespace jv::test
