// The lessons' guide figure (pictures, typing, blinking), what the overlay points at (highlight
// keys, the ring's target, rings above cards, screen parts and the shade), and where box and figure
// stand (the bottom line, the dock, touch screens, the player's drag, narrow screens).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/io/paths.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/input/input_event_mouse_motion.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "tests/support/world_env.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/palette.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "ui/windows/manage_windows.hpp"

namespace jv::test {
namespace {

namespace fs = std::filesystem;
using Mode = Tutorial::Mode;
using Drawing = Tutorial::Drawing;

// Path stem only: the tests append a pose suffix such as _talk or _blink and then .png, so the
// plain pose is this stem plus .png.
constexpr const char* CALM = "assets/ui/characters/luang_ta_calm";
// 98 characters, which take 2.45 s to type at 40 characters a second.
const String LONG_EN =
    "Welcome to the temple grounds, my child. Sit a while, and I will tell you how the monks live here.";
// Three copies and two spaces make 296 characters, or 7.4 s of typing. The blink test is still
// typing at 3.2 s, where a single copy would have ended. It is built from LONG_EN, so it has to
// stay below it.
const String LONGER_EN = LONG_EN + " " + LONG_EN + " " + LONG_EN;

// Builds one tutorial line with the same text in Thai and English, so the locale does not change
// what a test sees. A non-empty goal also brings a task text; an empty one leaves both keys out,
// which is how a line without a goal is made.
Dictionary said(const String& en, const String& goal = {}) {
    Dictionary l{{"th", en}, {"en", en}};
    if (!goal.empty()) {
        l.set("goal", goal);
        l.set("task_en", "do it");
    }
    return l;
}

// Reaches into the overlay's underscore members to set up states directly, such as the highlight
// key or the blink wait, instead of playing through real lessons.
class TutorialFigureTest : public WorldTest {
protected:
    // Order matters: the world has to be started before Input and the viewport are tied to its
    // tree. The 1280x720 size is what the placement and shade numbers in the tests are worked out
    // from.
    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        start_world();
        Input::attach(tree());
        _view = std::make_unique<Viewport>(tree(), nullptr, Vec2i{1280, 720});
        // A deep copy, because tests change nested dictionaries such as speakers in the live data;
        // a shallow copy would share those changes and restore nothing.
        _saved_data = data()->tutorial.duplicate(true);
        TranslationServer::set_locale("en");
        // The automatic start passes the steps over: the tests say their own lines.
        ASSERT_TRUE(GameSettings::set_value(GameSettings::LESSONS, false));
    }
    // Undoes the process-wide state a test may have changed: tutorial data, screen, command line
    // and touch mode. Data and viewport go first, while the world they belong to is still up;
    // Input is reset after the base class has taken the world down.
    void TearDown() override {
        data()->tutorial = _saved_data;
        _view.reset();
        Screen::reset();
        OS::set_cmdline({}, {});
        Touch::reset();
        WorldTest::TearDown();
        Input::reset();
    }
    // Turns the run into a phone with a 2340x1080 screen. Tests call it before make(), so that the
    // overlay and HUD are built in phone mode.
    void phone() {
        OS::set_cmdline({"--mobile"}, {"--mobile"});
        Screen::set_screen({2340, 1080}, 400);
        Screen::set_window_size({2340, 1080});
    }
    // The overlay under a stand-in play screen (or the real one).
    Tutorial* make(bool real_hud = false) {
        // Reuses a HUD and a Tutorial that already exist, so real_hud counts only when there is no
        // HUD yet. A test that wants a fresh overlay must free the HUD and step a frame first.
        Node* hud = world()->get_node("HUD");
        if (!hud) hud = world()->add_child(real_hud ? std::unique_ptr<Node>(std::make_unique<HUD>())
                                                    : std::make_unique<Node>("HUD"));
        // Looked up before adding, so a HUD that already holds a Tutorial does not get a second
        // one.
        Tutorial* t = dynamic_cast<Tutorial*>(hud->get_node("Tutorial"));
        if (!t) t = hud->add_child(std::make_unique<Tutorial>());
        step_frames(1);
        return t;
    }
    // Says a single line outside the normal lesson flow. A non-empty _lesson is what makes the
    // overlay report locked(), so it is set before the line starts; passing false clears what an
    // earlier call left.
    void say(Tutorial* t, const Dictionary& l, bool lesson = false, Mode mode = Mode::LINES) {
        t->_lesson = lesson ? Dictionary{{"id", "test"}} : Dictionary();
        t->say_lines(Array{l}, mode);
    }
    // A control on its own screen layer.
    Control* control(const String& name, Rect2 rect, int layer = 1) {
        // Each control gets a CanvasLayer of its own, so a test can choose which one lies above
        // another. The name matters as well, since highlight keys and shown parts are resolved
        // through control names.
        auto* l = world()->add_child(std::make_unique<CanvasLayer>("Layer_" + name, layer));
        auto* c = l->make_child<Control>(name);
        c->set_position(rect.position);
        c->set_size(rect.size);
        return c;
    }
    // Like control(), but a real Button on a layer the caller must choose, since the ring tests
    // depend on how high a card lies. The caller adds the request_type meta where the button
    // stands for an answer.
    Button* card_button(const String& name, Rect2 rect, int layer) {
        auto* l = world()->add_child(std::make_unique<CanvasLayer>("Card_layer_" + name, layer));
        auto* b = l->make_child<Button>(name, "answer");
        b->set_position(rect.position);
        b->set_size(rect.size);
        return b;
    }
    // The outlines one of the overlay's drawings makes now.
    static std::vector<Rect2> outlines(Tutorial* t, Drawing what) {
        // Calls the drawing routine on a bare canvas and reads back its commands, so rings are
        // checked as rectangles and not as pixels. Order is kept: tests compare whole lists and
        // also look at the last entry.
        Canvas canvas;
        t->_draw(what, canvas, what == Drawing::RINGS_TOP ? *t->highlight_top : *t->highlight);
        std::vector<Rect2> out;
        for (const CanvasCommand& c : canvas.commands())
            if (c.kind == CanvasCommandKind::RECT_OUTLINE) out.push_back(c.rect);
        return out;
    }
    // Counts log lines that contain the text, not occurrences within a line, so a result of 1
    // means a message was logged once.
    size_t logged(const std::string& needle) {
        size_t n = 0;
        for (const auto& l : log().lines())
            if (l.text.find(needle) != std::string::npos) ++n;
        return n;
    }
    // The button mask describes the state after the event: the left bit on a press, zero on a
    // release. The event goes through Input::dispatch, so it takes the same route through the tree
    // as other input.
    void press(Vec2 at, bool pressed, bool twice = false) {
        auto e = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, pressed, at, twice);
        e->button_mask = pressed ? mouse_button_bit(MouseButton::LEFT) : 0;
        Input::dispatch(tree(), e);
    }
    // The first argument is where the pointer ends up, the second how far it came. The mask keeps
    // the left button held, which makes the motion a drag.
    void move(Vec2 at, Vec2 by) {
        Input::dispatch(tree(), std::make_shared<InputEventMouseMotion>(at, by, mouse_button_bit(MouseButton::LEFT)));
    }
    // Measured in the parent's coordinates, so it compares directly with screen heights only for
    // controls placed straight on the overlay's root.
    static float bottom(const Control* c) { return c->position().y + c->size().y; }

    std::unique_ptr<Viewport> _view;
    Dictionary _saved_data;
};

// ---- the figure -------------------------------------------------------------------------------

TEST_F(TutorialFigureTest, TutorialFigureTalkFramesCycleThenTheBlinkComesAfterTheTyping) {
    Tutorial* t = make();
    say(t, said(LONGER_EN));
    EXPECT_TRUE(t->figure->is_visible());
    EXPECT_EQ(t->figure->size(), Tutorial::FIGURE_SIZE);
    EXPECT_EQ(t->figure_path(), String(CALM) + ".png") << "no time has passed: the plain pose";
    // Whole talk-frame periods (0.09 s) since the line began choose the frame.
    struct Frame {
        // The suffix follows floor(time / 0.09): 0.05 s gives 0 (plain), 0.10 and 0.15 give 1
        // (_talk), 0.20 gives 2 (_talk2), 0.30 gives 3 (_talk again) and 0.40 gives 4, back to
        // plain. The cycle is therefore four periods long with _talk in it twice.
        double step;
        const char* suffix;
    } frames[] = {{0.05, ""}, {0.05, "_talk"}, {0.05, "_talk"}, {0.05, "_talk2"}, {0.1, "_talk"}, {0.1, ""}};
    double at = 0.0;
    for (const Frame& f : frames) {
        step_frames(1, f.step);
        at += f.step;
        SCOPED_TRACE(at);
        EXPECT_EQ(t->figure_path(), String(CALM) + f.suffix + ".png");
        ASSERT_NE(t->figure_picture(), nullptr);
    }
    // At 0.4 s this is 16 characters. The tiny addend keeps a sum of steps that lands just under a
    // whole number from being floored to 15.
    EXPECT_EQ(t->line->visible_characters(), int(std::floor(at * 40.0 + 1e-9))) << "40 characters a second";
    // A blink falling due while the line types waits for its end.
    step_seconds(2.8, 0.05);
    ASSERT_TRUE(t->typing());
    EXPECT_FALSE(t->blinking());
    t->advance();
    EXPECT_FALSE(t->typing()) << "Advance shows the whole line";
    // -1 stands for no limit on the visible characters, not for none shown.
    EXPECT_EQ(t->line->visible_characters(), -1);
    step_frames(1, 0.02);
    EXPECT_TRUE(t->blinking());
    EXPECT_EQ(t->figure_path(), String(CALM) + "_blink.png");
    // The wait for the next blink is drawn as this one starts, so it can be checked against the
    // 2.5 to 4.5 s range while the eyes are still closed.
    EXPECT_GE(t->_blink_wait, 2.5);
    EXPECT_LE(t->_blink_wait, 4.5);
    step_frames(1, 0.15);
    EXPECT_FALSE(t->blinking()) << "a blink lasts 0.14 s";
    EXPECT_EQ(t->figure_path(), String(CALM) + ".png");
    // Setting the speaker or pose ends a running blink.
    t->_blink_wait = 0.0;
    // With the wait forced to zero, the next frame starts a blink whatever random wait was drawn
    // before.
    step_frames(1, 0.01);
    ASSERT_TRUE(t->blinking());
    t->_set_figure("luang_ta", "happy");
    EXPECT_FALSE(t->blinking());
    EXPECT_EQ(t->figure_path(), "assets/ui/characters/luang_ta_happy.png");
}

TEST_F(TutorialFigureTest, TutorialFigureTypesThaiByCharactersAndAPoseWithoutTalkFramesShowsPlain) {
    // A plain file at the path, outside the packaged files, with no talk or blink frames.
    const fs::path before = fs::current_path();
    // The art path is relative, so moving the working directory to the user folder lets the copied
    // file be found there. The source is resolved through Paths after the move and must not depend
    // on the working directory.
    fs::current_path(user_dir());
    fs::create_directories("assets/guide_test");
    fs::copy_file(fs::path(Paths::data_path(String(CALM) + ".png")), "assets/guide_test/guide_calm.png");
    // Writes into the live tutorial data, which TearDown later replaces with the saved copy. The
    // art value is a stem as well: the pose name and .png are added to it.
    data()->tutorial.get_dict("speakers").set("guide", Dictionary{{"art", "assets/guide_test/guide_"}, {"name_en", "Guide"}});
    Tutorial* t = make();
    Dictionary l = said("สวัสดีครับ");
    // No pose is given, and the figure path checked below shows that calm is then used.
    l.set("who", "guide");
    say(t, l);
    EXPECT_EQ(t->speaker->text(), "Guide");
    step_frames(1, 0.1);
    // 0.1 s at 40 characters a second gives 4, counted in code points: the ten characters take
    // three bytes each in UTF-8.
    EXPECT_EQ(t->line->visible_characters(), 4);
    EXPECT_TRUE(t->typing()) << "ten Thai characters, not thirty bytes";
    ASSERT_NE(t->figure_picture(), nullptr);
    // At 0.1 s the cycle asks for the _talk frame. That file does not exist here, so the plain
    // pose stays and the figure does not vanish.
    EXPECT_EQ(t->figure_path(), "assets/guide_test/guide_calm.png") << "talking without talk frames";
    // Every path is looked up once, misses included.
    const size_t kept = t->_pictures.size();
    // Three of the four entries are misses. Keeping them in the map is what stops the overlay from
    // going to the disk again for files that are not there.
    EXPECT_EQ(kept, 4u) << "the plain pose, two talk frames and the blink";
    const uint64_t loads = TextureCache::disk_loads();
    // Saying the same line again runs typing and talk frames once more; neither the map nor the
    // disk counter may move.
    say(t, l);
    step_frames(3, 0.1);
    EXPECT_EQ(t->_pictures.size(), kept);
    EXPECT_EQ(TextureCache::disk_loads(), loads);
    // The working directory belongs to the whole process, so it is put back for whatever runs
    // next.
    fs::current_path(before);
}

TEST_F(TutorialFigureTest, TutorialFigureBadTimingSettingsFallBackToTheDefaultsLoggedOnce) {
    // Each row changes one setting and lists all three effective timings, so a bad value in one
    // key is also shown to leave the other two alone.
    struct Case {
        const char* what;
        const char* key;
        Variant value;
        double talk, cps;
        std::pair<double, double> every;
    } cases[] = {
        {"talk frames of 0 s", "talk_frame_seconds", 0.0, 0.09, 40, {2.5, 4.5}},
        {"talk frames below 0", "talk_frame_seconds", -1.0, 0.09, 40, {2.5, 4.5}},
        {"talk frames as text", "talk_frame_seconds", "fast", 0.09, 40, {2.5, 4.5}},
        {"no characters a second", "chars_per_second", 0, 0.09, 40, {2.5, 4.5}},
        {"typing backwards", "chars_per_second", -20, 0.09, 40, {2.5, 4.5}},
        {"a blink range the wrong way round", "blink_every_seconds", Array{5.0, 1.0}, 0.09, 40, {2.5, 4.5}},
        {"one number", "blink_every_seconds", Array{3.0}, 0.09, 40, {2.5, 4.5}},
        {"not a list", "blink_every_seconds", 3.0, 0.09, 40, {2.5, 4.5}},
        {"good values are kept", "talk_frame_seconds", 0.2, 0.2, 40, {2.5, 4.5}},
        {"an even range is kept", "blink_every_seconds", Array{2.0, 2.0}, 0.09, 40, {2.0, 2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the saved settings and not the live ones, so the previous row's value does
        // not carry over.
        Dictionary settings = _saved_data.get_dict("settings").duplicate(true);
        settings.set(c.key, c.value);
        data()->tutorial.set("settings", settings);
        // The overlay must be built anew to pick up the changed settings. queue_free takes effect
        // during the following frame, and only then does make() find no HUD and create both nodes
        // again.
        if (Node* hud = world()->get_node("HUD")) hud->queue_free();
        step_frames(1);
        Tutorial* t = make();
        EXPECT_DOUBLE_EQ(t->talk_frame_seconds(), c.talk);
        EXPECT_DOUBLE_EQ(t->chars_per_second(), c.cps);
        EXPECT_EQ(t->blink_every(), c.every);
        // The line types and talks: nothing stands still, no frame is out of the cycle.
        say(t, said(LONG_EN));
        step_frames(1, 0.2);
        // 0.2 s times 40 is 8 characters. In the same time the default 0.09 s frame has passed two
        // whole periods, giving _talk2, while the 0.2 s frame has passed one, giving _talk.
        EXPECT_EQ(t->line->visible_characters(), 8);
        EXPECT_EQ(t->figure_path(), String(CALM) + (c.talk == 0.2 ? "_talk" : "_talk2") + ".png");
    }
    // Three rows give this key a bad value, each with a new overlay, yet one line is logged. The
    // warning is therefore remembered per key beyond the life of a single overlay.
    EXPECT_EQ(logged("\"talk_frame_seconds\""), 1u);
    EXPECT_EQ(logged("\"chars_per_second\""), 1u);
    EXPECT_EQ(logged("\"blink_every_seconds\""), 1u);
}

// Speaker id, art stem and pose are joined into a file path, so each of them is tried with parts
// that would lead elsewhere. A refused line still runs, only without a picture.
TEST_F(TutorialFigureTest, TutorialFigureSpeakerAndPoseMakeNoPathOutOfTheArt) {
    Dictionary speakers = data()->tutorial.get_dict("speakers");
    speakers.set("outside", Dictionary{{"art", "/usr/share/pixmaps/x_"}, {"name_en", "Outside"}});
    // This path leads back to the real art folder, so a picture would be found if the step back
    // were merely resolved. It has to be refused for its form.
    speakers.set("climbing", Dictionary{{"art", "assets/../assets/ui/characters/luang_ta_"}});
    // Ends in a slash, so the pose alone supplies the file name. The pose used with it below would
    // reach an existing picture, which makes the name check the thing under test.
    speakers.set("folder", Dictionary{{"art", "assets/ui/characters/"}});
    data()->tutorial.set("speakers", speakers);
    Tutorial* t = make();
    struct Case {
        const char* what;
        const char* who;
        const char* pose;
        bool picture;
    } cases[] = {
        {"the packaged speaker", "luang_ta", "happy", true},
        {"a pose climbing out of the folder", "folder", "../characters/luang_ta_happy", false},
        {"a speaker id with a path in it", "../../x", "calm", false},
        {"art outside the art folder", "outside", "calm", false},
        {"art with a step back", "climbing", "calm", false},
        {"no such speaker", "nobody", "calm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A saved remark said again in the replay menu carries its own speaker and pose.
        Dictionary l = said("hello there");
        l.set("who", c.who);
        l.set("pose", c.pose);
        say(t, l, false, Mode::REPLAY);
        step_frames(1, 0.1);
        EXPECT_EQ(t->figure_picture() != nullptr, c.picture);
        EXPECT_EQ(t->figure_path().empty(), !c.picture);
        // Said a second time so that the counts below show a refusal being logged once and not at
        // every use.
        say(t, l, false, Mode::REPLAY);
    }
    // The two are the pose with a path in it and the speaker id with a path in it. The outside and
    // climbing art stems make up the other pair, and the unknown speaker adds to neither count.
    EXPECT_EQ(logged("is not a plain name"), 2u) << "once each";
    EXPECT_EQ(logged("outside assets/"), 2u);
}

TEST_F(TutorialFigureTest, TutorialFigureEnterAdvancesOnAPlainPressWhileTheBoxShows) {
    Tutorial* t = make();
    KeyModifiers alt;
    alt.alt = true;
    struct Case {
        const char* what;
        // The constructor takes key, pressed, repeat and modifiers in that order, so the rows
        // differ from a plain Enter press in one respect each.
        InputEventKey key;
        bool minimized;
        bool advances;
    } cases[] = {
        {"Enter", InputEventKey(Key::ENTER, true), false, true},
        {"keypad Enter", InputEventKey(Key::KP_ENTER, true), false, true},
        {"a held key's repeat", InputEventKey(Key::ENTER, true, true), false, false},
        {"with Alt", InputEventKey(Key::ENTER, true, false, alt), false, false},
        {"the release", InputEventKey(Key::ENTER, false), false, false},
        {"another key", InputEventKey(Key::SPACE, true), false, false},
        {"the box minimized", InputEventKey(Key::ENTER, true), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two lines are queued so that moving on is visible as the text changing to the second
        // one. The first advance() only finishes the typing; without it Enter would be spent on
        // that.
        t->say_lines(Array{said("one"), said("two")}, Mode::LINES);
        t->advance();
        ASSERT_FALSE(t->typing());
        if (c.minimized) t->tutorial_button();
        // Calls the handler directly, so the result does not depend on focus or on another control
        // taking the key first.
        t->unhandled_input(c.key);
        EXPECT_EQ(t->line->text(), c.advances ? "two" : "one");
        t->close_extra();
    }
}

// ---- highlight --------------------------------------------------------------------------------

TEST_F(TutorialFigureTest, TutorialHighlightKeysNameTheirControls) {
    Tutorial* t = make();
    const char* names[] = {"SpeedBox", "CalendarPanel", "GoalPanel", "ProjectPanel", "Zone_sanghawas", "Tool_road",
                           "Manage_monks"};
    // All the controls exist together, so a key has to pick its own one and not just the only one
    // there.
    for (const char* name : names) control(name, {10, 10, 20, 20});
    struct Case {
        const char* key;
        const char* control;
    } cases[] = {{"speed", "SpeedBox"},
                 {"calendar", "CalendarPanel"},
                 {"era_goals", "GoalPanel"},
                 {"build_queue", "ProjectPanel"},
                 {"zone:sanghawas", "Zone_sanghawas"},
                 {"tool:road", "Tool_road"},
                 {"manage:monks", "Manage_monks"},
                 {"tool:gate", nullptr},
                 {"zone:", nullptr},
                 {"speedy", nullptr},
                 {"", nullptr}};
    // The last four keys must find nothing: a tool with no control, a prefix with no name after
    // it, a word that merely begins with a known key, and an empty key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        t->_highlight = c.key;
        const Control* found = t->highlight_target();
        EXPECT_EQ(found ? found->name() : String(), c.control ? String(c.control) : String());
    }
}

// Says which single control gets the ring. Without a lock it is the highlight target; locked with
// no goal it is Next; locked with a goal it is chosen from the visible open targets, with card
// buttons on higher layers going before the rest.
TEST_F(TutorialFigureTest, TutorialHighlightTheRingTargetByLockAndGoal) {
    Tutorial* t = make();
    Control* tool = control("Tool_road", {100, 600, 40, 40});
    Control* menu = control("MenuButton", {0, 0, 30, 30});
    Button* low_card = card_button("Card_kuti", {500, 300, 120, 60}, 11);
    Button* answer = card_button("Option_temple", {500, 400, 120, 30}, 12);
    answer->set_meta("request_type", "transfer");
    Control* other = control("SomePanel", {300, 300, 50, 50});
    // The last target is not simply the one added last: MenuButton is added after SomePanel in its
    // row, and SomePanel is still the one expected.
    struct Case {
        const char* what;
        bool lesson;
        const char* goal;
        std::vector<Control*> targets;
        std::vector<Control*> hidden;
        Control* expected;  // nullptr: none; the Next button given as `t->next_button` below
        bool next;
    } cases[] = {
        {"not locked: the highlight target", false, "", {}, {}, tool, false},
        {"locked, no goal: the Next button", true, "", {}, {}, nullptr, true},
        {"a card and an answer: the higher layer", true, "upgraded", {other, low_card, answer, tool}, {}, answer, false},
        {"equal layers: the later one", true, "upgraded", {answer, low_card}, {answer}, low_card, false},
        {"no card: the highlight when open", true, "upgraded", {tool, other}, {}, tool, false},
        {"highlight not open: the last target", true, "upgraded", {other, menu}, {}, other, false},
        {"all gone or hidden: none", true, "upgraded", {other}, {other}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shows everything before hiding the row's own list, since the controls are shared and
        // would otherwise stay hidden from an earlier row.
        for (Control* x : {tool, menu, (Control*)low_card, (Control*)answer, other}) x->set_visible(true);
        for (Control* x : c.hidden) x->set_visible(false);
        Dictionary l = said("Answer the request", c.goal);
        l.set("highlight", "tool:road");
        say(t, l, c.lesson);
        t->_highlight = "tool:road";
        // Open targets are added by hand here, in the row's order, in place of the cards and
        // panels a real goal would open.
        for (Control* x : c.targets) t->_add_open_target(x);
        EXPECT_EQ(t->locked(), c.lesson);
        EXPECT_EQ(t->ring_target(), c.next ? t->next_button : c.expected);
        t->close_extra();
    }
}

TEST_F(TutorialFigureTest, TutorialHighlightRingsAboveCardsAndAroundNextWheneverPassable) {
    Tutorial* t = make();
    step_frames(1);
    // A card's answer on layers 11 and 12, a dialog on another layer 10: ringed on the top layer.
    for (int layer : {11, 12, 10}) {
        SCOPED_TRACE(layer);
        Button* answer = card_button("Option_" + std::to_string(layer), {500, 400, 120, 30}, layer);
        answer->set_meta("request_type", "transfer");
        say(t, said("Take the transfer", "request_answered"), true);
        t->_add_open_target(answer);
        step_frames(1);
        ASSERT_EQ(t->ring_target(), answer);
        // The button's 500,400 120x30 grown by 2 on each side becomes 498,398 124x34.
        EXPECT_EQ(outlines(t, Drawing::RINGS_TOP), std::vector<Rect2>{Rect2(498, 398, 124, 34)});
        EXPECT_TRUE(outlines(t, Drawing::RINGS).empty()) << "no goal is passable yet: Next carries none";
        // Frees the layer along with its button. The frame stepped below completes that, so the
        // next round starts without an old answer.
        answer->parent()->queue_free();
        t->close_extra();
        step_frames(1);
    }
    // A passable line: the highlight target and the Next button, both on the overlay's layer.
    Control* tool = control("Tool_road", {100, 600, 40, 40});
    Dictionary l = said("This is the road tool");
    l.set("highlight", "tool:road");
    say(t, l);
    t->_highlight = "tool:road";
    step_frames(1);
    ASSERT_TRUE(t->next_ringed());
    const Rect2 next = t->next_button->global_rect().grow(2);
    // The order is part of the check: the highlight target is outlined first and Next after it.
    EXPECT_EQ(outlines(t, Drawing::RINGS), (std::vector<Rect2>{tool->global_rect().grow(2), next}));
    EXPECT_TRUE(outlines(t, Drawing::RINGS_TOP).empty());
    // Locked with no goal: Next is the ring target itself, ringed once.
    say(t, said("Listen"), true);
    step_frames(1);
    EXPECT_EQ(t->ring_target(), t->next_button);
    EXPECT_EQ(outlines(t, Drawing::RINGS), std::vector<Rect2>{t->next_button->global_rect().grow(2)});
    // A goal waited for: Next is not ringed; minimized: nothing is.
    say(t, said("Build it", "upgraded"), true);
    // Asked without stepping a frame, so the answer has to come from the line's state and not from
    // what was last drawn.
    EXPECT_FALSE(t->next_ringed());
    say(t, said("Rest"));
    t->tutorial_button();
    EXPECT_TRUE(t->minimized);
    EXPECT_FALSE(t->next_ringed());
    EXPECT_TRUE(outlines(t, Drawing::RINGS).empty());
}

TEST_F(TutorialFigureTest, TutorialHighlightThePulseStartsAgainWithEachKey) {
    Tutorial* t = make();
    control("SpeedBox", {10, 10, 80, 20});
    Dictionary l = said("The speed");
    say(t, l);
    t->_highlight = "speed";
    // Ten steps of 0.05 s bring the pulse to 0.5 s, where the ring's alpha is 0.7 + 0.3 *
    // sin(2.5), about 0.88. The formula keeps alpha between 0.4 and 1.
    step_frames(10, 0.05);
    const double pulse = t->pulse_time();
    EXPECT_NEAR(pulse, 0.5, 1e-6);
    Canvas canvas;
    t->_draw(Drawing::RINGS, canvas, *t->highlight);
    ASSERT_FALSE(canvas.commands().empty());
    EXPECT_NEAR(canvas.commands()[0].color.a, 0.7 + 0.3 * std::sin(5.0 * pulse), 1e-5);
    // Alpha is set to 1 before comparing, because the pulse changes it and only the base colour is
    // fixed.
    EXPECT_EQ(canvas.commands()[0].color.with_alpha(1), Palette::ACCENT);
    // No calendar panel exists in this test, so the restart comes from the key changing and not
    // from a new target being found. Without it the time would read 0.55.
    t->_highlight = "calendar";
    step_frames(1, 0.05);
    EXPECT_NEAR(t->pulse_time(), 0.05, 1e-6);
}

// A part can consist of several controls, and its rectangle is the union of the visible ones. The
// two zones span 400 to 460 and 470 to 530, which gives a width of 130 from 400.
TEST_F(TutorialFigureTest, TutorialHighlightShownPartsShadeAroundTheirControls) {
    Tutorial* t = make();
    control("Zone_sanghawas", {400, 650, 60, 40});
    control("Zone_buddhawas", {470, 650, 60, 40});
    // Hidden and placed in the corner: if it were counted, the zones' rectangle would stretch to
    // 0,0. ZoneLabel is visible but lacks the Zone_ prefix, and must stay out for the same reason.
    Control* hidden = control("Zone_hidden", {0, 0, 10, 10});
    hidden->set_visible(false);
    control("ZoneLabel", {0, 0, 10, 10});
    auto* manage = world()->add_child(std::make_unique<CanvasLayer>("Windows", 6))->make_child<Control>("ManageButtons");
    // The row's children sit at 0 and 34 and are 30 wide, so the expected part is 64 wide,
    // starting at the row's own 4,680.
    manage->set_position({4, 680});
    manage->make_child<Control>("Manage_monks")->set_size({30, 30});
    manage->make_child<Control>("Manage_boys")->set_position({34, 0});
    dynamic_cast<Control*>(manage->get_node("Manage_boys"))->set_size({30, 30});
    control("TopBar", {0, 0, 1280, 30});
    struct Case {
        const char* part;
        Rect2 rect;
    } cases[] = {{"zones", {400, 650, 130, 40}},
                 {"windows", {4, 680, 64, 30}},
                 {"top_bar", {0, 0, 1280, 30}},
                 {"renown", {}},
                 {"nowhere", {}},
                 {"", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        Dictionary l = said("Look here");
        l.set("show", c.part);
        say(t, l);
        step_frames(1);
        EXPECT_EQ(t->shown_rect(), c.rect);
        const bool any = c.rect.size.x > 0;
        EXPECT_EQ(t->shade->is_visible(), any);
        Canvas canvas;
        t->_draw(Drawing::SHADE, canvas, *t->shade);
        std::vector<Rect2> shade;
        for (const CanvasCommand& cmd : canvas.commands()) {
            EXPECT_EQ(cmd.color, Tutorial::SHADE_COLOR);
            shade.push_back(cmd.rect);
        }
        if (!any) {
            EXPECT_TRUE(shade.empty());
            continue;
        }
        // Four pieces around the hole grown by 2 and clamped to the screen (empty ones left out).
        const Rect2 hole = c.rect.grow(2).intersection({0, 0, 1280, 720});
        std::vector<Rect2> expected;
        for (Rect2 r : {Rect2(0, 0, 1280, hole.position.y), Rect2(0, hole.end().y, 1280, 720 - hole.end().y),
                        Rect2(0, hole.position.y, hole.position.x, hole.size.y),
                        Rect2(hole.end().x, hole.position.y, 1280 - hole.end().x, hole.size.y)})
            if (r.size.x > 0 && r.size.y > 0) expected.push_back(r);
        EXPECT_EQ(shade, expected);
        // The part's outline, clipped to the screen inset by 1.
        const std::vector<Rect2> rings = outlines(t, Drawing::RINGS);
        ASSERT_FALSE(rings.empty());
        // Taken from the end of the list because Next is ringed on these lines too, and the part's
        // outline is drawn after it. For the top bar the inset gives 1,1 1278x31, so the line does
        // not fall outside the screen.
        EXPECT_EQ(rings.back(), c.rect.grow(2).intersection({1, 1, 1278, 718}));
    }
}

// On a phone some panels are tucked away, so the HUD's sheet or the management row must peek out
// while a line is about them. Showing, highlighting or an opened: goal can each ask for it, and
// minimizing the box ends it.
TEST_F(TutorialFigureTest, TutorialHighlightTheSideSheetAndTheManagementRowPeek) {
    phone();
    Tutorial* t = make(true);
    auto* hud = dynamic_cast<HUD*>(world()->get_node("HUD"));
    auto* windows = dynamic_cast<ManageWindows*>(hud->find_node("ManageWindows"));
    ASSERT_NE(windows, nullptr);
    struct Case {
        const char* show;
        const char* highlight;
        const char* goal;
        bool sheet, row;
    } cases[] = {
        {"calendar", "", "", true, false},         {"era_goals", "", "", true, false},
        {"", "build_queue", "", true, false},      {"", "calendar", "", true, false},
        {"", "", "opened:era_goals", true, false}, {"windows", "", "", false, true},
        {"", "manage:monks", "", false, true},     {"", "", "opened:monks", false, true},
        {"zones", "speed", "upgraded", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.show) + "|" + c.highlight + "|" + c.goal);
        Dictionary l = said("Look", c.goal);
        l.set("show", c.show);
        say(t, l, true);
        // Set after say(), as the helper's line carries no highlight of its own here.
        t->_highlight = c.highlight;
        step_frames(1);
        EXPECT_EQ(hud->_sheet_peek, c.sheet);
        EXPECT_EQ(windows->_peek, c.row);
        t->tutorial_button();
        step_frames(1);
        EXPECT_FALSE(hud->_sheet_peek) << "minimized";
        EXPECT_FALSE(windows->_peek);
        t->close_extra();
    }
}

// ---- placement --------------------------------------------------------------------------------

TEST_F(TutorialFigureTest, TutorialPlacementStandsAboveTheBottomRowOrTheDocksTray) {
    Tutorial* t = make();
    say(t, said(LONG_EN));
    step_frames(2);
    // No dock: 34 above the bottom, the figure at the right edge mirrored, the box 4 inside it.
    EXPECT_FLOAT_EQ(bottom(t->box), 720 - 34);
    EXPECT_FLOAT_EQ(bottom(t->figure), 720 - 34);
    EXPECT_FLOAT_EQ(t->figure->position().x, 1280 - 4 - 64);
    EXPECT_FLOAT_EQ(t->box->position().x + t->box->size().x, t->figure->position().x + 4);
    EXPECT_TRUE(t->figure_mirrored());
    EXPECT_EQ(t->box->size(), t->box->minimum_size());
    EXPECT_GE(t->line->size().x, Tutorial::BOX_WIDTH);
    // The keys chip, in part 1: centred with its top at 42.
    t->_in_part1 = true;
    step_frames(2);
    EXPECT_TRUE(t->keys->is_visible());
    EXPECT_FLOAT_EQ(t->keys->position().y, 42);
    EXPECT_NEAR(t->keys->position().x + t->keys->size().x / 2, 640, 0.5);
    t->_in_part1 = false;
    // The dock: above its bar, above its open tray, and never lower than the bottom row.
    auto* dock = world()->add_child(std::make_unique<BuildMenu>());
    step_frames(2);
    // Smaller y is higher, so min() picks the higher of the bottom row's line and the spot 4 above
    // the dock.
    EXPECT_FLOAT_EQ(bottom(t->box), std::min(686.0f, dock->top_y() - 4));
    dock->toggle_zone("sanghawas");
    step_frames(2);
    ASSERT_TRUE(dock->tray()->is_visible());
    EXPECT_FLOAT_EQ(bottom(t->box), dock->tray()->position().y - 4);
    EXPECT_FLOAT_EQ(bottom(t->figure), dock->tray()->position().y - 4);
    // With the bar hidden the dock's top counts as 720, so 4 above it would be 716 and the 686
    // limit decides.
    dock->bottom_bar()->set_visible(false);
    step_frames(1);
    EXPECT_FLOAT_EQ(bottom(t->box), 686) << "a hidden dock's top is the screen's bottom";
}

TEST_F(TutorialFigureTest, TutorialPlacementOnTouchKeepsOffTheHighlightedControl) {
    phone();
    Tutorial* t = make();
    // Read from the overlay's root and not taken from the phone's pixel size, as the two need not
    // be the same.
    const Vec2 screen = t->root->size();
    // Placed in the bottom right corner, where the box and figure normally stand. Tool_gate lies
    // at the top left, out of their way, and so must not make them move.
    Control* tool = control("Tool_road", {screen.x - 120, screen.y - 90, 80, 50});
    control("Tool_gate", {10, 60, 80, 50});
    struct Case {
        const char* highlight;
        bool right;
    } cases[] = {{"tool:road", false}, {"tool:gate", true}, {"", true}, {"tool:missing", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highlight);
        Dictionary l = said(LONG_EN);
        l.set("highlight", c.highlight);
        say(t, l);
        t->_highlight = c.highlight;
        step_frames(2);
        EXPECT_EQ(t->figure_mirrored(), c.right);
        if (c.right) {
            EXPECT_FLOAT_EQ(t->figure->position().x, screen.x - 68);
        } else {
            EXPECT_FLOAT_EQ(t->figure->position().x, 4);
            // Mirrored layout of the right-hand case: the figure covers 4 to 68 and the box starts
            // at 64, again overlapping by 4.
            EXPECT_FLOAT_EQ(t->box->position().x, 64);
            EXPECT_FALSE(t->box->global_rect().intersects(tool->global_rect()));
        }
        EXPECT_FLOAT_EQ(bottom(t->box), screen.y - 34);
    }
    // Hidden, the control is no reason to move.
    tool->set_visible(false);
    say(t, said(LONG_EN));
    t->_highlight = "tool:road";
    step_frames(2);
    EXPECT_TRUE(t->figure_mirrored());
}

TEST_F(TutorialFigureTest, TutorialPlacementADraggedBoxStaysOnScreenUntilADoubleClick) {
    Tutorial* t = make();
    say(t, said(LONG_EN));
    step_frames(2);
    const Vec2 home = t->box->position();
    auto* head = dynamic_cast<Control*>(t->box->find_node("Head"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->children().front()->name(), "Grip") << "the grip comes first";
    // A point a little inside the head's corner, so the press lands on the part that can be
    // dragged. The position is read live because it depends on the box's size.
    const Vec2 grab = head->global_rect().position + Vec2(20, 5);
    press(grab, true);
    move(grab + Vec2(-300, -200), {-300, -200});
    press(grab + Vec2(-300, -200), false);
    step_frames(2);
    EXPECT_EQ(t->box->position(), home + Vec2(-300, -200));
    EXPECT_EQ(t->figure->position().x, t->box->position().x + t->box->size().x - 4) << "the figure beside it";
    // The figure normally stands level with the box's bottom. For a box lower than 80 it reaches
    // down to 80 below the box's top instead.
    EXPECT_FLOAT_EQ(bottom(t->figure), std::max(bottom(t->box), t->box->position().y + 80));
    // The next line leaves it where it is; a smaller window keeps the group on the screen.
    say(t, said("Another line"));
    step_frames(2);
    // Only x is compared, since the dragged spot is to be kept across lines while the shorter text
    // may change the box's height.
    EXPECT_FLOAT_EQ(t->box->position().x, home.x - 300);
    _view->set_size({700, 400});
    step_frames(2);
    EXPECT_GE(t->box->position().x, 4);
    EXPECT_GE(t->box->position().y, 4);
    // The figure stands to the right of the box and may reach lower, so the limits on those two
    // sides are checked for the pair and not for the box alone.
    EXPECT_LE(t->figure->position().x + 64, 700 - 4);
    EXPECT_LE(std::max(bottom(t->box), bottom(t->figure)), 400 - 4);
    // A double click on the head sends both home.
    _view->set_size({1280, 720});
    const Vec2 head_at = head->global_rect().position + Vec2(20, 5);
    // The twice flag marks the double click, which clears the moved state. The box then returns to
    // its computed place and later placement is automatic again.
    press(head_at, true, true);
    press(head_at, false);
    step_frames(2);
    EXPECT_FALSE(t->box_drag()->is_moved());
    EXPECT_FLOAT_EQ(t->figure->position().x, 1280 - 68);
    EXPECT_FLOAT_EQ(bottom(t->box), 686);
}

// At 300 wide there is little room for box and figure side by side, so the box has to stay whole
// and its Skip button reachable. The 768 character text also tests the height on a 500 high
// screen.
TEST_F(TutorialFigureTest, TutorialPlacementKeepsTheWholeBoxOnANarrowScreen) {
    Tutorial* t = make();
    _view->set_size({300, 500});
    String longest;
    for (int i = 0; i < 12; ++i) longest += "The monks rise before the sun and walk the alms round barefoot. ";
    for (const String& text : {LONG_EN, longest}) {
        say(t, said(text));
        // Finishes the typing, so the box is measured with the whole text showing.
        t->advance();
        step_frames(2);
        SCOPED_TRACE(t->box->size().x);
        EXPECT_GE(t->box->position().x, 4) << "Skip stays on the screen";
        EXPECT_LE(t->box->position().x + t->box->size().x, 300);
        EXPECT_GE(t->box->position().y, 4);
        EXPECT_GE(t->skip_button->global_rect().position.x, 4);
    }
}

TEST_F(TutorialFigureTest, TutorialPlacementAPlacedGoalKeepsTheDockOnACompactPhone) {
    phone();
    Tutorial* t = make(true);
    auto* hud = dynamic_cast<HUD*>(world()->get_node("HUD"));
    // The dock is given up only on a compact phone, so the test has no meaning if the screen set
    // by phone() does not count as one.
    ASSERT_TRUE(hud->phone_compact());
    auto* dock = world()->add_child(std::make_unique<BuildMenu>());
    step_frames(2);
    struct Case {
        const char* what;
        Dictionary line;
        const char* highlight;
        bool dock;
    } cases[] = {
        {"a placed goal", said("Build a kuti", "placed:kuti"), "", true},
        {"pointing at a zone", said("The zones"), "zone:sanghawas", true},
        {"pointing at a tool", said("The road"), "tool:road", true},
        {"showing the tools", Dictionary{{"en", "Tools"}, {"th", "Tools"}, {"show", "tools"}}, "", true},
        {"letting the map tool be tapped",
         Dictionary{{"en", "Tap Map"}, {"th", "Tap Map"}, {"goal", "map:access"}, {"task_en", "do it"}, {"allow", Array{"Tool_map", "MapBanner"}}},
         "", true},
        {"about something else", said("Open the calendar", "opened:calendar"), "calendar", false},
        {"a plain line", said("Hello"), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each line replaces the one before, so rows need no clean-up. They are said as lesson
        // lines, as the dock matters while the player is held to a task.
        say(t, c.line, true);
        t->_highlight = c.highlight;
        step_frames(2);
        EXPECT_EQ(t->needs_dock(), c.dock);
        // Checks the effect as well as the answer: the build menu has to follow needs_dock()
        // within the two frames stepped.
        EXPECT_EQ(dock->bottom_bar()->is_visible(), c.dock);
    }
    // The last row is a plain line that had put the dock away, so minimizing the box has to bring
    // it back.
    t->tutorial_button();
    step_frames(2);
    EXPECT_TRUE(t->needs_dock()) << "minimized";
    EXPECT_TRUE(dock->bottom_bar()->is_visible());
}

}  // namespace
}  // namespace jv::test
