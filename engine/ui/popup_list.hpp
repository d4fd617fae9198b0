#pragma once
// PopupList: the list an OptionButton opens: one row per item on the theme's "panel" box, the
// hovered row marked, the selected row in "font_selected_color". Each row may have a tooltip. A
// click on a row fires `index_pressed`.

#include <string>
#include <vector>

#include "engine/ui/control.hpp"

namespace jv {

class PopupList : public Control {
public:
    struct Item {
        std::string text;
        std::string tooltip;
        bool disabled = false;
    };

    explicit PopupList(std::string name = "PopupList");

    const std::vector<Item>& items() const { return _items; }
    void set_items(std::vector<Item> items);
    void set_item_text(int index, std::string text);
    void set_selected(int index);
    int selected() const { return _selected; }
    int hovered_index() const { return _hover; }
    // The row at a local point (-1: none).
    int index_at(Vec2 local) const;
    float row_height() const;

    Signal<int> index_pressed;

    std::string_view theme_type() const override { return "PopupList"; }
    bool draws_text() const override { return true; }
    std::string tooltip_at(Vec2 local) const override;
    void handle_gui_input(const InputEvent& event) override;

protected:
    Vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    std::vector<Item> _items;
    int _selected = -1;
    int _hover = -1;
};

}  // namespace jv
