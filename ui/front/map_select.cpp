/*
 * Builds the new-game page and starts a run on the chosen map. `ready` reads the map cards from
 * the data service and hands each to `_add_card`, which gives a playable map a button leading to
 * `pick`. That calls `prepare` to put the shared services into their starting state, and only then
 * reloads the scene, so the new scene finds the map already selected. The lessons switch writes
 * straight to the settings, while the back button only emits a signal for the owner to act on.
 */
#include "ui/front/map_select.hpp"

#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/save/crash_report.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {
String tr(const String& key) { return TranslationServer::tr(key); }

// The diamond of a map still to come.
class Mist : public Control {
public:
    Mist() : Control("Mist") { set_mouse_filter(MouseFilter::IGNORE); }
    void draw(Canvas& canvas) override {
        const Vec2 s = size();
        // The corners sit one pixel inside the control so the outline is not drawn on its very
        // edge: at 176 by 88 they are (88, 1), (175, 44), (88, 87) and (1, 44).
        const std::vector<Vec2> pts{{s.x / 2, 1}, {s.x - 1, s.y / 2}, {s.x / 2, s.y - 1}, {1, s.y / 2}};
        Color fill = Palette::EDGE_SOFT;
        fill.a = 0.35f;
        Color edge = Palette::EDGE_SOFT;
        edge.a = 0.9f;
        canvas.draw_polygon(pts, fill);
        canvas.draw_polyline(pts, edge, 1.0f, true);
    }
};

// Light text with an ink outline, for the heading and the hint, which have no paper card behind
// them.
Label* outlined(Control* parent, const String& name, const String& text, int size, int outline) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", Palette::PAPER);
    l->add_theme_color_override("font_outline_color", Palette::INK);
    l->add_theme_constant_override("outline_size", outline);
    l->set_horizontal_alignment(TextAlign::CENTER);
    return l;
}
}  // namespace

MapSelect::MapSelect() : VBoxContainer(NAME) {}

bool MapSelect::prepare(const String& id) {
    DataDB* db = data();
    // Selecting comes first because it is the step whose failure is checked: a refused id returns
    // before the running clock and resources are reset.
    if (!db || !db->select_map(id)) return false;
    CrashReport::note_stage("new game on " + id);
    // A missing clock or resource service is skipped and still counts as success.
    if (GameClock* clock = game_clock()) clock->reset();
    if (Resources* r = resources()) r->reset();
    return true;
}

String MapSelect::facts_line(const Dictionary& card) {
    // A card without a size reads as 0 by 0, and negative sides are shown as 0.
    const Vec2i size = card.get("size", Variant()).as_vec2i(Vec2i(0, 0));
    String line = TranslationServer::format(tr("MAP_FACT_SIZE"), {{"w", std::max(0, size.x)}, {"h", std::max(0, size.y)}});
    line += " · " + TranslationServer::format(tr("MAP_FACT_VILLAGES"), {{"count", card.get("villages", 0).as_int()}});
    String words;
    // Lives as long as the program, so a terrain without a text is logged once and not again each
    // time the page is built.
    static std::set<String> logged;
    const Array terrain = card.get("terrain", Variant()).as_array();
    for (size_t i = 0; i < terrain.size(); ++i) {
        String name = terrain.get_string(i);
        // The terrain name is upper-cased into a text key: "forest" becomes "MAP_TERRAIN_FOREST".
        String key = "MAP_TERRAIN_";
        for (char c : name) key += char(std::toupper(static_cast<unsigned char>(c)));
        const String word = tr(key);
        // Getting the key itself back is taken as having no text; the word is left out so the raw
        // key never reaches the card.
        if (word == key) {
            if (logged.insert(key).second) log_warning("MapSelect: no text for the terrain %s; left out", name.c_str());
            continue;
        }
        if (!words.empty()) words += " ";
        words += word;
    }
    // The separator is added only with at least one word, so a map without known terrain ends its
    // line after the villages.
    if (!words.empty()) line += " · " + words;
    return line;
}

void MapSelect::ready() {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_alignment(BoxAlignment::CENTER);
    set_separation(8);
    set_mouse_filter(MouseFilter::IGNORE);
    const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
    // Without a viewport the height counts as 360, which is below SHORT_HEIGHT and so gives the
    // short layout.
    const float visible = vp ? vp->virtual_size().y : 360.0f;
    const bool short_one = short_layout(visible);
    outlined(this, "Heading", tr("MAP_SELECT_TITLE"), Fonts::TITLE + 4, 5);
    if (!short_one) outlined(this, "Hint", tr("MAP_SELECT_HINT"), Fonts::TEXT, 4);
    auto* cards = make_child<HBoxContainer>("Cards");
    cards->set_separation(8);
    cards->set_alignment(BoxAlignment::CENTER);
    cards->set_mouse_filter(MouseFilter::IGNORE);
    // Short cards are wider but their pictures lower: 232 at 0.3 gives a height of 70 after
    // rounding, against 176 at 0.5, which gives 88.
    const int width = short_one ? SHORT_CARD_WIDTH : CARD_WIDTH;
    const float ratio = short_one ? SHORT_PICTURE_RATIO : PICTURE_RATIO;
    // Without the data service the row stays empty, but the foot is still built, so the player can
    // go back.
    if (const DataDB* db = data()) {
        const Array list = db->map_cards();
        for (size_t i = 0; i < list.size(); ++i) _add_card(cards, list[i].as_dict(), width, ratio);
    }
    // The short layout puts the switch and the back button side by side to save height; otherwise
    // they are stacked.
    Control* foot = nullptr;
    if (short_one) {
        auto* h = make_child<HBoxContainer>("Foot");
        h->set_alignment(BoxAlignment::CENTER);
        h->set_separation(8);
        foot = h;
    } else {
        auto* v = make_child<VBoxContainer>("Foot");
        v->set_alignment(BoxAlignment::CENTER);
        v->set_separation(6);
        foot = v;
    }
    foot->set_mouse_filter(MouseFilter::IGNORE);
    auto* lessons_card = foot->make_child<PanelContainer>("LessonsCard");
    Cards::paper(lessons_card);
    lessons_card->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    auto* lessons = lessons_card->make_child<CheckBox>("Lessons", tr("MENU_LESSONS"));
    lessons->set_focus_mode(FocusMode::NONE);
    lessons->add_theme_font_size_override("font_size", Fonts::TEXT);
    const Variant on = GameSettings::get_value(GameSettings::LESSONS, true);
    // A saved value that is not a bool counts as on. Setting the state emits nothing, so opening
    // the page does not write the setting back.
    lessons->set_pressed_no_signal(on.is_bool() ? on.as_bool() : true);
    lessons->toggled.connect(this, [](bool state) { GameSettings::set_value(GameSettings::LESSONS, state); });
    auto* back = foot->make_child<Button>("Back", tr("MENU_BACK"));
    Cards::main_button(back);
    back->set_focus_mode(FocusMode::NONE);
    back->set_custom_minimum_size({float(BACK_WIDTH), 0.0f});
    back->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    back->pressed.connect(this, [this] { back_pressed.emit(); });
}

// Adds one card in one of two shapes: a map to come gets the mist and muted text, a playable one
// gets its picture, the facts line and the play button. Both use the same picture height, so names
// line up across the row.
void MapSelect::_add_card(Control* row, const Dictionary& card, int width, float ratio) {
    const String id = card.get_string("id");
    // A card that does not carry the flag counts as playable.
    const bool soon = card.get("coming_soon", false).as_bool();
    auto* panel = row->make_child<PanelContainer>("Map_" + id);
    Cards::paper(panel);
    panel->set_custom_minimum_size({float(width), 0.0f});
    auto* col = panel->make_child<VBoxContainer>("Column");
    col->set_separation(4);
    col->add_child(Cards::stripe(soon ? Palette::EDGE_SOFT : Palette::ACCENT));
    const float pic_h = std::round(float(width) * ratio);
    if (soon) {
        auto* mist = col->add_child(std::make_unique<Mist>());
        mist->set_custom_minimum_size({float(width), pic_h});
        auto* mark = mist->make_child<VBoxContainer>("Mark");
        mark->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        mark->set_alignment(BoxAlignment::CENTER);
        mark->set_mouse_filter(MouseFilter::IGNORE);
        auto* q = mark->make_child<Label>("Question", "?");
        Fonts::as_heading(q);
        q->add_theme_font_size_override("font_size", MIST_MARK_SIZE);
        q->add_theme_color_override("font_color", Palette::MUTED);
        q->set_horizontal_alignment(TextAlign::CENTER);
        auto* cs = mark->make_child<Label>("ComingSoon", tr("MAP_COMING_SOON"));
        Fonts::as_bold(cs);
        cs->add_theme_font_size_override("font_size", Fonts::TEXT);
        cs->add_theme_color_override("font_color", Palette::MUTED);
        cs->set_horizontal_alignment(TextAlign::CENTER);
    } else {
        auto* pic = col->make_child<TextureRect>("Picture");
        pic->set_custom_minimum_size({float(width), pic_h});
        pic->set_expand(true);
        pic->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
        pic->set_filter(TextureFilter::LINEAR);
        String path = PICTURES;
        // Puts the id in place of the two characters "%s", so "river" gives
        // "assets/ui/maps/river.png". PICTURES must keep that mark, because the result of the
        // search is used unchecked.
        path.replace(path.find("%s"), 2, id);
        pic->set_texture(Cards::picture(path));
    }
    // A card without a name shows its id.
    auto* name = col->make_child<Label>("Name", card.get_string("name", id));
    Fonts::as_heading(name);
    name->add_theme_font_size_override("font_size", Fonts::BODY);
    name->add_theme_color_override("font_color", soon ? Palette::MUTED : Palette::HEAD);
    if (!soon) {
        auto* facts = col->make_child<Label>("Facts", facts_line(card));
        facts->add_theme_font_size_override("font_size", Fonts::CAPTION);
        facts->add_theme_color_override("font_color", Palette::ACCENT);
        facts->set_autowrap(true);
        // Gives the wrapping text a definite width to fold at: 160 on a normal card, 216 on a
        // short one.
        facts->set_custom_minimum_size({float(width) - 16.0f, 0.0f});
    }
    auto* about = col->make_child<Label>("About", card.get_string("about"));
    about->add_theme_font_size_override("font_size", Fonts::TEXT);
    about->add_theme_color_override("font_color", soon ? Palette::MUTED : Palette::INK);
    about->set_autowrap(true);
    about->set_custom_minimum_size({float(width) - 16.0f, 0.0f});
    if (!soon) {
        auto* play = col->make_child<Button>("Play", tr("MAP_SELECT_PLAY"));
        Cards::main_button(play);
        play->set_focus_mode(FocusMode::NONE);
        // Takes the spare height of the column and sits at its lower end, so the button stays at
        // the foot of the card however long the text above is.
        play->set_v_size_flags(SizeFlags::SHRINK_END | SizeFlags::EXPAND);
        // The id is captured by value, since the local is gone by the time the button is pressed.
        play->pressed.connect(this, [this, id] { pick(id); });
    }
}

bool MapSelect::pick(const String& id) {
    if (!prepare(id)) return false;
    SceneTree* t = tree();
    // Outside a tree there is nothing to reload, yet the services are prepared, so the result is
    // still true.
    if (!t) return true;
    // The pause is set on the tree, not on the scene, so it is lifted here before the reload.
    t->set_pause(false);
    t->reload_current_scene();
    return true;
}

}  // namespace jv
