#pragma once
// VillageChips: the chips of a village's modifiers (more gifts, bigger holy days...), shared by the
// inspector's village view and the management window's villages table. A factor counts as set
// when it differs from 1 by 0.001 or more (a missing key is 1): above 1 an up chip, below a down one.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/variant.hpp"

namespace jv {

class HBoxContainer;

class VillageChips {
public:
    struct Chip {
        const char* key;       // data key in the village record
        const char* icon;      // resource icon kind
        const char* tooltip;   // tooltip text key, {factor}
        const char* stem;      // "CHIP_UP_" / "CHIP_DOWN_" + stem
    };
    static constexpr std::array<Chip, 2> CHIPS{{{"gift_factor", "funds", "CHIP_GIFTS", "GIFTS"},
                                                {"big_day_factor", "wan_phra", "CHIP_BIG_DAYS", "BIG_DAYS"}}};
    static constexpr double SET_BY = 0.001;
    static constexpr int GAP = 6;

    // The factor of a chip in the record (1 when missing or not a number).
    static double factor(const Dictionary& data, const Chip& chip);
    // +1 for an up chip, -1 for a down chip, 0 when not set.
    static int direction(const Dictionary& data, const Chip& chip);
    // "×" and the factor to hundredths with at least one decimal: ×1.5, ×0.75, ×2.0.
    static String factor_text(double factor);
    // A row of the set chips (empty when none); `trait_text` is its tooltip; `tr_of` translates.
    static std::unique_ptr<HBoxContainer> make(const Dictionary& data, const String& trait_text,
                                               const std::function<String(const String&)>& tr_of);
};

}  // namespace jv
