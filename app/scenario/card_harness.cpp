/*
 * Finds the card on show under the world's HUD and answers it with mouse events sent through the
 * scene tree. The lookups build on one another: holders lists the card holders, shown picks the
 * first open one, and first_button, press and open_note work on that holder's card. Once a frame,
 * frame counts how long the same card has stayed open and, when the scenario file asks for it,
 * presses the button that first_button names. The action and the dump at the end reuse the same
 * lookups.
 */
#include "app/scenario/card_harness.hpp"

#include <memory>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "ui/cards/card_holder.hpp"
#include "ui/cards/event_card.hpp"
#include "ui/cards/request_card.hpp"
#include "ui/hud/hud.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace jv {

namespace {

constexpr const char* HOLDERS[] = {"EraCards", "FestivalCard", "EventCard", "RequestCard"};

// Collects the visible buttons below the node in tree order, a parent before its children;
// first_button relies on that order for both its first and its last match. Disabled buttons are
// kept, so the caller has to test for them.
void buttons_of(Node* node, std::vector<Button*>& out) {
    for (Node* c : node->children()) {
        if (auto* b = dynamic_cast<Button*>(c); b && b->is_visible_in_tree()) out.push_back(b);
        buttons_of(c, out);
    }
}

bool starts_with(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<CardHolder*> CardHarness::holders(const Node* world) {
    std::vector<CardHolder*> out;
    const Node* hud = world ? world->get_node("HUD") : nullptr;
    if (!hud) return out;
    for (const char* name : HOLDERS)
        if (auto* h = dynamic_cast<CardHolder*>(hud->get_node(name))) out.push_back(h);
    return out;
}

// With two holders open at once, the one earlier in HOLDERS wins, so that order also decides which
// card is answered first.
CardHolder* CardHarness::shown(const Node* world) {
    for (CardHolder* h : holders(world))
        if (h->is_open()) return h;
    return nullptr;
}

void CardHarness::add_play_screen(Node& world, bool lessons) {
    if (!world.get_node("HUD")) world.add_child(std::make_unique<HUD>());
    // The lessons' first part would hold the clock: scenario runs keep them off unless asked.
    if (auto* tutorial = world.get<Tutorial>("HUD/Tutorial")) tutorial->lessons_forced_off = !lessons;
}

String CardHarness::first_button(const Node* world) {
    CardHolder* h = shown(world);
    if (!h || !h->card()) return {};
    std::vector<Button*> all;
    buttons_of(h->card(), all);
    const bool choices = dynamic_cast<EventCard*>(h) != nullptr;
    const bool options = dynamic_cast<RequestCard*>(h) != nullptr;
    // With no enabled choice or option left, the card's closing button is named instead. That one
    // is not tested for being disabled; press reports it if it is.
    if (choices || options) {
        for (Button* b : all)
            if (!b->is_disabled() && starts_with(b->name(), choices ? "Choice_" : "Option_")) return b->name();
        for (Button* b : all)
            if (b->name() == (choices ? "Ok" : "Later")) return b->name();
        return {};
    }
    // Other cards are searched from the end, so the last enabled button counts as the main one: of
    // A, B and C with C disabled, B is taken.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->is_disabled()) return (*it)->name();
    return {};
}

String CardHarness::press(SceneTree& tree, const Node* world, const String& name) {
    CardHolder* h = shown(world);
    if (!h || !h->card()) return "no_card";
    auto* b = dynamic_cast<Button*>(h->card()->find_node(name));
    if (!b) return "no_button";
    if (!b->is_visible_in_tree()) return "hidden";
    if (b->is_disabled()) return "disabled";
    // A button scrolled out of a tall card's view comes into it first.
    for (Node* p = b->parent(); p && p != h; p = p->parent())
        if (auto* scroll = dynamic_cast<ScrollContainer*>(p)) {
            scroll->ensure_visible(b);
            break;
        }
    // Read after the scroll, which may have moved the button. The rectangle is in interface units:
    // a button at (100, 40) sized (80, 20) has its centre at (140, 50), which a content scale of 2
    // turns into the window point (280, 100).
    const Rect2 r = b->global_rect();
    Vec2 at = r.position + r.size * 0.5f;
    if (const Viewport* vp = Viewport::of(&tree)) at = at * vp->content_scale();
    auto down = std::make_shared<InputEventMouseButton>(MouseButton::LEFT, true, at);
    down->button_mask = 1;
    Input::dispatch(tree, down);
    Input::dispatch(tree, std::make_shared<InputEventMouseButton>(MouseButton::LEFT, false, at));
    return {};
}

String CardHarness::open_note(const Node* world) {
    CardHolder* h = shown(world);
    if (!h || !h->card()) return {};
    const String card = h->card()->name();
    return " (the card " + card + (card == h->name() ? String() : " of " + h->name()) + " is open)";
}

void CardHarness::frame(ScenarioRunner& run) {
    CardHolder* h = shown(run.world());
    Control* card = h ? h->card() : nullptr;
    if (!card) {
        _card_id = 0;
        _frames_open = 0;
    } else {
        // The count follows the card's object id and not its holder, so a holder that goes
        // straight from one card to the next starts again at 1.
        if (card->object_id() != _card_id) {
            _card_id = card->object_id();
            _frames_open = 0;
        }
        _longest = std::max(_longest, ++_frames_open);
    }
    if (run.file().cards != "first" || !card) return;
    const String name = first_button(run.world());
    if (!name.empty()) press(run.tree(), run.world(), name);
}

namespace {

String do_card(ScenarioRunner& run, const ScenarioAction& a) {
    return CardHarness::press(run.tree(), run.world(), a.args.get_string("press"));
}

}  // namespace

std::vector<ScenarioActions::Def> card_actions() {
    return {{"card", {{"press", ScenarioActions::Field::STRING, true}}, do_card}};
}

void add_card_dump(Dictionary& d, const ScenarioRunner& run) {
    if (!run.file().play_screen) return;
    Dictionary cards;
    CardHolder* open = CardHarness::shown(run.world());
    cards.set("open", open != nullptr);
    cards.set("shown", open && open->card() ? String(open->card()->name()) : String());
    for (CardHolder* h : CardHarness::holders(run.world())) {
        Dictionary e;
        e.set("queued", h->queued());
        e.set("opened", h->opened_count);
        e.set("answered", h->answered_count);
        cards.set(h->name(), e);
    }
    cards.set("longest_frames", run.card_watch() ? run.card_watch()->longest_frames() : int64_t(0));
    d.set("cards", cards);
}

}  // namespace jv
