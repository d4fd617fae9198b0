#pragma once
// NightLightPool: what every carrier of a night light shares, whichever layer it lives in: the
// player's switch (`lights_on`), the group its carriers join and the interface they answer, and the
// pool picture every point light is drawn with (a flat white radial falloff, twice as wide as high).
// The night lights and the small lit props on the map (the krathong) both use it.

#include "engine/render/texture.hpp"

namespace jv {

class NightLightPool {
public:
    static constexpr const char* GROUP = "night_lights";
    static constexpr int LIGHT_TEXTURE_SIZE = 128;

    // Whether the player has the night lights on (the display setting, kept by whoever reads it).
    static inline bool lights_on = true;

    // Something that carries night lights: a member of GROUP, told when the switch changes.
    class Switch {
    public:
        virtual ~Switch() = default;
        virtual void set_lights_on(bool on) = 0;
    };

    // A new pool picture, LIGHT_TEXTURE_SIZE by half of it (in colour and alpha alike).
    static TextureRef make_texture();
    // One pool picture shared by the whole run (made on first use).
    static const TextureRef& texture();
};

}  // namespace jv
