#pragma once
// Container: a control that places its children. It sorts them (sort_children) when its size
// changes at once, and at the end of the frame after a child's minimum size, visibility or size
// flags changed, or children came or went. Containers let the pointer through their empty space
// (mouse filter IGNORE) unless they draw a panel.

#include <vector>

#include "engine/ui/control.hpp"

namespace jv {

class Container : public Control {
public:
    explicit Container(std::string name = {});

    bool is_container() const override { return true; }
    void queue_sort();
    bool is_sort_queued() const { return _sort_queued; }
    // Places `child` in `r` by its size flags (fill, or shrink to its minimum at begin, centre or end).
    static void fit_child_in_rect(Control* child, Rect2 r);

    // After each sort.
    Signal<> sorted;

protected:
    virtual void sort_children() {}
    // The visible child controls, in order (a reused list: valid until the next call).
    const std::vector<Control*>& visible_children() const;

    void size_changed() override;
    void children_changed() override;
    void enter_tree() override;

private:
    friend class Control;
    void _sort_now();

    bool _sort_queued = false;
    bool _sort_scheduled = false;
    mutable std::vector<Control*> _visible;
};

}  // namespace jv
