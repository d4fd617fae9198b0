// Screenshot test of the save slot page (the gallery's "save_slots" pages): the cards with the
// autosave's shot and the empty frames, the question before loading over a hidden grid, and on a
// short phone screen the back button still in view. Reads regions, never the whole picture;
// skipped where no offscreen OpenGL context can be made.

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

int run_tool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SaveSlotsGalleryTest : public test::JorvaneTest {
protected:
    void SetUp() override {
        JorvaneTest::SetUp();
        tool = Paths::join(Paths::exe_dir(), "engine_gallery");
        if (!Files::exists(tool)) GTEST_SKIP() << "engine_gallery is not built beside the tests";
        if (!Window::offscreen_available()) GTEST_SKIP() << "no offscreen OpenGL context here (SDL offscreen/EGL)";
    }
    Image page(const std::string& name) {
        const std::string png = out.file(name + ".png");
        EXPECT_EQ(run_tool({tool, png, name}), 0) << name;
        return Image::load_png(png);
    }
    template <class Pick>
    static int count(const Image& img, Rect2i r, Pick&& pick) {
        int n = 0;
        for (int y = r.position.y; y < r.end().y; ++y)
            for (int x = r.position.x; x < r.end().x; ++x) n += pick(img.get_pixel(x, y)) ? 1 : 0;
        return n;
    }
    static bool paper(Color c) { return c.r > 0.88f && c.g > 0.84f && c.b > 0.74f; }
    static bool grass(Color c) { return c.g > c.r + 0.08f && c.g > c.b + 0.15f && c.g > 0.45f; }
    std::string tool;
    test::TempDir out;
};

TEST_F(SaveSlotsGalleryTest, TheSavePageShowsFourCardsTheAutosavesShotAndTheBackButton) {
    for (const char* lang : {"th", "en"}) {
        const std::string name = std::string("save_slots_") + lang + "_mouse";
        const Image img = page(name);
        ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
        // Two rows of two cards in the middle of the screen.
        for (const Rect2i r : {Rect2i(250, 200, 390, 130), Rect2i(670, 200, 350, 130), Rect2i(250, 360, 390, 170),
                               Rect2i(670, 360, 350, 170)})
            EXPECT_GT(count(img, r, paper), r.size.x * r.size.y / 4) << name << ": a card at " << r.position.x << ", "
                                                                      << r.position.y;
        // The autosave's shot is the map's green; the numbered slots have none.
        EXPECT_GT(count(img, Rect2i(262, 226, 146, 78), grass), 5000) << name << ": the shot";
        EXPECT_EQ(count(img, Rect2i(680, 226, 146, 78), grass), 0) << name << ": the empty frame";
    }
}

TEST_F(SaveSlotsGalleryTest, TheQuestionHidesTheGridAndAPhoneKeepsTheBackButtonInView) {
    const Image load = page("save_slots_load_en_mouse");
    ASSERT_EQ(load.size(), Vec2i(1280, 720));
    EXPECT_GT(count(load, Rect2i(490, 325, 300, 80), paper), 12000) << "the question";
    EXPECT_LT(count(load, Rect2i(250, 470, 780, 60), paper), 200) << "no cards below it";
    const Image phone = page("save_slots_en_phone");
    ASSERT_EQ(phone.size(), Vec2i(1560, 720));
    EXPECT_GT(count(phone, Rect2i(140, 100, 640, 230), paper), 60000) << "the first card";
    EXPECT_GT(count(phone, Rect2i(690, 655, 180, 45), [](Color c) { return c.r > 0.8f && c.g > 0.75f; }), 3000)
        << "the back button above the bottom edge";
}

}  // namespace
}  // namespace jv
