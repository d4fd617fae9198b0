#pragma once
// A headless tree that takes input as the game does: Input starts clean and is attached to the
// tree, so events posted with Input::post are dispatched in the frame's input step, and
// Input::dispatch(tree(), event) runs one at once. The input tests and the interface kit's tests
// share it.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "support/test_env.hpp"

namespace jv::test {

class InputTreeTest : public HeadlessTreeTest {
protected:
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        Input::reset();
        Input::attach(tree());
    }
    void TearDown() override {
        // Hooks a test set may point at its own locals: cleared before the tree goes, and whatever
        // the tree's teardown leaves behind after it.
        Input::reset();
        HeadlessTreeTest::TearDown();
        Input::reset();
    }
};

}  // namespace jv::test
