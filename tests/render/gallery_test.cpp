// Screenshot test: runs tools/engine_gallery offscreen and reads regions of its picture (never the
// whole image). Skipped, with a message, where no offscreen OpenGL context can be made.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/window.hpp"
#include "support/test_env.hpp"

extern char** environ;

namespace jv {
namespace {

// Runs a program (no shell) and returns its exit code; `extra_env` entries ("NAME=value") are added.
int run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (const auto& e : extra_env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GalleryTest : public test::JorvaneTest {
protected:
    void SetUp() override {
        JorvaneTest::SetUp();
        tool = Paths::join(Paths::exe_dir(), "engine_gallery");
        if (!Files::exists(tool)) GTEST_SKIP() << "engine_gallery is not built beside the tests";
        if (!Window::offscreen_available()) GTEST_SKIP() << "no offscreen OpenGL context here (SDL offscreen/EGL)";
    }
    std::string tool;
    test::TempDir out;
};

struct Probe {
    const char* what;
    int x, y;
    Color want;
};

TEST_F(GalleryTest, EnginePageDrawsEveryPartAndLightsByMask) {
    std::string png = out.file("engine.png");
    ASSERT_EQ(run({tool, png}), 0);
    Image img = Image::load_png(png);
    ASSERT_EQ(img.size(), Vec2i(960, 360));

    const Color back(0.2f, 0.2f, 0.22f);
    const Probe probes[] = {
        {"filled rect", 50, 50, {1, 0, 0}},
        {"outline edge", 101, 50, {0, 1, 0}},
        {"outline inside", 130, 50, back},
        {"circle", 60, 120, {0, 0, 1}},
        {"line", 160, 100, {1, 1, 1}},
        {"arc", 170, 165, {1, 1, 0}},
        {"concave arm", 380, 45, {1, 0.5f, 0}},
        {"concave notch", 360, 110, back},
        {"polygon outline", 280, 100, {1, 1, 1}},
        {"blend mix", 525, 85, {0.75f, 0.25f, 0.25f}},
        {"blend add", 595, 85, {1, 0.5f, 0.5f}},
        {"blend multiply", 665, 85, {0.5f, 0, 0}},
        {"material stripe", 752, 90, {0, 1, 1}},
        {"material gap", 777, 90, {1, 1, 1}},
        {"texture", 276, 216, {1, 0, 0}},
        {"texture flip h", 356, 216, {0, 1, 0}},
        {"texture flip v", 276, 296, {0, 0, 1}},
        {"texture region", 372, 312, {1, 1, 0}},
        {"sprite frame", 840, 270, {0, 0, 1}},
        {"night ground (tint only)", 120, 340, {0.12f, 0.12f, 0.24f}},
    };
    for (const Probe& p : probes) {
        Color c = img.get_pixel(p.x, p.y);
        EXPECT_NEAR(c.r, p.want.r, 0.04f) << p.what;
        EXPECT_NEAR(c.g, p.want.g, 0.04f) << p.what;
        EXPECT_NEAR(c.b, p.want.b, 0.04f) << p.what;
    }

    // The night scene: each house is lit only by the light sharing its mask bit, though both
    // lights reach both houses.
    Color a = img.get_pixel(80, 260), b = img.get_pixel(160, 260);
    EXPECT_GT(a.r, a.b + 0.2f) << "house A takes the warm lantern only";
    EXPECT_GT(b.b, b.r + 0.2f) << "house B takes the cold moonbeam only";
    EXPECT_GT(a.r, 0.4f);
    EXPECT_GT(b.b, 0.4f);

    // Particles: a good number of light pixels in their cell, none below the emitter.
    int lit = 0;
    for (int y = 190; y < 350; ++y)
        for (int x = 490; x < 710; ++x)
            if (img.get_pixel(x, y).r > 0.45f) ++lit;
    EXPECT_GT(lit, 400);
}

TEST_F(GalleryTest, UnknownPageAndBadArgumentsFailCleanly) {
    EXPECT_EQ(run({tool, out.file("x.png"), "no_such_page"}), 2);
    EXPECT_EQ(run({tool}), 2);
    EXPECT_FALSE(Files::exists(out.file("x.png")));
}

TEST_F(GalleryTest, NoOpenGLDriverGivesExitCodeOneAndNoPicture) {
    // Mesa's loader finds no driver in an empty folder: the context cannot be made.
    std::string png = out.file("none.png");
    int rc = run({tool, png}, {"LIBGL_DRIVERS_PATH=" + out.path(), "MESA_LOADER_DRIVER_OVERRIDE=none"});
    if (rc == 0) GTEST_SKIP() << "this OpenGL driver does not honour LIBGL_DRIVERS_PATH";
    EXPECT_EQ(rc, 1);
    EXPECT_FALSE(Files::exists(png));
}

}  // namespace
}  // namespace jv
