/*
 * Builds the surroundings of a test in layers: a temp folder, then the user folder and log capture
 * on top of it, then a scene tree. Each TearDown undoes its own layer before calling the one
 * below, so a layer still has what it rests on while it goes. The stepping helpers drive the tree
 * by hand with chosen frame times.
 */
#include "tests/support/test_env.hpp"

#include <cstdlib>
#include <filesystem>

#include "engine/io/paths.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "jorvane_test_XXXXXX").string();
    // mkdtemp fills in the X's in the buffer it is given. When it fails the path stays empty, and
    // the destructor then removes nothing.
    if (char* made = mkdtemp(tmpl.data())) _path = made;
}

TempDir::~TempDir() {
    if (_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

void JorvaneTest::SetUp() {
    logging::set_console(false, true);
    _user = std::make_unique<TempDir>();
    Paths::set_user_dir_override(_user->path());
    _log = std::make_unique<LogCapture>();
    // The play screen's tests drive its clock and panels themselves: the lessons' first part would
    // hold the one and lock the other. The lessons' own tests let them start.
    Tutorial::lessons_off_for_run = true;
}

void JorvaneTest::TearDown() {
    Tutorial::lessons_off_for_run = false;
    // The capture ends before the folder override is lifted and the folder is deleted.
    _log.reset();
    Paths::set_user_dir_override("");
    _user.reset();
}

void HeadlessTreeTest::SetUp() {
    JorvaneTest::SetUp();
    _tree = std::make_unique<SceneTree>();
}

void HeadlessTreeTest::TearDown() {
    // The nodes are destroyed while the user folder and the log capture still stand.
    _tree.reset();
    JorvaneTest::TearDown();
}

void HeadlessTreeTest::step_frames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) _tree->step(dt);
}

void HeadlessTreeTest::step_seconds(double seconds, double dt) {
    double left = seconds;
    // 0.1 s in steps of 0.04 runs frames of 0.04, 0.04 and 0.02. The tolerance keeps a rounding
    // remainder from adding one more frame of almost no length.
    while (left > 1e-12) {
        double d = left < dt ? left : dt;
        _tree->step(d);
        left -= d;
    }
}

void mutate_text(std::string& text, std::mt19937& rng, std::string_view specials) {
    const int edits = 1 + int(rng() % 4);
    // An edit can empty the text, for example a cut at 0, and the modulo below needs a size above
    // 0. `specials` must hold at least one byte for the same reason.
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = rng() % text.size();
        switch (rng() % 5) {
            case 0: text[at] = char(rng()); break;
            case 1: text[at] = specials[rng() % specials.size()]; break;
            case 2: text.insert(at, 1, specials[rng() % specials.size()]); break;
            // The count is clamped at the end of the text: erasing 8 from offset 4 of "abcdef"
            // leaves "abcd".
            case 3: text.erase(at, 1 + rng() % 8); break;
            default: text.resize(at); break;
        }
    }
}

std::string JorvaneTest::log_problems() const {
    std::string out;
    for (const LogCapture::Line& l : _log->lines())
        if (l.level != LogLevel::INFO) out += l.text + "\n";
    return out;
}

}  // namespace jv::test
