#pragma once
// Tutorial: the node "HUD/Tutorial", the guided lessons' layer. Until the lessons are built it
// holds only what other parts ask of it: whether the guided first part (or a lesson) is showing,
// the key-hint box "TutorialRoot/Keys" (hidden unless the lessons show key hints, never taking
// the mouse), the speech box "TutorialRoot/TutorialBox", the one member of the group "tutorial_box"
// (hidden), and the guide figure "TutorialRoot/Figure" (hidden).

#include "engine/core/signal.hpp"
#include "engine/render/canvas_layer.hpp"

namespace jv {

class Control;
class PanelContainer;

class Tutorial : public CanvasLayer {
public:
    static constexpr int LAYER = 10;
    static constexpr const char* BOX_GROUP = "tutorial_box";

    Tutorial();

    // Until the lessons are built their first part ends by itself, so what waits for it (the
    // quests) can begin: a frame after the start with the lessons switched off, else when the temple
    // is founded. Sent once.
    void ready() override;
    void exit_tree() override;
    bool part1_done_sent() const { return _part1_sent; }

    // True while the lessons show their line steps of the first part, or while a lesson is open.
    bool in_part1() const { return _in_part1; }
    // Set by the lessons (and by pictures and tests that stage a guided founding).
    bool _in_part1 = false;

    // Whether the build dock may show on a short phone screen: true while no lesson box is up;
    // with a box up, only while its step is about the dock (a "placed:" goal, pointing at a zone
    // or a tool, or showing the zones or the tools).
    bool needs_dock() const;
    // Set by the lessons for the step on screen.
    bool _step_about_dock = false;

    Control* root = nullptr;
    PanelContainer* keys = nullptr;
    PanelContainer* box = nullptr;
    // The guide figure beside the speech box (hidden until the lessons draw it).
    Control* figure = nullptr;

private:
    void _send_part1_done();

    bool _part1_sent = false;
    Connection _founded;
};

}  // namespace jv
