#pragma once
// QuestPanel: the left column's second entry. The tutor's face, the heading, the current quest's
// title and its progress (the quest's own count text, or segments or a thin bar and a number). It
// shows what `quest_changed` announces; a press asks the tutor to say the quest again.

#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/panel_container.hpp"

namespace jv {

class HBoxContainer;
class Label;

class QuestPanel : public PanelContainer {
public:
    static constexpr const char* QUEST_FACE_ART = "assets/ui/characters/luang_ta_calm.png";
    static constexpr Rect2 QUEST_FACE{{40, 6}, {46, 46}};
    static constexpr Vec2 QUEST_FACE_SIZE{30, 30};

    QuestPanel();
    void ready() override;
    void handle_gui_input(const InputEvent& event) override;

    void on_quest(const Dictionary& quest, int have, int need);

    Label* line() const { return _line; }
    HBoxContainer* count_row() const { return _count; }

    Signal<> content_changed;

private:
    Label* _line = nullptr;
    HBoxContainer* _count = nullptr;
    std::vector<Connection> _links;
};

}  // namespace jv
