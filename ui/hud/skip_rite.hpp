#pragma once
// SkipRite: the button at the top centre shown while an ordination ceremony or the consecration
// rite is running; a press ends the rite at once. It looks for a running rite four times a second
// of real time, also while the game stands still. It shares the top centre with the map banner
// and stands just under it while the banner shows.

#include "engine/ui/button.hpp"

namespace jv {

class RunningRite;

class SkipRite : public Button {
public:
    static constexpr const char* NODE_NAME = "SkipRite";
    static constexpr double CHECK_SECONDS = 0.25;
    static constexpr float TOP = 46.0f;
    // Space kept under the map banner when both show.
    static constexpr float BANNER_GAP = 4.0f;

    SkipRite();

    // Looks for the running rite now and shows or hides the button.
    void check();
    void process(double delta) override;

private:
    RunningRite* _running() const;
    void _place();
    void _press();

    double _check_left = 0.0;
};

}  // namespace jv
