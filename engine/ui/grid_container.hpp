#pragma once
// GridContainer: children in rows of `columns`, left to right. A column is as wide as its widest
// child and a row as tall as its tallest; columns (rows) holding a child that expands share the
// free width (height). Separations: theme constants h_separation and v_separation.

#include "engine/ui/container.hpp"

namespace jv {

class GridContainer : public Container {
public:
    explicit GridContainer(std::string name = {}, int columns = 1);

    int columns() const { return _columns; }
    void set_columns(int n);

    std::string_view theme_type() const override { return "GridContainer"; }

protected:
    Vec2 content_minimum_size() const override;
    void sort_children() override;

private:
    void _measure(std::vector<float>& widths, std::vector<float>& heights) const;

    int _columns = 1;
    mutable std::vector<float> _w, _h;
    std::vector<char> _wx, _hx;
};

}  // namespace jv
