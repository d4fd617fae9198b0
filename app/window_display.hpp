#pragma once
// WindowDisplay: the display settings' target over the real window and main loop. Without a
// window (a headless run) it reports no display and changes nothing.

#include "systems/display_settings.hpp"

namespace jv {

class MainLoop;

class WindowDisplay : public DisplayTarget {
public:
    explicit WindowDisplay(MainLoop& loop) : _loop(loop) {}

    bool has_display() const override;
    String window_mode() const override;
    void set_window_mode(const String& mode) override;
    Vec2i window_size() const override;
    void set_window_size(Vec2i size) override;
    void set_window_position(Vec2i position) override;
    int screen_count() const override;
    int current_screen() const override;
    void set_screen(int screen) override;
    Rect2i usable_rect(int screen) const override;
    void set_vsync(bool on) override;
    void set_frame_cap(int fps) override;

private:
    MainLoop& _loop;
};

}  // namespace jv
