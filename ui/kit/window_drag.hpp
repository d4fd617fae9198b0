#pragma once
// WindowDrag: lets the player drag a floating window by its head to another spot, where it stays
// (kept on screen) until a double click on the head sends it back to the spot its layout chooses.
// The owner makes one per window, connects `changed` to its own placement and asks `place` where
// the window goes. Spots live in memory only, one per `key` (a window with pages keys them by page).
// Also the two looks of window heads: the head band and the round close button.

#include <map>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace jv {

class Button;

class WindowDrag {
public:
    static constexpr float MARGIN = 4.0f;
    static constexpr Vec2 GRIP_SIZE{8, 12};
    static constexpr float DOT = 2.0f;
    static constexpr float BAND_RADIUS = 5.0f;
    static constexpr Vec2 CLOSE_SIZE{18, 18};
    static constexpr int CLOSE_FONT = 11;

    // The head takes the mouse, shows the move cursor and the drag tip, and gets the grip first.
    WindowDrag(Control* head, Control* window);
    ~WindowDrag();
    WindowDrag(const WindowDrag&) = delete;
    WindowDrag& operator=(const WindowDrag&) = delete;

    std::string key;
    Signal<> changed;

    bool is_moved() const { return _spots.count(key) > 0; }
    Vec2 spot() const;
    Vec2 place(Vec2 game_spot, Vec2 window_size, Vec2 screen) const;
    // Ends any drag and forgets the spot of `key` (emits `changed` when there was one).
    void reset();
    bool dragging() const { return _dragging; }
    // Ends a drag without storing anything more (the press was cancelled, the window went away).
    void end_drag() { _dragging = false; }

    static Vec2 on_screen(Vec2 top_left, Vec2 window_size, Vec2 screen);
    // Wraps the head row in a band "HeadBand" running to the window's border; returns the band.
    static Control* head_band(Control* head);
    static void round_close(Button* button);

    // The head's pointer input (what the head's gui input runs).
    void head_input(const InputEvent& event);

private:
    // The event's position in the window's parent's coordinates; false when that cannot be known.
    bool _to_parent(const InputEvent& event, Vec2& out) const;

    WeakRef<Control> _head;
    WeakRef<Control> _window;
    std::map<std::string, Vec2> _spots;
    bool _dragging = false;
    Vec2 _grab;
    std::vector<Connection> _links;
};

}  // namespace jv
