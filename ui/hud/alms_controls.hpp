#pragma once
// AlmsControls: the minus / count / plus control with which the player chooses how many monks walk
// the morning alms round to one village, and the warning line of a village the monks cannot reach.
// The controls keep no state: the count is the alms plan's, and a press only asks the alms round
// (`alms_count_requested`), whose new plan the owning panel rebuilds from.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class HBoxContainer;

class AlmsControls {
public:
    static constexpr int GAP = 4;
    static constexpr int BUTTON_SIZE = 18;
    static constexpr int COUNT_WIDTH = 14;

    // `alms`: one village's entry of the plan ("id", "count", "trip"); `staying`: monks at home.
    static std::unique_ptr<HBoxContainer> count_buttons(const Dictionary& alms, int staying);
    // The trip's warning lines (text, colour): one "ALMS_NO_ROAD" line when "cells" is below 0.
    static std::vector<std::pair<std::string, Color>> trip_lines(const Dictionary& trip);
};

}  // namespace jv
