/*
 * Cuts the picture and the target rectangle with the same margins into three columns and three
 * rows, then draws each picture cell into its matching target cell.
 */
#include "engine/ui/style_box_texture.hpp"

#include "engine/render/canvas.hpp"

namespace jv {

void StyleBoxTexture::draw(Canvas& canvas, Rect2 rect) const {
    if (!texture) return;
    Rect2 src = region;
    if (src.size.x <= 0.0f || src.size.y <= 0.0f) src = Rect2(0, 0, float(texture->width()), float(texture->height()));
    const Rect2 dst(rect.position.x - expand_margin[0], rect.position.y - expand_margin[1],
                    rect.size.x + expand_margin[0] + expand_margin[2], rect.size.y + expand_margin[1] + expand_margin[3]);
    const float ml = margin[0], mt = margin[1], mr = margin[2], mb = margin[3];
    // Column and row edges in the picture and on the screen.
    const float sx[4] = {src.position.x, src.position.x + ml, src.end().x - mr, src.end().x};
    const float sy[4] = {src.position.y, src.position.y + mt, src.end().y - mb, src.end().y};
    // The margins are used unscaled on both sides. With margins of 8, a picture 32 wide is cut at
    // 0, 8, 24, 32 and a box 100 wide at 0, 8, 92, 100, so the middle stretches from 16 to 84.
    const float dx[4] = {dst.position.x, dst.position.x + ml, dst.end().x - mr, dst.end().x};
    const float dy[4] = {dst.position.y, dst.position.y + mt, dst.end().y - mb, dst.end().y};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !draw_center) continue;
            const Rect2 d(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            const Rect2 s(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            // A zero margin gives an empty cell, and a box narrower than its two margins a
            // negative middle; neither is drawn.
            if (d.size.x <= 0.0f || d.size.y <= 0.0f || s.size.x <= 0.0f || s.size.y <= 0.0f) continue;
            canvas.draw_texture_rect_region(texture, d, s, modulate);
        }
    }
}

}  // namespace jv
