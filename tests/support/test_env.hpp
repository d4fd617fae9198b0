#pragma once
// Test support: a fresh temp user folder per test, log capture, and a headless scene tree.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"

namespace jv::test {

// A folder under the system's temp folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Base fixture: every test gets its own empty user folder and a log capture.
class JorvaneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& user_dir() const { return _user->path(); }
    LogCapture& log() { return *_log; }
    // Every warning and error line logged so far, one a line ("" when there is none).
    std::string log_problems() const;

private:
    std::unique_ptr<TempDir> _user;
    std::unique_ptr<LogCapture> _log;
};

// A scene tree driven by fixed steps, with no window, audio or renderer.
class HeadlessTreeTest : public JorvaneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    SceneTree& tree() { return *_tree; }
    Node* root() { return _tree->root(); }
    // Runs `frames` frames of `dt` real seconds each.
    void step_frames(int frames, double dt = 1.0 / 60.0);
    // Runs frames of `dt` until `seconds` have passed (the last frame may be shorter).
    void step_seconds(double seconds, double dt = 1.0 / 60.0);

private:
    std::unique_ptr<SceneTree> _tree;
};

// Damages `text` with one to four random edits (a random byte, a byte from `specials` written or
// inserted, a few bytes erased, or the rest cut off), for tests that readers refuse or read
// broken files without crashing.
void mutate_text(std::string& text, std::mt19937& rng, std::string_view specials);

}  // namespace jv::test
