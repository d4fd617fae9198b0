#pragma once
// TextEdit: a LineEdit on several lines: Enter breaks the line, the text wraps at the field's
// width, Up and Down move between lines, and the view scrolls to keep the caret in sight.

#include "engine/ui/line_edit.hpp"

namespace jv {

class TextEdit : public LineEdit {
public:
    explicit TextEdit(std::string name = {}) : LineEdit(std::move(name), true) {}

    std::string_view theme_type() const override { return "TextEdit"; }
    std::string_view theme_fallback_type() const override { return "LineEdit"; }
};

}  // namespace jv
