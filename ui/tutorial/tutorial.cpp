#include "ui/tutorial/tutorial.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/event_bus.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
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

void Tutorial::ready() {
    const bool lessons = GameSettings::get_value(GameSettings::LESSONS, true).as_bool(true);
    if (!lessons) {
        if (SceneTree* t = tree()) t->call_deferred([ref = WeakRef<Tutorial>(this)] {
            if (Tutorial* me = ref.get()) me->_send_part1_done();
        });
    } else if (EventBus* b = bus()) {
        _founded = b->temple_founded.connect(this, [this] { _send_part1_done(); });
    }
}

void Tutorial::exit_tree() { _founded.disconnect(); }

void Tutorial::_send_part1_done() {
    if (_part1_sent) return;
    _part1_sent = true;
    _founded.disconnect();
    if (EventBus* b = bus()) b->tutorial_part1_done.emit();
}

bool Tutorial::needs_dock() const { return !box || !box->is_visible_in_tree() || _step_about_dock; }

}  // namespace jv
