/*
 * Carries out what the slot page asks for. A save takes two steps that share the slot name and a
 * frame countdown: the request hides the holder, and the frame callback writes when the count runs
 * out. A load has no wait: the save is prepared first, and a failure there leaves the page open.
 */
#include "ui/front/slots_page.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "systems/save/save_game.hpp"

namespace jv {

SlotsPage::SlotsPage(SaveSlots::Mode mode) : Control(NODE_NAME), _mode(mode) {}

SaveGame* SlotsPage::saver() const {
    for (Node* n = parent(); n; n = n->parent())
        if (auto* s = dynamic_cast<SaveGame*>(n->get_node(SaveGame::NODE_NAME))) return s;
    return nullptr;
}

void SlotsPage::ready() {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::STOP);
    set_process_mode(ProcessMode::ALWAYS);
    auto page = std::make_unique<SaveSlots>();
    page->mode = _mode;
    page->ask_before_load = true;
    const SaveGame* save = saver();
    page->busy = save ? save->busy() : String("not founded");
    _slots = add_child(std::move(page));
    _slots->back_pressed.connect(this, [this] {
        closed.emit();
        queue_free();
    });
    _slots->save_requested.connect(this, [this](const String& slot) { _save(slot); });
    _slots->load_requested.connect(this, [this](const String& slot) { _load(slot); });
}

void SlotsPage::_save(const String& slot) {
    // A request that comes during the countdown is dropped, so the slot name cannot change between
    // hiding and writing.
    if (!saver() || _wait > 0) return;
    // The shot must show the map, not the page.
    _saving = slot;
    _wait = HIDDEN_FRAMES;
    set_visible(false);
    set_process(true);
}

void SlotsPage::process(double) {
    // From HIDDEN_FRAMES = 3 the count goes 2, 1, 0: two calls return and the third writes. At
    // rest the first test stops it from going below 0.
    if (_wait <= 0 || --_wait > 0) return;
    set_process(false);
    SaveGame* save = saver();
    const bool ok = save && save->write(_saving);
    set_visible(true);
    _slots->refresh();
    _slots->say(ok ? TranslationServer::format(TranslationServer::tr("SLOT_SAVED"), {{"slot", SaveSlots::slot_name(_saving)}})
                   : TranslationServer::tr("SLOT_SAVE_FAILED"));
}

void SlotsPage::_load(const String& slot) {
    if (!SaveGame::prepare(SaveGame::load_file(slot))) return;  // the page stays; the reason is logged
    SceneTree* t = tree();
    if (!t || (!restart_world && !t->has_scene_factory())) {
        log_warning("SlotsPage: the world cannot be restarted here; the save stays pending");
        return;
    }
    t->set_pause(false);
    // Announced before the scene change, while this page still stands in the old world.
    closed.emit();
    if (restart_world) t->change_scene(restart_world);
    else t->reload_current_scene();
}

}  // namespace jv
