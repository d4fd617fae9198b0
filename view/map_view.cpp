#include "view/map_view.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "view/ground.hpp"
#include "view/ground_detail.hpp"
#include "view/calm_overlay.hpp"
#include "view/day_night.hpp"
#include "view/shadow_layer.hpp"
#include "world/founding.hpp"

namespace jv {

namespace {

// The aim of the founding flow while it exists (the flow answers the aim itself).
class FoundingAim : public CursorAim {
public:
    explicit FoundingAim(Node* root) : _root(root) {}
    bool founding() const override { return _founding() != nullptr; }
    Vec2i hovered_cell() const override {
        const CursorAim* f = _founding();
        return f ? f->hovered_cell() : NO_CELL;
    }
    Vec2i aim_cell() const override { return NO_CELL; }

private:
    const CursorAim* _founding() const {
        Node* root = _root.get();
        return root ? dynamic_cast<const CursorAim*>(root->get_node(FoundingNode::NAME)) : nullptr;
    }
    WeakRef<Node> _root;
};

// Replaces itself, first under the road map, by the ground detail's road-edge layer.
class RoadEdgesHook : public Node {
public:
    RoadEdgesHook() : Node("RoadEdgesHook") {}
    void enter_tree() override {
        Node* road_map = parent();
        Node* root = road_map ? road_map->parent() : nullptr;
        auto* detail = root ? dynamic_cast<GroundDetail*>(root->get_node("Ground/GroundDetail")) : nullptr;
        if (detail && !road_map->get_node("RoadEdges")) {
            auto layer = detail->make_layer(1);
            layer->set_z_index(MapView::Z_ROAD_LAYERS);
            road_map->add_child(std::move(layer), 0);
        }
        queue_free();
    }
};

int index_of(Node* parent, Node* child) {
    const auto& kids = parent->children();
    return int(std::find(kids.begin(), kids.end(), child) - kids.begin());
}

}  // namespace

bool MapView::add_to(Node* root, Options options) {
    Node* roads = root ? root->get_node("RoadMap") : nullptr;
    Node* entities = root ? root->get_node("Entities") : nullptr;
    if (!roads || !entities) {
        log_error("MapView: the world scene has no RoadMap or Entities; the map is not drawn");
        return false;
    }
    if (auto* e = dynamic_cast<CanvasItem*>(entities)) e->set_y_sort_enabled(true);

    // The ground starts before the road map and whatever comes before it that lays roads.
    auto ground = std::make_unique<Ground>();
    ground->set_z_index(Z_GROUND);
    root->add_child(std::move(ground), std::min(index_of(root, roads), index_of(root, entities)));

    // The road map does not know the ground: a hook put first under it adds the road-edge layer
    // in its place once the road map starts (the ground detail exists by then).
    roads->add_child(std::make_unique<RoadEdgesHook>(), 0);

    // Shadows lie on the ground and the roads, under everything that stands.
    if (!roads->get_node("Shadows")) {
        auto shadows = std::make_unique<ShadowLayer>();
        shadows->set_z_index(Z_SHADOWS);
        roads->add_child(std::move(shadows));
    }
    root->add_child(std::make_unique<DayNight>());
    if (!root->get_node(CalmOverlay::NODE_NAME)) {
        auto overlay = std::make_unique<CalmOverlay>();
        overlay->set_z_index(Z_OVERLAY);
        root->add_child(std::move(overlay));
    }

    root->add_child(std::make_unique<Camera>(options.window_scale));
    CellCursor::AimSource aim = options.aim;
    if (!aim) {
        auto founding = std::make_shared<FoundingAim>(root);
        aim = [founding]() -> const CursorAim* { return founding.get(); };
    }
    auto cursor = std::make_unique<CellCursor>(std::move(aim));
    cursor->set_z_index(Z_CURSOR);
    root->add_child(std::move(cursor));
    return true;
}

}  // namespace jv
