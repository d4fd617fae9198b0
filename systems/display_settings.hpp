#pragma once
// DisplaySettings: the two map switches of the settings file's section "display" that the map
// presentation reads: ground shadows and night lights, both on by default. Nodes that draw ground
// shadows join SHADOWS_GROUP; nodes that carry night lights join NIGHT_LIGHTS_GROUP and answer
// set_lights_on(on). The display panel owns the rest of the section.

#include "engine/core/variant.hpp"
#include "world/night_light_pool.hpp"

namespace jv {

class SceneTree;

class DisplaySettings {
public:
    static constexpr const char* SECTION = "display";
    static constexpr const char* SHADOWS_GROUP = "ground_shadows";
    static constexpr const char* NIGHT_LIGHTS_GROUP = NightLightPool::GROUP;
    static constexpr const char* SHADOWS_KEY = "shadows";
    static constexpr const char* NIGHT_LIGHTS_KEY = "night_lights";

    static bool shadows();
    static bool night_lights();
    // Store the switch and, given a tree, show or hide every shadow node / tell every light node.
    static void set_shadows(bool on, SceneTree* tree);
    static void set_night_lights(bool on, SceneTree* tree);

    // Something that carries night lights (a member of NIGHT_LIGHTS_GROUP).
    using LightsSwitch = NightLightPool::Switch;

private:
    static bool _read(const char* key);
};

}  // namespace jv
