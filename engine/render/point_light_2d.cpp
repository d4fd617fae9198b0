/*
 * Marks the node as a light for RenderFrame and builds the fallback picture once, on first use,
 * shared by lights without their own.
 */
#include "engine/render/point_light_2d.hpp"

#include <algorithm>
#include <cmath>

namespace jv {

PointLight2D::PointLight2D(std::string name) : CanvasItem(std::move(name)) { _draw_kind |= DRAW_LIGHT; }

const TextureRef& PointLight2D::default_texture() {
    static const TextureRef tex = [] {
        constexpr int N = 128;
        Image img(N, N);
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                float dx = (float(x) + 0.5f) / N * 2.0f - 1.0f, dy = (float(y) + 0.5f) / N * 2.0f - 1.0f;
                float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                // Falls off as a square: halfway out, d = 0.5 gives 0.25, and corners beyond the
                // rim clamp to 0.
                float v = (1.0f - d) * (1.0f - d);
                img.set_pixel(x, y, Color(v, v, v, 1.0f));
            }
        }
        TextureRef t = Texture::from_image(img, TextureFilter::LINEAR);
        t->set_source("<light>");
        return t;
    }();
    return tex;
}

}  // namespace jv
