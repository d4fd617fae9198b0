#pragma once
// RequestCard: the holder "RequestCard" (layer 11, content 280) of the pop-up that shows a request
// of a type the balance names (`requests.pop_up`) once, as it is first listed: its title, days
// left, detail, one button per option, "decline" when it may be declined, and "later", which only
// closes the card. The answer goes out as `request_answered` after the card has closed; the
// request stays in the play screen's request panel whatever the player does here.

#include <deque>
#include <set>
#include <vector>

#include "engine/core/variant.hpp"
#include "ui/cards/card_holder.hpp"

namespace jv {

class RequestCard : public CardHolder {
public:
    static constexpr const char* NODE_NAME = "RequestCard";
    static constexpr const char* ART_DIR = "assets/ui/request_art";
    static constexpr const char* TYPE_TAG = "request_type";

    RequestCard();

    void ready() override;
    void exit_tree() override;

    // Shows a request record (normalised first).
    void open(const Dictionary& request);
    // The id of the request on show; -1 when no card is shown.
    int64_t shown_request() const { return is_open() ? _shown.get_int("id", -1) : -1; }
    int queued() const override { return int(_queue.size()); }

    // What `requests_changed` does with the list.
    void requests_changed(const Array& list);
    // Answers the request on show (an empty option declines) after closing the card.
    void answer(const String& option_id);

    // A record as the card reads it; empty for one without a whole-number id. Options that are
    // not records are skipped, days below 0 read 0, a missing `can_decline` reads true.
    static Dictionary clean(const Variant& record);

protected:
    bool _release_next() override;
    void _cancel() override;
    void _forget() override;

private:
    void _build();

    Dictionary _shown;      // the record on show, normalised
    Variant _shown_raw;     // as it came, to see changes cheaply
    std::deque<std::pair<Dictionary, Variant>> _queue;
    std::set<int64_t> _popped;
    std::vector<int64_t> _open_ids;  // of the last list (kept to spare allocations)
    std::vector<Connection> _links;
};

}  // namespace jv
