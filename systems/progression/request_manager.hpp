#pragma once
// RequestManager: the node "RequestManager" of the world scene that holds the open request cards,
// the petitions put before the abbot. Any system may post a card with itself as handler; the
// player answers in the overlay, and the manager calls the handler back through the four
// operations of `RequestHandler`. Cards expire at the day change.
//
// The manager posts the one card that has no other owner: a monk of another temple who asks to
// transfer here (a daily roll, and once a year a monk shortly before the rains). Cards whose
// people walk in from a village (balance walking.card_people_types) are fulfilled only in the
// hours people come (walking.card_people_hours); accepted later, they wait in `coming`.
//
// Handlers are held weakly: a card whose handler is gone is dropped (logged) and never called.
// Handlers may post or answer cards inside their calls.
//
// Listens: day_passed (expiry, the transfer roll), hour_passed (arrivals), request_answered,
// monks_changed, building_completed, building_removed, debug_offer_transfer_requested.
// Announces: requests_changed, transfer_status_changed, book lines, "NOTIFY_COMING_AT",
// "NOTIFY_MONK_ARRIVES".

#include <memory>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class RequestHandler;

// One request card. `data` holds plain values only: the save keeps it unchanged.
struct Request {
    int64_t id = 0;
    String type;
    String title;
    String detail;
    int expires_day = 0;
    Dictionary data;
    WeakRef<Node> handler;  // the posting node, or none
    // The card was posted with a handler (so a gone handler is told apart from none).
    bool had_handler = false;
    // The summary announced last; sent again while nothing in it changed (never altered once sent).
    Dictionary shown;
    RequestHandler* handler_ops() const;
    // Its handler was freed since it was posted.
    bool orphaned() const { return had_handler && !handler.valid(); }
};
using RequestRef = std::shared_ptr<Request>;

// What a posting system answers. The manager calls nothing else on it.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // The choices besides declining: [{"id", "label", "enabled"}]. Quick, changes nothing.
    virtual Array request_options(const Request& request) = 0;
    // The card's body as shown now.
    virtual String request_detail(const Request& request) = 0;
    // The player picked an enabled option; the card is already out of the list.
    virtual void request_fulfil(const Request& request, const String& option) = 0;
    // The card left without fulfilment: declined by the player, or expired.
    virtual void request_dropped(const Request& request, bool declined) = 0;
};

class RequestManager : public Node {
public:
    static constexpr const char* NODE_NAME = "RequestManager";
    static constexpr const char* ACCEPT = "accept";
    static constexpr const char* TRANSFER = "transfer";

    RequestManager();
    ~RequestManager() override;

    // The open cards, in posting order.
    const std::vector<RequestRef>& requests() const { return _requests; }
    // Accepted cards whose people have not set out yet, in the order accepted.
    const std::vector<RequestRef>& coming() const { return _coming; }

    // A new card with the next id, expiring `expire_days` after today (a negative count reads as
    // 0); written to the book, listed and announced. Never refuses. `handler` must be a node that
    // is a RequestHandler, or null.
    RequestRef post(const String& type, const String& title, const String& detail, int expire_days,
                    const Dictionary& data = Dictionary(), Node* handler = nullptr);
    RequestRef get_request(int64_t id) const;
    // The handler's options; without one a single "accept" option, always enabled (for a transfer
    // card while a kuti is free).
    Array options_for(const Request& request) const;
    bool can_accept(const Request& request) const;
    // The player's answer: "" declines; any other id must be an enabled option, or nothing happens.
    // An accepted card whose people come later goes to `coming`.
    void answer(int64_t id, const String& option_id);
    // An open card or one in `coming` has that type.
    bool has_type(const String& type) const;
    // Re-announces `requests_changed` with one summary per open card, then
    // `transfer_status_changed`.
    void refresh();

    // ---- transfers ----
    RequestRef offer_transfer();
    RequestRef offer_rains_monk();
    // "card", "rains", "no_kuti" or "wait".
    String transfer_status() const;
    double transfer_chance() const;
    bool rains_monk_due() const;

    // ---- the day and the hour ----
    void daily_step();
    void hourly_step();

    // {"_next_id", "_transfer_wait_days", "_rains_monk_year", "list", "coming": [card records;
    // "handler" is the handler node's name]}.
    Dictionary snapshot() const;
    // Rebuilds both lists; a handler name must be a request handler among the world root's
    // children, else the card is dropped (logged).
    void restore(const Dictionary& saved);

    // "hh:mm" of an hour of the day, rounded to the minute and then wrapped into the day.
    static String clock_text(double hours);

    int64_t next_id() const { return _next_id; }
    int transfer_wait_days() const { return _transfer_wait_days; }
    int rains_monk_year() const { return _rains_monk_year; }
    Rng& rng() { return _rng; }

    void enter_tree() override;
    void exit_tree() override;

private:
    RequestRef _take(int64_t id);
    void _fulfil(const RequestRef& r, const String& option);
    void _add_transfer_monk(const Request& r);
    bool _comes_later(const RequestRef& r, const String& option);
    void _drop_orphans();
    RequestRef _post_monk(const String& title_key, const String& detail_key, Dictionary profile,
                          const Dictionary& extra, const std::vector<std::pair<String, Variant>>& detail_values);
    Dictionary _summary(Request& r, const Array& plain, const Array& transfer) const;
    bool _kuti_free() const;
    bool _transfer_open() const;

    std::vector<RequestRef> _requests;
    std::vector<RequestRef> _coming;
    int64_t _next_id = 1;
    int _transfer_wait_days = 0;
    int _rains_monk_year = 0;
    Rng _rng;
    std::vector<Connection> _links;
};

}  // namespace jv
