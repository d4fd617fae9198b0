// The save slot page: the time of saving, slot and map names, the cards for used, empty, broken and
// old slots, the save mode's rules (no hand save into "auto", none at all while saving is refused),
// the questions before deleting, loading and overwriting, and a new shot shown after a new save.

#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/value_store.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "systems/save/save_game.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/save_slots.hpp"

namespace jv::test {
namespace {

// Puts slot files on disk, builds a page over them and looks inside the cards by node name. The
// page itself only announces a wish to save or load through its signals, so those tests collect
// slot names and no state is written or loaded; deleting is different and does remove the files.
// Files must be in place before the page is built, or a refresh must follow. The helpers work on
// the page made last, through `_page`.
class SaveSlotsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Static run state, cleared before and after so that no test sees the one before it.
        SaveGame::reset_run();
        create_services(root());
        TranslationServer::set_locale("en");
    }
    void TearDown() override {
        SaveGame::reset_run();
        WorldTest::TearDown();
    }
    // A used slot: a state file, and a description unless `meta` is null.
    void make_slot(const String& slot, const char* meta) {
        // The state file alone makes a slot used. The description is written as raw text, so a
        // test can hand in an old, partial or newer one.
        ASSERT_TRUE(ValueStore::save_file(SaveGame::slot_path(slot), Dictionary{{"version", 2}}));
        if (meta) ASSERT_TRUE(Files::write_atomic(SaveGame::meta_path(slot), meta));
    }
    // Keeps one page at a time: the former page is taken out of the tree first, so a reference
    // from an earlier call must not be used afterwards.
    SaveSlots& page(SaveSlots::Mode mode = SaveSlots::Mode::LOAD, const String& busy = "", bool ask = false) {
        if (_page) root()->remove_child(_page);
        // Mode, refusal reason and question flag are set before the page enters the tree, so its
        // first build already follows them.
        auto p = std::make_unique<SaveSlots>();
        p->mode = mode;
        p->busy = busy;
        p->ask_before_load = ask;
        _page = root()->add_child(std::move(p));
        step_frames(1);
        return *_page;
    }
    // Looks the card up at each call, because a refresh can replace what is inside it. Null stands
    // for a missing card as well as a missing node.
    Node* in_card(const String& slot, const std::string& name) {
        Control* c = _page->card(slot);
        return c ? c->find_node(name) : nullptr;
    }
    String text_in(const String& slot, const std::string& name) {
        auto* l = dynamic_cast<Label*>(in_card(slot, name));
        // The marker keeps a missing label apart from one that is there with empty text.
        return l ? l->text() : String("<none>");
    }
    // Emits the signal directly; a card without that button fails here, with slot and name in the
    // message.
    void press(const String& slot, const std::string& name) {
        auto* b = dynamic_cast<Button*>(in_card(slot, name));
        ASSERT_NE(b, nullptr) << slot << " " << name;
        b->pressed.emit();
    }
    // For use while a question is open.
    void press_yes() { dynamic_cast<Button*>(_page->find_node("Yes"))->pressed.emit(); }

    // Not owned: the tree holds the page.
    SaveSlots* _page = nullptr;
};

TEST_F(SaveSlotsTest, TheTimeOfSavingReadsFromTheLocalText) {
    struct Case {
        const char* local;
        const char* shown;
    };
    // A month out of range is pulled to the nearest real one, so 00 reads as Jan and 13 as Dec.
    // Seconds are not needed: "2026-12-31T23:59" has the 16 characters the text is read from,
    // while "2026-03-07T14:0" has 15 and gives "?". A letter in the place of a digit gives "?"
    // too. The day loses its leading zero; the hour keeps it.
    for (const Case& c : {Case{"2026-03-07T14:05:09", "7 Mar 2026 · 14:05"}, Case{"2026-12-31T23:59", "31 Dec 2026 · 23:59"},
                          Case{"2026-00-01T00:00:00", "1 Jan 2026 · 00:00"}, Case{"2026-13-01T08:30:00", "1 Dec 2026 · 08:30"},
                          Case{"2026-03-07T14:0", "?"}, Case{"", "?"}, Case{"20x6-03-07T14:05:09", "?"},
                          Case{"2026-03-07T1a:05:09", "?"}})
        EXPECT_EQ(SaveSlots::saved_when(c.local), c.shown) << c.local;
}

TEST_F(SaveSlotsTest, SlotAndMapNames) {
    EXPECT_EQ(SaveSlots::slot_name("auto"), TranslationServer::tr("SLOT_AUTO"));
    EXPECT_EQ(SaveSlots::slot_name("2"), "Slot 2");
    // An id that is not in the map list is shown as it stands, so a save from a map since removed
    // still says something.
    EXPECT_EQ(SaveSlots::map_name("no_such_map"), "no_such_map");
    EXPECT_EQ(SaveSlots::map_name(""), "");
    const Array cards = db().map_cards();
    ASSERT_FALSE(cards.empty());
    const Dictionary first = cards[0].as_dict();
    EXPECT_EQ(SaveSlots::map_name(first.get_string("id")), TranslationServer::tr(first.get_string("name")));
    EXPECT_EQ(SaveSlots::busy_key("people of an event"), "SAVE_BUSY_EVENT");
    EXPECT_EQ(SaveSlots::busy_key("a festival crowd"), "SAVE_BUSY_FESTIVAL");
    // A reason without a text of its own falls back to the event text, so the page is never left
    // without an explanation.
    EXPECT_EQ(SaveSlots::busy_key("something new"), "SAVE_BUSY_EVENT");
}

TEST_F(SaveSlotsTest, CardsShowUsedBrokenOldAndEmptySlots) {
    // Format 2 is loadable. The map is unknown on purpose, and the faith has a fraction to show
    // the rounding.
    make_slot("auto", R"({"format": 2, "version": "0.1.0", "saved_local": "2026-03-07T14:05:09", "map": "no_map",
        "date": {"year": 2, "season": "rain", "day": 5}, "monks": 4, "faith": 61.6})");
    make_slot("1", nullptr);
    // Format 3 is above the one that can be loaded, though the description itself reads well.
    make_slot("2", R"({"format": 3, "version": "9.0", "saved_local": "2030-01-02T03:04:05", "map": "x", "monks": 9,
        "faith": 1})");
    SaveSlots& p = page();
    auto* grid = dynamic_cast<GridContainer*>(p.find_node("Slots"));
    ASSERT_NE(grid, nullptr);
    std::vector<String> names;
    for (Node* n : grid->children()) names.push_back(n->name());
    // The order on screen is fixed: the automatic slot first, then the numbered ones, whether used
    // or not.
    EXPECT_EQ(names, (std::vector<String>{"Slot_auto", "Slot_1", "Slot_2", "Slot_3"}));

    EXPECT_EQ(text_in("auto", "When"), "7 Mar 2026 · 14:05");
    EXPECT_EQ(text_in("auto", "GameDate"), "Year 2 · " + TranslationServer::tr("SEASON_RAIN") + " · day 5");
    // The unknown map shows its id, and 61.6 is rounded to 62, not cut to 61.
    EXPECT_EQ(text_in("auto", "Facts"), "no_map · 4 monks · faith 62");
    EXPECT_EQ(text_in("auto", "Version"), "version 0.1.0");
    EXPECT_EQ(in_card("auto", "Old"), nullptr);
    EXPECT_NE(in_card("auto", "Load"), nullptr);
    // No picture was written for this slot, so the empty frame stands in its place.
    EXPECT_NE(in_card("auto", "NoShot"), nullptr);
    // A state without its description: used, nothing known, not loadable, but it can go.
    EXPECT_EQ(text_in("1", "When"), "?");
    EXPECT_EQ(in_card("1", "GameDate"), nullptr);
    // The empty map name still keeps its place, so the line starts with the separator; the missing
    // numbers read as 0.
    EXPECT_EQ(text_in("1", "Facts"), " · 0 monks · faith 0");
    EXPECT_EQ(text_in("1", "Version"), "version ?");
    // A missing description counts as an unknown format, which marks the slot as old and takes
    // Load away.
    EXPECT_NE(in_card("1", "Old"), nullptr);
    EXPECT_EQ(in_card("1", "Load"), nullptr);
    EXPECT_NE(in_card("1", "Delete"), nullptr);
    // A later build's save: its facts as written, but not loadable.
    EXPECT_EQ(text_in("2", "Facts"), "x · 9 monks · faith 1");
    EXPECT_NE(in_card("2", "Old"), nullptr);
    EXPECT_EQ(in_card("2", "Load"), nullptr);
    EXPECT_EQ(text_in("3", "Empty"), TranslationServer::tr("SLOT_EMPTY"));
    EXPECT_EQ(in_card("3", "Delete"), nullptr);
}

TEST_F(SaveSlotsTest, TheSaveModeNeverSavesIntoAutoAndNotAtAllWhileRefused) {
    // Slot 1 is used and the others are empty, so both ways of saving can be tried on one page.
    make_slot("1", R"({"format": 2})");
    SaveSlots& p = page(SaveSlots::Mode::SAVE);
    EXPECT_EQ(p.find_node("Busy"), nullptr);
    EXPECT_EQ(in_card("auto", "Save"), nullptr);
    EXPECT_NE(in_card("auto", "AutoNote"), nullptr);
    EXPECT_EQ(in_card("1", "Load"), nullptr);
    EXPECT_EQ(in_card("1", "Delete"), nullptr);
    for (const String slot : {"1", "2", "3"}) EXPECT_NE(in_card(slot, "Save"), nullptr) << slot;
    std::vector<String> saved;
    // Only the request is recorded. Nothing is written, so slot 2 is still empty after its press.
    p.save_requested.connect([&](const String& s) { saved.push_back(s); });
    // An empty slot at once; a used one after the question.
    press("2", "Save");
    EXPECT_EQ(saved, std::vector<String>{"2"});
    press("1", "Save");
    EXPECT_TRUE(p.asking());
    // Still one entry: the used slot waits for the answer and is announced only by Yes.
    EXPECT_EQ(saved.size(), 1u);
    press_yes();
    EXPECT_FALSE(p.asking());
    EXPECT_EQ(saved, (std::vector<String>{"2", "1"}));

    // A new page, because the reason has to be there when the cards are built.
    SaveSlots& refused = page(SaveSlots::Mode::SAVE, "people of an event");
    auto* busy = dynamic_cast<Label*>(refused.find_node("Busy"));
    ASSERT_NE(busy, nullptr);
    EXPECT_NE(busy->text().find(TranslationServer::tr("SAVE_BUSY_EVENT")), String::npos);
    // A refusal takes the button from used and empty slots alike.
    for (const String slot : {"auto", "1", "2", "3"}) EXPECT_EQ(in_card(slot, "Save"), nullptr) << slot;
}

TEST_F(SaveSlotsTest, DeletingAsksFirstThenEmptiesTheCard) {
    make_slot("1", R"({"format": 2})");
    // A real picture, so that the delete has three files to remove: state, description and shot.
    ASSERT_TRUE(Image(8, 8).save_png(SaveGame::shot_path("1")));
    SaveSlots& p = page();
    EXPECT_NE(in_card("1", "Shot"), nullptr);
    int backs = 0;
    p.back_pressed.connect([&] { ++backs; });
    press("1", "Delete");
    EXPECT_TRUE(p.asking());
    // The question takes the place of the cards, so no other slot can be pressed while it is open.
    EXPECT_FALSE(p.find<Control>("Slots")->is_visible_in_tree());
    dynamic_cast<Button*>(p.find_node("Back"))->pressed.emit();
    // The page's own Back stays live during the question and is passed on to whoever holds the
    // page.
    EXPECT_EQ(backs, 1);
    dynamic_cast<Button*>(p.find_node("No"))->pressed.emit();
    EXPECT_FALSE(p.asking());
    // No must leave the files alone, which makes the second Delete below a real one.
    EXPECT_TRUE(SaveGame::slot_used("1"));
    press("1", "Delete");
    press_yes();
    for (const String& path : {SaveGame::slot_path("1"), SaveGame::meta_path("1"), SaveGame::shot_path("1")})
        EXPECT_FALSE(Files::exists(path)) << path;
    // The card stays and turns into an empty one without the page being built again.
    EXPECT_NE(in_card("1", "Empty"), nullptr);
    EXPECT_NE(in_card("1", "NoShot"), nullptr);
    EXPECT_TRUE(p.find<Control>("Slots")->is_visible_in_tree());
}

TEST_F(SaveSlotsTest, LoadingGoesThroughAtOnceOrAfterTheQuestion) {
    make_slot("1", R"({"format": 2})");
    std::vector<String> loads;
    // Without ask_before_load, as where no running game would be lost.
    SaveSlots& title = page();
    title.load_requested.connect([&](const String& s) { loads.push_back(s); });
    press("1", "Load");
    EXPECT_EQ(loads, std::vector<String>{"1"});
    // With the flag set, the same press only opens the question, so the list stays at one entry
    // until Yes.
    SaveSlots& menu = page(SaveSlots::Mode::LOAD, "", true);
    menu.load_requested.connect([&](const String& s) { loads.push_back(s); });
    press("1", "Load");
    EXPECT_EQ(loads.size(), 1u);
    auto* question = dynamic_cast<Label*>(menu.find_node("Question"));
    EXPECT_NE(question->text().find("Slot 1"), String::npos);
    // The Yes button is labelled with the action it confirms, here loading.
    EXPECT_EQ(dynamic_cast<Button*>(menu.find_node("Yes"))->text(), TranslationServer::tr("SLOT_LOAD"));
    press_yes();
    EXPECT_EQ(loads, (std::vector<String>{"1", "1"}));
    menu.say("Saved.");
    EXPECT_TRUE(menu.find<Control>("News")->is_visible_in_tree());
    // An empty text hides the line instead of leaving a blank one.
    menu.say("");
    EXPECT_FALSE(menu.find<Control>("News")->is_visible_in_tree());
}

TEST_F(SaveSlotsTest, ANewShotIsShownAfterARefreshAndABrokenOneGivesTheEmptyFrame) {
    make_slot("1", R"({"format": 2})");
    ASSERT_TRUE(Image(8, 8).save_png(SaveGame::shot_path("1")));
    SaveSlots& p = page();
    auto* shot = dynamic_cast<TextureRect*>(in_card("1", "Shot"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->texture()->size(), Vec2i(8, 8));
    // The new picture goes to the same path but has another size. A texture kept by path alone
    // would still read 8 by 8 after the refresh.
    ASSERT_TRUE(Image(16, 9).save_png(SaveGame::shot_path("1")));
    p.refresh();
    // Fetched again, since the refresh may have replaced the node the old pointer named.
    shot = dynamic_cast<TextureRect*>(in_card("1", "Shot"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->texture()->size(), Vec2i(16, 9));
    // The file exists but cannot be decoded, and that must look the same as having no picture.
    ASSERT_TRUE(Files::write_atomic(SaveGame::shot_path("1"), "not a picture"));
    p.refresh();
    EXPECT_EQ(in_card("1", "Shot"), nullptr);
    EXPECT_NE(in_card("1", "NoShot"), nullptr);
}

}  // namespace
}  // namespace jv::test
