#pragma once
// MonkSheet: a small draggable window about one monk: portrait, religious name and its meaning, his
// years in the robe and how he came, his traits, his duty (chosen here once duties are open), what
// he is doing and how his practice goes, with a button that shows his hut on the map. It opens on
// `monk_sheet_requested`, rebuilds itself every half second while open (never while its duty list
// is open) and closes when its monk leaves. The class also holds the duty texts the monks table uses.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/control.hpp"

namespace jv {

class Building;
class Label;
class MonkFigure;
class MonkManager;
class OptionButton;
class PanelContainer;
class ScrollContainer;
class TextureRect;
class VBoxContainer;
class WindowDrag;
struct Monk;

class MonkSheet : public Control {
public:
    static constexpr float WIDTH = 236.0f;
    static constexpr float PORTRAIT_SIZE = 64.0f;
    static constexpr float MARGIN = 6.0f;
    static constexpr double REFRESH_SECONDS = 0.5;
    static constexpr float LEAST_SCROLL = 24.0f;
    static constexpr std::array<const char*, 4> QUALITY_KEYS{"MONK_GOOD", "MONK_NORMAL", "MONK_DISTURBED",
                                                              "MONK_NO_KUTI"};

    MonkSheet();
    ~MonkSheet() override;
    void ready() override;
    void process(double delta) override;

    void open(const std::shared_ptr<Monk>& monk);
    void close();
    bool is_open() const { return is_visible() && _window_visible(); }

    // The duty texts.
    static String duty_effect(const String& duty);
    static String duty_short(const String& duty);
    static String duty_suits(const String& duty);
    // A trait's name in the player's language (its id when it has no record or name).
    static String trait_name(const String& id);
    // The quality text of a monk ("MONK_CAMPING" while camping), formatted with his calm.
    static String quality_text(const Monk& monk);

    // Builds the sheet anew from the monk's record.
    void rebuild();
    void place();

    std::shared_ptr<Monk> monk() const { return _monk.lock(); }
    PanelContainer* window() const { return _window; }
    VBoxContainer* lines() const { return _lines; }
    Label* name_label() const { return _name; }
    int builds = 0;

private:
    bool _window_visible() const;
    MonkManager* _manager() const;
    int _era() const;
    bool _picker_open() const;
    void _show_kuti();

    std::weak_ptr<Monk> _monk;
    PanelContainer* _window = nullptr;
    ScrollContainer* _scroll = nullptr;
    VBoxContainer* _lines = nullptr;
    TextureRect* _portrait = nullptr;
    Label* _name = nullptr;
    Label* _meaning = nullptr;
    Label* _years = nullptr;
    WeakRef<OptionButton> _picker;
    std::unique_ptr<WindowDrag> _drag;
    double _countdown = REFRESH_SECONDS;
    bool _place_queued = false;
    std::vector<Connection> _links;
};

}  // namespace jv
