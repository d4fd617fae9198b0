#pragma once
// StudioSplash: the makers' logo over everything (layer 40), once a run, when the title screen
// first comes up; it runs while the game is paused. It fades in (0.5 s), starts the night lights'
// warm-up, holds (1.6 s) and fades out (0.5 s); a fresh press of a key or button skips it with a
// short fade. Until it fades out it takes every input event. A line at the bottom says the
// graphics are being prepared until they once were for this version.

#include "engine/core/signal.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class Control;
class InputEvent;
class Label;
class SceneTree;
class TextureRect;

class StudioSplash : public CanvasLayer {
public:
    static constexpr const char* NAME = "StudioSplash";
    static constexpr int LAYER = 40;
    static constexpr const char* SHOWN_META = "studio_splash_shown";
    static constexpr Color BACKGROUND = Color(253.0f / 255.0f, 253.0f / 255.0f, 248.0f / 255.0f);
    static constexpr float LOGO_SHARE = 0.75f;
    static constexpr float LOGO_START_SCALE = 0.94f;
    static constexpr double FADE_IN = 0.5;
    static constexpr double HOLD = 1.6;
    static constexpr double FADE_OUT = 0.5;
    static constexpr double SKIP_FADE = 0.2;
    static constexpr int PREPARING_BOTTOM = 28;
    static constexpr int PREPARING_LINE = 16;
    static constexpr const char* LOGO = "assets/ui/brand/quillmere_logo.png";

    StudioSplash();
    ~StudioSplash() override;

    // True unless the splash was already shown in this run (the mark lives with the tree's root).
    static bool should_show(const SceneTree* tree);
    // Marks the run as having shown the splash (the pictures of the title screen without it).
    static void mark_shown(const SceneTree* tree);
    static TextureRef logo();
    // The preparing text: the current language's, or, before any language is saved, the Thai and
    // then the English one on two lines.
    static String preparing_text();

    void ready() override;
    void process(double delta) override;
    void input(const InputEvent& event) override;

    void skip();
    bool leaving() const { return _leaving; }
    bool warmed() const { return _warmed; }
    // Seconds since the splash came up.
    double elapsed() const { return _time; }
    // The current opacity of the whole splash.
    float opacity() const;

    Signal<> finished;

private:
    void _warm_up();
    void _leave(double fade);

    bool _leaving = false;
    bool _warmed = false;
    bool _done = false;
    double _time = 0.0;
    double _leave_at = 0.0;
    double _fade = FADE_OUT;
    float _leave_from = 1.0f;
    Control* _fader = nullptr;
    Control* _screen = nullptr;
    TextureRect* _logo = nullptr;
    Label* _preparing = nullptr;
};

}  // namespace jv
