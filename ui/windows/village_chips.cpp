/*
 * Turns the modifier factors in a village record into a row of icon-and-text chips. The row
 * builder asks for each chip's direction and skips those that sit at 1; the direction and the
 * tooltip read the number through the same lookup, so they cannot disagree. Nothing is kept
 * between calls, and the caller owns the returned row.
 */
#include "ui/windows/village_chips.hpp"

#include <cmath>
#include <cstdio>

#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/label.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"

namespace jv {

double VillageChips::factor(const Dictionary& data, const Chip& chip) {
    const Variant v = data.get(chip.key, Variant());
    // A missing key yields the empty Variant, which is not a number and so counts as 1.
    if (!v.is_number()) return 1.0;
    const double f = v.as_float();
    // NaN or infinity from the record would otherwise reach the comparison and the tooltip text.
    return std::isfinite(f) ? f : 1.0;
}

int VillageChips::direction(const Dictionary& data, const Chip& chip) {
    const double f = factor(data, chip);
    // So 1.0005 gives no chip, 0.75 gives -1 and 1.5 gives +1.
    if (std::fabs(f - 1.0) < SET_BY) return 0;
    return f > 1.0 ? 1 : -1;
}

String VillageChips::factor_text(double factor) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(factor * 100.0) / 100.0);
    // 1.5 arrives as "1.50" and leaves as "1.5"; 2.0 arrives as "2.00" and stops at "2.0", because
    // the zero after the point is kept.
    String s = buf;
    // Trailing zeros go, one decimal stays.
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    return "\xC3\x97" + s;
}

std::unique_ptr<HBoxContainer> VillageChips::make(const Dictionary& data, const String& trait_text,
                                                  const std::function<String(const String&)>& tr_of) {
    // An empty `tr_of` falls back to the translation server; calling it unchecked would throw.
    auto tr = [&](const String& key) { return tr_of ? tr_of(key) : TranslationServer::tr(key); };
    auto row = std::make_unique<HBoxContainer>("VillageChips");
    row->set_separation(GAP);
    row->set_mouse_filter(MouseFilter::PASS);
    row->set_tooltip_text(trait_text);
    for (const Chip& chip : CHIPS) {
        const int dir = direction(data, chip);
        if (dir == 0) continue;
        const String tip = TranslationServer::format(tr(chip.tooltip), {{"factor", factor_text(factor(data, chip))}});
        auto* box = row->make_child<HBoxContainer>(String("Chip_") + chip.stem);
        box->set_separation(1);
        box->set_mouse_filter(MouseFilter::PASS);
        box->set_tooltip_text(tip);
        Control* icon = box->add_child(ResourceIcon::make(chip.icon, 1.0f, tip));
        icon->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        auto* label = box->make_child<Label>("ChipText", tr(String(dir > 0 ? "CHIP_UP_" : "CHIP_DOWN_") + chip.stem));
        label->add_theme_font_size_override("font_size", Fonts::CAPTION);
        label->add_theme_color_override("font_color", dir > 0 ? Palette::GOOD : Palette::BAD);
        label->set_tooltip_text(tip);
        label->set_mouse_filter(MouseFilter::PASS);
    }
    return row;
}

}  // namespace jv
