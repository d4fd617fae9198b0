/*
 * Runs the settings card, its leave question and the page of save slots, both in play and from the
 * title. ready() builds the card once, hidden; after that _open, _asked and _from_title hold the
 * state, and _show_mode_parts() turns the last two into visible parts. The display values belong
 * to DisplaySettings, and read_back() copies them into the controls. In play, open() halts the
 * clock and close() gives the speed back. process() and input() also work while the menu is
 * closed, for window changes and the full-screen key.
 */
#include "ui/front/game_menu.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/center_container.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/slider.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "services/touch.hpp"
#include "systems/display_settings.hpp"
#include "systems/save/save_game.hpp"
#include "ui/front/feedback_form.hpp"
#include "ui/front/slots_page.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/ui_scale.hpp"

namespace jv {

namespace {
String tr(const String& key) { return TranslationServer::tr(key); }
// Builds the text key of a saved season: "cool" would give "SEASON_COOL". The cast matters because
// toupper is undefined for negative char values.
String season_key(const Dictionary& date) {
    String key = "SEASON_";
    for (char c : date.get_string("season")) key += char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}
// Turns the names in the tables into the ends of text keys: the tab "screen" becomes "SCREEN" for
// MENU_TAB_SCREEN.
String upper(String s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
Label* small_label(Control* parent, const String& name, const String& text) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", Fonts::TEXT);
    l->add_theme_color_override("font_color", Palette::INK);
    return l;
}
// Focus mode NONE keeps the button from taking the keyboard focus when it is clicked, so later key
// presses do not act on it.
Button* small_button(Control* parent, const String& name, const String& text, bool main) {
    auto* b = parent->make_child<Button>(name, text);
    b->add_theme_font_size_override("font_size", Fonts::TEXT);
    b->set_focus_mode(FocusMode::NONE);
    if (main) Cards::main_button(b);
    else Cards::plain_button(b);
    return b;
}
CheckBox* small_switch(Control* parent, const String& name, const String& text) {
    auto* c = parent->make_child<CheckBox>(name, text);
    c->add_theme_font_size_override("font_size", Fonts::TEXT);
    c->set_focus_mode(FocusMode::NONE);
    return c;
}
}  // namespace

GameMenu::GameMenu() : CanvasLayer(NAME, LAYER) { set_process_mode(ProcessMode::ALWAYS); }
GameMenu::~GameMenu() = default;

// The backdrop is made first and so lies under the card; open_slots() counts on it being child 0.
void GameMenu::ready() {
    _backdrop = make_child<ColorRect>("Backdrop", Color(0, 0, 0, 0.45f));
    _backdrop->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    _backdrop->set_mouse_filter(MouseFilter::STOP);
    _backdrop->set_visible(false);
    auto* center = make_child<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    center->set_visible(false);
    // Set before _build_card(), which hangs the card on it.
    _center = center;
    _build_card();
    set_process(true);
    set_process_input(true);
    // Starts from the present size, so the first process() does not take it for a resize.
    if (const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr) _watched_window = vp->size();
}

// Makes the parts of all modes in one column: settings, both footers and the question. Opening the
// menu later rebuilds none of this; _show_mode_parts() picks what is seen.
void GameMenu::_build_card() {
    _card = _center->make_child<PanelContainer>("GameMenu");
    Cards::paper(_card);
    auto* col = _card->make_child<VBoxContainer>("Column");
    col->set_separation(6);
    col->add_child(Cards::stripe(Palette::ACCENT));
    auto* title = col->make_child<Label>("Title", tr("MENU_SETTINGS"));
    Fonts::as_heading(title);
    title->add_theme_font_size_override("font_size", Fonts::TITLE);
    title->add_theme_color_override("font_color", Palette::HEAD);
    title->set_horizontal_alignment(TextAlign::CENTER);
    _settings_title = title;

    auto* tabs = col->make_child<HBoxContainer>("Tabs");
    tabs->set_separation(4);
    _tab_row = tabs;
    for (const char* t : TABS) {
        auto* b = small_button(tabs, String("Tab_") + t, tr(String("MENU_TAB_") + upper(t)), false);
        b->set_h_size_flags(SizeFlags::EXPAND_FILL);
        const String tab = t;
        b->pressed.connect(this, [this, tab] { show_tab(tab); });
    }
    // The pages lie on top of each other in one plain Control with a minimum size of its own, so
    // switching tabs does not resize the card. show_tab() leaves one of them visible.
    auto* pages = col->make_child<Control>("Pages");
    pages->set_custom_minimum_size({float(WIDTH), float(TAB_HEIGHT)});
    pages->set_mouse_filter(MouseFilter::IGNORE);
    _pages = pages;
    for (const char* t : TABS) {
        auto* page = pages->make_child<VBoxContainer>(String("Page_") + t);
        page->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        page->set_separation(4);
        // A name other than "screen" and "sound" gets the game tab, so a new entry in TABS needs a
        // branch here.
        if (String(t) == "screen") _build_screen_tab(page);
        else if (String(t) == "sound") _build_sound_tab(page);
        else _build_game_tab(page);
    }
    _rule = col->add_child(Cards::rule());

    auto* save_row = col->make_child<HBoxContainer>("SaveRow");
    save_row->set_separation(6);
    _save_row = save_row;
    auto* save = small_button(save_row, "SaveGameButton", tr("MENU_SAVE_GAME"), false);
    auto* load = small_button(save_row, "LoadGameButton", tr("MENU_LOAD_GAME"), false);
    save->set_h_size_flags(SizeFlags::EXPAND_FILL);
    load->set_h_size_flags(SizeFlags::EXPAND_FILL);
    save->pressed.connect(this, [this] { open_slots(SaveSlots::Mode::SAVE); });
    load->pressed.connect(this, [this] { open_slots(SaveSlots::Mode::LOAD); });

    auto* footer = col->make_child<HBoxContainer>("Footer");
    footer->set_separation(4);
    _footer = footer;
    auto* resume = small_button(footer, "Resume", tr("MENU_RESUME"), true);
    resume->set_h_size_flags(SizeFlags::EXPAND_FILL);
    resume->pressed.connect(this, [this] { close(); });
    small_button(footer, "Feedback", tr("MENU_FEEDBACK_SHORT"), false)->pressed.connect(this, [this] { open_feedback(); });
    // The numbers are the actions kept in _asked: 1 goes to the title, 2 quits, and 0 means that
    // no question is up.
    small_button(footer, "ToTitle", tr("MENU_TO_TITLE"), false)->pressed.connect(this, [this] { _ask(1); });
    small_button(footer, "Quit", tr("MENU_QUIT"), false)->pressed.connect(this, [this] { _ask(2); });

    auto* title_footer = col->make_child<HBoxContainer>("TitleFooter");
    title_footer->set_alignment(BoxAlignment::CENTER);
    _title_footer = title_footer;
    auto* back = small_button(title_footer, "Back", tr("MENU_BACK"), true);
    back->set_custom_minimum_size({std::round(WIDTH * 0.4f), 0.0f});
    back->pressed.connect(this, [this] { close(); });
    title_footer->set_visible(false);

    auto* ask = col->make_child<VBoxContainer>("Ask");
    ask->set_separation(6);
    ask->set_visible(false);
    _question = ask;
    _question_text = small_label(ask, "Text", "");
    _question_text->set_autowrap(true);
    _question_text->set_custom_minimum_size({float(WIDTH), 0.0f});
    auto* answers = ask->make_child<HBoxContainer>("Answers");
    answers->set_alignment(BoxAlignment::END);
    answers->set_separation(6);
    small_button(answers, "No", tr("MENU_ASK_NO"), false)->pressed.connect(this, [this] { _close_question(); });
    small_button(answers, "Yes", tr("MENU_ASK_YES"), true)->pressed.connect(this, [this] {
        // Copied first because _close_question() sets _asked to 0; read after that, neither branch
        // would run.
        const int action = _asked;
        _close_question();
        if (action == 1) to_title();
        else if (action == 2) quit();
    });
    // Needs the pages and the tab buttons, so it follows them. It also gives the first tab's
    // button its main style.
    show_tab("screen");
}

// The grid has two columns and is filled with a label, then its control. An addition that breaks
// this alternation shifts the rows after it.
void GameMenu::_build_screen_tab(Control* page) {
    auto* grid = page->make_child<GridContainer>("Display");
    grid->set_columns(2);
    // The slider counts in whole percent while UiScale counts in factors: a step of 0.05 would
    // become 5 here.
    const float step = UiScale::FACTOR_STEP * 100.0f;
    _ui_size_label = small_label(grid, "UiSizeLabel", "");
    _ui_size = grid->make_child<Slider>("UiSize");
    _ui_size->set_range(std::round(UiScale::FACTOR_MIN * 100.0f), std::round(UiScale::FACTOR_MAX * 100.0f), std::round(step));
    _ui_size->set_custom_minimum_size({120.0f, 16.0f});
    _ui_size->set_focus_mode(FocusMode::NONE);
    auto label_for = [this](double v) {
        _ui_size_label->set_text(TranslationServer::format(tr("MENU_UI_SIZE_VALUE"), {{"percent", int(std::lround(v))}}));
    };
    // During a drag just the label follows, and the size is saved and applied once at the end, so
    // the view does not rescale under the pointer. A change without a drag takes effect at once.
    _ui_size->value_changed.connect(this, [this, label_for](double v) {
        label_for(v);
        if (!_ui_size_dragging) set_ui_size(int(std::lround(v)));
    });
    _ui_size->drag_started.connect(this, [this] { _ui_size_dragging = true; });
    // The signal's bool is not needed: the final value is read from the slider, as the steps
    // during the drag were not applied.
    _ui_size->drag_ended.connect(this, [this](bool) {
        _ui_size_dragging = false;
        set_ui_size(int(std::lround(_ui_size->value())));
    });
    const double start = std::round(UiScale::saved_factor() * 100.0f);
    // With the signal, building the tab would save and apply the size again. The label therefore
    // has to be filled by hand on the next line.
    _ui_size->set_value_no_signal(start);
    label_for(start);

    Label* mode_label = small_label(grid, "WindowModeLabel", tr("MENU_WINDOW_MODE"));
    _mode_list = grid->make_child<OptionButton>("WindowMode");
    // Items are added in the order of MODES, so a list index is also an index into MODES, both in
    // the handler below and in read_back().
    for (const char* m : DisplaySettings::MODES) _mode_list->add_item(tr(String("MENU_MODE_") + upper(m)));
    _mode_list->set_focus_mode(FocusMode::NONE);
    _mode_list->add_theme_font_size_override("font_size", Fonts::TEXT);
    _mode_list->item_selected.connect(this, [this](int i) {
        if (i < 0 || i >= int(DisplaySettings::MODES.size())) return;
        DisplaySettings::set_mode(DisplaySettings::MODES[size_t(i)]);
        // The mode decides whether the size list can be used, so the controls are brought up to
        // date at once.
        read_back();
    });
    Label* size_label = small_label(grid, "WindowSizeLabel", tr("MENU_WINDOW"));
    _size_list = grid->make_child<OptionButton>("WindowSize");
    _size_list->set_focus_mode(FocusMode::NONE);
    _size_list->add_theme_font_size_override("font_size", Fonts::TEXT);
    _size_list->item_selected.connect(this, [this](int i) {
        // The index counts in _size_options, which _rebuild_sizes() refills together with the
        // list. Filling one without the other would make a click choose the wrong size.
        if (i < 0 || i >= int(_size_options.size())) return;
        DisplaySettings::set_window_size(_size_options[size_t(i)]);
        read_back();
    });
    small_label(grid, "FrameLimitLabel", tr("MENU_FRAME_LIMIT"));
    _frame_list = grid->make_child<OptionButton>("FrameLimit");
    _frame_list->set_focus_mode(FocusMode::NONE);
    _frame_list->add_theme_font_size_override("font_size", Fonts::TEXT);
    // The value 0 stands for no limit and has its own text; other values are put into MENU_FPS.
    for (int fps : DisplaySettings::FRAME_LIMITS)
        _frame_list->add_item(fps == 0 ? tr("MENU_FPS_NONE") : TranslationServer::format(tr("MENU_FPS"), {{"fps", fps}}));
    _frame_list->item_selected.connect(this, [](int i) {
        if (i >= 0 && i < int(DisplaySettings::FRAME_LIMITS.size())) DisplaySettings::set_frame_limit(DisplaySettings::FRAME_LIMITS[size_t(i)]);
    });
    small_label(grid, "VSyncLabel", tr("MENU_VSYNC"));
    _vsync = small_switch(grid, "VSync", "");
    _vsync->toggled.connect(this, [](bool on) { DisplaySettings::set_vsync(on); });
    small_label(grid, "ShadowsLabel", tr("MENU_SHADOWS"));
    _shadows = small_switch(grid, "Shadows", "");
    _shadows->toggled.connect(this, [this](bool on) { DisplaySettings::set_shadows(on, tree()); });
    small_label(grid, "NightLightsLabel", tr("MENU_NIGHT_LIGHTS"));
    _night_lights = small_switch(grid, "NightLights", "");
    _night_lights->toggled.connect(this, [this](bool on) { DisplaySettings::set_night_lights(on, tree()); });
    auto* keys = page->make_child<Label>("FullscreenKeys", tr("MENU_FULLSCREEN_KEYS"));
    keys->add_theme_font_size_override("font_size", Fonts::TEXT);
    keys->add_theme_color_override("font_color", Palette::MUTED);
    keys->set_autowrap(true);
    keys->set_custom_minimum_size({float(WIDTH), 0.0f});
    // Labels are listed along with their controls so that a row disappears as a whole on mobile.
    _mobile_hidden = {mode_label, _mode_list, size_label, _size_list, keys};
    if (Touch::is_mobile())
        for (Control* c : _mobile_hidden) c->set_visible(false);
    // Has to follow the last control: read_back() tests just _mode_list for null, then writes to
    // the other lists and the switches too.
    read_back();
}

void GameMenu::_build_sound_tab(Control* page) {
    auto* grid = page->make_child<GridContainer>("Volumes");
    grid->set_columns(2);
    // A slider goes from 0 to 1 in steps of 0.05, which makes 21 positions. Without a sound
    // service the tab is still built, with the sliders where they start. The service is looked up
    // again at each change, not captured.
    for (const char* key : VOLUMES) {
        small_label(grid, String("Volume_") + key + "_Label", tr(String("MENU_VOLUME_") + upper(key)));
        auto* s = grid->make_child<Slider>(String("Volume_") + key);
        s->set_range(0.0, 1.0, 0.05);
        s->set_custom_minimum_size({150.0f, 16.0f});
        s->set_focus_mode(FocusMode::NONE);
        if (const Sound* snd = sound()) s->set_value_no_signal(snd->volume(key));
        const String k = key;
        s->value_changed.connect(this, [k](double v) {
            if (Sound* snd = sound()) snd->set_volume(k, v);
        });
    }
}

void GameMenu::_build_game_tab(Control* page) {
    // `rows` and `texts` run side by side: texts[i++] takes the entry at the same place. A new
    // switch needs an entry in both, at the same position, or the switches after it get the wrong
    // words.
    const std::pair<const char*, const char*> rows[] = {
        {"PauseRequests", GameSettings::PAUSE_ON_REQUESTS},  {"FestivalCards", GameSettings::SHOW_FESTIVAL_CARDS},
        {"SlowForActivities", GameSettings::SLOW_FOR_ACTIVITIES}, {"Lessons", GameSettings::LESSONS},
        {"UpgradeHints", GameSettings::UPGRADE_HINTS}};
    const char* texts[] = {"MENU_PAUSE_REQUESTS", "MENU_FESTIVAL_CARDS", "MENU_SLOW_FOR_ACTIVITIES", "MENU_LESSONS",
                           "MENU_UPGRADE_HINTS"};
    int i = 0;
    for (const auto& [name, key] : rows) {
        auto* c = small_switch(page, name, tr(texts[i++]));
        // A stored value that is not a bool shows as on. It is set without the signal, so building
        // the tab neither writes the setting nor announces a change.
        const Variant v = GameSettings::get_value(key, true);
        c->set_pressed_no_signal(v.is_bool() ? v.as_bool() : true);
        const String k = key;
        c->toggled.connect(this, [k](bool on) {
            // Stored first and announced second, so a listener that reads the setting finds the
            // new value.
            GameSettings::set_value(k, on);
            if (EventBus* b = bus()) b->game_setting_changed.emit(k);
        });
    }
    _legend = small_button(page, "Legend", tr("MENU_LEGEND"), false);
    // The menu closes before the legend is asked for, so the card is gone and the clock has its
    // speed back by then.
    _legend->pressed.connect(this, [this] {
        close();
        if (EventBus* b = bus()) b->icon_legend_toggle_requested.emit();
    });
    auto* note = page->make_child<Label>("Note", tr("MENU_GAME_NOTE"));
    note->add_theme_font_size_override("font_size", Fonts::TEXT);
    note->add_theme_color_override("font_color", Palette::MUTED);
    note->set_autowrap(true);
    note->set_custom_minimum_size({float(WIDTH), 0.0f});
}

// An unknown name changes nothing. Pages are hidden and shown, not rebuilt, so their controls keep
// their state when the player comes back to a tab.
void GameMenu::show_tab(const String& tab) {
    if (std::find_if(TABS.begin(), TABS.end(), [&](const char* t) { return tab == t; }) == TABS.end()) return;
    _tab = tab;
    for (const char* t : TABS) {
        if (auto* page = dynamic_cast<Control*>(_pages->get_node(String("Page_") + t))) page->set_visible(tab == t);
        if (auto* b = dynamic_cast<Button*>(_tab_row->get_node(String("Tab_") + t))) {
            if (tab == t) Cards::main_button(b);
            else Cards::plain_button(b);
        }
    }
}

// Takes whole percent: 125 is saved as the factor 1.25. The factor applied is the one read back
// from UiScale, so the view agrees with what is stored. Without a tree it is saved but not
// applied.
void GameMenu::set_ui_size(int percent) {
    const float factor = float(percent) / 100.0f;
    UiScale::save_factor(factor);
    if (Viewport* vp = tree() ? Viewport::of(tree()) : nullptr) UiScale::apply(vp, UiScale::saved_factor());
}

// Offers the sizes that fit, plus the saved one if it is not among them, so the list can show the
// present choice. With 1000 by 700 saved and not on offer, it becomes entry 0, the others move
// down by one, and 0 is selected.
void GameMenu::_rebuild_sizes() {
    _size_options = DisplaySettings::fitting_sizes();
    const Vec2i saved = DisplaySettings::window_size();
    if (std::find(_size_options.begin(), _size_options.end(), saved) == _size_options.end())
        _size_options.insert(_size_options.begin(), saved);
    _size_list->clear_items();
    int selected = 0;
    for (size_t i = 0; i < _size_options.size(); ++i) {
        const Vec2i s = _size_options[i];
        // Compared with SIZES and not with the sizes that fit: a standard size missing from the
        // fitting ones keeps its plain text, while one outside the table is worded as custom.
        const bool standard = std::find(DisplaySettings::SIZES.begin(), DisplaySettings::SIZES.end(), s) != DisplaySettings::SIZES.end();
        _size_list->add_item(standard ? DisplaySettings::describe(s)
                                      : TranslationServer::format(tr("MENU_WINDOW_CUSTOM"), {{"size", DisplaySettings::describe(s)}}));
        if (s == saved) selected = int(i);
    }
    _size_list->select(selected);
}

// Copies the stored display settings into the controls. Handlers call it after a change, so the
// lists show what was stored and not just what was clicked. Before the screen tab exists it does
// nothing. A mode or frame limit that is not in its table leaves that list's selection as it was.
void GameMenu::read_back() {
    if (!_mode_list) return;
    const String mode = DisplaySettings::mode();
    for (size_t i = 0; i < DisplaySettings::MODES.size(); ++i)
        if (mode == DisplaySettings::MODES[i]) _mode_list->select(int(i));
    _rebuild_sizes();
    // The size can be chosen in windowed mode alone; in other modes the list still shows the saved
    // one.
    _size_list->set_disabled(mode != DisplaySettings::WINDOWED);
    const int limit = DisplaySettings::frame_limit();
    for (size_t i = 0; i < DisplaySettings::FRAME_LIMITS.size(); ++i)
        if (limit == DisplaySettings::FRAME_LIMITS[i]) _frame_list->select(int(i));
    // The three switches are set without signals, as their handlers would write the values
    // straight back to the settings.
    _vsync->set_pressed_no_signal(DisplaySettings::vsync());
    _shadows->set_pressed_no_signal(DisplaySettings::shadows());
    _night_lights->set_pressed_no_signal(DisplaySettings::night_lights());
}

void GameMenu::_restart_resize_timer() { _resize_left = RESIZE_SECONDS; }

// Saves the window once its size has settled. A frame that sees a new size starts the countdown
// afresh, so dragging an edge does not save at every step. With 0.5 seconds left and frames of
// 0.2, the rest goes 0.3, 0.1, -0.1, and the third frame saves.
void GameMenu::process(double delta) {
    // The countdown uses the tree's frame time; `delta` stands in when there is no tree.
    const double real = tree() ? tree()->frame_delta() : delta;
    if (const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr; vp && vp->size() != _watched_window) {
        _watched_window = vp->size();
        _restart_resize_timer();
    }
    if (_resize_left > 0.0) {
        _resize_left -= real;
        if (_resize_left <= 0.0) {
            // A value of zero or less means that no countdown runs, so the save happens once per
            // resize.
            _resize_left = -1.0;
            DisplaySettings::remember_window();
            read_back();
        }
    }
}

// _open is not tested here, so the close request and the full-screen key are served with the menu
// closed too. Window events are not marked as handled; the full-screen key is.
void GameMenu::input(const InputEvent& event) {
    if (event.type() == InputEventType::WINDOW) {
        // Asked to close: the window's size and screen are kept for the next run.
        if (static_cast<const InputEventWindow&>(event).kind == WindowEventKind::CLOSE_REQUESTED) {
            DisplaySettings::remember_window();
            DisplaySettings::remember_screen();
        }
        return;
    }
    // Echoes are dropped, or holding the key down would flip the mode again and again.
    if (event.type() != InputEventType::KEY || !event.is_pressed() || event.is_echo()) return;
    if (!DisplaySettings::is_toggle_key(static_cast<const InputEventKey&>(event))) return;
    DisplaySettings::toggle_fullscreen();
    read_back();
    Input::set_input_as_handled();
}

// open_slots() does not set _open, so the page can be up without the card. That counts as open as
// well.
bool GameMenu::is_open() const { return _open || slots_page() != nullptr; }

// Looked up by name at each call and not kept in a field, so there is no pointer to clear when the
// page goes. The result is null while no page is up.
SlotsPage* GameMenu::slots_page() const { return dynamic_cast<SlotsPage*>(get_node(SlotsPage::NODE_NAME)); }

// Derives visibility from _asked and _from_title, so both must be set before the call. A question
// hides everything else in the card but the stripe. From the title, the save row, the play footer
// and the legend button are left out and the footer with Back is shown.
void GameMenu::_show_mode_parts() {
    const bool asking = _asked != 0;
    _settings_title->set_visible(!asking);
    _tab_row->set_visible(!asking);
    _pages->set_visible(!asking);
    _rule->set_visible(!asking);
    _save_row->set_visible(!asking && !_from_title);
    _footer->set_visible(!asking && !_from_title);
    _title_footer->set_visible(!asking && _from_title);
    _question->set_visible(asking);
    _legend->set_visible(!_from_title);
    // Asks for size zero so that the card shrinks to what its visible parts need; otherwise the
    // short question would keep the height of the settings.
    _card->set_size({0.0f, 0.0f});
}

void GameMenu::open(bool from_title) {
    _from_title = from_title;
    _asked = 0;
    _show_mode_parts();
    read_back();
    _backdrop->set_visible(true);
    _center->set_visible(true);
    // Shown explicitly because open_slots() hides the card and close() does not bring it back.
    _card->set_visible(true);
    _open = true;
    if (!from_title) {
        GameClock* clock = game_clock();
        // With the clock at speed 2, 2 is remembered and the clock set to 0, and close() returns
        // it to 2. A clock the player had already halted is left alone and stays halted after
        // closing. The _paused_by_menu test keeps a second open() from overwriting the remembered
        // speed.
        if (clock && clock->speed_index != 0 && !_paused_by_menu) {
            _speed_before = clock->speed_index;
            _paused_by_menu = true;
            clock->set_speed_index(0);
        }
    }
}

void GameMenu::close() {
    if (SlotsPage* page = slots_page()) remove_child(page);
    _asked = 0;
    _question->set_visible(false);
    _backdrop->set_visible(false);
    _center->set_visible(false);
    _open = false;
    if (_paused_by_menu) {
        _paused_by_menu = false;
        GameClock* clock = game_clock();
        // If the speed was changed while the menu was open, it is no longer 0 and the newer choice
        // stands.
        if (clock && clock->speed_index == 0) clock->set_speed_index(_speed_before);
    }
}

// Undoes one layer per call, the innermost first: the page of slots, then the question, then the
// menu itself.
void GameMenu::go_back() {
    if (SlotsPage* page = slots_page()) {
        remove_child(page);
        _card->set_visible(true);
        // _open is false when the page was opened without the menu; backdrop and centre then stay
        // hidden and nothing of the menu appears.
        _backdrop->set_visible(_open);
        _center->set_visible(_open);
        return;
    }
    if (_asked != 0) {
        _close_question();
        return;
    }
    close();
}

bool GameMenu::asking() const { return _asked != 0; }

String GameMenu::question_text() const { return _question_text ? _question_text->text() : String(); }

// Words the question by the date of the save, so the player sees what leaving would fall back to.
// An empty date takes the text for an unsaved game, and a missing year or day counts as 1. Nothing
// is carried out here: the action waits in _asked for the Yes button.
void GameMenu::_ask(int action) {
    const Dictionary date = SaveGame::saved_date();
    String text;
    if (date.empty()) {
        text = tr("MENU_LEAVE_ASK_UNSAVED");
    } else {
        text = TranslationServer::format(
            tr("MENU_LEAVE_ASK"), {{"year", date.get("year", 1)},
                                   {"season", tr(season_key(date))},
                                   {"day", date.get("day", 1)}});
    }
    _question_text->set_text(text);
    _asked = action;
    _show_mode_parts();
}

void GameMenu::ask_to_title() { _ask(1); }
void GameMenu::ask_quit() { _ask(2); }

void GameMenu::_close_question() {
    _asked = 0;
    _show_mode_parts();
}

// Closing first puts the clock's speed back and hides the card. The map choice is cleared before
// the reload, so the new scene does not find it already made.
void GameMenu::to_title() {
    close();
    if (DataDB* db = data()) db->map_chosen = false;
    SceneTree* t = tree();
    if (!t) return;
    // The pause belongs to the tree, which outlives the scene, so it is lifted before the reload
    // or the new scene would start paused.
    t->set_pause(false);
    t->reload_current_scene();
}

// Stores the window's size and screen with the same two calls as a close request, since input()
// handles them just for that event. The game itself is not saved here.
void GameMenu::quit() {
    DisplaySettings::remember_window();
    DisplaySettings::remember_screen();
    if (SceneTree* t = tree()) t->quit(0);
}

// The form is added to the menu's parent, so it is a sibling of the menu and stays when the menu
// closes.
void GameMenu::open_feedback() { FeedbackForm::open_on(parent()); }

void GameMenu::open_slots(SaveSlots::Mode mode) {
    // A page already up is removed first, so slots_page(), which searches by name, has a single
    // one to find. Any question is dropped too, and the card is back on its settings when the page
    // closes.
    if (SlotsPage* old = slots_page()) remove_child(old);
    _asked = 0;
    _show_mode_parts();
    // The backdrop is child 0, so index 1 puts the page right above it and moves the centre
    // container to 2.
    auto* page = add_child(std::make_unique<SlotsPage>(mode));
    // Over the backdrop, beneath nothing else of the menu.
    move_child(page, 1);
    _card->set_visible(false);
    _center->set_visible(false);
    // The same steps as in go_back(): the card becomes visible again, but backdrop and centre just
    // if the menu was open underneath.
    page->closed.connect(this, [this] {
        _center->set_visible(_open);
        _card->set_visible(true);
        _backdrop->set_visible(_open);
    });
}

}  // namespace jv
