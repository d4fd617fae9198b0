// The translation server and the translation table the data service loads into it.

#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

using TS = TranslationServer;

TEST(TranslationServerTest, LooksUpByLocaleAndFillsPlaceholders) {
    // Catalogues and locale are static and shared by all tests in the process, so this test clears
    // them at its start and again at its end.
    TS::clear();
    auto th = std::make_shared<TS::Catalogue>("th");
    th->add("HELLO", "สวัสดี {name}");
    auto en = std::make_shared<TS::Catalogue>("en");
    en->add("HELLO", "Hello {name}, {n} days");
    TS::add_catalogue(th);
    TS::add_catalogue(en);
    TS::set_locale("th");
    EXPECT_EQ(TS::tr("HELLO"), "สวัสดี {name}");
    // A key without a text comes back as itself.
    EXPECT_EQ(TS::tr("MISSING"), "MISSING");
    EXPECT_EQ(TS::tr_in("en", "HELLO"), "Hello {name}, {n} days");
    // A locale with a region falls back to the catalogue of its language.
    EXPECT_EQ(TS::tr_in("th_TH", "HELLO"), "สวัสดี {name}");
    EXPECT_EQ(TS::language(), "th");
    EXPECT_EQ(TS::catalogue("en"), en);
    EXPECT_EQ(TS::format(TS::tr_in("en", "HELLO"), {{"name", "Ajahn"}, {"n", 3}}), "Hello Ajahn, 3 days");
    // 1.5 and 2.0 become "1.5" and "2", which run together as "1.52"; a brace that is never closed
    // is copied as it stands.
    EXPECT_EQ(TS::format("{a}{b} {c", {{"a", 1.5}, {"b", 2.0}}), "1.52 {c");
    EXPECT_EQ(TS::format_dict("{n} of {m}", Dictionary{{"n", 2}, {"m", "ten"}}), "2 of ten");
    // A value holding a placeholder is not filled again.
    EXPECT_EQ(TS::format("{a} {b}", {{"a", "{b}"}, {"b", "x"}}), "{b} x");
    EXPECT_TRUE(TS::remove_catalogue(th));
    // The second removal finds nothing and says so by returning false.
    EXPECT_FALSE(TS::remove_catalogue(th));
    // The locale is still "th". English is loaded and has this key, yet it is not used in its
    // place.
    EXPECT_EQ(TS::tr("HELLO"), "HELLO");
    TS::clear();
}

class StringTableTest : public ServicesTest {};

TEST_F(StringTableTest, DesktopKeepsPlainWordingTouchSwapsIt) {
    start_services();
    EXPECT_EQ(TS::tr_in("th", "TIP_PLACE"), "คลิกเพื่อวาง");
    EXPECT_EQ(TS::tr_in("en", "TIP_PLACE"), "Click to place");
    EXPECT_EQ(TS::tr_in("en", "TIP_PLACE_TOUCH"), "Tap to place");
    EXPECT_EQ(TS::tr_in("en", "SPLASH_PREPARING"), "Preparing, please wait…");
    EXPECT_EQ(TS::tr_in("th", "SPLASH_PREPARING"), "กำลังเตรียม…");

    // The touch wording is chosen while the table is loaded, so the new command line takes effect
    // only with the load_strings call that follows.
    OS::set_cmdline({"jorvane", "--mobile"}, {"--mobile"});
    // The same count as a desktop load gives: swapping changes the wording of keys and adds none.
    EXPECT_EQ(db().load_strings(), 6);
    EXPECT_EQ(TS::tr_in("th", "TIP_PLACE"), "แตะเพื่อวาง");
    EXPECT_EQ(TS::tr_in("en", "TIP_PLACE"), "Tap to place");
    EXPECT_EQ(TS::tr_in("en", "TIP_PLACE_TOUCH"), "Tap to place");
    // The touch row has no English text: the English plain key keeps its desktop wording.
    EXPECT_EQ(TS::tr_in("th", "HINT_DRAG"), "ลากด้วยนิ้ว");
    EXPECT_EQ(TS::tr_in("en", "HINT_DRAG"), "Drag with the mouse");
}

TEST_F(StringTableTest, ReloadingReplacesTheCataloguesAndSkipsRowsWithoutText) {
    start_services();
    EXPECT_EQ(TS::catalogues().size(), 2u);
    // Loading again must replace the service's own two catalogues, not stack new ones on them.
    EXPECT_EQ(db().load_strings(), 6);
    EXPECT_EQ(TS::catalogues().size(), 2u);
    EXPECT_EQ(TS::loaded_locales(), (std::vector<String>{"th", "en"}));
    EXPECT_EQ(TS::tr_in("en", "ONLY_KEY"), "ONLY_KEY");
    EXPECT_EQ(TS::tr_in("en", "EMPTY_TEXTS"), "EMPTY_TEXTS");
    // Somebody else's catalogue is left alone.
    auto other = std::make_shared<TS::Catalogue>("en");
    // A second catalogue for "en", added from outside the data service; both serve the same locale
    // side by side.
    other->add("MOD_TEXT", "mod");
    TS::add_catalogue(other);
    // This table has no Thai column, so the earlier Thai catalogue must be withdrawn and not live
    // on with old texts.
    write_data("i18n/strings.csv", "key,en\nMENU_NEW_GAME,Start\n");
    EXPECT_EQ(db().load_strings(), 1);
    EXPECT_EQ(TS::tr_in("en", "MENU_NEW_GAME"), "Start");
    EXPECT_EQ(TS::tr_in("th", "MENU_NEW_GAME"), "MENU_NEW_GAME");
    EXPECT_EQ(TS::tr_in("en", "MOD_TEXT"), "mod");
    // One English catalogue from the new table and the one added above.
    EXPECT_EQ(TS::catalogues().size(), 2u);
    {
        // The inner block ends the life of the second service, whose destruction has to take back
        // just the catalogue it added.
        DataDB second;
        second.start();
        EXPECT_EQ(TS::catalogues().size(), 3u);  // the one-language table again
    }
    EXPECT_EQ(TS::catalogues().size(), 2u);  // a service that goes withdraws its own texts
}

TEST_F(StringTableTest, UnusableTableKeepsTheTextsLoadedBefore) {
    start_services();
    struct Case {
        const char* text;  // nullptr: the file is removed
        const char* error;
    };
    // A missing and an empty file both count as unreadable. A header with "key" alone, or with
    // only blank names after it, has no language to load.
    const Case cases[] = {
        {nullptr, "DataDB: cannot read "},
        {"", "DataDB: cannot read "},
        {"key\nMENU_NEW_GAME\n", "has no language columns in its header"},
        {"key, ,\nMENU_NEW_GAME,x,y\n", "has no language columns in its header"},
    };
    for (const Case& c : cases) {
        if (c.text)
            write_data("i18n/strings.csv", c.text);
        else
            remove_data("i18n/strings.csv");
        // Cleared for each case, so that a message left by the case before cannot satisfy the
        // check.
        log().clear();
        EXPECT_EQ(db().load_strings(), 0);
        EXPECT_TRUE(log().contains(c.error)) << (c.text ? c.text : "(missing)");
        // The texts from start_services have to survive every failed load in turn, so old
        // catalogues may be dropped only once the new table has proved usable.
        EXPECT_EQ(TS::tr_in("en", "MENU_NEW_GAME"), "New game") << (c.text ? c.text : "(missing)");
    }
}

}  // namespace
}  // namespace jv::test
