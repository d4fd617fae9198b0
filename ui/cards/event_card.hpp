#pragma once
// EventCard: the holder "EventCard" (layer 11, content 280) of the card that shows a random event or
// a crisis as it begins: its story, one button per choice with the choice's effect chips and, for
// a choice that cannot be taken, what it still needs; then, once the event system has applied the
// choice, the outcome with an OK button. The cancel key closes only the result page, so an event is
// left only by taking a choice.
//
// A queued event opens only while it is still the event system's open event (it may have been
// resolved meanwhile by another path), and a press counts only while the card's event is the open
// one; otherwise the card closes. A press the event system refuses rebuilds the choices as the
// system sees them now (the closing "ok" then shows when nothing may be taken).

#include <deque>
#include <utility>

#include "engine/core/variant.hpp"
#include "ui/cards/card_holder.hpp"

namespace jv {

class EventSystem;

class EventCard : public CardHolder {
public:
    static constexpr const char* NODE_NAME = "EventCard";
    static constexpr const char* ART_DIR = "assets/ui/event_art";

    EventCard();

    void ready() override;
    void exit_tree() override;

    // The choice page of the event (nothing for an id the events data lacks).
    void open(const String& event_id, const Dictionary& context);
    // The id of the event on show; "" when no card is shown.
    String shown_event() const { return is_open() ? _event_id : String(); }
    // The id of the event last opened (kept after closing).
    const String& last_event() const { return _event_id; }
    bool on_result_page() const { return _result_page; }
    int queued() const override { return int(_queue.size()); }

    // A choice of the card pressed (what the choice buttons do).
    void choose(const String& choice_id);

    // The choice records of a payload as the card shows them: records with a text id only (others
    // skipped, logged once), a label (the id when missing), parts that are records.
    static Array clean_choices(const Variant& choices);
    // The icon kind of an effect key ("" for none).
    static const char* effect_icon(const String& key);

protected:
    bool _release_next() override;
    void _cancel() override;
    void _forget() override;

private:
    void _build_choices(const Dictionary& entry, const Dictionary& context, const Array& choices);
    void _build_result(const String& result);
    VBoxContainer* _frame(const Dictionary& entry);
    void _resolved(const String& event_id, const String& result);
    EventSystem* _events() const;
    bool _still_current() const;

    String _event_id;
    Dictionary _context;
    bool _result_page = false;
    std::deque<std::pair<String, Dictionary>> _queue;
    std::vector<Connection> _links;
};

}  // namespace jv
