#include "ui/tutorial/tutorial.hpp"

#include "engine/ui/control.hpp"
#include "engine/ui/panel_container.hpp"
#include "ui/kit/cards.hpp"

namespace jv {

Tutorial::Tutorial() : CanvasLayer("Tutorial", LAYER) {
    root = make_child<Control>("TutorialRoot");
    root->set_mouse_filter(MouseFilter::IGNORE);
    keys = root->make_child<PanelContainer>("Keys");
    keys->set_mouse_filter(MouseFilter::IGNORE);
    keys->set_visible(false);
    box = root->make_child<PanelContainer>("TutorialBox");
    Cards::paper(box);
    box->add_to_group(BOX_GROUP);
    box->set_visible(false);
    figure = root->make_child<Control>("Figure");
    figure->set_mouse_filter(MouseFilter::IGNORE);
    figure->set_visible(false);
}

bool Tutorial::needs_dock() const { return !box || !box->is_visible_in_tree() || _step_about_dock; }

}  // namespace jv
