#pragma once
// BuildMenu: the build dock, the node "BuildMenu" under the world root. Until the dock is built it
// answers only where its top edge lies on screen, so that the touch confirm bars sit above it.

#include "engine/render/canvas_layer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/core/scene_tree.hpp"

namespace jv {

class BuildMenu : public CanvasLayer {
public:
    static constexpr int LAYER = 8;
    BuildMenu() : CanvasLayer("BuildMenu", LAYER) {}
    // The dock's top edge in interface pixels; with no dock drawn yet, the visible height.
    float top_y() const {
        const Viewport* vp = Viewport::of(tree());
        return vp ? vp->virtual_size().y : 720.0f;
    }
};

}  // namespace jv
