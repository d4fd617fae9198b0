/*
 * Builds the title screen as a stack of layers: a mouse catcher, the title picture, one current
 * page, and the splash or crash card above it. Every page method begins with _new_page, which
 * drops the old page, so a page is rebuilt from settings and saves each time it is shown. ready()
 * pauses the tree and picks the first page from the stored language. Pages reach each other
 * through button signals, mostly deferred so that the sender finishes first. The screen is left by
 * reloading the current scene, either with a new locale or with a save that SaveGame::prepare has
 * accepted.
 */
#include "ui/front/main_menu.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/input_event_window.hpp"
#include "engine/input/input_map.hpp"
#include "engine/io/image.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/center_container.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/margin_container.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/game_settings.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/save/game_version.hpp"
#include "systems/save/patch_notes.hpp"
#include "systems/save/save_game.hpp"
#include "ui/front/crash_card.hpp"
#include "ui/front/feedback_form.hpp"
#include "ui/front/game_menu.hpp"
#include "ui/front/map_select.hpp"
#include "ui/front/save_slots.hpp"
#include "ui/front/studio_splash.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/flags.hpp"
#include "ui/kit/follow_links.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {
String tr(const String& key) { return TranslationServer::tr(key); }
// Makes the translation key of the season name, so "summer" gives "SEASON_SUMMER". The cast to
// unsigned char is needed because toupper is undefined for negative char values.
String season_key(const Dictionary& date) {
    String key = "SEASON_";
    for (char c : date.get_string("season")) key += char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}
String upper(String s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Language names are written in their own script and bypass tr(), so a player can find their
// language whatever the current locale is. Everything but "th" reads "English", so callers check
// the code first.
String native_name(const String& code) { return code == "th" ? "ภาษาไทย" : "English"; }
// Returns the button unconnected; the caller hooks up pressed. `main` picks the emphasised style,
// which a page gives to the choice it suggests.
Button* menu_button(Control* parent, const String& name, const String& text, bool main) {
    auto* b = parent->make_child<Button>(name, text);
    b->set_focus_mode(FocusMode::NONE);
    b->add_theme_font_size_override("font_size", Fonts::BODY);
    if (main) Cards::main_button(b);
    else Cards::plain_button(b);
    return b;
}
Label* text_label(Control* parent, const String& name, const String& text, int size, Color colour) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    l->set_horizontal_alignment(TextAlign::CENTER);
    return l;
}
// A picture enlarged by a whole factor, pixel for pixel.
TextureRef enlarged(const Image& src, int k) {
    // Integer division maps each k by k block back to one source pixel: with k = 3, output columns
    // 0 to 2 read source column 0 and columns 3 to 5 read column 1. NEAREST then keeps the edges
    // hard when the texture is drawn.
    Image out(src.width() * k, src.height() * k);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) out.set_pixel(x, y, src.get_pixel(x / k, y / k));
    return Texture::from_image(out, TextureFilter::NEAREST);
}
// `key` names a translated pattern with the places year, season and day. A date without a year or
// day shows 1 for it.
String date_text(const Dictionary& date, const String& key) {
    return TranslationServer::format(tr(key), {{"year", date.get("year", 1)},
                                               {"season", tr(season_key(date))},
                                               {"day", date.get("day", 1)}});
}
}  // namespace

// The menu pauses the tree itself in ready(), so it must keep processing during a pause or its own
// buttons and input would stop.
MainMenu::MainMenu() : CanvasLayer(NAME, LAYER) { set_process_mode(ProcessMode::ALWAYS); }
MainMenu::~MainMenu() = default;

// Returns "th", "en" or an empty string. A missing, non-string or unknown setting counts as no
// choice made, which sends ready() to the language page and keeps go_back() from leaving it.
String MainMenu::saved_language() {
    const Variant v = GameSettings::get_value(LANGUAGE_KEY);
    if (!v.is_string()) return {};
    const String code = v.as_string();
    return (code == "th" || code == "en") ? code : String();
}

// The result may be null when neither picture is found; ready() then leaves the "TitlePicture"
// node out, and _new_page allows for that when it places a page.
TextureRef MainMenu::title_picture() {
    if (TextureRef t = Cards::picture(PICTURE)) return t;
    return Cards::picture(PICTURE_FALLBACK);
}

// Fills the pixels within 3.0 of the point (2.5, 2.5) and leaves the rest transparent. Pixel (0,
// 0) lies about 3.54 away and stays clear, while (1, 0) lies about 2.92 away and is filled, which
// rounds the corners.
Image MainMenu::red_dot_image() {
    Image img(DOT_SIZE, DOT_SIZE);
    img.fill(Color(0, 0, 0, 0));
    for (int y = 0; y < DOT_SIZE; ++y)
        for (int x = 0; x < DOT_SIZE; ++x)
            if (std::hypot(x - 2.5, y - 2.5) <= 3.0) img.set_pixel(x, y, Palette::BAD);
    return img;
}

// Height in virtual units, the ones the layout is measured in. Without a tree or viewport it falls
// back to 360, so the page builders still get a usable number.
float MainMenu::_visible_height() const {
    const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
    return vp ? vp->virtual_size().y : 360.0f;
}

// The tallest the notes' scroll area may be: the visible height less NOTES_ROOM for the rest of
// the card. The floor of 120 keeps the list readable on a low window, where the difference could
// be small or negative.
float MainMenu::notes_height_limit() const { return std::max(120.0f, _visible_height() - float(NOTES_ROOM)); }

void MainMenu::ready() {
    SceneTree* t = tree();
    if (t) t->set_pause(true);
    set_process_unhandled_input(true);
    CrashReport::start_session(t, FeedbackForm::screen_facts());
    // Whatever the pages leave goes no further than the title screen.
    auto* catcher = make_child<Control>("Catcher");
    // Being the first child, the catcher lies beneath all pages. Page roots and shades ignore the
    // mouse, so a click that hits no control falls through to it and stops there.
    catcher->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    catcher->set_mouse_filter(MouseFilter::STOP);
    _catcher = catcher;
    if (TextureRef art = title_picture()) {
        auto* pic = make_child<TextureRect>("TitlePicture");
        pic->set_texture(art);
        pic->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        pic->set_expand(true);
        pic->set_stretch_mode(StretchMode::KEEP_ASPECT_COVERED);
        pic->set_filter(TextureFilter::NEAREST);
        pic->set_mouse_filter(MouseFilter::IGNORE);
    }
    // Three cases follow: no stored language asks for one, a stored language that differs from the
    // locale switches and reloads, and a match shows the title.
    const String code = saved_language();
    if (code.empty()) {
        show_languages();
    } else if (TranslationServer::locale().rfind(code, 0) != 0) {
        TranslationServer::set_locale(code);
        if (t) t->reload_current_scene();
        // The scene is about to be replaced, so neither a page nor the splash is built. The
        // ready() of the new scene takes the matching branch once the locale starts with the saved
        // code.
        return;
    } else {
        show_title();
    }
    // Added after the first page, so it covers it. Pages opened later are moved below it by
    // _new_page.
    if (StudioSplash::should_show(t)) add_child(std::make_unique<StudioSplash>());
}

void MainMenu::unhandled_input(const InputEvent& event) {
    // The play screen stands paused beneath: Escape and the system's back request step back here.
    bool back = false;
    // The event type is checked before the static_cast, which is valid only for window events.
    if (event.type() == InputEventType::WINDOW)
        back = static_cast<const InputEventWindow&>(event).kind == WindowEventKind::GO_BACK;
    else
        back = InputMap::shared().is_action_pressed(event, "ui_cancel");
    if (!back) return;
    // Under a HUD the step back is handed to the HUD, which decides what closes; without one the
    // menu goes back by itself.
    if (auto* hud = dynamic_cast<HUD*>(parent())) hud->go_back();
    else go_back();
    // The event is consumed even when go_back() had nothing to do, as on the title page, so that
    // it does not travel on to other handlers.
    Input::set_input_as_handled();
}

// Every page but the title leads straight back to the title, with no history kept. While no
// language is stored the call does nothing, so the first choice cannot be skipped; the same page
// opened later from the language button can be left this way.
void MainMenu::go_back() {
    if (_at_title || saved_language().empty()) return;
    show_title();
}

// Replaces the current page and returns the empty root of the new one. Pointers into the old page
// must not be used after this call. `name` goes to _page_name and the log, while the node itself
// is called "Page" whichever page it is.
Control* MainMenu::_new_page(const String& name, float shade) {
    if (_page) {
        // The old page may be the one whose button is pressing: it is freed after this frame's calls.
        std::shared_ptr<Node> gone(remove_child(_page).release());
        _page = nullptr;
        // The lambda does nothing when run; its capture holds the last reference, so the old page
        // is freed when the deferred call is discarded. Without a tree the page is freed at the
        // end of this block.
        if (SceneTree* t = tree()) t->call_deferred([gone] {});
    }
    // Cleared for every page; show_title() sets it again after this call, so the order there
    // matters.
    _at_title = false;
    auto* page = make_child<Control>("Page");
    page->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    page->set_mouse_filter(MouseFilter::IGNORE);
    // Beneath the splash and any overlay the screen holds.
    move_child(page, std::min(child_count() - 1, get_node("TitlePicture") ? 2 : 1));
    // A shade of 0, as the title page passes, adds no dimming node and leaves the picture at full
    // brightness.
    if (shade > 0.0f) {
        auto* dim = page->make_child<ColorRect>("Shade", Color(0, 0, 0, shade));
        dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        dim->set_mouse_filter(MouseFilter::IGNORE);
    }
    _page = page;
    _page_name = name;
    log_info("MainMenu: page %s", name.c_str());
    return page;
}

// Builds a centred paper card and returns its inner column, not the card, so callers can add rows
// directly. A width of 0 lets the contents set the size. An opacity below 1 fades the whole card,
// text included.
VBoxContainer* MainMenu::_card(Control* page, const String& name, int width, float opacity) {
    auto* center = page->make_child<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto* card = center->make_child<PanelContainer>(name);
    Cards::paper(card);
    if (opacity < 1.0f) card->set_modulate(Color(1, 1, 1, opacity));
    if (width > 0) card->set_custom_minimum_size({float(width), 0.0f});
    auto* col = card->make_child<VBoxContainer>("Column");
    col->set_separation(6);
    col->add_child(Cards::stripe(Palette::ACCENT));
    return col;
}

// ---- pages --------------------------------------------------------------------------------------

void MainMenu::show_languages() {
    Control* page = _new_page("language", 0.35f);
    VBoxContainer* col = _card(page, "LanguageCard", 0);
    auto* heading = text_label(col, "Heading", "เลือกภาษา · Choose your language", Fonts::TITLE, Palette::HEAD);
    Fonts::as_heading(heading);
    auto* row = col->make_child<HBoxContainer>("Languages");
    row->set_separation(10);
    row->set_alignment(BoxAlignment::CENTER);
    for (const char* code : LANGUAGES) {
        auto* b = row->make_child<Button>(String("Language_") + code, "");
        b->set_focus_mode(FocusMode::NONE);
        Cards::plain_button(b);
        const float w = float(Flags::PICTURE.x * FLAG_SCALE), h = float(Flags::PICTURE.y * FLAG_SCALE);
        // The button has no text of its own, so its minimum size is set by hand: the enlarged flag
        // plus a margin, with more added in height because the name stands below the flag.
        b->set_custom_minimum_size({w + 24.0f, h + 36.0f});
        auto* inner = b->make_child<VBoxContainer>("Inner");
        inner->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        inner->set_alignment(BoxAlignment::CENTER);
        // The box covers the whole button, so it and its children ignore the mouse; otherwise they
        // would take the click meant for the button.
        inner->set_mouse_filter(MouseFilter::IGNORE);
        auto* flag = inner->make_child<TextureRect>("Flag");
        flag->set_texture(enlarged(Flags::texture(code)->image(), FLAG_SCALE));
        flag->set_h_size_flags(SizeFlags::SHRINK_CENTER);
        flag->set_mouse_filter(MouseFilter::IGNORE);
        auto* name = text_label(inner, "Name", native_name(code), Fonts::BODY, Palette::INK);
        name->set_mouse_filter(MouseFilter::IGNORE);
        const String c = code;
        b->pressed.connect(this, [this, c] { set_language(c); });
    }
}

// Stores the choice before any reload, because ready() of the reloaded scene reads it back. Codes
// other than "th" and "en" are dropped without a change.
void MainMenu::set_language(const String& code) {
    if (code != "th" && code != "en") return;
    GameSettings::set_value(LANGUAGE_KEY, code);
    // When the locale already starts with the code, for example "en_US" and "en", the texts are
    // right and the title page is enough. Otherwise the scene is reloaded, since texts are
    // translated once, when their labels are built.
    if (TranslationServer::locale().rfind(code, 0) == 0) {
        show_title();
        return;
    }
    TranslationServer::set_locale(code);
    if (SceneTree* t = tree()) t->reload_current_scene();
}

void MainMenu::show_title() {
    Control* page = _new_page("title", 0.0f);
    _at_title = true;
    _build_title_page(page);
    // The crash card is offered only while a report is pending and the question has not been
    // marked as asked.
    if (!CrashReport::asked && !CrashReport::pending().empty()) {
        // The card hangs on the menu rather than on the page, so it outlives a page change. The
        // lookup by name prevents a second card when the title is shown again while one is open.
        if (!get_node(CrashCard::NAME)) add_child(std::make_unique<CrashCard>());
    }
}

void MainMenu::_build_title_page(Control* page) {
    const float h = _visible_height();
    // Top to centre, in one column so they never overlap: the title art (or the text title), the
    // subtitle and the menu card.
    auto* middle = page->make_child<CenterContainer>("Middle");
    middle->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    middle->set_mouse_filter(MouseFilter::IGNORE);
    auto* top = middle->make_child<VBoxContainer>("Top");
    top->set_alignment(BoxAlignment::CENTER);
    // The gap grows with the window: a height of 360 gives 5.4, rounded to 5, and a height of 200
    // gives 3, raised to the minimum of 4.
    top->set_separation(std::max(4, int(std::round(h * 0.015f))));
    top->set_mouse_filter(MouseFilter::IGNORE);
    if (TextureRef logo = Cards::picture(LOGO)) {
        auto* art = top->make_child<TextureRect>("GameTitle");
        art->set_texture(logo);
        art->set_expand(true);
        art->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
        art->set_filter(TextureFilter::NEAREST);
        art->set_custom_minimum_size(logo->sizef() * float(LOGO_SCALE));
        art->set_h_size_flags(SizeFlags::SHRINK_CENTER);
        art->set_mouse_filter(MouseFilter::IGNORE);
    } else {
        auto* title = text_label(top, "GameTitle", TITLE, TITLE_SIZE, Palette::HEAD);
        Fonts::as_heading(title);
        // Title texts without a card behind them lie straight on the picture, so an outline in a
        // contrasting colour keeps them legible.
        title->add_theme_color_override("font_outline_color", Palette::PAPER);
        title->add_theme_constant_override("outline_size", TITLE_OUTLINE);
    }
    auto* sub = text_label(top, "Subtitle", tr("MENU_SUBTITLE"), Fonts::BODY, Palette::PAPER);
    sub->add_theme_color_override("font_outline_color", Palette::INK);
    sub->add_theme_constant_override("outline_size", 4);

    auto* card = top->make_child<PanelContainer>("MenuCard");
    Cards::paper(card);
    card->set_modulate(Color(1, 1, 1, 0.94f));
    card->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    auto* card_col = card->make_child<VBoxContainer>("Column");
    card_col->set_separation(6);
    card_col->add_child(Cards::stripe(Palette::ACCENT));
    auto* buttons = card_col->make_child<VBoxContainer>("Buttons");
    buttons->set_separation(4);
    buttons->set_custom_minimum_size({float(COLUMN_WIDTH), 0.0f});
    // The saved date decides three things together: whether Continue is enabled, whether the date
    // line appears, and whether Continue alone or also New Game is styled as the main button.
    const Dictionary date = SaveGame::saved_date();
    const bool dated = !date.empty();
    auto* cont = menu_button(buttons, "Continue", tr("MENU_CONTINUE"), true);
    cont->set_disabled(!dated);
    // An empty slot name stands for the latest save; continue_game() passes it on and words its
    // crash note to match.
    cont->pressed.connect(this, [this] { continue_game(""); });
    if (dated) {
        auto* at = text_label(buttons, "SavedAt", date_text(date, "MENU_SAVED_AT"), Fonts::CAPTION, Palette::MUTED);
        at->set_autowrap(true);
    }
    auto* load = menu_button(buttons, "LoadGame", tr("MENU_LOAD_GAME"), false);
    // Asks has_save() rather than the date, so this button is enabled independently of Continue.
    load->set_disabled(!SaveGame::has_save());
    load->pressed.connect(this, [this] { show_slots(); });
    menu_button(buttons, "NewGame", tr("MENU_NEW_GAME"), !dated)->pressed.connect(this, [this] { ask_new_game(); });
    menu_button(buttons, "Settings", tr("MENU_SETTINGS"), false)->pressed.connect(this, [this] { open_settings(); });
    menu_button(buttons, "Credits", tr("MENU_CREDITS"), false)->pressed.connect(this, [this] { show_credits(); });
    menu_button(buttons, "Quit", tr("MENU_QUIT"), false)->pressed.connect(this, [this] {
        if (SceneTree* t = tree()) t->quit(0);
    });

    // Bottom left: the language button.
    const String lang = TranslationServer::locale().substr(0, 2);
    auto* language = page->make_child<Button>("LanguageButton", lang == "th" || lang == "en" ? native_name(lang) : String("English"));
    language->set_icon(Flags::with_globe(lang));
    language->set_focus_mode(FocusMode::NONE);
    language->add_theme_font_size_override("font_size", Fonts::TEXT);
    Cards::plain_button(language);
    language->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_LEFT);
    // Top and bottom offsets are both -8, which gives the anchored box no height of its own;
    // growing towards BEGIN lets it extend upwards to its minimum size, with the lower edge fixed
    // 8 above the screen's.
    language->set_v_grow(GrowDirection::BEGIN);
    language->set_offset(Side::LEFT, 8.0f);
    language->set_offset(Side::BOTTOM, -8.0f);
    language->set_offset(Side::TOP, -8.0f);
    language->pressed.connect(this, [this] { show_languages(); });

    // Bottom right: the follow row, feedback and patch notes, the version line.
    auto* corner = page->make_child<VBoxContainer>("Corner");
    corner->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_RIGHT);
    // The same method in both directions: the box starts with no size at the corner and grows left
    // and up, so longer translations stay on the screen.
    corner->set_h_grow(GrowDirection::BEGIN);
    corner->set_v_grow(GrowDirection::BEGIN);
    corner->set_offset(Side::RIGHT, -8.0f);
    corner->set_offset(Side::LEFT, -8.0f);
    corner->set_offset(Side::BOTTOM, -6.0f);
    corner->set_offset(Side::TOP, -6.0f);
    corner->set_separation(3);
    corner->set_alignment(BoxAlignment::END);
    corner->set_mouse_filter(MouseFilter::IGNORE);
    // The caption is styled here because the next step moves its ownership into the follow row.
    auto caption = std::make_unique<Label>("Caption", tr("FOLLOW_US"));
    caption->add_theme_font_size_override("font_size", Fonts::CAPTION);
    caption->add_theme_color_override("font_color", Palette::PAPER);
    caption->add_theme_color_override("font_outline_color", Palette::INK);
    caption->add_theme_constant_override("outline_size", 3);
    auto* follow = corner->add_child(FollowLinks::row(std::move(caption), Fonts::CAPTION, true));
    follow->set_alignment(BoxAlignment::END);
    auto* row = corner->make_child<HBoxContainer>("Links");
    row->set_separation(4);
    row->set_alignment(BoxAlignment::END);
    auto* fb = row->make_child<Button>("Feedback", tr("MENU_FEEDBACK"));
    fb->set_focus_mode(FocusMode::NONE);
    fb->add_theme_font_size_override("font_size", Fonts::CAPTION);
    Cards::plain_button(fb);
    fb->pressed.connect(this, [this] { open_feedback(); });
    auto* notes = row->make_child<Button>("PatchNotes", tr("MENU_PATCH_NOTES"));
    notes->set_focus_mode(FocusMode::NONE);
    notes->add_theme_font_size_override("font_size", Fonts::CAPTION);
    Cards::plain_button(notes);
    if (PatchNotes::has_unseen()) {
        // Static, so the dot is drawn once and shared by later builds of the title page. The mark
        // goes away after reading because show_patch_notes() marks the notes as seen and the way
        // back rebuilds this page.
        static TextureRef dot;
        if (!dot) dot = Texture::from_image(red_dot_image(), TextureFilter::NEAREST);
        notes->set_icon(dot);
    }
    notes->pressed.connect(this, [this] { show_patch_notes(); });
    auto* version = corner->make_child<Label>(
        "Version", String(STUDIO) + " · " + TranslationServer::format(tr("MENU_VERSION"), {{"version", String(game_version())}}));
    version->add_theme_font_size_override("font_size", Fonts::CAPTION);
    version->add_theme_color_override("font_color", Palette::PAPER);
    version->add_theme_color_override("font_outline_color", Palette::INK);
    version->add_theme_constant_override("outline_size", 3);
    version->set_horizontal_alignment(TextAlign::RIGHT);
}

void MainMenu::show_slots() {
    Control* page = _new_page("slots", 0.45f);
    auto slots = std::make_unique<SaveSlots>();
    // Both options are set before the node joins the page, so they are in place when it enters the
    // tree.
    slots->mode = SaveSlots::Mode::LOAD;
    slots->ask_before_load = true;
    SaveSlots* s = page->add_child(std::move(slots));
    // The switch is deferred because SaveSlots is still emitting this signal, and showing the
    // title removes it.
    s->back_pressed.connect(this, [this] { call_deferred([this] { show_title(); }); });
    s->load_requested.connect(this, [this](const String& slot) {
        // The slot name arrives by reference and the call runs later, so it is copied and captured
        // by value.
        const String chosen = slot;
        call_deferred([this, chosen] { continue_game(chosen); });
    });
}

// Asks for confirmation only when the automatic slot is in use; with that slot free the map choice
// opens at once. Nothing is written or deleted here: both answers merely change the page.
void MainMenu::ask_new_game() {
    if (!SaveGame::slot_used(SaveGame::AUTO)) {
        show_map_select();
        return;
    }
    Control* page = _new_page("ask", 0.45f);
    VBoxContainer* col = _card(page, "AskCard", COLUMN_WIDTH + 60);
    auto* text = text_label(col, "Text", tr("MENU_NEW_GAME_ASK"), Fonts::BODY, Palette::INK);
    text->set_autowrap(true);
    // A wrapping label needs a width to wrap at, so it gets the same width as its card.
    text->set_custom_minimum_size({float(COLUMN_WIDTH + 60), 0.0f});
    menu_button(col, "Yes", tr("MENU_NEW_GAME_YES"), true)->pressed.connect(this, [this] {
        call_deferred([this] { show_map_select(); });
    });
    menu_button(col, "Back", tr("MENU_BACK"), false)->pressed.connect(this, [this] { call_deferred([this] { show_title(); }); });
}

// Only the way back is connected here; the map choice itself is left to MapSelect.
void MainMenu::show_map_select() {
    Control* page = _new_page("map_select", 0.45f);
    auto* chooser = page->add_child(std::make_unique<MapSelect>());
    chooser->back_pressed.connect(this, [this] { call_deferred([this] { show_title(); }); });
}

// Shows a message in the warning colour with Back as the only button. The text must already be
// translated, as continue_game() does when a save cannot be used.
void MainMenu::show_notice(const String& text) {
    Control* page = _new_page("notice", 0.45f);
    VBoxContainer* col = _card(page, "NoticeCard", COLUMN_WIDTH);
    auto* l = text_label(col, "Text", text, Fonts::BODY, Palette::BAD);
    l->set_autowrap(true);
    l->set_custom_minimum_size({float(COLUMN_WIDTH), 0.0f});
    menu_button(col, "Back", tr("MENU_BACK"), true)->pressed.connect(this, [this] { call_deferred([this] { show_title(); }); });
}

void MainMenu::show_credits() {
    Control* page = _new_page("credits", 0.5f);
    VBoxContainer* col = _card(page, "CreditsCard", CREDITS_WIDTH);
    auto* title = text_label(col, "Title", TITLE, 22, Palette::HEAD);
    Fonts::as_heading(title);
    auto* studio = text_label(col, "Studio", STUDIO, Fonts::BODY, Palette::ACCENT);
    Fonts::as_bold(studio);
    col->add_child(Cards::rule());
    // Low windows get two columns, which roughly halves the height of the credits.
    const int columns = _visible_height() < float(SHORT_HEIGHT) ? 2 : 1;
    auto* grid = col->make_child<GridContainer>("Credits");
    grid->set_columns(columns);
    // Splits the width after taking off 8 for each gap between columns. With a card width of 308,
    // two columns would get (308 - 8) / 2 = 150 each, and one column the full 308.
    const float wrap = float(CREDITS_WIDTH - 8 * (columns - 1)) / float(columns);
    // Each entry is a pair of translation keys; the heading's key also serves as the node name of
    // its section.
    for (const auto& [head, text] : CREDITS) {
        auto* section = grid->make_child<VBoxContainer>(head);
        section->set_separation(1);
        auto* h = text_label(section, "Heading", tr(head), Fonts::TEXT, Palette::HEAD);
        Fonts::as_bold(h);
        auto* t = text_label(section, "Text", tr(text), Fonts::CAPTION, Palette::INK);
        t->set_autowrap(true);
        t->set_custom_minimum_size({wrap, 0.0f});
    }
    col->add_child(Cards::rule());
    auto* thanks = text_label(col, "Thanks", tr("CREDITS_THANKS"), Fonts::CAPTION, Palette::MUTED);
    thanks->set_autowrap(true);
    thanks->set_custom_minimum_size({float(CREDITS_WIDTH), 0.0f});
    auto* back = menu_button(col, "Back", tr("MENU_BACK"), true);
    back->set_custom_minimum_size({std::round(COLUMN_WIDTH * 0.7f), 0.0f});
    back->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    back->pressed.connect(this, [this] { call_deferred([this] { show_title(); }); });
}

// Marks the notes as seen on opening, not on leaving, so the dot is gone from the next title page
// however this one is closed.
void MainMenu::show_patch_notes() {
    PatchNotes::mark_seen();
    Control* page = _new_page("patch_notes", 0.5f);
    VBoxContainer* col = _card(page, "PatchNotesCard", NOTES_WIDTH);
    auto* heading = text_label(col, "Heading", tr("PATCH_NOTES_TITLE"), Fonts::TITLE, Palette::HEAD);
    Fonts::as_heading(heading);
    auto* scroll = col->make_child<ScrollContainer>("Scroll");
    auto* list = scroll->make_child<VBoxContainer>("Notes");
    list->set_custom_minimum_size({312.0f, 0.0f});
    list->set_separation(2);
    const Array releases = PatchNotes::releases();
    for (size_t i = 0; i < releases.size(); ++i) {
        const Dictionary r = releases[i].as_dict();
        list->add_child(Cards::rule());
        // Release entries are data and may lack fields: a version that is not a string shows as
        // "?", and such a date leaves an empty label.
        const Variant v = r.get("version", Variant());
        auto* line = list->make_child<Label>(
            "Release", TranslationServer::format(tr("PATCH_NOTES_RELEASE"),
                                                 {{"version", v.is_string() ? v.as_string() : String("?")}, {"title", PatchNotes::title(r)}}));
        Fonts::as_bold(line);
        line->add_theme_font_size_override("font_size", Fonts::TEXT);
        line->add_theme_color_override("font_color", Palette::INK);
        line->set_autowrap(true);
        line->set_custom_minimum_size({296.0f, 0.0f});
        const Variant d = r.get("date", Variant());
        auto* date = list->make_child<Label>("Date", d.is_string() ? d.as_string() : String());
        date->add_theme_font_size_override("font_size", Fonts::CAPTION);
        date->add_theme_color_override("font_color", Palette::MUTED);
        const Array lines = PatchNotes::lines(r);
        for (size_t k = 0; k < lines.size(); ++k) {
            auto* item = list->make_child<Label>("Item", "• " + lines.get_string(k));
            item->add_theme_font_size_override("font_size", Fonts::TEXT);
            item->add_theme_color_override("font_color", Palette::INK);
            item->set_autowrap(true);
            item->set_custom_minimum_size({296.0f, 0.0f});
        }
    }
    auto* back = menu_button(col, "Back", tr("MENU_BACK"), true);
    back->set_custom_minimum_size({std::round(COLUMN_WIDTH * 0.7f), 0.0f});
    back->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    back->pressed.connect(this, [this] { call_deferred([this] { show_title(); }); });
    // A provisional height for the first frame, before the wrapped labels have been measured. It
    // comes to 120, since notes_height_limit() never returns less.
    scroll->set_custom_minimum_size({312.0f, std::min(120.0f, notes_height_limit())});
    // A frame later the list has its size: the scroll area takes it, up to the limit.
    WeakRef<ScrollContainer> weak(scroll);
    // Weak references, because the player may leave the page before the timer fires; the callback
    // then finds null and returns.
    WeakRef<VBoxContainer> weak_list(list);
    if (SceneTree* t = tree())
        t->create_timer(0.0, true)->timeout.connect([this, weak, weak_list] {
            ScrollContainer* s = weak.get();
            VBoxContainer* l = weak_list.get();
            if (!s || !l) return;
            // A list 500 high under a limit of 260 gets 260 and scrolls; a list 90 high gets 90,
            // so a short list leaves no empty space. The limit is read again here, so it follows
            // the current window height.
            s->set_custom_minimum_size({312.0f, std::min(l->minimum_size().y, notes_height_limit())});
        });
}

// The form is opened on the menu's parent, so it is not tied to the current page.
void MainMenu::open_feedback() { FeedbackForm::open_on(parent()); }

// The settings card is a sibling found by its layer name, opened in title mode so it leaves the
// clock alone. Without a parent or such a sibling the button does nothing.
void MainMenu::open_settings() {
    Node* holder = parent();
    if (!holder) return;
    if (auto* menu = dynamic_cast<GameMenu*>(holder->get_node(GameMenu::NAME))) menu->open(true);
}

// Returns false when the save cannot be read or prepared; the notice is then shown and the tree
// stays paused. The check comes before the reload, so a bad file never costs the player the menu.
bool MainMenu::continue_game(const String& slot) {
    if (!SaveGame::prepare(SaveGame::load_file(slot))) {
        show_notice(tr("MENU_SAVE_UNREADABLE"));
        return false;
    }
    // Noted before the reload starts, so the stage is on record while the save loads. An empty
    // slot reads "loading a save (latest)".
    CrashReport::note_stage("loading a save (" + (slot.empty() ? String("latest") : slot) + ")");
    if (SceneTree* t = tree()) {
        // The pause belongs to the tree, not the scene, so it would survive the reload; the one
        // set in ready() is lifted here first.
        t->set_pause(false);
        t->reload_current_scene();
    }
    return true;
}

}  // namespace jv
