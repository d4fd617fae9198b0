/*
 * Paints an elliptical glow from a short table of falloff stops and shares one copy of it.
 */
#include "world/night_light_pool.hpp"

#include <algorithm>
#include <cmath>

#include "engine/io/image.hpp"

namespace jv {

TextureRef NightLightPool::make_texture() {
    const int w = LIGHT_TEXTURE_SIZE, h = LIGHT_TEXTURE_SIZE / 2;
    Image img(w, h);
    // Distance against strength, with straight lines between: d = 0.4 lies halfway from 0.25 to
    // 0.55 and gives 0.7 - 0.48 * 0.5 = 0.46.
    static constexpr double STOPS[4][2] = {{0.0, 1.0}, {0.25, 0.7}, {0.55, 0.22}, {1.0, 0.0}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each axis is measured in its own half-size, which turns the round falloff into an
            // ellipse.
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            // Corners lie beyond 1 and are held at the last stop, strength 0.
            const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            double a = 0.0;
            for (int i = 1; i < 4; ++i)
                if (d <= STOPS[i][0]) {
                    const double t = (d - STOPS[i - 1][0]) / (STOPS[i][0] - STOPS[i - 1][0]);
                    a = STOPS[i - 1][1] + (STOPS[i][1] - STOPS[i - 1][1]) * t;
                    break;
                }
            img.set_pixel(x, y, Color(float(a), float(a), float(a), float(a)));  // lights add their colour: the falloff is in it
        }
    return Texture::from_image(img);
}

const TextureRef& NightLightPool::texture() {
    static const TextureRef shared = make_texture();
    return shared;
}

}  // namespace jv
