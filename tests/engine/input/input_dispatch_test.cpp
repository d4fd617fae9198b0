/*
 * Sends events through a headless scene tree and checks which nodes get them and in what order. An
 * event goes through the input pass, then the gui hook, then the unhandled pass, and goes no
 * further once a node marks it handled or the hook returns true. Listener nodes and some hooks
 * append to one log that the tests compare. Input::post queues an event for the next frame step,
 * while Input::dispatch runs it at once and returns whether it was handled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "support/input_tree.hpp"

namespace jv {
namespace {

// Records what reaches it; optionally marks events handled in either pass.
class Listener : public Node {
public:
    // Each flag signs the node up for one pass; with a flag off, that callback is not called. The
    // log is held by reference and must outlive the calls.
    Listener(std::string name, std::vector<std::string>& log, bool input_pass, bool unhandled_pass)
        : Node(std::move(name)), _log(log) {
        set_process_input(input_pass);
        set_process_unhandled_input(unhandled_pass);
    }
    void input(const InputEvent& e) override {
        // Logged before the event is marked, so a node that stops an event still shows up in the
        // log.
        _log.push_back(name() + ".input");
        if (stop_input) Input::set_input_as_handled();
    }
    void unhandled_input(const InputEvent& e) override {
        _log.push_back(name() + ".unhandled");
        // Only presses are stopped; a release goes on to the remaining nodes even when
        // stop_unhandled is set.
        if (stop_unhandled && e.is_pressed()) Input::set_input_as_handled();
    }
    bool stop_input = false;
    bool stop_unhandled = false;

private:
    std::vector<std::string>& _log;
};

// A stand-in for the control kit: a rectangle that stops the mouse inside it.
struct PanelHook {
    Rect2 rect{0, 0, 100, 50};
    int seen = 0;
    bool operator()(const InputEventRef& e) {
        // Counts the events it lets through too, so `seen` tells whether an event got as far as
        // the gui step at all.
        ++seen;
        return e->is_mouse() && rect.has_point(e->position());
    }
};

class InputDispatchTest : public test::InputTreeTest {
protected:
    Listener* add(Node* parent, const std::string& name, bool input_pass, bool unhandled_pass) {
        // The parent takes ownership; the returned pointer is borrowed and is valid only as long
        // as the node lives.
        return parent->add_child(std::make_unique<Listener>(name, log, input_pass, unhandled_pass));
    }
    static InputEventRef click(Vec2 at, bool pressed = true) {
        return std::make_shared<InputEventMouseButton>(MouseButton::LEFT, pressed, at);
    }
    std::vector<std::string> log;
};

TEST_F(InputDispatchTest, PassesRunInOrderAndInReverseTreeOrder) {
    Node* scene = root()->make_child<Node>("Scene");
    add(scene, "A", true, true);
    Node* b = add(scene, "B", true, true);
    add(b, "C", false, true);
    int gui_seen = 0;
    Input::set_gui_input_hook([&](const InputEventRef&) {
        log.push_back("gui");
        ++gui_seen;
        return false;
    });
    Input::post(std::make_shared<InputEventKey>(Key::letter('x'), true));
    EXPECT_TRUE(log.empty());  // queued until the frame's input step
    step_frames(1);
    // Tree order is A, B, C, with C below B, so each pass runs backwards from C. C is missing from
    // the input pass because its flag is off, and the hook's false lets the event go on.
    EXPECT_EQ(log, (std::vector<std::string>{"B.input", "A.input", "gui", "C.unhandled", "B.unhandled",
                                             "A.unhandled"}));
    EXPECT_EQ(Input::queued_count(), 0u);
}

TEST_F(InputDispatchTest, AControlThatStopsTheMouseKeepsTheClickFromUnhandledInput) {
    add(root(), "Map", false, true);
    PanelHook panel;
    // The lambda refers to the local panel, so the counts land in the object that the test reads
    // afterwards.
    Input::set_gui_input_hook([&](const InputEventRef& e) { return panel(e); });
    Input::post(click({20, 20}));         // on the panel
    Input::post(click({20, 20}, false));
    Input::post(click({300, 200}));       // on the map
    step_frames(1);
    // All three events reach the hook. The press and release at (20, 20) lie inside the 100 by 50
    // rectangle and end there; (300, 200) lies outside and goes on to Map.
    EXPECT_EQ(panel.seen, 3);
    EXPECT_EQ(log, std::vector<std::string>{"Map.unhandled"});
    // A modal in the input pass takes everything first: neither the panel nor the map sees it.
    Listener* modal = add(root(), "Modal", true, false);
    modal->stop_input = true;
    log.clear();
    EXPECT_TRUE(Input::dispatch(tree(), click({300, 200})));
    // Still 3 from before: the modal handled the event before the hook was asked.
    EXPECT_EQ(panel.seen, 3);
    EXPECT_EQ(log, std::vector<std::string>{"Modal.input"});
}

TEST_F(InputDispatchTest, HandledInUnhandledPassStopsEarlierNodesAndPausedNodesGetNothing) {
    Listener* first = add(root(), "First", false, true);
    Listener* last = add(root(), "Last", false, true);
    last->stop_unhandled = true;
    EXPECT_TRUE(Input::dispatch(tree(), click({1, 1})));
    EXPECT_EQ(log, std::vector<std::string>{"Last.unhandled"});
    log.clear();
    EXPECT_FALSE(Input::dispatch(tree(), click({1, 1}, false)));  // releases are let through
    EXPECT_EQ(log, (std::vector<std::string>{"Last.unhandled", "First.unhandled"}));

    log.clear();
    tree().set_pause(true);
    first->set_process_mode(ProcessMode::ALWAYS);
    Input::dispatch(tree(), click({1, 1}));
    // Last does not run while the tree is paused, so its stop_unhandled has no effect and the
    // event gets through to First.
    EXPECT_EQ(log, std::vector<std::string>{"First.unhandled"});
}

TEST_F(InputDispatchTest, LayersOrderTheInputPass) {
    Node* low = root()->make_child<Node>("Low");
    Node* high = root()->make_child<Node>("High");
    add(high, "Top1", true, false);
    add(high, "Top2", true, false);
    add(low, "Bottom", true, false);
    // Nested under the low node, but on a higher layer than anything.
    Listener* card = add(low, "Card", true, false);
    // Card is on layer 12, the children of High on 5 and the rest on 0. Higher layers go first,
    // wherever the node sits in the tree; within layer 5 reverse tree order still puts Top2 before
    // Top1.
    Input::set_layer_resolver([&](const Node* n) { return n == card ? 12 : n->parent() == high ? 5 : 0; });
    Input::dispatch(tree(), std::make_shared<InputEventKey>(Key::ESCAPE, true));
    EXPECT_EQ(log, (std::vector<std::string>{"Card.input", "Top2.input", "Top1.input", "Bottom.input"}));
}

TEST_F(InputDispatchTest, PressEscapeQueuesAPressThenARelease) {
    std::vector<std::pair<bool, bool>> seen;  // (is ui_cancel, pressed)
    struct Catcher : Node {
        // A local struct cannot use the enclosing function's locals, so the test passes the vector
        // in by pointer; it has to be set before the first event arrives.
        std::vector<std::pair<bool, bool>>* seen;
        void unhandled_input(const InputEvent& e) override {
            seen->push_back({Input::map().is_action(e, "ui_cancel"), e.is_pressed()});
        }
    };
    auto* c = root()->make_child<Catcher>();
    c->seen = &seen;
    c->set_process_unhandled_input(true);
    Input::press_escape();
    step_frames(1);
    // One frame step delivers both queued events, and after the release the key no longer counts
    // as held.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}}));
    EXPECT_FALSE(Input::is_key_pressed(Key::ESCAPE));
}

TEST_F(InputDispatchTest, NodesRemovedDuringDispatchAreSkipped) {
    struct Remover : Node {
        Node* victim = nullptr;
        void unhandled_input(const InputEvent&) override {
            if (victim) {
                // remove_child hands back ownership, so the node dies when `gone` goes out of
                // scope, in the middle of the pass. Clearing `victim` keeps a later event from
                // using the dead pointer.
                auto gone = victim->parent()->remove_child(victim);  // destroyed here
                victim = nullptr;
            }
        }
    };
    Listener* victim = add(root(), "Victim", false, true);
    // Added after Victim, so in reverse tree order it runs first and Victim's turn is still to
    // come when it is removed.
    auto* r = root()->make_child<Remover>();
    r->victim = victim;
    r->set_process_unhandled_input(true);
    Input::dispatch(tree(), click({1, 1}));
    EXPECT_TRUE(log.empty());  // the removed node was skipped, not called after its death
}

}  // namespace
}  // namespace jv
