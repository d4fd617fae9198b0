// Interface kit: a laid-out panel tree of 500 controls (a scroll list of 50 rows, each a panel with
// a title, a value, a progress bar, a check box, two buttons and a separator, in boxes), headless.
//   - ChangedLabel: one value label gets a new text (a longer or shorter number) and the layout
//     that waits is run; only the boxes above it sort again.
//   - FullRedraw: every control refills its draw list and the frame is flattened and recorded by
//     the null renderer (no OpenGL), at interface scale 1.0.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/margin_container.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/separator.hpp"

namespace {

using namespace jv;

struct PanelTree {
    SceneTree tree;
    NullRenderer renderer;
    Viewport viewport{tree, &renderer, {1280, 720}};
    std::vector<Control*> controls;
    std::vector<Label*> values;

    PanelTree() {
        auto* layer = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 5));
        auto* panel = add(layer->make_child<PanelContainer>("Panel"));
        panel->set_anchors_and_offsets_preset(LayoutPreset::RIGHT_WIDE, 8);
        panel->set_custom_minimum_size({320, 0});
        auto* scroll = add(panel->make_child<ScrollContainer>("Scroll"));
        auto* list = add(scroll->make_child<VBoxContainer>("List"));
        while (controls.size() + 10 <= 500) {
            auto* row = add(list->make_child<PanelContainer>("Row"));
            auto* col = add(row->make_child<VBoxContainer>("Col"));
            auto* head = add(col->make_child<HBoxContainer>("Head"));
            add(head->make_child<Label>("Title", "ศาลาการเปรียญ Sala " + std::to_string(controls.size())))
                ->set_h_size_flags(SizeFlags::EXPAND_FILL);
            values.push_back(add(head->make_child<Label>("Value", "1,250")));
            add(col->make_child<ProgressBar>("Bar"))->set_custom_minimum_size({56, 5});
            auto* actions = add(col->make_child<HBoxContainer>("Actions"));
            add(actions->make_child<CheckBox>("Auto", "อัตโนมัติ"));
            add(actions->make_child<Button>("Up", "▲"));
            add(actions->make_child<Button>("Down", "▼"));
        }
        while (controls.size() < 500) add(list->make_child<HSeparator>("Rule"));
        for (int i = 0; i < 4; ++i) tree.step(1.0 / 60.0);  // laid out and drawn once
    }
    template <class T>
    T* add(T* c) {
        controls.push_back(c);
        return c;
    }
};

void BM_ChangedLabel(benchmark::State& state) {
    PanelTree t;
    const std::string texts[2] = {"12", "1,250,000"};
    int i = 0;
    for (auto _ : state) {
        Label* l = t.values[size_t(i % int(t.values.size()))];
        l->set_text(texts[i & 1]);
        l->update_layout();
        ++i;
    }
    state.counters["controls"] = double(t.controls.size());
}
BENCHMARK(BM_ChangedLabel)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State& state) {
    PanelTree t;
    for (auto _ : state) {
        for (Control* c : t.controls) c->queue_redraw();
        t.viewport.draw();
    }
    state.counters["controls"] = double(t.controls.size());
    state.counters["commands"] = double(t.renderer.commands().size());
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
