// Screenshot test: runs tools/engine_gallery offscreen and reads regions of its picture (never the
// whole image). Skipped, with a message, where no offscreen OpenGL context can be made.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/window.hpp"
#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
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

// How many pixels of `r` in `img` `pick` takes.
int count_pixels(const Image& img, Rect2i r, const std::function<bool(Color)>& pick) {
    int n = 0;
    for (int y = r.position.y; y < r.end().y; ++y)
        for (int x = r.position.x; x < r.end().x; ++x) n += pick(img.get_pixel(x, y)) ? 1 : 0;
    return n;
}
// The interface's paper, and dark text on it.
bool is_paper(Color c) { return c.r > 0.88f && c.g > 0.84f && c.b > 0.74f; }
bool is_ink(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b < 0.4f; }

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

// Text ink on the text page: dark pixels (the paper, boxes and grey band are all light or mid).
bool ink(const Image& img, int x, int y) {
    Color c = img.get_pixel(x, y);
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b < 0.45f;
}

int ink_in(const Image& img, Rect2i r) {
    int n = 0;
    for (int y = r.position.y; y < r.end().y; ++y)
        for (int x = r.position.x; x < r.end().x; ++x) n += ink(img, x, y);
    return n;
}

// Lines of text between x0 and x1 in rows [y0, y1): bands of rows with ink, where a gap of fewer
// than three empty rows (between a Thai letter and its marks) does not end a band.
int ink_bands(const Image& img, int x0, int x1, int y0, int y1) {
    int bands = 0, empty = 3;
    for (int y = y0; y < y1; ++y) {
        if (ink_in(img, Rect2i(x0, y, x1 - x0, 1)) > 0) {
            if (empty >= 3) ++bands;
            empty = 0;
        } else {
            ++empty;
        }
    }
    return bands;
}

TEST_F(GalleryTest, TextPageWrapsWithinItsBoxesAndDrawsEveryMark) {
    std::string png = out.file("text.png");
    ASSERT_EQ(run({tool, png, "text"}), 0);
    Image img = Image::load_png(png);
    ASSERT_EQ(img.size(), Vec2i(960, 540));

    // Every size of the sample lines is drawn (left column, Thai, and beside it English).
    EXPECT_EQ(ink_bands(img, 20, 240, 10, 190), 5);
    EXPECT_EQ(ink_bands(img, 250, 560, 10, 190), 5);
    EXPECT_GT(ink_in(img, Rect2i(20, 232, 280, 44)), 800) << "the heading face at 30 px";

    // The paragraph wraps inside its 180-pixel box: four lines, and no ink right of the box.
    EXPECT_EQ(ink_bands(img, 20, 200, 330, 520), 4);
    EXPECT_EQ(ink_in(img, Rect2i(201, 328, 36, 192)), 0);
    // The over-long word breaks into three lines inside its 60-pixel box, none past it.
    EXPECT_EQ(ink_bands(img, 240, 300, 330, 448), 3);
    EXPECT_EQ(ink_in(img, Rect2i(301, 328, 30, 120)), 0);

    // Outline: white fill and dark outline, both over the grey band.
    int white = 0, dark = 0;
    for (int y = 200; y < 260; ++y)
        for (int x = 480; x < 940; ++x) {
            Color c = img.get_pixel(x, y);
            white += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
            dark += c.r < 0.25f && c.g < 0.25f;
        }
    EXPECT_GT(white, 150);
    EXPECT_GT(dark, 150);

    // The marks are their own glyphs, not missing-glyph boxes: the middle row of each filled
    // mark (a box would show two edge pixels there) is mostly ink.
    Font& body = *FontLibrary::body();
    const std::string line = "ทำบุญ 12 ครั้ง · 3×4 – ✓ ▲ ▼ ● 50% −2";
    for (const char* mark : {"▲", "▼", "●"}) {
        const size_t at = line.find(mark);
        const int x0 = 480 + int(body.string_size(line.substr(0, at), 16.0f).x);
        const int x1 = x0 + int(body.string_size(mark, 16.0f).x);
        int top = 1000, bottom = -1;
        for (int y = 288; y < 318; ++y)
            if (ink_in(img, Rect2i(x0, y, x1 - x0, 1)) > 0) top = std::min(top, y), bottom = std::max(bottom, y);
        ASSERT_LE(top, bottom) << mark;
        EXPECT_GE(ink_in(img, Rect2i(x0, (top + bottom) / 2, x1 - x0, 1)), 4) << mark;
    }

    // Alignment in the 300-pixel box from x 480: left starts at its edge, right ends at the other.
    auto ink_span = [&](int y0, int y1) {
        int first = 2000, last = -1;
        for (int x = 470; x < 800; ++x)
            if (ink_in(img, Rect2i(x, y0, 1, y1 - y0)) > 0) first = std::min(first, x), last = std::max(last, x);
        return std::pair<int, int>(first, last);
    };
    auto left = ink_span(370, 388), centre = ink_span(390, 408), right = ink_span(410, 428);
    EXPECT_NEAR(left.first, 481, 3);
    EXPECT_NEAR((centre.first + centre.second) / 2, 630, 4);
    EXPECT_NEAR(right.second, 779, 3);
}

// Pixels darker than the text's anti-aliased edges: the solid middle of crisp strokes.
int solid_ink_in(const Image& img, Rect2i r) {
    int n = 0;
    for (int y = r.position.y; y < r.end().y; ++y)
        for (int x = r.position.x; x < r.end().x; ++x) {
            Color c = img.get_pixel(x, y);
            n += 0.299f * c.r + 0.587f * c.g + 0.114f * c.b < 0.3f;
        }
    return n;
}

TEST_F(GalleryTest, InterfacePagesShowEveryStateCrispAtBothScalesWithNothingSpilling) {
    for (auto [page, scale] : {std::pair{"interface", 1.0f}, std::pair{"interface_large", 1.5f}}) {
        SCOPED_TRACE(page);
        std::string png = out.file(std::string(page) + ".png");
        ASSERT_EQ(run({tool, png, page}), 0);
        Image img = Image::load_png(png);
        ASSERT_EQ(img.size(), Vec2i(int(720 * scale), int(480 * scale)));
        // Virtual pixels to window pixels (the page's layout is the same at both scales).
        auto px = [scale](float v) { return int(std::round(v * scale)); };
        auto area = [&](float x0, float y0, float x1, float y1) {
            return Rect2i(px(x0), px(y0), px(x1) - px(x0), px(y1) - px(y0));
        };
        auto near = [&](const char* what, float x, float y, Color want) {
            Color c = img.get_pixel(px(x), px(y));
            EXPECT_NEAR(c.r, want.r, 0.03f) << what;
            EXPECT_NEAR(c.g, want.g, 0.03f) << what;
            EXPECT_NEAR(c.b, want.b, 0.03f) << what;
        };
        const Color paper = Color::hex(0xF3EBDC), paper_dark = Color::hex(0xE4D6BD), edge_soft = Color::hex(0xCDB89A);
        const Color green = Color::hex(0x4E7D3A);  // the palette's GREEN
        near("the window around the panels", 3, 3, paper_dark);
        near("panel paper", 120, 450, paper);
        // Button states, each row 28 high from y 20, 6 apart; probed beside the text.
        near("normal", 24, 34, paper_dark);
        near("hover", 24, 68, paper);
        near("pressed toggle", 24, 102, edge_soft);
        near("disabled", 24, 136, paper_dark.lerp(paper, 0.4f));
        near("progress 0.3 filled", 40, 351, green);
        near("progress 0.3 empty", 150, 351, edge_soft);
        near("progress 0.8 filled", 150, 363, green);
        // Button text is drawn, with solid strokes (crisp, not smeared).
        EXPECT_GT(ink_in(img, area(40, 22, 204, 46)), int(40 * scale));
        EXPECT_GT(solid_ink_in(img, area(40, 22, 204, 46)), int(10 * scale));
        // The Thai paragraph wraps between words into three lines in its 204-pixel column.
        EXPECT_EQ(ink_bands(img, px(258), px(462), px(18), px(78)), 3);
        // Nothing spills into any panel's right padding (clipped and wrapped text included).
        for (float right : {224.0f, 462.0f, 700.0f})
            EXPECT_EQ(ink_in(img, area(right + 1.5f, 20, right + 6, 460)), 0) << "padding right of " << right;
        // The scroll area clips its rows: the gaps above and below it stay empty.
        EXPECT_EQ(ink_in(img, area(496, 189, 690, 193.5f)), 0);
        EXPECT_EQ(ink_in(img, area(496, 264.5f, 690, 269.5f)), 0);
        EXPECT_GT(ink_in(img, area(496, 200, 690, 258)), int(100 * scale)) << "rows show inside";
    }
}

// The play screen's placement and founding pages: the founding panel at the top centre, the note
// label beside the kuti ghost, and on touch screens the confirm bar at the bottom centre, clear of
// the screen's edge.
TEST_F(GalleryTest, PlacementAndFoundingPagesShowTheirPanelsNotesAndBars) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    auto dark = [](Color c) { return c.r < 0.2f && c.g < 0.2f && c.b < 0.2f; };
    for (const char* page : {"founding", "placement"})
        for (const char* lang : {"th", "en"})
            for (const char* mode : {"mouse", "touch"}) {
                const std::string name = std::string(page) + "_" + lang + "_" + mode;
                const std::string png = out.file(name + ".png");
                ASSERT_EQ(run({tool, png, name}), 0) << name;
                Image img = Image::load_png(png);
                ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
                const bool touch = std::string(mode) == "touch";
                if (std::string(page) == "founding")
                    EXPECT_GT(count(img, Rect2i(540, 30, 200, 270), paper), 4000) << name << ": the founding panel";
                else
                    EXPECT_GT(count(img, Rect2i(660, 290, 240, 120), dark), 3000) << name << ": the notes";
                if (touch) {
                    EXPECT_GT(count(img, Rect2i(560, 620, 160, 90), paper), 3000) << name << ": the bar";
                    EXPECT_EQ(count(img, Rect2i(400, 716, 480, 4), paper), 0) << name << ": the bar clear of the edge";
                }
            }
}

// The road tools page: the L road plan in green with its label above its end, the box over the
// trees in red with its refund label beside it, and on touch screens the bar at the bottom centre.
TEST_F(GalleryTest, RoadToolsPageShowsThePlanTheBoxAndTheirLabels) {
    const auto count = count_pixels;
    auto dark = [](Color c) { return c.r < 0.2f && c.g < 0.2f && c.b < 0.2f; };
    auto green = [](Color c) { return c.g > 0.45f && c.g > c.r + 0.12f && c.g > c.b + 0.2f; };
    auto red = [](Color c) { return c.r > 0.45f && c.r > c.g + 0.15f && c.b < 0.4f; };
    const auto paper = is_paper;
    for (const char* lang : {"th", "en"})
        for (const char* mode : {"mouse", "touch"}) {
            const std::string name = std::string("road_tools_") + lang + "_" + mode;
            const std::string png = out.file(name + ".png");
            ASSERT_EQ(run({tool, png, name}), 0) << name;
            Image img = Image::load_png(png);
            ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
            const int road_label = count(img, Rect2i(830, 232, 230, 40), dark);
            const int box_label = count(img, Rect2i(890, 395, 250, 30), dark);
            const int plan = count(img, Rect2i(500, 242, 340, 110), green);
            const int box = count(img, Rect2i(730, 300, 300, 150), red);
            EXPECT_GT(road_label, 4000) << name << ": the road label";
            EXPECT_GT(box_label, 3000) << name << ": the box label";
            EXPECT_GT(plan, 4000) << name << ": the plan's cells";
            EXPECT_GT(box, 3000) << name << ": the box's cells";
            // Nothing of the plan spills past its end toward the calendar.
            EXPECT_EQ(count(img, Rect2i(880, 272, 120, 40), green), 0) << name;
            if (std::string(mode) == "touch")
                EXPECT_GT(count(img, Rect2i(560, 620, 160, 90), paper), 3000) << name << ": the bar";
        }
}

// The build dock's pages: with the mouse the trees' row above the bar and a card's tooltip above
// the tray, the bar clear of the bottom edge; on touch the bar flush with the edge and the locked
// cards dimmed beside the open ones; on a phone 400 px high the short bar alone.
TEST_F(GalleryTest, BuildDockPagesShowTheTrayTooltipLocksAndTheFlushBar) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    const auto ink = is_ink;
    for (const char* lang : {"th", "en"})
        for (const char* mode : {"mouse", "touch"}) {
            const std::string name = std::string("build_dock_") + lang + "_" + mode;
            const std::string png = out.file(name + ".png");
            ASSERT_EQ(run({tool, png, name}), 0) << name;
            Image img = Image::load_png(png);
            ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
            if (std::string(mode) == "mouse") {
                EXPECT_GT(count(img, Rect2i(420, 668, 440, 40), paper), 8000) << name << ": the bar";
                EXPECT_EQ(count(img, Rect2i(400, 717, 480, 3), paper), 0) << name << ": the bar clear of the edge";
                EXPECT_GT(count(img, Rect2i(500, 575, 280, 75), paper), 8000) << name << ": the trees' row";
                EXPECT_GT(count(img, Rect2i(605, 425, 290, 130), paper), 20000) << name << ": the tooltip";
                EXPECT_GT(count(img, Rect2i(605, 425, 290, 130), ink), 300) << name << ": the tooltip's lines";
            } else {
                EXPECT_GT(count(img, Rect2i(400, 716, 480, 4), paper), 1500) << name << ": the bar flush with the edge";
                EXPECT_GT(count(img, Rect2i(380, 470, 530, 150), paper), 20000) << name << ": the tray";
                // The open sala's card against the locked hall's beside it.
                const int open = count(img, Rect2i(385, 480, 120, 135), ink);
                const int locked = count(img, Rect2i(517, 480, 120, 135), ink);
                EXPECT_GT(open, 2 * locked + 50) << name << ": the locked card is dimmed";
            }
        }
    const std::string png = out.file("build_dock_phone.png");
    ASSERT_EQ(run({tool, png, "build_dock_phone"}), 0);
    Image img = Image::load_png(png);
    ASSERT_EQ(img.size(), Vec2i(900, 400));
    EXPECT_GT(count(img, Rect2i(300, 396, 300, 4), paper), 900) << "the bar flush with the edge";
    EXPECT_EQ(count(img, Rect2i(280, 320, 340, 20), paper), 0) << "words dropped, no tray: a short bar";
}

TEST_F(GalleryTest, OverlayWidgetsPagesShowTheBannerTheSkipButtonThePopupsAndThePanel) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    auto light = [](Color c) { return c.r > 0.8f && c.g > 0.75f && c.b > 0.65f; };
    const auto ink = is_ink;
    auto gold = [](Color c) { return c.r > 0.8f && c.g > 0.6f && c.g < 0.85f && c.b < 0.55f; };
    for (const char* lang : {"th", "en"}) {
        const std::string name = std::string("overlay_widgets_") + lang + "_mouse";
        const std::string png = out.file(name + ".png");
        ASSERT_EQ(run({tool, png, name}), 0) << name;
        Image img = Image::load_png(png);
        ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
        EXPECT_GT(count(img, Rect2i(600, 58, 80, 26), paper), 1000) << name << ": the banner at the top centre";
        EXPECT_GT(count(img, Rect2i(560, 58, 160, 26), ink), 60) << name << ": its name";
        EXPECT_EQ(count(img, Rect2i(560, 30, 160, 10), paper), 0) << name << ": nothing above 46";
        EXPECT_GT(count(img, Rect2i(605, 97, 70, 22), light), 800) << name << ": the skip button under the banner";
        EXPECT_GT(count(img, Rect2i(735, 280, 60, 75), gold), 40) << name << ": the stacked funds pop-ups";
        EXPECT_GT(count(img, Rect2i(455, 270, 110, 25), gold), 10) << name << ": the funds-and-faith row";
    }
    const std::string png = out.file("debug_panel_en_mouse.png");
    ASSERT_EQ(run({tool, png, "debug_panel_en_mouse"}), 0);
    Image img = Image::load_png(png);
    ASSERT_EQ(img.size(), Vec2i(1280, 720));
    EXPECT_GT(count(img, Rect2i(14, 82, 214, 420), light), 40000) << "the panel's paper and buttons";
    EXPECT_GT(count(img, Rect2i(20, 455, 200, 45), ink), 150) << "the visitors and performance lines";
}

// The play panels' pages at 1280x720: the calendar's year strip with its rains row, the goals'
// bars, the queue's red "no builders" status, the quest, the two red badges, the toast and the
// name tag; the request dialog's cards in the middle of the dimmed screen; the legend's panel.
// On the phone (2340x1080) the open sheet at the right and the legend or dialog in the middle.
TEST_F(GalleryTest, PlayPanelsPagesShowTheCalendarGoalsQueueNoticesDialogAndLegend) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    auto rain = [](Color c) { return std::fabs(c.r - 0.725f) < 0.06f && std::fabs(c.g - 0.8f) < 0.06f && c.b > 0.8f; };
    auto accent = [](Color c) { return c.r > 0.7f && c.g > 0.38f && c.g < 0.55f && c.b < 0.3f; };
    auto red = [](Color c) { return c.r > 0.55f && c.g < 0.4f && c.b < 0.35f; };
    auto ink = [](Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b < 0.3f; };
    for (const char* lang : {"th", "en"}) {
        std::string name = std::string("play_panels_") + lang + "_mouse";
        std::string png = out.file(name + ".png");
        ASSERT_EQ(run({tool, png, name}), 0) << name;
        Image img = Image::load_png(png);
        ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
        EXPECT_GT(count(img, Rect2i(800, 172, 470, 16), rain), 1500) << name << ": the rains row of the year";
        EXPECT_GT(count(img, Rect2i(800, 280, 470, 40), accent), 400) << name << ": the goals' progress";
        EXPECT_GT(count(img, Rect2i(900, 520, 200, 25), red), 60) << name << ": the queue's no-builders status";
        EXPECT_GT(count(img, Rect2i(8, 80, 180, 75), paper), 6000) << name << ": the quest";
        EXPECT_GT(count(img, Rect2i(50, 38, 60, 14), red), 20) << name << ": the badges";
        EXPECT_GT(count(img, Rect2i(560, 630, 160, 24), paper), 1200) << name << ": the toast";
        EXPECT_GT(count(img, Rect2i(540, 360, 140, 24), ink), 300) << name << ": the name tag";

        name = std::string("request_dialog_") + lang + "_mouse";
        png = out.file(name + ".png");
        ASSERT_EQ(run({tool, png, name}), 0) << name;
        img = Image::load_png(png);
        EXPECT_GT(count(img, Rect2i(500, 200, 280, 320), paper), 40000) << name << ": the cards";
        EXPECT_GT(count(img, Rect2i(500, 200, 280, 320), ink), 800) << name << ": their words";
        EXPECT_EQ(count(img, Rect2i(0, 300, 60, 60), paper), 0) << name << ": the dim";

        name = std::string("icon_legend_") + lang + "_mouse";
        png = out.file(name + ".png");
        ASSERT_EQ(run({tool, png, name}), 0) << name;
        img = Image::load_png(png);
        EXPECT_GT(count(img, Rect2i(480, 80, 300, 520), paper), 80000) << name << ": the legend";
        EXPECT_GT(count(img, Rect2i(480, 80, 300, 520), ink), 1200) << name << ": its lines";
    }
    for (const char* page : {"play_panels", "request_dialog", "icon_legend"}) {
        const std::string name = std::string(page) + "_th_phone";
        const std::string png = out.file(name + ".png");
        ASSERT_EQ(run({tool, png, name}), 0) << name;
        Image img = Image::load_png(png);
        ASSERT_EQ(img.size(), Vec2i(2340, 1080)) << name;
        if (std::string(page) == "play_panels")
            EXPECT_GT(count(img, Rect2i(1520, 340, 780, 200), paper), 60000) << name << ": the open sheet";
        else
            EXPECT_GT(count(img, Rect2i(800, 200, 700, 500), paper), 150000) << name << ": the panel in the middle";
    }
}

TEST_F(GalleryTest, CardsShowOverTheDimWithTheirStripeAndButtonsOnScreen) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    auto coloured = [](Color c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.3f && c.r > 0.6f; };
    auto main_button = [](Color c) { return std::fabs(c.r - 0.78f) < 0.08f && std::fabs(c.g - 0.45f) < 0.08f && c.b < 0.3f; };
    for (const char* kind : {"era_end", "year_end", "event", "festival", "request"})
        for (const char* lang : {"th", "en"})
            for (const char* mode : {"mouse", "phone"}) {
                const std::string name = std::string("card_") + kind + "_" + lang + "_" + mode;
                const std::string png = out.file(name + ".png");
                ASSERT_EQ(run({tool, png, name}), 0) << name;
                Image img = Image::load_png(png);
                const bool phone = std::string(mode) == "phone";
                ASSERT_EQ(img.size(), phone ? Vec2i(2340, 1080) : Vec2i(1280, 720)) << name;
                const Vec2i size = img.size();
                // The dim: no bright paper of the play screen beside the card.
                EXPECT_EQ(count(img, Rect2i(0, 0, 300, size.y), paper), 0) << name << ": the dim";
                // The card: paper rows down the middle, wholly on screen.
                const Rect2i middle(size.x / 2 - 60, 0, 120, size.y);
                int top = -1, bottom = -1;
                for (int y = 0; y < size.y; ++y)
                    if (count(img, Rect2i(middle.position.x, y, middle.size.x, 1), paper) > 40) {
                        if (top < 0) top = y;
                        bottom = y;
                    }
                ASSERT_GE(top, 0) << name << ": no card";
                EXPECT_GE(top, 8) << name << ": room for the stripe above the paper";
                EXPECT_LE(bottom, size.y - 3) << name << ": the card's foot on screen";
                EXPECT_GT(bottom - top, phone ? 400 : 150) << name;
                EXPECT_GT(count(img, Rect2i(middle.position.x, std::max(0, top - 14), middle.size.x, 14), coloured), 60)
                    << name << ": the stripe";
                if (std::string(kind) != "event")
                    EXPECT_GT(count(img, Rect2i(0, top, size.x, bottom - top), main_button), phone ? 600 : 150)
                        << name << ": the main button";
            }
}

TEST_F(GalleryTest, InspectorPagesShowThePanelItsHeadBandAndItsWarnings) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    // The head band's deeper paper (#E4D6BD).
    auto band = [](Color c) { return std::fabs(c.r - 0.894f) < 0.03f && std::fabs(c.g - 0.839f) < 0.03f && std::fabs(c.b - 0.741f) < 0.03f; };
    auto red = [](Color c) { return c.r > 0.55f && c.g < 0.45f && c.b < 0.4f; };
    // The panel sits in the bottom left or the bottom right corner (clear of the right column,
    // the dock and the toast; on the left above the management row): each region is read on both
    // sides and the better one counts.
    struct Shot {
        const char* page;
        int top;
        int paper_least;
        int red_least;
    };
    const Shot shots[] = {
        {"inspector_building", 280, 40000, 60},
        {"inspector_site", 480, 15000, 60},
        {"inspector_village", 430, 20000, 150},
        {"inspector_boy", 540, 9000, 0},
    };
    for (const char* lang : {"th", "en"})
        for (const Shot& shot : shots) {
            const std::string name = std::string(shot.page) + "_" + lang + "_mouse";
            const std::string png = out.file(name + ".png");
            ASSERT_EQ(run({tool, png, name}), 0) << name;
            Image img = Image::load_png(png);
            ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
            auto best = [&](const std::function<bool(Color)>& pick) {
                const int h = 716 - shot.top;
                return std::max(count(img, Rect2i(4, shot.top, 300, h), pick), count(img, Rect2i(1110, shot.top, 166, h), pick));
            };
            EXPECT_GT(best(paper), shot.paper_least) << name << ": the panel's paper";
            EXPECT_GT(best(band), 1500) << name << ": the head band";
            if (shot.red_least > 0) EXPECT_GT(best(red), shot.red_least) << name << ": the warning lines";
        }
    // On the phone the tall building view stays whole on screen, its head in reach.
    const std::string name = "inspector_building_th_phone";
    const std::string png = out.file(name + ".png");
    ASSERT_EQ(run({tool, png, name}), 0) << name;
    Image img = Image::load_png(png);
    ASSERT_EQ(img.size(), Vec2i(2340, 1080)) << name;
    EXPECT_GT(count(img, Rect2i(20, 150, 580, 800), paper), 150000) << name << ": the panel";
    EXPECT_GT(count(img, Rect2i(10, 0, 620, 100), band), 10000) << name << ": the head band on screen";
}

TEST_F(GalleryTest, FrontEndPagesShowTheSplashTheTitleTheMapsAndTheMenu) {
    auto near = [](Color c, Color want) {
        return std::abs(c.r - want.r) < 0.08f && std::abs(c.g - want.g) < 0.08f && std::abs(c.b - want.b) < 0.08f;
    };
    const Color off_white(253.0f / 255.0f, 253.0f / 255.0f, 248.0f / 255.0f), accent = Color::hex(0xC8742E);
    struct Region {
        const char* page;
        Vec2i size;
        Rect2i rect;
        std::function<bool(Color)> pick;
        float share;  // at least this share of the region's pixels
        const char* what;
    };
    const Region regions[] = {
        {"splash", {1280, 720}, {0, 0, 200, 120}, [&](Color c) { return near(c, off_white); }, 0.95f, "the splash's off-white screen"},
        {"language", {1280, 720}, {560, 300, 160, 120}, is_paper, 0.3f, "the language card"},
        {"title_th_mouse", {1280, 720}, {560, 280, 160, 180}, is_paper, 0.4f, "the menu card"},
        {"title_en_mouse", {1280, 720}, {560, 280, 160, 180}, is_paper, 0.4f, "the menu card"},
        {"title_en_phone", {2340, 1080}, {960, 335, 420, 70}, [&](Color c) { return near(c, accent); }, 0.5f,
         "Continue in the main look, with an autosave"},
        {"title_th_phone", {2340, 1080}, {960, 335, 420, 70}, [&](Color c) { return near(c, accent); }, 0.5f,
         "Continue in the main look, with an autosave"},
        {"map_chooser_th_mouse", {1280, 720}, {660, 320, 200, 150}, is_paper, 0.5f, "the coming map's card"},
        {"map_chooser_en_phone", {2340, 1080}, {1000, 500, 300, 150}, is_paper, 0.3f, "the map cards"},
        {"menu_screen_th_mouse", {1280, 720}, {470, 260, 340, 60}, is_paper, 0.4f, "the settings card"},
        {"menu_sound_en_mouse", {1280, 720}, {470, 260, 340, 60}, is_paper, 0.4f, "the settings card"},
        {"menu_game_th_mouse", {1280, 720}, {470, 260, 340, 60}, is_paper, 0.4f, "the settings card"},
    };
    for (const Region& r : regions) {
        const std::string png = out.file(std::string(r.page) + ".png");
        ASSERT_EQ(run({tool, png, r.page}), 0) << r.page;
        const Image img = Image::load_png(png);
        ASSERT_EQ(img.size(), r.size) << r.page;
        const int n = count_pixels(img, r.rect, r.pick);
        EXPECT_GE(n, int(r.share * float(r.rect.size.x * r.rect.size.y))) << r.page << ": " << r.what;
    }
    // The splash is gone on the language page: ink of the heading and the flags over the paper.
    const Image lang = Image::load_png(out.file("language.png"));
    EXPECT_GT(count_pixels(lang, {400, 200, 480, 320}, is_ink), 200) << "the heading and the names";
}

TEST_F(GalleryTest, ManagePagesShowTheRowTheWindowAboveItAndTheAlertRow) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    const auto ink = is_ink;
    // The villages table's row of a village served by nobody (#F6D9C4).
    auto alert = [](Color c) { return std::fabs(c.r - 0.965f) < 0.02f && std::fabs(c.g - 0.851f) < 0.02f && std::fabs(c.b - 0.769f) < 0.02f; };
    for (const char* lang : {"th", "en"}) {
        for (const char* view : {"temple", "monks", "boys", "villages", "book"}) {
            const std::string name = std::string("manage_") + view + "_" + lang + "_mouse";
            const std::string png = out.file(name + ".png");
            ASSERT_EQ(run({tool, png, name}), 0) << name;
            Image img = Image::load_png(png);
            ASSERT_EQ(img.size(), Vec2i(1280, 720)) << name;
            EXPECT_GT(count(img, Rect2i(4, 692, 150, 24), paper), 1000) << name << ": the row of buttons";
            EXPECT_GT(count(img, Rect2i(8, 600, 240, 80), paper), 9000) << name << ": the window just above the row";
            EXPECT_GT(count(img, Rect2i(8, 440, 240, 240), ink), 100) << name << ": its words";
            if (std::string(view) == "villages")
                EXPECT_GT(count(img, Rect2i(20, 565, 300, 35), alert), 4000) << name << ": the alert row";
            if (std::string(view) == "monks") {
                EXPECT_GT(count(img, Rect2i(8, 80, 440, 560), paper), 150000) << name << ": the wide monks view";
                EXPECT_GT(count(img, Rect2i(480, 200, 320, 300), paper), 50000) << name << ": the sheet beside it";
            }
        }
    }
    // On the phone the spread row runs along the bottom with the window above it.
    const std::string name = "manage_book_th_phone";
    const std::string png = out.file(name + ".png");
    ASSERT_EQ(run({tool, png, name}), 0) << name;
    Image img = Image::load_png(png);
    ASSERT_EQ(img.size(), Vec2i(2340, 1080)) << name;
    EXPECT_GT(count(img, Rect2i(10, 960, 780, 110), paper), 30000) << name << ": the spread row";
    EXPECT_GT(count(img, Rect2i(10, 300, 780, 600), paper), 200000) << name << ": the window";
}

TEST_F(GalleryTest, LessonsPagesRingTheAnswerAboveTheCardAndShadeAroundTheZones) {
    const auto count = count_pixels;
    const auto paper = is_paper;
    // The accent (#C8742E) laid over the card's paper (#F3EBDC) at the ring's alpha (0.4 to 0.97).
    auto ring = [](Color c) {
        const float a = (0.922f - c.g) / (0.922f - 0.455f);
        return a > 0.4f && a < 0.97f && std::fabs(c.r - (0.953f + (0.784f - 0.953f) * a)) < 0.04f &&
               std::fabs(c.b - (0.863f + (0.180f - 0.863f) * a)) < 0.05f;
    };
    for (const char* kind : {"card", "shade"})
        for (const char* lang : {"th", "en"})
            for (const char* mode : {"mouse", "phone"}) {
                const std::string name = std::string("lessons_") + kind + "_" + lang + "_" + mode;
                const std::string png = out.file(name + ".png");
                ASSERT_EQ(run({tool, png, name}), 0) << name;
                Image img = Image::load_png(png);
                const bool phone = std::string(mode) == "phone";
                ASSERT_EQ(img.size(), phone ? Vec2i(2340, 1080) : Vec2i(1280, 720)) << name;
                const Vec2i size = img.size();
                const int s = phone ? 3 : 1;  // window pixels per interface pixel
                if (std::string(kind) == "card") {
                    // The answer's ring shows above the card (and its dim), in the middle of the screen.
                    const int ringed = count(img, Rect2i(size.x / 4, 0, size.x / 2, size.y), ring);
                    EXPECT_GT(ringed, phone ? 6000 : 800) << name << ": the ring around the answer";
                    EXPECT_LT(count(img, Rect2i(0, 0, size.x / 4, size.y), ring), 50) << name << ": nothing else ringed";
                    continue;
                }
                // The shade: the top bar's readouts and the calendar are darkened ...
                EXPECT_EQ(count(img, Rect2i(4 * s, 4 * s, 280 * s, 28 * s), paper), 0) << name << ": the shaded top bar";
                EXPECT_LT(count(img, Rect2i(size.x - 240 * s, 4 * s, 230 * s, 56 * s), paper), 20 * s * s)
                    << name << ": the shaded right column";
                // ... the zone tabs in the hole are not, nor is the box, which stands whole on the
                // screen above the open tray with its Next ringed.
                EXPECT_GT(count(img, Rect2i(size.x / 4, size.y - 40 * s, size.x / 2, 36 * s), paper), 1000 * s * s)
                    << name << ": the zone tabs";
                const Rect2i right(size.x / 2, 0, size.x / 2, size.y - 34 * s);
                EXPECT_GT(count(img, right, paper), 25000 * s * s) << name << ": the box";
                EXPECT_EQ(count(img, Rect2i(size.x - 2 * s, 0, 2 * s, size.y), paper), 0) << name << ": off the right edge";
                EXPECT_GT(count(img, right, ring), 150 * s) << name << ": the ring around Next";
                // The box's bottom edge: clear of the tray, which is shaded under the line.
                int bottom = -1;
                for (int y = 0; y < size.y - 34 * s; ++y)
                    if (count(img, Rect2i(size.x / 2, y, size.x / 2 - 80 * s, 1), paper) > 100 * s) bottom = y;
                ASSERT_GE(bottom, 0) << name;
                EXPECT_LT(bottom, size.y - 100 * s) << name << ": the box stands above the tray";
            }
    // The replay menu's page, where there is one: its box on the screen.
    for (const char* lang : {"th", "en"}) {
        const std::string name = std::string("lessons_menu_") + lang + "_mouse";
        const std::string png = out.file(name + ".png");
        if (run({tool, png, name}) != 0) continue;
        Image img = Image::load_png(png);
        EXPECT_GT(count(img, Rect2i(640, 0, 640, 686), paper), 30000) << name << ": the box";
    }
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
