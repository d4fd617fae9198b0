// The map chooser: cards for playable and coming maps, the facts line's parts, the lessons switch,
// and `pick` both ways.

#include "engine/text/translation_server.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "tests/support/world_env.hpp"
#include "ui/front/map_select.hpp"

namespace jv::test {
namespace {

// Checks the map chooser on two levels: static helpers called with plain values, and a real page
// added under the root and searched by node name. The page takes its cards from the database and
// its switch from the stored settings, so the services are created in SetUp, before a page is
// added. pick acts on those same services, which is why its effect is read from the database,
// clock and resources and not from the page.
class MapSelectTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        create_services(root());
        TranslationServer::set_locale("en");
    }
    // The tree owns the page, so the pointer is good only until the page is removed. The stepped
    // frame lets it build its cards before they are searched.
    MapSelect* add() {
        auto* page = root()->add_child(std::make_unique<MapSelect>());
        step_frames(1);
        return page;
    }
};

TEST_F(MapSelectTest, FactsLineTable) {
    struct Case {
        const char* name;
        Dictionary card;
        String expected;
    };
    Dictionary plain;
    plain.set("size", Vec2i(0, 0));
    plain.set("villages", int64_t(0));
    Dictionary full;
    full.set("size", Vec2i(64, 48));
    full.set("villages", int64_t(3));
    // "volcano" has no translation, so it drops out of the line and is logged, while its
    // neighbours stay in their order.
    full.set("terrain", Array{"forest", "volcano", "rivers"});
    // Left empty on purpose: missing keys must read the same as the zeros in `plain`.
    Dictionary nosize;
    const Case cases[] = {{"no villages, no terrain", plain, "0 × 0 cells · 0 villages"},
                          {"an untranslated terrain is left out", full, "64 × 48 cells · 3 villages · Forest River"},
                          {"no size reads 0 × 0", nosize, "0 × 0 cells · 0 villages"}};
    for (const Case& c : cases) EXPECT_EQ(MapSelect::facts_line(c.card), c.expected) << c.name;
    EXPECT_EQ(log().count("the terrain volcano"), 1);
    // The same card again: the warning is remembered per terrain across calls, so the count stays
    // at one.
    MapSelect::facts_line(full);
    EXPECT_EQ(log().count("the terrain volcano"), 1) << "logged once";
}

TEST_F(MapSelectTest, PlayableCardsHaveFactsAndPlayAndComingOnesOnlyTheMist) {
    MapSelect* page = add();
    int playable = 0, coming = 0;
    // Walks the real map list instead of fixed ids, so a new map is covered as soon as it is in
    // the data.
    for (size_t i = 0; i < db().map_cards().size(); ++i) {
        const Dictionary c = db().map_cards()[i].as_dict();
        Node* card = page->find_node("Map_" + c.get_string("id"));
        ASSERT_NE(card, nullptr) << c.get_string("id");
        // A card without the key counts as playable.
        const bool soon = c.get("coming_soon", false).as_bool();
        EXPECT_EQ(card->find_node("Play") != nullptr, !soon);
        EXPECT_EQ(card->find_node("Facts") != nullptr, !soon);
        EXPECT_EQ(card->find_node("Mist") != nullptr, soon);
        EXPECT_NE(card->find_node("About"), nullptr);
        (soon ? coming : playable)++;
    }
    // Keeps the loop from passing on an empty list, or on one with only coming maps.
    EXPECT_GT(playable, 0);
}

TEST_F(MapSelectTest, PickingAMapThatCannotBeSelectedTouchesNothing) {
    ASSERT_TRUE(db().select_map(TEST_MAP));
    db().map_chosen = false;
    // Clock and funds get values of their own, so a pick that resets the run before finding the
    // map unusable is caught.
    game_clock()->advance_hours(30);
    resources()->merit_funds = 9;
    const int days = game_clock()->total_days;
    MapSelect* page = add();
    // One id that is unknown, and one that the database knows how to refuse or does not offer for
    // play: both must fail before any state is touched.
    for (const char* id : {"no_such_map", "mountain_pass"}) {
        EXPECT_FALSE(page->pick(id)) << id;
        EXPECT_FALSE(db().map_chosen);
        EXPECT_EQ(db().map_id, TEST_MAP);
        EXPECT_EQ(game_clock()->total_days, days);
        EXPECT_EQ(resources()->merit_funds, 9);
    }
    EXPECT_TRUE(page->pick(TEST_MAP));
    EXPECT_TRUE(db().map_chosen);
    // Only a pick that succeeds starts the run afresh, which takes the clock back to day 0.
    EXPECT_EQ(game_clock()->total_days, 0);
}

TEST_F(MapSelectTest, TheLessonsSwitchIsStoredAtOnceAndKept) {
    MapSelect* page = add();
    auto* lessons = dynamic_cast<CheckBox*>(page->find_node("Lessons"));
    ASSERT_NE(lessons, nullptr);
    EXPECT_TRUE(lessons->is_pressed());
    lessons->set_pressed(false);
    // The fallback is true, so reading false proves that the value was really stored and not
    // merely missing.
    EXPECT_FALSE(GameSettings::get_value(GameSettings::LESSONS).as_bool(true));
    root()->remove_child(page);
    // A second page shares nothing with the first but the settings, so its switch shows what was
    // kept.
    MapSelect* again = add();
    EXPECT_FALSE(dynamic_cast<CheckBox*>(again->find_node("Lessons"))->is_pressed());
}

TEST_F(MapSelectTest, ShortLayoutBelow420) {
    EXPECT_TRUE(MapSelect::short_layout(419.0f));
    // The limit itself belongs to the normal layout; only heights under it are short.
    EXPECT_FALSE(MapSelect::short_layout(420.0f));
}

}  // namespace
}  // namespace jv::test
