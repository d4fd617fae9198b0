/*
 * Checks the order in which the scene tree calls its nodes and what it puts off until the end of a
 * frame. Probe nodes write their callbacks to a journal that the tests compare as a whole list,
 * and Hook nodes run test code in the middle of a frame, which separates what happens at once from
 * what waits. Parents own their children, so the pointers held by the tests are borrowed; a
 * WeakRef stands in where the node may be gone.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "tests/support/test_env.hpp"

using namespace jv;
using jv::test::HeadlessTreeTest;

namespace {

// Records its callbacks into a shared journal.
struct Probe : Node {
    // Borrowed. exit_tree still writes to it while the tree is torn down, so it must outlive the
    // node.
    std::vector<std::string>* journal;
    Probe(std::string name, std::vector<std::string>* j) : Node(std::move(name)), journal(j) {}
    void enter_tree() override { journal->push_back("enter " + name()); }
    void ready() override { journal->push_back("ready " + name()); }
    void exit_tree() override { journal->push_back("exit " + name()); }
    // Called only after set_process(true), which a Probe, unlike a Hook, does not do for itself.
    void process(double) override { journal->push_back("process " + name()); }
};

// Runs on_process on each frame until it is cleared. The call goes through a copy because
// assigning nullptr to the member destroys the stored closure, and the captures the running code
// still uses would go with it.
struct Hook : Node {
    std::function<void()> on_process;
    explicit Hook(std::string n) : Node(std::move(n)) { set_process(true); }
    void process(double) override {
        auto fn = on_process;  // the callback may clear itself
        if (fn) fn();
    }
};

}  // namespace

class SceneTreeTest : public HeadlessTreeTest {
protected:
    // Outlives the tree, which is torn down after each test body.
    std::vector<std::string> journal;
};

TEST_F(SceneTreeTest, EnterTopDownReadyBottomUpExitChildrenFirst) {
    auto& j = journal;
    auto a = std::make_unique<Probe>("A", &j);
    // A is not in the tree yet, so this journals nothing; adding A then brings in both. Ready runs
    // from the bottom up, so a parent finds its children ready.
    a->make_child<Probe>("B", &j);
    Node* added = root()->add_child(std::move(a));
    EXPECT_EQ(j, (std::vector<std::string>{"enter A", "enter B", "ready B", "ready A"}));
    j.clear();
    // Ownership comes back to the caller: the nodes have left the tree but are still alive.
    std::unique_ptr<Node> removed = root()->remove_child(added);
    EXPECT_EQ(j, (std::vector<std::string>{"exit B", "exit A"}));
}

TEST_F(SceneTreeTest, NamesPathsAndLookups) {
    Node* world = root()->make_child<Node>("World");
    Node* ents = world->make_child<Node>("Entities");
    Node* b = ents->make_child<Node>("Buildings");
    // Siblings may not share a name, so the second "Entities" gets a number added.
    Node* twin = world->make_child<Node>("Entities");
    EXPECT_EQ(twin->name(), "Entities2");
    EXPECT_EQ(world->get_node("Entities/Buildings"), b);
    // From Buildings, the first ".." is Entities and the second is World, whose child Entities2
    // is.
    EXPECT_EQ(b->get_node("../../Entities2"), twin);
    EXPECT_EQ(b->get_node("/root/World"), world);
    EXPECT_EQ(world->get_node("Nope/Buildings"), nullptr);
    EXPECT_EQ(root()->find_node("Buildings"), b);
    EXPECT_EQ(b->path(), "/root/World/Entities/Buildings");
}

TEST_F(SceneTreeTest, ProcessRunsInTreeOrderAndFollowsPause) {
    auto& j = journal;
    auto* a = root()->make_child<Probe>("A", &j);
    auto* b = root()->make_child<Probe>("B", &j);
    auto* c = a->make_child<Probe>("C", &j);
    // Switched on in the order B, C, A, so the expected A, C, B can only come from the nodes'
    // places in the tree.
    b->set_process(true);
    c->set_process(true);
    a->set_process(true);
    j.clear();
    step_frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"process A", "process C", "process B"}));

    // Moving B first changes the order.
    root()->move_child(b, 0);
    j.clear();
    step_frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"process B", "process A", "process C"}));

    // Paused: only ALWAYS and WHEN_PAUSED run; children inherit.
    a->set_process_mode(ProcessMode::ALWAYS);
    // C has no mode of its own and takes ALWAYS from A, so it runs in the pause while B does not.
    b->set_process_mode(ProcessMode::PAUSABLE);
    tree().set_pause(true);
    j.clear();
    step_frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"process A", "process C"}));
    // A node's own mode wins over its parent's: C stays still although A is ALWAYS. B now runs,
    // and comes first because it was moved to index 0.
    c->set_process_mode(ProcessMode::DISABLED);
    b->set_process_mode(ProcessMode::WHEN_PAUSED);
    j.clear();
    step_frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"process B", "process A"}));
}

TEST_F(SceneTreeTest, GroupsInTreeOrder) {
    Node* a = root()->make_child<Node>("A");
    Node* b = root()->make_child<Node>("B");
    Node* a1 = a->make_child<Node>("A1");
    // Joined in the order B, A1, A, but listed in tree order.
    b->add_to_group("agents");
    a1->add_to_group("agents");
    a->add_to_group("agents");
    EXPECT_EQ(tree().group_nodes("agents"), (std::vector<Node*>{a, a1, b}));
    int calls = 0;
    tree().call_group("agents", [&](Node* n) {
        ++calls;
        // The calls go A, A1, B, so B has left before its turn and the count is 2, not 3.
        if (n == a) b->remove_from_group("agents");  // leaves during the call: skipped
    });
    EXPECT_EQ(calls, 2);
    a1->queue_free();
    step_frames(1);
    EXPECT_EQ(tree().group_nodes("agents"), (std::vector<Node*>{a}));
}

TEST_F(SceneTreeTest, DeferredCallsAndFreesRunAtFrameEnd) {
    auto& j = journal;
    auto* hook = root()->make_child<Hook>("Hook");
    Node* victim = root()->make_child<Probe>("Victim", &j);
    // Tells whether the node still exists without touching it, which a plain pointer could not do
    // after the free.
    WeakRef<Node> victim_ref(victim);
    bool deferred_ran = false, bound_ran = false;
    hook->on_process = [&] {
        hook->on_process = nullptr;
        // Only queues the node. The frame then goes on through the deferred calls and reaches the
        // frees last, so both callbacks below still find the victim alive.
        victim->queue_free();
        victim->call_deferred([&] { bound_ran = true; });  // the victim is gone by then? no: frees come after
        tree().call_deferred([&] {
            deferred_ran = true;
            EXPECT_TRUE(victim_ref.valid());  // still alive during the deferred phase
        });
        EXPECT_TRUE(victim_ref.valid());
    };
    step_frames(1);
    EXPECT_TRUE(deferred_ran);
    EXPECT_TRUE(bound_ran);
    EXPECT_FALSE(victim_ref.valid());
    EXPECT_EQ(j.back(), "exit Victim");
}

TEST_F(SceneTreeTest, QueuedNodeDestroyedWithItsParentBeforeFrameEnd) {
    // In the tree and outside it: the parent goes first, taking the queued child with it.
    Node* parent = root()->make_child<Node>("Parent");
    Node* child = parent->make_child<Node>("Child");
    // The child is now queued, and destroying its parent also destroys it. Its place in the queue
    // has to go too, or the step at the end would free it a second time.
    child->queue_free();
    std::unique_ptr<Node> owned = root()->remove_child(parent);
    owned.reset();
    auto loose = std::make_unique<Node>("Loose");
    // Queued without being in any tree, so the same must hold for a node that never entered one.
    loose->make_child<Node>("LooseChild")->queue_free();
    loose.reset();
    step_frames(1);
    EXPECT_EQ(root()->child_count(), 0);
}

TEST_F(SceneTreeTest, ChangeSceneInsideProcessTakesEffectAtFrameEnd) {
    auto& j = journal;
    tree().set_current_scene(std::make_unique<Probe>("Old", &j));
    auto* hook = root()->make_child<Hook>("Hook");
    hook->set_process_mode(ProcessMode::ALWAYS);
    hook->on_process = [&] {
        hook->on_process = nullptr;
        // Takes a function that builds the scene, not a finished node. It is called at the frame's
        // end, and Old leaves before New enters, so the two are never in the tree together.
        tree().change_scene([&] { return std::make_unique<Probe>("New", &j); });
        EXPECT_EQ(tree().current_scene()->name(), "Old");
    };
    j.clear();
    step_frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"exit Old", "enter New", "ready New"}));
    EXPECT_EQ(tree().current_scene()->name(), "New");
    EXPECT_EQ(root()->get_node("Old"), nullptr);
}

TEST_F(SceneTreeTest, QuitTearsDownEveryNodeWithExitTree) {
    auto& j = journal;
    auto* first = root()->make_child<Probe>("Service", &j);
    first->make_child<Probe>("Child", &j);
    root()->make_child<Probe>("Scene", &j);
    j.clear();
    // Only asks for the end; the teardown comes when the frame is stepped. Children go last to
    // first and before their parent, so "Service", added first, is still there while "Scene"
    // exits.
    tree().quit(3);
    step_frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"exit Scene", "exit Child", "exit Service"}));
    EXPECT_EQ(root()->child_count(), 0);
    EXPECT_EQ(tree().exit_code(), 3);
}

TEST_F(SceneTreeTest, NodeAddedHookAndReparent) {
    std::vector<std::string> added;
    tree().node_added.connect([&](Node* n) { added.push_back(n->name()); });
    Node* a = root()->make_child<Node>("A");
    Node* b = root()->make_child<Node>("B");
    Node* c = a->make_child<Node>("C");
    c->add_to_group("g");
    // Takes the node out and puts it in again, so node_added reports C twice. It keeps its group
    // and is listed there once.
    c->reparent(b);
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(added, (std::vector<std::string>{"A", "B", "C", "C"}));
    EXPECT_EQ(tree().group_nodes("g").size(), 1u);
}

TEST_F(SceneTreeTest, DeepTreeOrderNeedsNoRecursionLimit) {
    Node* n = root();
    // The names can all be "N" because each node is an only child. At 2000 levels, a walk that
    // recursed once per level would use a deep call stack.
    for (int i = 0; i < 2000; ++i) n = n->make_child<Node>("N");
    n->add_to_group("leaf");
    EXPECT_EQ(tree().first_node_in_group("leaf"), n);
}

namespace jv {
namespace {

TEST(SceneTreeReloadTest, ReloadBuildsTheSceneAnewAtTheFramesEndAndWithoutAFactoryOnlyLogs) {
    LogCapture log;
    SceneTree tree;
    tree.set_current_scene(std::make_unique<Node>("First"));
    // The scene was handed over ready-made and no factory is set, so there is nothing to build
    // from: the call logs that and "First" stays.
    tree.reload_current_scene();
    tree.step(0.016);
    EXPECT_EQ(tree.current_scene()->name(), "First");
    EXPECT_TRUE(log.contains("no scene factory"));
    int built = 0;
    // The counter in the name shows how often the factory ran, so each reload must build exactly
    // one new scene.
    tree.set_scene_factory([&built] { return std::make_unique<Node>("Built" + std::to_string(++built)); });
    WeakRef<Node> first(tree.current_scene());
    tree.reload_current_scene();
    EXPECT_EQ(tree.current_scene()->name(), "First") << "not before the frame's end";
    tree.step(0.016);
    // The old scene is destroyed, not merely taken out of the tree.
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(tree.current_scene()->name(), "Built1");
    tree.reload_current_scene();
    tree.step(0.016);
    EXPECT_EQ(tree.current_scene()->name(), "Built2");
}

}  // namespace
}  // namespace jv
