#pragma once
// OptionButton: a button showing the selected item that opens a list of all items below itself
// (on the Gui's overlay). Picking one selects it and fires `item_selected`; `select` sets it
// without firing. An item's text may change while the list is open (the list shows it at once),
// and each item may have a tooltip in the list. `popup_opened` and `popup_closed` tell when the
// list comes and goes; panels ask `is_popup_open` before rebuilding themselves.

#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/popup_list.hpp"

namespace jv {

class OptionButton : public Button {
public:
    explicit OptionButton(std::string name = {});
    ~OptionButton() override;

    void add_item(std::string text, std::string tooltip = {});
    void clear_items();
    int item_count() const { return int(_items.size()); }
    const std::string& item_text(int index) const;
    void set_item_text(int index, std::string text);
    void set_item_tooltip(int index, std::string tooltip);
    void set_item_disabled(int index, bool on);
    int selected() const { return _selected; }
    // Without firing item_selected.
    void select(int index);

    void show_popup();
    void hide_popup();
    bool is_popup_open() const { return _popup.valid(); }
    PopupList* popup() const { return _popup.get(); }

    Signal<int> item_selected;
    Signal<> popup_opened;
    Signal<> popup_closed;

    std::string_view theme_type() const override { return "OptionButton"; }
    std::string_view theme_fallback_type() const override { return "Button"; }

protected:
    void fire() override;
    Vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void exit_tree() override;

private:
    float _arrow_width() const;
    void _picked(int index);

    std::vector<PopupList::Item> _items;
    int _selected = -1;
    WeakRef<PopupList> _popup;
};

}  // namespace jv
