#pragma once
// GameMenu: the pause menu and the settings card in one, on its own layer "GameMenuLayer" (26),
// running while the game is paused. In play it stops the clock (and gives back the speed it found
// when the clock still stands), and offers the screen, sound and game settings, the slot pages,
// the feedback form, the way back to the title screen and quitting. From the title screen it opens
// in its title mode: the settings tabs with one back button, the clock left alone.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/canvas_layer.hpp"
#include "ui/front/save_slots.hpp"
#include "ui/kit/open_query.hpp"

namespace jv {

class Button;
class CheckBox;
class ColorRect;
class Control;
class InputEvent;
class Label;
class OptionButton;
class PanelContainer;
class SceneTreeTimer;
class Slider;
class SlotsPage;
class VBoxContainer;

class GameMenu : public CanvasLayer, public OpenQuery {
public:
    static constexpr const char* NAME = "GameMenuLayer";
    static constexpr int LAYER = 26;
    static constexpr int WIDTH = 290;
    static constexpr int TAB_HEIGHT = 194;
    static constexpr int SCREEN_MARGIN = 4;
    static constexpr double RESIZE_SECONDS = 0.5;
    static constexpr std::array<const char*, 3> TABS{"screen", "sound", "game"};
    static constexpr std::array<const char*, 5> VOLUMES{"master", "music", "ambient", "sfx", "ui"};

    GameMenu();
    ~GameMenu() override;

    void ready() override;
    void process(double delta) override;
    void input(const InputEvent& event) override;

    void open(bool from_title = false);
    void close();
    void go_back();
    // True while the card or a slot page is shown.
    bool is_open() const override;
    bool from_title() const { return _from_title; }
    void show_tab(const String& tab);
    const String& tab() const { return _tab; }
    // Stores the interface size factor percent / 100 and applies it to the window.
    void set_ui_size(int percent);
    // The display rows take the saved settings (no change reported).
    void read_back();
    // The leaving questions; `yes` runs the asked action.
    void ask_to_title();
    void ask_quit();
    bool asking() const;
    // The texts and actions behind the questions' yes.
    String question_text() const;
    void to_title();
    void quit();
    void open_feedback();
    void open_slots(SaveSlots::Mode mode);
    SlotsPage* slots_page() const;
    // The window sizes offered in the size list, in list order.
    const std::vector<Vec2i>& size_options() const { return _size_options; }

private:
    void _build_card();
    void _build_screen_tab(Control* page);
    void _build_sound_tab(Control* page);
    void _build_game_tab(Control* page);
    void _ask(int action);
    void _close_question();
    void _show_mode_parts();
    void _rebuild_sizes();
    void _restart_resize_timer();

    bool _open = false;
    bool _from_title = false;
    bool _paused_by_menu = false;
    int _speed_before = 1;
    bool _ui_size_dragging = false;
    int _asked = 0;  // 0 none, 1 to title, 2 quit
    String _tab = "screen";
    std::vector<Vec2i> _size_options;
    Vec2i _watched_window{0, 0};
    double _resize_left = -1.0;

    ColorRect* _backdrop = nullptr;
    Control* _center = nullptr;
    PanelContainer* _card = nullptr;
    Control* _settings_title = nullptr;
    Control* _tab_row = nullptr;
    Control* _pages = nullptr;
    Control* _rule = nullptr;
    Control* _save_row = nullptr;
    Control* _footer = nullptr;
    Control* _title_footer = nullptr;
    Control* _question = nullptr;
    Label* _question_text = nullptr;
    Label* _ui_size_label = nullptr;
    Slider* _ui_size = nullptr;
    OptionButton* _mode_list = nullptr;
    OptionButton* _size_list = nullptr;
    OptionButton* _frame_list = nullptr;
    CheckBox* _vsync = nullptr;
    CheckBox* _shadows = nullptr;
    CheckBox* _night_lights = nullptr;
    Button* _legend = nullptr;
    std::vector<Control*> _mobile_hidden;
};

}  // namespace jv
