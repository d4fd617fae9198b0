// The build dock: its zones, group cards and tools from a small "build_menu", the tray and its
// keys, the tool in hand, era and unlocks with lock notes and rich tooltips, the tooltip texts,
// the phone dock and where the dock and its top edge lie; bad menus and unlock rules.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/os/os.hpp"
#include "engine/os/screen.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "tests/support/world_env.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/tip_row.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv::test {
namespace {

using TS = TranslationServer;

// A small dock: two monks' buildings (one of the second era), a hall, and the temple grounds with
// a trees group met before a plain card; an id without data and a repeated id.
Array fixture_menu() {
    return Array{"kuti", "kuti_row", "sala_small", "tree_large", "sala_rai", "pagoda_of_nothing", "tree_bush", "kuti"};
}

class BuildMenuTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        TS::set_locale("en");
        setenv("GAME_LOCALE", "en", 1);
        start_world();
        Input::attach(tree());
        events().build_tray_changed.connect([this](const String& z) { trays.push_back(z); });
        events().build_tool_requested.connect([this](const String& t) { asked.push_back(t); });
    }
    void TearDown() override {
        Screen::reset();
        OS::set_cmdline({}, {});
        Touch::reset();
        WorldTest::TearDown();
        Input::reset();
        unsetenv("GAME_LOCALE");
    }
    void phone() {
        OS::set_cmdline({"--mobile"}, {"--mobile"});
        Screen::set_screen({2340, 1080}, 400);
        Screen::set_window_size({2340, 1080});
    }
    BuildMenu& start_dock(const Variant& menu = fixture_menu()) {
        if (menu.is_nil())
            db().balance.erase("build_menu");
        else
            db().balance.set("build_menu", menu);
        dock = world()->add_child(std::make_unique<BuildMenu>());
        step_frames(2);
        return *dock;
    }
    bool key(Keycode k) {
        const bool handled = Input::dispatch(tree(), std::make_shared<InputEventKey>(k, true));
        Input::dispatch(tree(), std::make_shared<InputEventKey>(k, false));
        return handled;
    }
    // A click as the button takes it: a toggle flips, then it fires.
    static void click(Button* b) {
        ASSERT_NE(b, nullptr);
        if (b->is_toggle_mode()) b->set_pressed_no_signal(!b->is_pressed());
        b->pressed.emit();
    }
    std::vector<String> names(const Node* parent) {
        std::vector<String> out;
        for (const Node* n : parent->children()) out.push_back(n->name());
        return out;
    }
    static String tr(const char* key) { return TS::tr(key); }
    Button* node(const char* name) { return dynamic_cast<Button*>(dock->find_node(name)); }

    BuildMenu* dock = nullptr;
    std::vector<String> trays, asked;
};

TEST_F(BuildMenuTest, ZonesGroupCardsAndToolsFollowTheMenu) {
    start_dock();
    EXPECT_EQ(dock->name(), "BuildMenu");
    EXPECT_EQ(dock->bottom_bar()->name(), "BottomBar");
    EXPECT_EQ(dock->bottom_bar()->parent(), dock);
    EXPECT_EQ(dock->items()->name(), "Items");
    EXPECT_EQ(dock->tray()->parent(), dock);
    EXPECT_FALSE(dock->tray()->is_visible());
    // Tabs only for zones with buildings, then a separator, the tools and the overlay button.
    EXPECT_EQ(names(dock->items()), (std::vector<String>{"Zone_sanghawas", "Zone_buddhawas", "Zone_thoranee",
                                                         "Separator", "Tool_road", "Tool_gate", "Tool_demolish",
                                                         "Tool_move", "Tool_map"}));
    // The trees' group card sits where its first member stood; its members go in its own row,
    // after the back card. The id without data and the repeat make no card.
    EXPECT_EQ(names(dock->row("sanghawas")), (std::vector<String>{"Card_kuti", "Card_kuti_row"}));
    EXPECT_EQ(names(dock->row("thoranee")), (std::vector<String>{"GroupCard_trees", "Card_sala_rai"}));
    EXPECT_EQ(names(dock->group_row("trees")), (std::vector<String>{"Back_trees", "Card_tree_large", "Card_tree_bush"}));
    EXPECT_EQ(dock->button("pagoda_of_nothing"), nullptr);
    EXPECT_TRUE(log().contains("\"pagoda_of_nothing\", which has no building data"));
    EXPECT_TRUE(log().contains("names \"kuti\" more than once"));
    // Sizes: a card at least 64 x 68, a back card 60 % as wide.
    EXPECT_GE(dock->button("kuti")->minimum_size().x, 64.0f);
    EXPECT_GE(dock->button("kuti")->minimum_size().y, 68.0f);
    EXPECT_FLOAT_EQ(node("Back_trees")->minimum_size().y, node("GroupCard_trees")->minimum_size().y);
    EXPECT_LT(node("Back_trees")->minimum_size().x, node("GroupCard_trees")->minimum_size().x);
    // A card shows its short name and price; the tab's tooltip lists every building of its zone,
    // the second era's too.
    EXPECT_EQ(dock->card_note("kuti")->text(), "600");
    const String tip = dock->tab("sanghawas")->tooltip_text();
    EXPECT_EQ(tip, TS::format(tr("ZONE_TIP_SANGHAWAS"), {{"key", "Z"}}) + "\r\n" + db().building_short_name("kuti") +
                       ", " + db().building_short_name("kuti_row"));
    EXPECT_EQ(node("GroupCard_trees")->tooltip_text(), tr("GROUP_TREES_TIP"));
    // Half a second in, the dock reports its size once.
    step_seconds(0.6);
    EXPECT_TRUE(log().contains("BuildMenu: dock "));
}

TEST_F(BuildMenuTest, BadMenusShowTheToolsOnly) {
    struct Case {
        const char* what;
        Variant menu;
        const char* line;
    };
    const Case cases[] = {{"missing", Variant(), "is missing"}, {"not a list", Variant("kuti"), "is not a list"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log().clear();
        if (dock) world()->remove_child(dock);
        start_dock(c.menu);
        EXPECT_EQ(names(dock->items()),
                  (std::vector<String>{"Tool_road", "Tool_gate", "Tool_demolish", "Tool_move", "Tool_map"}));
        EXPECT_EQ(log().count(c.line), 1);
        EXPECT_FALSE(key('z')) << "no tab, no zone";
        EXPECT_TRUE(trays.empty());
    }
}

TEST_F(BuildMenuTest, TrayOpensAndClosesByTabKeyAndGroup) {
    start_dock();
    // The key opens the zone's row; the open zone's key closes it again.
    EXPECT_TRUE(key('c'));
    EXPECT_EQ(dock->open_zone(), "thoranee");
    EXPECT_TRUE(dock->tray()->is_visible());
    EXPECT_TRUE(dock->row("thoranee")->is_visible());
    EXPECT_FALSE(dock->row("sanghawas")->is_visible());
    EXPECT_TRUE(dynamic_cast<Button*>(dock->tab("thoranee"))->is_pressed());
    step_frames(1);
    // The tray stands 2 px above the bar, centred on it; the top edge is the tray's.
    const Rect2 bar = dock->bottom_bar()->rect(), tray = dock->tray()->rect();
    EXPECT_FLOAT_EQ(tray.end().y, bar.position.y - BuildMenu::TRAY_GAP);
    EXPECT_NEAR(tray.position.x + tray.size.x * 0.5f, bar.position.x + bar.size.x * 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(dock->top_y(), tray.position.y);
    // The group card opens the group's row; the back card returns to the zone's row.
    click(node("GroupCard_trees"));
    EXPECT_EQ(dock->open_group_name(), "trees");
    EXPECT_TRUE(dock->group_row("trees")->is_visible());
    EXPECT_FALSE(dock->row("thoranee")->is_visible());
    click(node("Back_trees"));
    EXPECT_EQ(dock->open_group_name(), "");
    EXPECT_TRUE(dock->row("thoranee")->is_visible());
    // Another zone's tab closes the open group and shows only its own row.
    dock->open_group("trees");
    click(dynamic_cast<Button*>(dock->tab("sanghawas")));
    EXPECT_EQ(dock->open_zone(), "sanghawas");
    EXPECT_EQ(dock->open_group_name(), "");
    EXPECT_FALSE(dock->group_row("trees")->is_visible());
    EXPECT_FALSE(dynamic_cast<Button*>(dock->tab("thoranee"))->is_pressed());
    // Its tab again closes the tray; a key of a zone without buildings does nothing.
    click(dynamic_cast<Button*>(dock->tab("sanghawas")));
    EXPECT_FALSE(dock->tray()->is_visible());
    EXPECT_FALSE(key('v'));
    EXPECT_EQ(trays, (std::vector<String>{"thoranee", "sanghawas", ""}));
    step_frames(1);
    EXPECT_FLOAT_EQ(dock->top_y(), dock->bottom_bar()->position().y);
    // The bar stands centred 4 px above the screen's bottom edge.
    EXPECT_FLOAT_EQ(dock->bottom_bar()->rect().end().y, 720.0f - BuildMenu::DOCK_GAP);
    EXPECT_NEAR(dock->bottom_bar()->position().x, std::round((1280.0f - dock->bottom_bar()->size().x) / 2), 0.01f);
}

TEST_F(BuildMenuTest, ToolsAndCardsAskAndShowTheToolInHand) {
    start_dock();
    click(dock->button("road"));
    click(dock->button("kuti"));
    EXPECT_EQ(asked, (std::vector<String>{"road", "kuti"}));
    // The placement controller announced each tool: only the one in hand shows pressed.
    EXPECT_EQ(dock->tool_in_hand(), "kuti");
    EXPECT_TRUE(dock->button("kuti")->is_pressed());
    EXPECT_FALSE(dock->button("road")->is_pressed());
    // M asks for the move tool, and a second M puts it away.
    EXPECT_TRUE(key('m'));
    EXPECT_TRUE(dock->button("move")->is_pressed());
    key('m');
    EXPECT_EQ(dock->tool_in_hand(), "");
    EXPECT_FALSE(dock->button("move")->is_pressed());
    // The overlay button asks for the overlay and shows pressed only while it is visible.
    int toggles = 0;
    events().calm_overlay_toggle_requested.connect([&] { ++toggles; });
    Button* map = node("Tool_map");
    click(map);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(map->is_pressed());
    events().calm_overlay_visibility_changed.emit(true);
    EXPECT_TRUE(map->is_pressed());
    EXPECT_EQ(map->tooltip_text(), tr("OVERLAY_CALM"));
    events().overlay_mode_changed.emit("access");
    EXPECT_EQ(map->tooltip_text(), tr("OVERLAY_ACCESS"));
    events().overlay_mode_changed.emit("lights");
    EXPECT_EQ(map->tooltip_text(), tr("OVERLAY_CALM"));
}

TEST_F(BuildMenuTest, TooltipTextsOfToolsAndBuildings) {
    start_dock();
    EXPECT_EQ(dock->tooltip_for("road"), tr("DESC_road") + "\n" + TS::format(tr("BUILD_ROAD"), {{"cost", "10"}}));
    EXPECT_EQ(dock->tooltip_for("demolish"), TS::format(tr("DESC_demolish"), {{"pct", "50"}}));
    EXPECT_EQ(dock->tooltip_for("gate"), TS::format(tr("DESC_gate"), {{"cost", "400"}, {"max", "3"}}));
    EXPECT_EQ(dock->tooltip_for("move"), tr("DESC_move"));
    // Build days: whole days without a decimal, halves with one; the balance's for a building
    // without its own. Then stages, upkeep, places and calm, each only where the data has it.
    db().buildings.get_dict("kuti").set("build_days", 3);
    db().buildings.get_dict("sala_rai").erase("build_days");
    struct Case {
        const char* id;
        std::vector<std::string> has;
        std::vector<std::string> lacks;
    };
    const Case cases[] = {
        {"kuti", {"Cost 600 · 3 days to build", "Houses 1 monks"}, {"3.0", "stages", "Room for"}},
        {"kitchen", {"Cost 1200 · 2.5 days to build", "25%", "Room for 4 people", "Noise −6 within 2 cells"}, {"Calm +"}},
        {"sala_rai", {"Cost 400 · 2 days to build"}, {}},
        {"tree_large", {"Calm +10 within 3 cells"}, {"Noise"}},
        {"ubosot", {"Built in 3 stages, the first costs "}, {}},
    };
    for (const Case& c : cases) {
        const String tip = dock->tooltip_for(c.id);
        EXPECT_EQ(tip.substr(0, tip.find('\n')), db().building_name(c.id)) << c.id;
        for (const auto& s : c.has) EXPECT_NE(tip.find(s), String::npos) << c.id << " lacks " << s << " in\n" << tip;
        for (const auto& s : c.lacks) EXPECT_EQ(tip.find(s), String::npos) << c.id << " has " << s;
    }
    EXPECT_NE(dock->tooltip_for("kitchen").find("Upkeep "), String::npos);
}

TEST_F(BuildMenuTest, EraShowsCardsAndTheSideGate) {
    // A group whose every member is of a later era keeps its card.
    db().buildings.get_dict("tree_large").set("era", 2);
    db().buildings.get_dict("tree_bush").set("era", 2);
    start_dock();
    EXPECT_FALSE(dock->button("kuti_row")->is_visible());
    EXPECT_FALSE(dock->button("gate")->is_visible());
    EXPECT_FALSE(dock->button("tree_large")->is_visible());
    EXPECT_TRUE(node("GroupCard_trees")->is_visible());
    EXPECT_TRUE(node("Back_trees")->is_visible());
    events().era_changed.emit(2);
    EXPECT_TRUE(dock->button("kuti_row")->is_visible());
    EXPECT_TRUE(dock->button("gate")->is_visible());
    EXPECT_TRUE(dock->button("tree_large")->is_visible());
}

TEST_F(BuildMenuTest, UnlocksLockCardsWithTheirNotesAndRichTooltips) {
    db().balance.set("unlocks",
                     Dictionary{{"_about", "comment"},
                                {"two", Array{Dictionary{{"id", "kuti"}, {"faith", 1}}}},
                                {"2", Array{Dictionary{{"faith", 9}}, Dictionary{{"id", "kuti_row"}, {"flag", "consecrated"}},
                                            Dictionary{{"id", "kuti_row"}, {"monks", 5}, {"faith", 40}},
                                            Dictionary{{"id", "sala_small"}, {"flag", "consecrated"}},
                                            Dictionary{{"id", "tree_large"}, {"chapter", 2}, {"monks", 3}}}}});
    start_dock();
    EXPECT_TRUE(log().contains("era \"two\" is not a number"));
    EXPECT_TRUE(log().contains("rule of era 2 has no \"id\""));
    EXPECT_FALSE(log().contains("\"_about\""));
    // The first rule with faith, monks or chapter decides; faith before monks before chapter.
    EXPECT_EQ(dock->_lock_note("kuti_row"), TS::format(tr("CARD_LOCK_FAITH"), {{"n", "40"}}));
    EXPECT_EQ(dock->_lock_note("tree_large"), TS::format(tr("CARD_LOCK_MONKS"), {{"n", "3"}}));
    EXPECT_EQ(dock->_lock_note("sala_small"), tr("CARD_LOCKED"));
    EXPECT_EQ(dock->_lock_note("kuti"), tr("CARD_LOCKED")) << "the rule of the skipped era";

    const String why = "Needs 5 monks";
    events().building_unlocks_changed.emit(Dictionary{{"kuti_row", why}, {"sala_small", ""}, {"road", "x"}});
    TipButton* row = dock->button("kuti_row");
    EXPECT_TRUE(row->is_disabled());
    EXPECT_EQ(dock->card_note("kuti_row")->text(), dock->_lock_note("kuti_row"));
    EXPECT_FALSE(dock->card_coin("kuti_row")->is_visible());
    EXPECT_EQ(row->tooltip_text(), why + "\n\n" + dock->tooltip_for("kuti_row"));
    ASSERT_GE(row->tip_lines.size(), 4u);
    EXPECT_EQ(row->tip_lines[0], TipLine::plain(db().building_name("kuti_row"), Palette::TIP_HEAD, true));
    EXPECT_EQ(row->tip_lines[1], TipLine::plain(why, Palette::TIP_WARN));
    EXPECT_EQ(row->tip_lines[2].color, Palette::TIP_TEXT);
    EXPECT_EQ(row->tip_lines[3].color, Palette::TIP_MUTED);
    EXPECT_FALSE(dock->button("sala_small")->is_disabled());
    EXPECT_FALSE(dock->button("kuti")->is_disabled()) << "no rule names it";
    EXPECT_FALSE(dock->button("road")->is_disabled()) << "tools are not cards";

    // Opened: enabled, price and coin back, the warning line gone.
    events().building_unlocks_changed.emit(Dictionary{{"kuti_row", ""}});
    EXPECT_FALSE(row->is_disabled());
    EXPECT_EQ(dock->card_note("kuti_row")->text(), "1500");
    EXPECT_TRUE(dock->card_coin("kuti_row")->is_visible());
    EXPECT_EQ(row->tooltip_text(), dock->tooltip_for("kuti_row"));
    EXPECT_EQ(row->tip_lines, dock->_card_tip("kuti_row", ""));
    EXPECT_EQ(row->tip_lines[1].color, Palette::TIP_TEXT);
}

TEST_F(BuildMenuTest, PhoneDockDropsWordsAndStepsAside) {
    phone();
    auto* hud = world()->add_child(std::make_unique<HUD>());
    step_frames(1);
    ASSERT_TRUE(hud->phone_compact());
    start_dock();
    PanelContainer* bar = dock->bottom_bar();
    // Words dropped; the bar flush with the screen's bottom edge, square and open along it.
    EXPECT_TRUE(dock->words_off());
    EXPECT_EQ(dynamic_cast<Label*>(node("Tool_road")->find_node("Word"))->text(), "");
    EXPECT_FLOAT_EQ(bar->rect().end().y, 720.0f);
    const auto* look = dynamic_cast<const StyleBoxFlat*>(bar->theme_stylebox("panel"));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->border_width[size_t(Side::BOTTOM)], 0.0f);
    EXPECT_EQ(look->corner_radius[size_t(Corner::BOTTOM_LEFT)], 0.0f);
    EXPECT_GT(look->corner_radius[size_t(Corner::TOP_LEFT)], 0.0f);
    // A tool in hand hides the dock and closes the tray; the empty hand brings it back.
    dock->toggle_zone("sanghawas");
    events().build_tool_requested.emit("kuti");
    step_frames(1);
    EXPECT_FALSE(bar->is_visible());
    EXPECT_EQ(dock->open_zone(), "");
    EXPECT_FLOAT_EQ(dock->top_y(), 720.0f);
    events().build_tool_requested.emit("kuti");
    step_frames(1);
    EXPECT_TRUE(bar->is_visible());
    EXPECT_FLOAT_EQ(dock->top_y(), bar->position().y);
    // A lesson box about something else hides it; one about the dock lets it show.
    auto* tutorial = hud->get<Tutorial>("Tutorial");
    ASSERT_NE(tutorial, nullptr);
    tutorial->mode = Tutorial::Mode::LINES;
    tutorial->box->set_visible(true);
    step_frames(1);
    EXPECT_FALSE(bar->is_visible());
    tutorial->_shown = "zones";
    step_frames(1);
    EXPECT_TRUE(bar->is_visible());
    tutorial->_shown.clear();
    tutorial->mode = Tutorial::Mode::OFF;
    tutorial->box->set_visible(false);
    // Before the founding the dock stays hidden.
    db().balance.get_dict("temple").erase("gate");
    step_frames(1);
    EXPECT_FALSE(bar->is_visible());
}

TEST_F(BuildMenuTest, DesktopKeepsItsWordsAndStartsRightOfTheManagementButtons) {
    auto* layer = world()->add_child(std::make_unique<CanvasLayer>("Windows", 6));
    auto* manage = layer->make_child<Control>("ManageButtons");
    manage->set_position({4, 680});
    manage->set_size({600, 36});
    start_dock();
    EXPECT_FALSE(dock->words_off());
    EXPECT_EQ(dynamic_cast<Label*>(node("Tool_road")->find_node("Word"))->text(), tr("BUILD_ROAD_SHORT"));
    EXPECT_FLOAT_EQ(dock->bottom_bar()->position().x, 608.0f);
    // It follows the row's size, and centres again when the row is hidden.
    manage->set_size({700, 36});
    step_frames(1);
    EXPECT_FLOAT_EQ(dock->bottom_bar()->position().x, 708.0f);
    manage->set_visible(false);
    step_frames(1);
    EXPECT_NEAR(dock->bottom_bar()->position().x, std::round((1280.0f - dock->bottom_bar()->size().x) / 2), 0.01f);
}

TEST_F(BuildMenuTest, OddBuildingDataStillMakesCards) {
    // A zone the dock does not know counts as "any"; a missing symbol leaves the card without a
    // picture and the coin is drawn.
    db().buildings.get_dict("sala_rai").set("zone", "cloister");
    NoArt no_art;
    start_dock(Array{"kuti", "sala_rai"});
    EXPECT_EQ(names(dock->row("any")), (std::vector<String>{"Card_sala_rai"}));
    EXPECT_NE(dock->tab("any"), nullptr);
    EXPECT_EQ(dock->button("kuti")->find_node("Symbol"), nullptr);
    EXPECT_EQ(node("Zone_sanghawas")->find_node("Symbol"), nullptr);
    ASSERT_NE(dock->card_coin("kuti"), nullptr);
    EXPECT_GE(dock->button("kuti")->minimum_size().y, BuildMenu::CARD_SIZE.y);
    EXPECT_TRUE(key('v'));
    EXPECT_EQ(dock->open_zone(), "any");
}

// The play scene holds the dock; its zone keys and the overlay's own keys do not collide.
class BuildMenuPlayTest : public BuildMenuTest {};

TEST_F(BuildMenuPlayTest, ThePlaySceneHasTheDockAndTheOverlayKeysStayFree) {
    start_play();
    auto* play_dock = world()->get<BuildMenu>(BuildMenu::NODE_NAME);
    ASSERT_NE(play_dock, nullptr);
    step_frames(1);
    bool overlay = false;
    events().calm_overlay_visibility_changed.connect([&](bool on) { overlay = on; });
    EXPECT_TRUE(key('c'));
    EXPECT_EQ(play_dock->open_zone(), "thoranee");
    EXPECT_FALSE(overlay);
    EXPECT_TRUE(key('o'));
    step_frames(1);
    EXPECT_TRUE(overlay);
    EXPECT_TRUE(dynamic_cast<Button*>(play_dock->find_node("Tool_map"))->is_pressed());
    EXPECT_TRUE(log().errors().empty());
}

// The cards' rich tooltips as the pointer shows them: heading bold in its colour, the lock
// warning, and no values at the right end.
class TipButtonTest : public BuildMenuTest {};

TEST_F(TipButtonTest, ALockedCardsBodyShowsHeadingWarningAndLines) {
    start_dock();
    events().building_unlocks_changed.emit(Dictionary{{"kuti_row", "Needs 5 monks"}});
    TipButton* card = dock->button("kuti_row");
    auto body = card->make_custom_tooltip(card->tooltip_text());
    ASSERT_NE(body, nullptr);
    const auto* list = dynamic_cast<const VBoxContainer*>(body->child(0));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->child_count(), int(card->tip_lines.size()));
    const auto* head = dynamic_cast<const Label*>(list->child(0));
    const auto* warn = dynamic_cast<const Label*>(list->child(1));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(warn, nullptr);
    EXPECT_EQ(head->text(), db().building_name("kuti_row"));
    EXPECT_EQ(head->theme_color("font_color"), Palette::TIP_HEAD);
    EXPECT_NE(&head->theme_font("font"), &warn->theme_font("font")) << "the heading is bold";
    EXPECT_EQ(warn->text(), "Needs 5 monks");
    EXPECT_EQ(warn->theme_color("font_color"), Palette::TIP_WARN);
    for (int i = 0; i < list->child_count(); ++i)
        EXPECT_NE(dynamic_cast<const Label*>(list->child(i)), nullptr) << "no value rows on a card";
}

}  // namespace
}  // namespace jv::test
