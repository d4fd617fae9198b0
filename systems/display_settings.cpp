#include "systems/display_settings.hpp"

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/config_file.hpp"
#include "engine/render/canvas_item.hpp"
#include "services/game_settings.hpp"

namespace jv {

bool DisplaySettings::_read(const char* key) {
    ConfigFile cf;
    if (cf.load(GameSettings::path()) != ConfigFile::Error::OK || !cf.has_section_key(SECTION, key)) return true;
    return cf.get_value(SECTION, key).as_bool(true);
}

bool DisplaySettings::shadows() { return _read(SHADOWS_KEY); }
bool DisplaySettings::night_lights() { return _read(NIGHT_LIGHTS_KEY); }

void DisplaySettings::set_shadows(bool on, SceneTree* tree) {
    ConfigFile::update_value(GameSettings::path(), SECTION, SHADOWS_KEY, on);
    if (!tree) return;
    for (Node* n : tree->nodes_in_group(SHADOWS_GROUP))
        if (auto* ci = dynamic_cast<CanvasItem*>(n)) ci->set_visible(on);
}

void DisplaySettings::set_night_lights(bool on, SceneTree* tree) {
    ConfigFile::update_value(GameSettings::path(), SECTION, NIGHT_LIGHTS_KEY, on);
    if (!tree) return;
    for (Node* n : tree->nodes_in_group(NIGHT_LIGHTS_GROUP))
        if (auto* s = dynamic_cast<LightsSwitch*>(n)) s->set_lights_on(on);
}

}  // namespace jv
