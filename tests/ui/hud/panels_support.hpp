/*
 * Starts a world in English with the input stream attached, and lets a test use the play screen as
 * a player would. A test calls start_hud first, because part looks inside the HUD stored there;
 * click and point_at then send events through the stream. TearDown puts back the screen, command
 * line, touch and locale state, so that one test does not colour the next.
 */
#pragma once
// The play screen on the test world, with clicks delivered through the interface as the player's.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "tests/support/world_env.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/touch_sizes.hpp"

namespace jv::test {

class PanelsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        TranslationServer::set_locale("en");
        // Set before the world starts, so that anything reading the variable during the start
        // finds English.
        setenv("GAME_LOCALE", "en", 1);
        start_world();
        Input::attach(tree());
    }
    void TearDown() override {
        Screen::reset();
        OS::set_cmdline({}, {});
        Touch::reset();
        TouchSizes::reset_reports();
        WorldTest::TearDown();
        Input::reset();
        unsetenv("GAME_LOCALE");
    }
    HUD& start_hud() {
        hud = world()->add_child(std::make_unique<HUD>());
        step_frames(2);
        return *hud;
    }
    // Null when the node found is not a T, so a wrong type shows up as a null pointer.
    template <class T>
    T* part(const char* name) {
        return dynamic_cast<T*>(hud->find_node(name));
    }
    static std::string tr(const char* key) { return TranslationServer::tr(key); }
    // A left click at the middle of a control, through the input stream.
    void click(Control* c) {
        step_frames(1);  // the layout of what just showed
        // The middle is taken in the control's own space and then mapped to the screen, so it
        // holds for moved or scaled layers.
        const Vec2 at = c->screen_transform().xform(c->size() * 0.5f);
        auto down = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at);
        down->button_mask = 1;
        Input::dispatch(tree(), down);
        Input::dispatch(tree(), std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at));
    }
    void point_at(Vec2 screen) { Input::dispatch(tree(), std::make_shared<InputEventMouseMotion>(screen, Vec2())); }

    // Null until start_hud; the world owns the node.
    HUD* hud = nullptr;
};

}  // namespace jv::test
