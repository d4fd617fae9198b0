#pragma once
// MainMenu: the title screen (layer 25), where every run begins while no map is chosen. It pauses
// the whole game (its own layers, the in-game menu and the sound run on), starts crash reporting,
// asks for the language on the very first start, and otherwise shows the title page: continue,
// load, new game, settings, credits, quit, the language button, the follow links, feedback, patch
// notes and the version line. It hands over to play only by preparing the data services (a save
// or a map) and reloading the world scene. One page at a time; the screen takes every pointer
// event its pages leave, so nothing reaches the paused play screen beneath.

#include <array>

#include "engine/core/variant.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class Control;
class InputEvent;
class VBoxContainer;

class MainMenu : public CanvasLayer {
public:
    static constexpr const char* NAME = "MainMenu";
    static constexpr int LAYER = 25;
    static constexpr const char* TITLE = "Jorvane";
    static constexpr const char* STUDIO = "Quillmere";
    static constexpr const char* LANGUAGE_KEY = "language";
    static constexpr std::array<const char*, 2> LANGUAGES{"th", "en"};
    static constexpr const char* PICTURE = "assets/ui/title/title.png";
    static constexpr const char* PICTURE_FALLBACK = "assets/ui/title/_candidates/title_v1.png";
    static constexpr const char* LOGO = "assets/ui/title/logo.png";
    static constexpr int LOGO_SCALE = 2;
    static constexpr int TITLE_SIZE = 40;
    static constexpr int TITLE_OUTLINE = 6;
    static constexpr int COLUMN_WIDTH = 150;
    static constexpr int FLAG_SCALE = 3;
    static constexpr int CREDITS_WIDTH = 300;
    static constexpr int NOTES_WIDTH = 320;
    static constexpr int NOTES_ROOM = 120;
    static constexpr int DOT_SIZE = 6;
    static constexpr int SHORT_HEIGHT = 420;
    static constexpr std::array<std::pair<const char*, const char*>, 6> CREDITS{
        {{"CREDITS_BY", "CREDITS_BY_TEXT"},
         {"CREDITS_WITH", "CREDITS_WITH_TEXT"},
         {"CREDITS_ART", "CREDITS_ART_TEXT"},
         {"CREDITS_SOUND", "CREDITS_SOUND_TEXT"},
         {"CREDITS_FONTS", "CREDITS_FONTS_TEXT"},
         {"CREDITS_ENGINE", "CREDITS_ENGINE_TEXT"}}};

    MainMenu();
    ~MainMenu() override;

    void ready() override;
    void unhandled_input(const InputEvent& event) override;

    // The back request: the title page from any other page once a language is saved.
    void go_back();
    bool is_at_title() const { return _at_title; }
    // The page shown: "language", "title", "slots", "ask", "map_select", "notice", "credits",
    // "patch_notes", or empty.
    const String& page_name() const { return _page_name; }
    Control* page() const { return _page; }

    void show_languages();
    void show_title();
    void show_slots();
    void show_credits();
    void show_patch_notes();
    void show_map_select();
    void show_notice(const String& text);
    void open_feedback();
    void open_settings();
    // Stores the language; the title page when the run already speaks it, else a reload.
    void set_language(const String& code);
    // New game: the map chooser, or first the question when the autosave slot holds a save.
    void ask_new_game();
    // Continue (empty slot: the latest loadable) or load a slot; false (the notice page) when
    // the save cannot be prepared.
    bool continue_game(const String& slot = "");

    // The saved language, or empty when none valid is saved.
    static String saved_language();
    static TextureRef title_picture();
    static Image red_dot_image();
    float notes_height_limit() const;

private:
    Control* _new_page(const String& name, float shade);
    VBoxContainer* _card(Control* page, const String& name, int width, float opacity = 1.0f);
    void _build_title_page(Control* page);
    float _visible_height() const;

    Control* _page = nullptr;
    String _page_name;
    bool _at_title = false;
    Control* _catcher = nullptr;
};

}  // namespace jv
