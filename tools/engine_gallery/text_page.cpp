// The "text" page: Thai and English at several sizes, the bold and heading faces, wrapping in a
// box, outlines, alignment, and mixed Thai, Latin, digits and the interface's marks. The screenshot
// test reads regions at the places noted here, so keep them in step.

#include <functional>
#include <string>

#include "engine/render/canvas_layer.hpp"
#include "engine/render/canvas_item.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "gallery_pages.hpp"

namespace jv {
namespace {

const Color PAPER(0.96f, 0.93f, 0.86f);
const Color INK(0.22f, 0.13f, 0.05f);
const Color RED_INK(0.55f, 0.12f, 0.05f);
const Color BOX(0.85f, 0.80f, 0.70f);

class TextSamples : public CanvasItem {
public:
    TextSamples() : CanvasItem("TextSamples") {}

protected:
    void draw(Canvas& c) override {
        Font& body = *FontLibrary::body();
        Font& bold = *FontLibrary::bold();
        Font& heading = *FontLibrary::heading();

        // Left column: body text at the interface's sizes, Thai then English (x 20, y 16..196).
        float y = 16.0f;
        for (float size : {8.0f, 10.0f, 12.0f, 14.0f, 16.0f}) {
            const std::string n = std::to_string(int(size));
            c.draw_string(body, {20, y}, "ผู้ใหญ่บ้านไปที่วัด น้ำมนต์ " + n + " px", size, INK);
            c.draw_string(body, {250, y}, "The headman goes to the temple, " + n + " px", size, INK);
            y += body.line_height(size) + 6.0f;
        }

        // Bold and heading faces (x 20, y 200..300).
        c.draw_string(bold, {20, 200}, "ตัวหนา ผู้ใหญ่บ้าน Bold 16", 16.0f, RED_INK);
        c.draw_string(heading, {20, 232}, "วัดป่าริมน้ำ Jorvane", 30.0f, INK);
        c.draw_string(heading, {20, 282}, "หัวเรื่อง Heading 22", 22.0f, INK);

        // Wrapping: a Thai and English paragraph in a 180-pixel box (x 20..200, y 330..520).
        c.draw_rect(Rect2(18, 328, 184, 192), BOX);
        c.draw_string(body,
                      {20, 330},
                      "ชาวบ้านทำบุญที่วัดทุกวันพระ พระสงฆ์ในวัดนี้ตื่นแต่เช้า the monks wake early "
                      "เพื่อบิณฑบาตรอบหมู่บ้าน",
                      14.0f, INK, 0.0f, 180.0f);

        // A Thai word longer than its 60-pixel box breaks between clusters (x 240..300, y 330..).
        c.draw_rect(Rect2(238, 328, 64, 120), BOX);
        c.draw_string(body, {240, 330}, "กรุงรัตนโกสินทร์", 14.0f, INK, 0.0f, 60.0f);

        // Outlines: white text with a dark outline on a grey band (x 480..940, y 200..260).
        c.draw_rect(Rect2(480, 200, 460, 60), Color(0.55f, 0.55f, 0.55f));
        c.draw_string(body, {492, 210}, "ผู้ใหญ่ น้ำ Outline 22", 22.0f, Color(1, 1, 1), 2.0f, 0.0f,
                      Color(0.1f, 0.05f, 0.0f));

        // Mixed Thai, Latin, digits and marks (x 480, y 290..).
        c.draw_string(body, {480, 290}, "ทำบุญ 12 ครั้ง · 3×4 – ✓ ▲ ▼ ● 50% −2", 16.0f, INK);
        c.draw_string(bold, {480, 322}, "วัดที่ 3 · ✓ ▲ ▼ ● Merit 120 – 45%", 16.0f, RED_INK);

        // Alignment in a 300-pixel box (x 480..780, y 370..430).
        c.draw_rect(Rect2(480, 368, 300, 66), BOX);
        c.draw_string(body, {480, 370}, "ซ้าย left", 14.0f, INK, 0.0f, 300.0f, {0, 0, 0, 1}, TextAlign::LEFT);
        c.draw_string(body, {480, 390}, "กลาง centre", 14.0f, INK, 0.0f, 300.0f, {0, 0, 0, 1}, TextAlign::CENTER);
        c.draw_string(body, {480, 410}, "ขวา right", 14.0f, INK, 0.0f, 300.0f, {0, 0, 0, 1}, TextAlign::RIGHT);
    }
};

std::unique_ptr<Node> build_text_page(Viewport& vp) {
    vp.set_clear_color(PAPER);
    auto scene = std::make_unique<Node>("TextPage");
    auto* layer = scene->add_child(std::make_unique<CanvasLayer>("Text", 1));
    layer->add_child(std::make_unique<TextSamples>());
    return scene;
}

const bool registered = GalleryPages::add({"text", "Text", {960, 540}, 3, build_text_page});

}  // namespace
}  // namespace jv
