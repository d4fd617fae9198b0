/*
 * Shows the save slots as cards in a scrolling grid, for loading or for saving depending on
 * `mode`. `ready` builds the fixed parts once, and `refresh` throws the cards away and makes them
 * anew from what SaveGame reports. Loading and saving are only requested through signals that
 * carry the slot, while deleting is done here. Risky actions go through one shared question card
 * that takes the grid's place until it is answered. `mode` and `busy` must be set before `ready`,
 * which reads them for the title and the busy line.
 */
#include "ui/front/save_slots.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/services.hpp"
#include "systems/save/save_game.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

Label* line(Control* parent, const std::string& name, const String& text, Color color, int size) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_color_override("font_color", color);
    l->add_theme_font_size_override("font_size", size);
    return l;
}

// Light text outlined in ink, for lines that stand over the picture or the map behind the page.
Label* over_picture(Control* parent, const std::string& name, const String& text, int size, int outline) {
    Label* l = line(parent, name, text, Palette::PAPER_LIGHT, size);
    l->add_theme_color_override("font_outline_color", Palette::INK);
    l->add_theme_constant_override("outline_size", outline);
    l->set_horizontal_alignment(TextAlign::CENTER);
    return l;
}

// `main` chooses between the two button looks; either way the button takes no keyboard focus.
Button* page_button(Control* parent, const std::string& name, const String& text, bool main) {
    auto* b = parent->make_child<Button>(name, text);
    b->set_focus_mode(FocusMode::NONE);
    b->add_theme_font_size_override("font_size", Fonts::CAPTION);
    if (main)
        Cards::main_button(b);
    else
        Cards::plain_button(b);
    return b;
}

// Turns a number from a save into a whole one for display: 2.6 gives 3, and anything that is not a
// finite number gives 0. The clamp comes before the rounding because llround has no defined result
// for values outside its range.
int64_t whole(const Variant& v) {
    if (!v.is_number()) return 0;
    const double d = v.as_float();
    return std::isfinite(d) ? int64_t(std::llround(std::clamp(d, -1e12, 1e12))) : 0;
}

// True when `count` characters starting at `from` are all digits; running past the end of the text
// counts as false.
bool digits(const String& text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

// The left side must match the texts given in `busy` exactly; two different reasons share the
// event message.
const std::map<String, String>& SaveSlots::BUSY_KEYS() {
    static const std::map<String, String> keys{{"not founded", "SAVE_BUSY_FOUNDING"},
                                               {"people of an event", "SAVE_BUSY_EVENT"},
                                               {"an event", "SAVE_BUSY_EVENT"},
                                               {"a festival crowd", "SAVE_BUSY_FESTIVAL"}};
    return keys;
}

// An unknown reason falls back to the event message, so the busy line always has a key to look up.
String SaveSlots::busy_key(const String& reason) {
    const auto it = BUSY_KEYS().find(reason);
    return it == BUSY_KEYS().end() ? String("SAVE_BUSY_EVENT") : it->second;
}

SaveSlots::SaveSlots() : VBoxContainer(NODE_NAME) {}

String SaveSlots::slot_name(const String& slot) {
    if (slot == SaveGame::AUTO) return tr("SLOT_AUTO");
    return TranslationServer::format(tr("SLOT_N"), {{"n", slot}});
}

// Turns "2031-04-07T09:05" into the day 7, the month at index 3, the year 2031 and the time 09:05.
// Text that is too short or lacks digits in the expected places gives "?", so the stoi calls below
// cannot throw.
String SaveSlots::saved_when(const String& local) {
    // "YYYY-MM-DDThh:mm..."
    if (local.size() < 16 || !digits(local, 0, 4) || !digits(local, 5, 2) || !digits(local, 8, 2) ||
        !digits(local, 11, 2) || !digits(local, 14, 2) || local[13] != ':')
        return "?";
    // The clamp keeps the month index between 0 and 11: a month of "00" reads as the first, "13"
    // as the last.
    const int month = std::clamp(std::stoi(local.substr(5, 2)), 1, 12);
    const int day = std::stoi(local.substr(8, 2));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %s %s · %s", day, MONTHS[size_t(month - 1)], local.substr(0, 4).c_str(),
                  local.substr(11, 5).c_str());
    return buf;
}

// Looks the map up among the cards for its translated name. The id itself is shown when there is
// no data service, no such card or no name on it.
String SaveSlots::map_name(const String& id) {
    if (const DataDB* db = data())
        for (const Variant& v : db->map_cards()) {
            const Dictionary card = v.as_dict();
            if (card.get_string("id") == id) {
                const String name = card.get_string("name");
                return name.empty() ? id : tr(name);
            }
        }
    return id;
}

void SaveSlots::ready() {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    set_alignment(BoxAlignment::CENTER);
    set_separation(SEPARATION);
    Fonts::as_heading(over_picture(this, "Title", tr(mode == Mode::SAVE ? "SLOTS_SAVE_TITLE" : "SLOTS_LOAD_TITLE"),
                                   Fonts::TITLE + 4, 5));
    // The reason is shown only when saving; loading is not held back by it.
    if (mode == Mode::SAVE && !busy.empty()) {
        const String reason = tr(busy_key(busy));
        _busy_line = over_picture(this, "Busy", TranslationServer::format(tr("SAVE_BUSY"), {{"reason", reason}}),
                                  Fonts::TEXT, 4);
    }
    // Built empty and hidden; `say` fills it later. A hidden line is also left out of the height
    // sum in `_fit_scroll`.
    _news = over_picture(this, "News", "", Fonts::TEXT, 4);
    _news->set_visible(false);
    // The grid scrolls when the screen is too short for it (a phone), so the back button stays.
    _scroll = make_child<ScrollContainer>("Scroll");
    _scroll->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    _grid = _scroll->make_child<GridContainer>("Slots", 2);
    _grid->add_theme_constant_override("h_separation", 8);
    _grid->add_theme_constant_override("v_separation", 8);
    _grid->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    _grid->set_mouse_filter(MouseFilter::IGNORE);

    _ask_card = make_child<PanelContainer>("Ask");
    Cards::paper(_ask_card);
    _ask_card->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    auto* col = _ask_card->make_child<VBoxContainer>("Box");
    col->set_separation(8);
    // The column adds its own separation of 8 below this spacer, so 8 is taken off here to make
    // TOP_ROOM in all. The slot cards have no separation and use the full value.
    col->make_child<Control>("Top")->set_custom_minimum_size({0.0f, float(TOP_ROOM - 8)});
    _ask_text = line(col, "Question", "", Palette::INK, Fonts::TEXT);
    _ask_text->set_autowrap(true);
    _ask_text->set_custom_minimum_size({float(ASK_WIDTH), 0.0f});
    auto* row = col->make_child<HBoxContainer>("Row");
    row->set_alignment(BoxAlignment::END);
    row->set_separation(6);
    _ask_no = page_button(row, "No", tr("MENU_ASK_NO"), false);
    _ask_yes = page_button(row, "Yes", "", true);
    _ask_no->pressed.connect(this, [this] { _close_question(); });
    _ask_yes->pressed.connect(this, [this] {
        // The action is moved out first because `_close_question` clears `_yes_action`. Closing
        // before running it means the grid is back in place when the action refreshes the cards or
        // emits its signal.
        std::function<void()> action = std::move(_yes_action);
        _yes_action = nullptr;
        _close_question();
        if (action) action();
    });
    _ask_card->set_visible(false);

    Button* back = page_button(this, "Back", tr("MENU_BACK"), false);
    back->set_custom_minimum_size({float(BACK_WIDTH), 0.0f});
    back->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    back->pressed.connect(this, [this] { back_pressed.emit(); });
    // The room for the grid depends on the page's own size, so the fit is worked out again
    // whenever that changes.
    item_rect_changed.connect(this, [this] { _fit_scroll(); });
    // Comes last because it needs the grid and the scroll container built above.
    refresh();
}

// Gives the scroll container the grid's full height if that fits, otherwise what the other visible
// children leave. With a grid 300 high and 200 of room it becomes 200 high and 8 wider than the
// grid, provided SHOT_SIZE.y is not above 200.
void SaveSlots::_fit_scroll() {
    if (!_scroll || !_grid) return;
    const Vec2 grid = _grid->minimum_size();
    float others = 0.0f;
    int shown = 0;
    for (Node* n : children()) {
        auto* c = dynamic_cast<Control*>(n);
        if (!c || !c->is_visible()) continue;
        // The scroll container counts toward the gaps but not toward the height of the others:
        // four visible children have three gaps.
        ++shown;
        if (c != _scroll) others += c->minimum_size().y;
    }
    const float room = size().y - others - float(std::max(shown - 1, 0) * SEPARATION) - 2.0f * SEPARATION;
    // The height never drops below one shot, even when the others leave less room or none.
    const float height = std::max(std::min(grid.y, room), float(SHOT_SIZE.y));
    // The scroll bar's room beside the cards only when they scroll.
    const Vec2 want(grid.x + (height < grid.y ? 8.0f : 0.0f), height);
    // Set only on a real change, as this may run again on each change of the page's rectangle.
    if (want != _scroll->custom_minimum_size()) _scroll->set_custom_minimum_size(want);
}

// Shows a message above the cards; an empty text hides the line again. Before `ready` the call has
// no effect.
void SaveSlots::say(const String& text) {
    if (!_news) return;
    _news->set_text(text);
    _news->set_visible(!text.empty());
}

void SaveSlots::refresh() {
    // Nothing to rebuild before `ready` has made the grid.
    if (!_grid) return;
    while (_grid->child_count() > 0) _grid->remove_child(_grid->children().back());
    for (const String& slot : SaveGame::slots()) _grid->add_child(_make_card(slot));
    _fit_scroll();
}

// Finds a card by the node name given in `_make_card`. Null before `ready` or for a slot without a
// card; a pointer from here must not be kept across `refresh`, which replaces the cards.
Control* SaveSlots::card(const String& slot) const {
    return _grid ? dynamic_cast<Control*>(_grid->get_node("Slot_" + slot)) : nullptr;
}

bool SaveSlots::asking() const { return _ask_card && _ask_card->is_visible(); }

// Returns the slot's picture, or a soft frame when the slot is empty or its file is missing,
// larger than MAX_SHOT_BYTES or unreadable. The size is checked before decoding, and both results
// take SHOT_SIZE, so the text beside them starts at the same place.
std::unique_ptr<Control> SaveSlots::_make_shot(const String& slot, bool used) {
    if (used) {
        const String path = SaveGame::shot_path(slot);
        // Read here, never from the picture cache: a new save must show its new shot.
        if (Files::is_file(path) && Files::file_size(path) <= MAX_SHOT_BYTES) {
            const Image img = Image::load_png(path);
            if (!img.is_empty()) {
                auto shot = std::make_unique<TextureRect>("Shot", Texture::from_image(img, TextureFilter::LINEAR));
                shot->set_expand(true);
                shot->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
                shot->set_custom_minimum_size(Vec2(SHOT_SIZE));
                shot->set_v_size_flags(SizeFlags::SHRINK_CENTER);
                return shot;
            }
        }
    }
    Color soft = Palette::EDGE_SOFT;
    soft.a = 0.35f;
    auto frame = std::make_unique<ColorRect>("NoShot", soft);
    frame->set_custom_minimum_size(Vec2(SHOT_SIZE));
    frame->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    frame->set_mouse_filter(MouseFilter::IGNORE);
    return frame;
}

std::unique_ptr<Control> SaveSlots::_make_card(const String& slot) {
    const Dictionary info = SaveGame::slot_info(slot);
    // An empty record means an empty slot. A used slot may still not be loadable, and the two
    // cases are kept apart below.
    const bool used = !info.empty();
    const bool loadable = info.get_bool("loadable");
    auto card = std::make_unique<PanelContainer>("Slot_" + slot);
    Cards::paper(card.get());
    // The paper look keeps no room at the top: a little is kept here.
    auto* body = card->make_child<VBoxContainer>("Body");
    body->set_separation(0);
    body->make_child<Control>("Top")->set_custom_minimum_size({0.0f, float(TOP_ROOM)});
    auto* row = body->make_child<HBoxContainer>("Row");
    row->set_separation(8);
    row->set_v_size_flags(SizeFlags::EXPAND_FILL);
    row->add_child(_make_shot(slot, used));
    auto* text = row->make_child<VBoxContainer>("Text");
    text->set_separation(1);
    text->set_custom_minimum_size({float(TEXT_WIDTH), 0.0f});
    text->set_h_size_flags(SizeFlags::EXPAND_FILL);
    Fonts::as_heading(line(text, "Name", slot_name(slot), Palette::HEAD, Fonts::TEXT));
    if (!used) {
        line(text, "Empty", tr("SLOT_EMPTY"), Palette::MUTED, Fonts::CAPTION);
    } else {
        line(text, "When", saved_when(info.get_string("saved_local")), Palette::INK, Fonts::CAPTION);
        // A save without a date simply gets no date line.
        if (info.get("date").is_dict()) {
            const Dictionary date = info.get_dict("date");
            String season_key = "SEASON_" + date.get_string("season");
            // The whole key is upper-cased, so a season "dry" looks up "SEASON_DRY".
            for (char& ch : season_key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            line(text, "GameDate",
                 TranslationServer::format(tr("SLOT_GAME_DATE"), {{"year", whole(date.get("year"))},
                                                                  {"season", tr(season_key)},
                                                                  {"day", whole(date.get("day"))}}),
                 Palette::INK, Fonts::CAPTION);
        }
        line(text, "Facts",
             TranslationServer::format(tr("SLOT_FACTS"), {{"map", map_name(info.get_string("map"))},
                                                          {"monks", whole(info.get("monks"))},
                                                          {"faith", whole(info.get("faith"))}}),
             Palette::ACCENT, Fonts::BADGE);
        const Variant& version = info.get("version");
        line(text, "Version",
             TranslationServer::format(tr("SLOT_VERSION"),
                                       {{"version", version.is_string() ? version.as_string() : String("?")}}),
             Palette::MUTED, Fonts::BADGE);
        // The note explains why the card has no load button; deleting stays possible.
        if (!loadable) {
            Label* old = line(text, "Old", tr("SLOT_OLD"), Palette::BAD, Fonts::BADGE);
            old->set_autowrap(true);
            old->set_custom_minimum_size({float(TEXT_WIDTH), 0.0f});
        }
    }
    if (mode == Mode::SAVE && slot == SaveGame::AUTO)
        line(text, "AutoNote", tr("SLOT_AUTO_NOTE"), Palette::MUTED, Fonts::BADGE);
    // The actions sit at the bottom of the card.
    auto* filler = text->make_child<Control>("Filler");
    // Takes up the spare height, which pushes the buttons down.
    filler->set_v_size_flags(SizeFlags::EXPAND_FILL);
    filler->set_mouse_filter(MouseFilter::IGNORE);
    auto* actions = text->make_child<HBoxContainer>("Actions");
    actions->set_separation(4);
    const String name = slot_name(slot);
    if (mode == Mode::LOAD) {
        if (used && loadable) {
            Button* load = page_button(actions, "Load", tr("SLOT_LOAD"), true);
            load->set_h_size_flags(SizeFlags::EXPAND_FILL);
            // Slot and name are captured by value because the handler outlives this call.
            // `ask_before_load` is read at the press, so changing it also affects cards already
            // built.
            load->pressed.connect(this, [this, slot, name] {
                if (!ask_before_load) {
                    load_requested.emit(slot);
                    return;
                }
                _ask(TranslationServer::format(tr("SLOT_LOAD_ASK"), {{"slot", name}}), tr("SLOT_LOAD"),
                     [this, slot] { load_requested.emit(slot); });
            });
        }
        if (used) {
            Button* del = page_button(actions, "Delete", tr("SLOT_DELETE"), false);
            del->pressed.connect(this, [this, slot, name] {
                _ask(TranslationServer::format(tr("SLOT_DELETE_ASK"), {{"slot", name}}), tr("SLOT_DELETE"),
                     [this, slot] {
                         // Rebuilding here does not remove the button being pressed: "Yes" belongs
                         // to the question card, which lies outside the grid.
                         SaveGame::delete_slot(slot);
                         refresh();
                     });
            });
        }
    } else if (slot != SaveGame::AUTO && busy.empty()) {
        Button* save = page_button(actions, "Save", tr("SLOT_SAVE_HERE"), true);
        save->set_h_size_flags(SizeFlags::EXPAND_FILL);
        // `used` is fixed when the card is built, so after a save the cards need a `refresh`
        // before the next press on that slot asks about overwriting.
        save->pressed.connect(this, [this, slot, name, used] {
            if (!used) {
                save_requested.emit(slot);
                return;
            }
            _ask(TranslationServer::format(tr("SLOT_OVERWRITE_ASK"), {{"slot", name}}), tr("SLOT_OVERWRITE"),
                 [this, slot] { save_requested.emit(slot); });
        });
    }
    return card;
}

// Stores the action for "Yes" and swaps the grid for the question. With the cards hidden, no
// second question can be opened from them while one is waiting.
void SaveSlots::_ask(const String& question, const String& yes_text, std::function<void()> action) {
    if (!_ask_card) return;
    _ask_text->set_text(question);
    _ask_yes->set_text(yes_text);
    _yes_action = std::move(action);
    _scroll->set_visible(false);
    _ask_card->set_visible(true);
}

void SaveSlots::_close_question() {
    // Drops the waiting action, so after "No" nothing is left that a later "Yes" could run.
    _yes_action = nullptr;
    if (_ask_card) _ask_card->set_visible(false);
    if (_scroll) _scroll->set_visible(true);
}

}  // namespace jv
