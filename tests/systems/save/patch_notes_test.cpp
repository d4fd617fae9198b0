/*
 * Checks how the patch notes JSON becomes a version number, release lists, translated lines and
 * the dot for unseen news. A test writes the JSON and reloads, then picks device and language,
 * which act on the notes already loaded. The dot also depends on a version stored in GameSettings,
 * so the order of calls in its test matters.
 */
#include <gtest/gtest.h>

#include "engine/text/translation_server.hpp"
#include "services/game_settings.hpp"
#include "systems/save/game_version.hpp"
#include "tests/systems/save/reports_fixture.hpp"

using namespace jv;

class PatchNotesTest : public test::ReportsTest {
protected:
    // PatchNotes holds on to the notes it has parsed, so a new file has no effect before the
    // reload.
    void notes(const std::string& json) {
        write_data("data/patch_notes.json", json);
        PatchNotes::reload();
    }
    // Replaces the whole command line. The device is looked up when a question is asked, so
    // switching it needs no reload.
    void set_mobile(bool on) {
        OS::set_cmdline({}, on ? std::vector<std::string>{"--mobile"} : std::vector<std::string>{});
    }
};

TEST_F(PatchNotesTest, PackagedNewestDesktopReleaseIsTheProjectVersion) {
    // Reads the real notes of the source tree. Their newest desktop release has to carry the
    // build's version, so raising one without the other fails here.
    Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    PatchNotes::reload();
    EXPECT_EQ(PatchNotes::version(), JORVANE_VERSION);
    EXPECT_STREQ(game_version(), JORVANE_VERSION);
    EXPECT_EQ(FeedbackPost::version(), JORVANE_VERSION);
    EXPECT_FALSE(PatchNotes::releases().empty());
}

TEST_F(PatchNotesTest, VersionByDeviceAndBrokenFiles) {
    // The newest entry is for phones: a desktop skips it, reports 0.2.0 and lists one release,
    // while a phone reports 0.3.0.
    const std::string two = R"({"releases": [{"version": "0.3.0", "phones_only": true}, {"version": "0.2.0"}]})";
    struct Case {
        const char* name;
        std::string file;  // empty: no file
        const char* desktop;
        const char* phone;
        int desktop_releases;
        const char* logged;  // a line the broken file logs, or ""
    } cases[] = {
        {"no file", "", "?", "?", 0, ""},
        {"phone-only newest", two, "0.2.0", "0.3.0", 1, ""},
        {"not an object", "[1, 2]", "?", "?", 0, "not a JSON object"},
        {"not JSON", "{\"releases\": [", "?", "?", 0, "not a JSON object"},
        {"releases not a list", R"({"releases": {"version": "1"}})", "?", "?", 0, "is not a list"},
        {"version not text", R"({"releases": [{"version": 3}]})", "?", "?", 1, "no text \"version\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        if (c.file.empty())
            remove_data("data/patch_notes.json");
        else
            write_data("data/patch_notes.json", c.file);
        PatchNotes::reload();
        set_mobile(false);
        EXPECT_EQ(PatchNotes::version(), c.desktop);
        // An entry whose version is not text still counts as a release, though the version then
        // reads "?".
        EXPECT_EQ(int(PatchNotes::releases().size()), c.desktop_releases);
        set_mobile(true);
        EXPECT_EQ(PatchNotes::version(), c.phone);
        set_mobile(false);
        if (*c.logged) {
            EXPECT_TRUE(log().contains(c.logged)) << log_problems();
        }
    }
}

TEST_F(PatchNotesTest, LinesAndTitlesFallBackToEnglish) {
    // Main lines and phone lines fall back to English separately, so one release can mix both
    // languages. A list with a single non-text entry is refused whole: ["three", 4] gives no
    // lines, not even "three".
    notes(R"({"releases": [
        {"version": "1", "title_th": "วัด", "title_en": "Temple", "th": ["หนึ่ง"], "en": ["one"], "en_phones": ["tap"]},
        {"version": "2", "title_en": "Only English", "en": ["two"], "th_phones": ["แตะ"]},
        {"version": "3", "th": "not a list", "en": ["three", 4], "date": "2026-12-01"},
        {"version": "4"}
    ]})");
    struct Case {
        const char* lang;
        bool phone;
        int release;
        const char* title;
        std::vector<std::string> lines;
    } cases[] = {
        {"th", false, 0, "วัด", {"หนึ่ง"}},
        {"th", true, 0, "วัด", {"หนึ่ง", "tap"}},  // Thai lines, then the English phone lines
        {"en", true, 0, "Temple", {"one", "tap"}},
        {"th", false, 1, "Only English", {"two"}},
        {"th", true, 1, "Only English", {"two", "แตะ"}},
        {"th", false, 2, "", {}},  // neither list is a list of texts
        {"en", false, 3, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " release " + std::to_string(c.release) + (c.phone ? " phone" : ""));
        TranslationServer::set_locale(c.lang);
        set_mobile(c.phone);
        // Taken from the raw data by position from 0, so release 2 is the entry with version "3".
        const Dictionary release = PatchNotes::data().get_array("releases").items()[size_t(c.release)].as_dict();
        EXPECT_EQ(PatchNotes::title(release), c.title);
        std::vector<std::string> got;
        for (const Variant& l : PatchNotes::lines(release)) got.push_back(l.as_string());
        EXPECT_EQ(got, c.lines);
    }
    set_mobile(false);
}

TEST_F(PatchNotesTest, UnseenDotAfterAnUpdateOnly) {
    notes(R"({"releases": [{"version": "0.2.0"}]})");
    // A fresh install stores the version silently.
    EXPECT_FALSE(PatchNotes::has_unseen());
    EXPECT_EQ(GameSettings::get_value(PatchNotes::SEEN_KEY).as_string(String()), "0.2.0");
    EXPECT_FALSE(PatchNotes::has_unseen());
    notes(R"({"releases": [{"version": "0.3.0"}, {"version": "0.2.0"}]})");
    // 0.2.0 is stored and 0.3.0 is now the newest. With a version already stored, asking leaves it
    // alone, and mark_seen is what updates it.
    EXPECT_TRUE(PatchNotes::has_unseen());
    EXPECT_TRUE(PatchNotes::has_unseen());  // stays until the page is opened
    PatchNotes::mark_seen();
    EXPECT_FALSE(PatchNotes::has_unseen());
    // A stored value that is not text counts as unseen.
    GameSettings::set_value(PatchNotes::SEEN_KEY, 7);
    EXPECT_TRUE(PatchNotes::has_unseen());
}
