#pragma once
// SlotsPage: the full-screen holder of a slot page over the play screen, which does what the page
// asks. Saving hides the page for a few frames first, so that the shot of the map shows no menu,
// then writes through the world's save node and says how it went; loading reads and prepares the
// slot and restarts the world scene, whose new save node puts the game back. Without a save node
// the page offers no saving ("not founded").

#include <functional>
#include <memory>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "ui/front/save_slots.hpp"

namespace jv {

class SaveGame;

class SlotsPage : public Control {
public:
    static constexpr const char* NODE_NAME = "SlotsPage";
    // Frames the page stays hidden before the save is written.
    static constexpr int HIDDEN_FRAMES = 3;

    // Builds the world scene anew for a load; the composition root sets it.
    static inline std::function<std::unique_ptr<Node>()> restart_world;

    explicit SlotsPage(SaveSlots::Mode mode);

    // The page was closed (its back button); the holder frees itself afterwards.
    Signal<> closed;

    SaveSlots* slots() const { return _slots; }
    // The save node of the world this page stands over: the first ancestor with a child "SaveGame".
    SaveGame* saver() const;

    void ready() override;
    void process(double delta) override;

private:
    void _save(const String& slot);
    void _load(const String& slot);

    SaveSlots::Mode _mode;
    SaveSlots* _slots = nullptr;
    String _saving;
    int _wait = 0;
};

}  // namespace jv
