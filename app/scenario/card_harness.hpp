#pragma once
// The scenario harness's side of the play screen and its cards. With the file key "play_screen"
// every world the run makes (at the start and after each rebuild) gets the play screen over it,
// so events, requests, festivals and story turns open their cards as they would for a player;
// "cards": "first" then answers each card shown, one click a frame, at the centre of its first
// enabled choice or option, its OK, or its main button. The action `card {press}` clicks a named
// button of the card on show. The dump's "cards" section tells what is open and shown, and per
// holder how many cards waited, opened and were left.

#include <vector>

#include "app/scenario/scenario_actions.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class CardHolder;
class Node;
class ScenarioRunner;
class SceneTree;

class CardHarness {
public:
    // The holders in the order the play screen releases them: EraCards, FestivalCard, EventCard,
    // RequestCard (none without a play screen).
    static std::vector<CardHolder*> holders(const Node* world);
    // The holder with a card on show, or none.
    static CardHolder* shown(const Node* world);
    // Adds the play screen to a world just made.
    static void add_play_screen(Node& world, bool lessons = false);
    // A click at the centre of the shown card's button of that name: "" when done, else why not
    // ("no_card", "no_button", "hidden", "disabled").
    static String press(SceneTree& tree, const Node* world, const String& name);
    // The button "cards": "first" takes on the shown card ("" when none).
    static String first_button(const Node* world);
    // " (the card EventCard is open)" for a stall message; "" with no card open.
    static String open_note(const Node* world);

    // Once a frame after the tree's step.
    void frame(ScenarioRunner& run);
    int64_t longest_frames() const { return _longest; }

private:
    uint64_t _card_id = 0;
    int64_t _frames_open = 0;
    int64_t _longest = 0;
};

// card {press}.
std::vector<ScenarioActions::Def> card_actions();
// The dump's "cards" section (only with the play screen).
void add_card_dump(Dictionary& dump, const ScenarioRunner& run);

}  // namespace jv
