#pragma once
// MapSelect: the new-game page of the title screen. One card per map file (maps still to come
// show a mist drawing and cannot be started), the lessons switch and the back button. `pick`
// selects the map, notes the crash stage, resets the clock and the resources, unpauses and
// reloads the world scene, which starts with the founding.

#include "engine/core/signal.hpp"
#include "engine/ui/box_container.hpp"

namespace jv {

class MapSelect : public VBoxContainer {
public:
    static constexpr const char* NAME = "MapSelect";
    static constexpr int CARD_WIDTH = 176;
    static constexpr float PICTURE_RATIO = 0.5f;
    static constexpr int SHORT_HEIGHT = 420;
    static constexpr int SHORT_CARD_WIDTH = 232;
    static constexpr float SHORT_PICTURE_RATIO = 0.3f;
    static constexpr int MIST_MARK_SIZE = 30;
    static constexpr int BACK_WIDTH = 105;
    static constexpr const char* PICTURES = "assets/ui/maps/%s.png";

    MapSelect();
    void ready() override;

    // The new-game preparation both the chooser and a plain new game use: the map selected, the
    // stage noted, the clock and the resources reset. False (nothing touched) when the map cannot
    // be selected.
    static bool prepare(const String& id);
    // The facts line of a playable map's card: size, villages, the terrain words.
    static String facts_line(const Dictionary& card);
    // A short layout below SHORT_HEIGHT.
    static bool short_layout(float visible_height) { return visible_height < float(SHORT_HEIGHT); }

    // Starts a new game on the map; the page stays as it was when the map cannot be selected.
    bool pick(const String& id);

    Signal<> back_pressed;

private:
    void _add_card(Control* row, const Dictionary& card, int width, float ratio);
};

}  // namespace jv
