/*
 * Plays several lives of the program inside one process: a session writes a marker to disk, a
 * killed one leaves it behind, and the next start turns that marker and the newest earlier log
 * into a pending report. Control goes through start_session, a frame step that lets the keeper
 * node join the tree, note_stage, then kill or quit, and start_session again. Marker and pending
 * report live on disk while the rest is process-wide state in CrashReport, so a second life needs
 * a reset before its start. Further tests feed the text steps directly: log trimming, capping,
 * scrubbing and balance limits.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/node.hpp"
#include "tests/systems/save/reports_fixture.hpp"

using namespace jv;

class CrashReportTest : public test::ReportsTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, and gtest does not chain the two, so the base has
        // to be called by hand.
        ReportsTest::SetUp();
        start_with_form("");
        facts.screen = {1280, 720};
        facts.window = {1280, 720};
        facts.mode = 0;
        facts.ui_percent = 80;
        facts.language = "th";
    }
    // The program is killed: what it left on disk stays, its state goes (the keeper's exit never
    // runs, so its marker is put back as it was).
    void kill() {
        // Read the marker before touching the keeper: removing the keeper is an orderly exit that
        // deletes the file, so a later read would find nothing to put back.
        const std::string marker = Files::read_text(CrashReport::marker_path()).value_or("");
        if (Node* keeper = root()->get_node(CrashReport::KEEPER_NAME)) root()->remove_child(keeper);
        // start_session acts once a run, so without this reset the next call would not count as a
        // new start.
        CrashReport::reset();
        // When there was no marker nothing is written back, so a kill does not create one by
        // itself.
        if (!marker.empty()) leave_marker(marker);
    }
    // The program quits in order: the keeper leaves the tree.
    void quit() {
        // The keeper joins the tree a frame after start_session. Called earlier, this finds no
        // node to remove and the marker stays, so step a frame before quitting.
        if (Node* keeper = root()->get_node(CrashReport::KEEPER_NAME)) root()->remove_child(keeper);
        CrashReport::reset();
    }
    // ASSERT_TRUE returns from this helper alone: after a failed write the test is marked as
    // failed but keeps running.
    void leave_marker(const std::string& json) {
        ASSERT_TRUE(Files::write_atomic(CrashReport::marker_path(), json));
    }
    // Without a newline, find gives npos and substr returns the whole text.
    std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

    ScreenFacts facts;
};

TEST_F(CrashReportTest, KilledRunIsOfferedOnceScrubbedWithItsLastStageAndAQuitLeavesNothing) {
    // Known values for home and user name, so that the log below can contain both and the scrubbed
    // text can be compared exactly.
    setenv("HOME", "/home/somchai_k", 1);
    setenv("USER", "somchai_k", 1);
    // Here to be passed over: the report has to quote the 12-31 log and not this one.
    write_log("jorvane_2026-12-30_09.00.00.log", "older run\n");
    CrashReport::start_session(&tree(), facts);
    EXPECT_TRUE(Files::exists(CrashReport::marker_path()));
    EXPECT_EQ(root()->get_node(CrashReport::KEEPER_NAME), nullptr);  // added at the end of the frame
    step_frames(1);
    ASSERT_NE(root()->get_node(CrashReport::KEEPER_NAME), nullptr);
    CrashReport::note_stage("saved day 12 (slot_1)");
    // The engine keeps this run's log under its fixed name; the next start finds it renamed.
    write_log("jorvane_2026-12-31_10.00.00.log",
              "Jorvane 0.1.0\nSaveGame: wrote /home/somchai_k/.local/share/jorvane/saves/slot_1.dat\n"
              "ERROR: Somchai_K ran out of luck\n");
    kill();

    // The kill produces no report. The next start_session finds the marker and builds one.
    EXPECT_EQ(CrashReport::pending(), "");
    CrashReport::start_session(&tree(), facts);
    const String report = CrashReport::pending();
    ASSERT_FALSE(report.empty());
    // rfind with position 0 can match at the start alone, which makes this a prefix test. The
    // start time that follows differs from run to run and is left out.
    EXPECT_EQ(first_line(report).rfind("Jorvane " + String(PatchNotes::version()) + ": the game closed by itself (session from ", 0), 0u);
    EXPECT_NE(report.find("\nlast stage: saved day 12 (slot_1) (at "), String::npos);
    EXPECT_NE(report.find("--- jorvane_2026-12-31_10.00.00.log ---\n"), String::npos) << report;
    EXPECT_NE(report.find("wrote ~/.local/share/jorvane/saves/slot_1.dat"), String::npos) << report;
    // The log spells the name Somchai_K while USER is somchai_k: names match whatever their case.
    EXPECT_NE(report.find("ERROR: ~user ran out of luck"), String::npos) << report;
    EXPECT_EQ(report.find("somchai"), String::npos);
    // False because the last noted stage was a save; dying in the warm-up is what turns it on.
    EXPECT_FALSE(CrashReport::skip_warm_up());

    // An orderly quit: no marker, so the next start has no new report.
    step_frames(1);
    // The frame above let the second session's keeper join the tree; without it there would be no
    // node to remove and the marker would stay.
    quit();
    EXPECT_FALSE(Files::exists(CrashReport::marker_path()));
    CrashReport::note_stage("after the exit");  // the keeper is gone: nothing comes back
    EXPECT_FALSE(Files::exists(CrashReport::marker_path()));
    // The killed run's report outlives the quit. It is cleared first, or the last check could not
    // tell an old report from a new one.
    CrashReport::clear_pending();
    CrashReport::start_session(&tree(), facts);
    EXPECT_EQ(CrashReport::pending(), "");
    unsetenv("USER");
}

TEST_F(CrashReportTest, MarkerFieldsStagesAndTheWarmUp) {
    CrashReport::start_session(&tree(), facts);
    CrashReport::start_session(&tree(), facts);  // once a run
    step_frames(2);
    EXPECT_NE(root()->get_node(CrashReport::KEEPER_NAME), nullptr);
    Variant m;
    ASSERT_TRUE(json_parse(Files::read_text(CrashReport::marker_path()).value_or(""), m));
    // Before a stage is noted the marker holds the version and the start time. The first
    // note_stage below adds two keys, which makes four.
    EXPECT_EQ(m.as_dict().keys().size(), 2u);
    EXPECT_EQ(m.as_dict().get_string("version"), PatchNotes::version());
    // The form is "2026-12-01 08:00:00": 10 characters of date, a space and 8 of time make 19.
    EXPECT_EQ(m.as_dict().get_string("started").size(), 19u);
    CrashReport::note_stage(CrashReport::WARM_UP);
    EXPECT_TRUE(log().contains("Stage: graphics warm-up"));
    ASSERT_TRUE(json_parse(Files::read_text(CrashReport::marker_path()).value_or(""), m));
    EXPECT_EQ(m.as_dict().keys().size(), 4u);
    // Keys keep the order in which they were set, so index 2 is the first one that note_stage
    // added.
    EXPECT_EQ(m.as_dict().keys()[2].as_string(), "stage");
    kill();
    CrashReport::start_session(&tree(), facts);
    // The stage in the marker left behind carries this over the restart: a run that died in the
    // warm-up makes the next one skip it.
    EXPECT_TRUE(CrashReport::skip_warm_up());
    EXPECT_NE(CrashReport::pending().find("last stage: graphics warm-up (at "), String::npos);
    EXPECT_NE(CrashReport::pending().find("(no log of that session)"), String::npos);
}

TEST_F(CrashReportTest, UnreadableMarkersReadAsQuestionMarks) {
    // Valid JSON with a text version, but over 70 << 10 = 71,680 bytes long. The report must still
    // say "version ?", so a marker of this size is not used even though it would parse.
    const std::string big = "{\"version\": \"0.0.9\", \"pad\": \"" + std::string(70 << 10, 'x') + "\"}";
    // Four kinds of unusable marker: not JSON, JSON that is a list, one that is too long, and an
    // object whose stage is a number and whose other fields are absent.
    for (const std::string& marker : {std::string("not json"), std::string("[1, 2]"), big, std::string("{\"stage\": 3}")}) {
        SCOPED_TRACE(marker.substr(0, 20));
        // Without the reset, start_session would do nothing from the second marker on.
        CrashReport::reset();
        leave_marker(marker);
        CrashReport::start_session(&tree(), facts);
        const String report = CrashReport::pending();
        EXPECT_NE(report.find("(session from ?, version ?)\nlast stage: ? (at ?)\n"), String::npos) << report;
    }
}

TEST_F(CrashReportTest, TwoUncleanExitsKeepOnlyTheLatestReport) {
    leave_marker(R"({"version": "0.0.1", "started": "2026-12-01 08:00:00", "stage": "first"})");
    CrashReport::start_session(&tree(), facts);
    kill();
    // kill has just put back the marker of the session started above. This overwrites it with
    // known values, so the second start must report 0.0.2.
    leave_marker(R"({"version": "0.0.2", "started": "2026-12-02 08:00:00", "stage": "second"})");
    CrashReport::start_session(&tree(), facts);
    const String report = CrashReport::pending();
    EXPECT_NE(report.find("session from 2026-12-02 08:00:00, version 0.0.2"), String::npos);
    // A new report replaces the waiting one; the two are not joined.
    EXPECT_EQ(report.find("first"), String::npos);
}

TEST_F(CrashReportTest, TouchModeWatchesNothingButStillOffersAnOlderReport) {
    CrashReport::write_pending("an older report");
    // In desktop mode the next start would turn this marker into a report and replace the older
    // text.
    leave_marker(R"({"stage": "x"})");
    OS::set_cmdline({}, {"--mobile"});
    EXPECT_FALSE(CrashReport::enabled());
    CrashReport::start_session(&tree(), facts);
    CrashReport::note_stage("lessons: 3");
    step_frames(1);
    EXPECT_EQ(root()->get_node(CrashReport::KEEPER_NAME), nullptr);
    // Unchanged to the byte: in touch mode neither start_session nor note_stage writes or removes
    // the marker.
    EXPECT_EQ(Files::read_text(CrashReport::marker_path()).value_or(""), R"({"stage": "x"})");
    EXPECT_EQ(CrashReport::pending(), "an older report");
    // The command line is process-wide, so the switch is taken out again, which also turns
    // reporting back on.
    OS::set_cmdline({}, {});
    EXPECT_TRUE(CrashReport::enabled());
}

TEST_F(CrashReportTest, PreviousLogIsTheNewestEarlierOne) {
    EXPECT_EQ(CrashReport::previous_log(), "");
    // The running program's own log has the fixed name without a date and must not be taken for an
    // earlier session's.
    write_log("jorvane.log", "current\n");
    EXPECT_EQ(CrashReport::previous_log(), "");
    // The 12-29 log is written last, so the date in the name decides and not the time of writing.
    // The two 2027 files carry later dates but fail on the prefix and on the extension.
    write_log("jorvane_2026-12-30_09.00.00.log", "a\n");
    write_log("jorvane_2026-12-31_09.00.00.log", "b\n");
    write_log("jorvane_2026-12-29_09.00.00.log", "c\n");
    write_log("other_2027-01-01.log", "d\n");
    write_log("jorvane_2027-01-01.txt", "e\n");
    EXPECT_EQ(CrashReport::previous_log(), logs_dir() + "/jorvane_2026-12-31_09.00.00.log");
}

TEST_F(CrashReportTest, LogTextDropsNoiseAndKeepsHeadAndTail) {
    struct Case {
        const char* name;
        std::string log;
        int count;
        std::string want;
    } cases[] = {
        {"noise and its at-lines", "one  \n  two\nWARNING: Pages in use: 3\n   at: x (a.cpp:1)\n at: y\nthree\n", 5,
         "one\n  two\nthree"},
        {"a blank line ends the chain", "WARNING: RID allocations leaked\n\nat: kept\n", 5, "at: kept"},
        {"at-line after a plain line stays", "plain\nat: kept\n", 5, "plain\nat: kept"},
        {"four plus count lines whole", "1\n2\n3\n4\n5\n6\n", 2, "1\n2\n3\n4\n5\n6"},
        {"longer: head, mark, tail", "1\n2\n3\n4\n5\n6\n7\n", 2, "1\n2\n3\n4\n…\n6\n7"},
        {"blank lines dropped", "\n\n1\n   \n2\n", 5, "1\n2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_log("jorvane_x.log", c.log);
        EXPECT_EQ(CrashReport::log_text(logs_dir() + "/jorvane_x.log", c.count), c.want);
    }
}

// The cap counts characters and not bytes: 5000 Thai letters are 15,000 bytes and come out as 1000
// characters. Caps under 400, negative ones included, act as 400.
TEST_F(CrashReportTest, CapCountsCharactersAndReadsSmallCapsAsTheFloor) {
    std::string thai;
    for (int i = 0; i < 5000; ++i) thai += "ธ";
    struct Case {
        const char* name;
        std::string text;
        int cap;
        size_t want;
    } cases[] = {
        {"default cap", std::string(20000, 'a'), 12000, 12000},
        {"Thai", thai, 1000, 1000},
        {"cap below the floor", std::string(1000, 'a'), 2, 400},
        {"negative cap", std::string(1000, 'a'), -5, 400},
        {"short text whole", "short", 400, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String out = CrashReport::cap(c.text, c.cap);
        EXPECT_EQ(FeedbackPost::char_count(out), c.want);
        EXPECT_TRUE(test::valid_utf8(out));
        if (c.want < FeedbackPost::char_count(c.text)) {
            // A cut text is a quarter of the cap as head, a mark of three characters (newline,
            // ellipsis, newline) and the tail. For 400 the head is 100 characters, the mark is the
            // next three and 297 are left for the tail. The shorter prefix is removed by its byte
            // size, which also holds for Thai.
            const size_t m = c.want;
            EXPECT_EQ(FeedbackPost::cut_chars(out, m / 4 + 3).substr(FeedbackPost::cut_chars(out, m / 4).size()), "\n…\n");
        }
    }
}

// Folders are replaced before names: the other way round "/home/bob_k/x" would become
// "/home/~user/x" and no longer match the home folder. Folders under four characters and names
// under three are left alone, as such short texts turn up inside ordinary words, like "bo" in
// "bob". A Windows home is matched with backslashes, with slashes and with doubled backslashes,
// and the separator after it stays as written.
TEST_F(CrashReportTest, ScrubRules) {
    struct Case {
        const char* name;
        std::vector<String> folders, names;
        std::string text, want;
    } cases[] = {
        {"home before the name", {"/home/bob_k"}, {"bob_k"}, "/home/bob_k/x and BOB_K", "~/x and ~user"},
        {"case ignored", {"/home/Bob_K"}, {}, "/HOME/bob_k/saves", "~/saves"},
        {"three-character folder kept", {"/ab"}, {}, "/ab/x", "/ab/x"},
        {"four-character folder replaced", {"/abc"}, {}, "/abc/x", "~/x"},
        {"two-character name kept", {}, {"bo"}, "bo bob", "bo bob"},
        {"three-character name replaced", {}, {"bob"}, "bob Bob", "~user ~user"},
        {"backslashed home in three spellings", {"C:\\Users\\Nok"}, {},
         "C:\\Users\\Nok\\a C:/Users/Nok/b C:\\\\Users\\\\Nok\\\\c", "~\\a ~/b ~\\\\c"},
        {"user data folder outside home", {"/home/nok", "/data/games/jv"}, {}, "/data/games/jv/logs", "~/logs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The identity is passed in, so these results do not depend on the machine's own home or
        // user name.
        CrashReport::Identity who{c.folders, c.names};
        EXPECT_EQ(CrashReport::scrub(c.text, who), c.want);
    }
}

TEST_F(CrashReportTest, ScrubReadsThisPlatformsHomeAndUserName) {
    setenv("HOME", "/home/nattapong", 1);
    setenv("USER", "nattapong", 1);
    setenv("LOGNAME", "ntp_login", 1);
    // No identity is passed here, so scrub gathers it from HOME, USER, LOGNAME and the user data
    // folder. USER and LOGNAME differ, and both have to become "~user".
    const String out = CrashReport::scrub("/home/nattapong/.local/share/jorvane/logs nattapong ntp_login " + user_dir());
    EXPECT_EQ(out, "~/.local/share/jorvane/logs ~user ~user ~");
    // A pending report an older build wrote unscrubbed is scrubbed again.
    CrashReport::write_pending("saved to /home/nattapong/saves by nattapong");
    EXPECT_EQ(CrashReport::pending(), "saved to ~/saves by ~user");
    // Left set, these names would also be scrubbed from the texts of later tests in this process.
    unsetenv("USER");
    unsetenv("LOGNAME");
}

TEST_F(CrashReportTest, ComposedReportIsCappedAndAHugePreviousLogStillReads) {
    stop_services();
    merge_balance("feedback", R"({"crash_report_max_chars": 600, "crash_log_lines": 3})");
    start_services();
    std::string log;
    for (int i = 0; i < 100; ++i) log += "line " + std::to_string(i) + " " + std::string(40, 'z') + "\n";
    write_log("jorvane_2026-12-31_10.00.00.log", log);
    const String report = CrashReport::compose(Dictionary(), facts);
    EXPECT_EQ(FeedbackPost::char_count(report), 600u);
    EXPECT_NE(report.find("line 99 "), String::npos);
    EXPECT_NE(report.find("\n…\nline 97"), String::npos) << report;

    // Past what a whole read takes: the head and the tail are read, not "no log".
    const std::string path = logs_dir() + "/jorvane_2027-01-01_10.00.00.log";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("first\n", f);
    // Extends the file to 8 MiB past the whole-read limit without writing that much data. "first"
    // may still sit in the stdio buffer at this point; the fseek below writes it out at offset 0
    // before moving to the end.
    ASSERT_EQ(ftruncate(fileno(f), off_t(Files::DEFAULT_MAX_READ) + (off_t(8) << 20)), 0);
    std::fseek(f, 0, SEEK_END);
    // The newline in front ends the long run of zero bytes, so the error starts a line of its own.
    std::fputs("\nERROR: the last words\n", f);
    std::fclose(f);
    // The huge log carries the latest date in its name, so compose takes it and not the 100-line
    // one.
    const String huge = CrashReport::compose(Dictionary(), facts);
    EXPECT_EQ(huge.find("(no log of that session)"), String::npos);
    EXPECT_NE(huge.find("ERROR: the last words"), String::npos) << huge;
    std::remove(path.c_str());
}

TEST_F(CrashReportTest, BadBalanceAndUnwritableFiles) {
    struct Case {
        const char* value;
        int lines;
    } cases[] = {{"0", 120}, {"10001", 120}, {"\"many\"", 120}, {"-3", 120}, {"50", 50}, {"10000", 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        stop_services();
        // A bad balance value is logged once per key; forgetting that lets the next case log
        // again.
        BalanceKeys::clear_logged();
        log().clear();
        merge_balance("feedback", std::string(R"({"crash_log_lines": )") + c.value + "}");
        start_services();
        // 10000 is still accepted and 10001 is not. Zero, negative numbers and text fall back to
        // 120 too.
        EXPECT_EQ(CrashReport::log_lines(), c.lines);
        // Read twice so that the count below shows a bad value being logged once and not at each
        // read.
        EXPECT_EQ(CrashReport::log_lines(), c.lines);
        // 120 marks a rejected value here, so a case with an accepted 120 would not fit this
        // table.
        EXPECT_EQ(log().count("crash_log_lines"), c.lines == 120 ? 1 : 0);
    }
    // A pending report over four times the cap is cut.
    stop_services();
    merge_balance("feedback", R"({"crash_report_max_chars": 400})");
    start_services();
    // Four times 400 is 1600: 2000 characters are past it and come back as 400, while 1500 are
    // over the cap yet come back whole.
    CrashReport::write_pending(std::string(2000, 'r'));
    EXPECT_EQ(FeedbackPost::char_count(CrashReport::pending()), 400u);
    CrashReport::write_pending(std::string(1500, 'r'));
    EXPECT_EQ(CrashReport::pending().size(), 1500u);

    // A folder that cannot hold files: logged once, the run goes on.
    const std::string blocked = user_dir() + "/blocked";
    // A regular file stands where the folder should be, so creating files beneath it fails even
    // for a user whom permission bits do not stop.
    ASSERT_TRUE(Files::write_atomic(blocked, "a file, not a folder"));
    CrashReport::folder = blocked;
    log().clear();
    CrashReport::start_session(&tree(), facts);
    CrashReport::note_stage("one");
    CrashReport::note_stage("two");
    CrashReport::write_pending("x");
    CrashReport::write_pending("x");
    // Three calls want to write the marker and two the report; a failure of each kind is logged a
    // single time.
    EXPECT_EQ(log().count("cannot write the crash marker"), 1);
    EXPECT_EQ(log().count("cannot write the pending report"), 1);
    EXPECT_EQ(CrashReport::pending(), "");
}
