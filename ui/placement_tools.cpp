// The placement controller's road, side gate, demolish (cell and box), rectangle painting and move
// tools: their previews, actions and drawing. They share the controller's state; until they are
// built the tools take the hand without changing the map.

#include "ui/placement_controller.hpp"

namespace jv {

void PlacementController::pick_to_move(Building*) {}
void PlacementController::begin_rect(Vec2i) {}
void PlacementController::end_rect(Vec2i) {}

void PlacementController::_preview_road(Vec2i) {}
void PlacementController::_preview_gate(Vec2i) {}
void PlacementController::_preview_box(Vec2i) {}
void PlacementController::_preview_rect(Vec2i) {}
void PlacementController::_apply_road(Vec2i) {}
void PlacementController::_apply_gate(Vec2i) {}
void PlacementController::_apply_demolish(Vec2i) {}
void PlacementController::_apply_move(Vec2i) {}
void PlacementController::_draw_box(Canvas&) {}
void PlacementController::_draw_rect(Canvas&) {}
void PlacementController::_draw_gate(Canvas&) {}
void PlacementController::_draw_road(Canvas&) {}

}  // namespace jv
