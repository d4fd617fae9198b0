#pragma once
// ProjectPanel: the build-queue section of the play screen's right column. One row per project
// waiting for the temple boys, in queue order: symbol, short name, a thin bar, the status and two
// arrows that ask the registry to move the project earlier or later. Rows are rebuilt only when the
// ids or their order change; otherwise each row is updated in place.

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/panel_container.hpp"

namespace jv {

class Button;
class Label;
class ThinBar;
class VBoxContainer;

class ProjectPanel : public PanelContainer {
public:
    static constexpr float ROW_NAME_WIDTH = 86.0f;
    static constexpr Vec2 PROJECT_BAR_SIZE{36, 5};
    static constexpr Vec2 SYMBOL_SIZE{16, 16};
    static constexpr int ARROW_FONT = 8;

    ProjectPanel();
    void ready() override;

    void on_queue(const Array& projects);
    // The arrows: fully shown on touch screens, else only in the row under the pointer.
    void update_arrows(bool touch, Vec2 pointer_screen, bool pointer_known);

    VBoxContainer* box() const { return _box; }
    const std::vector<int64_t>& shown_ids() const { return _shown_project_ids; }
    int rebuilds() const { return _rebuilds; }

    struct Row {
        Control* row = nullptr;
        ThinBar* bar = nullptr;
        Label* status = nullptr;
        Button* up = nullptr;
        Button* down = nullptr;
    };
    const std::vector<Row>& rows() const { return _project_rows; }

    Signal<> fit_requested;

    // Short (row) and long (tooltip) text keys of a status.
    static const char* short_key(const String& status);
    static const char* long_key(const String& status);

private:
    void _rebuild(const Array& projects, const std::vector<int64_t>& ids);
    void _update(Row& row, const Dictionary& entry);

    VBoxContainer* _box = nullptr;
    std::vector<int64_t> _shown_project_ids;
    std::vector<Row> _project_rows;
    int _rebuilds = 0;
    std::vector<Connection> _links;
};

}  // namespace jv
