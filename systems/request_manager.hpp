#pragma once
// RequestManager: the node "RequestManager" of the world scene that holds the open request cards,
// the petitions put before the abbot. Any system may post a card with itself as handler; the
// player answers in the overlay, and the manager calls the handler back through the four
// operations of `RequestHandler`. Cards expire at the day change.
//
// For now it holds the cards, answers, expiry and the card list; the transfer offers and the later
// arrival of a card's people come with the rest of the requests.

#include <memory>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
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
    RequestHandler* handler_ops() const;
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

    RequestManager();
    ~RequestManager() override;

    // The open cards, in posting order.
    const std::vector<RequestRef>& requests() const { return _requests; }

    // A new card with the next id, expiring `expire_days` after today (a negative count reads as
    // 0); written to the book, listed and announced. Never refuses. `handler` must be a node that
    // is a RequestHandler, or null.
    RequestRef post(const String& type, const String& title, const String& detail, int expire_days,
                    const Dictionary& data = Dictionary(), Node* handler = nullptr);
    RequestRef get_request(int64_t id) const;
    // The handler's options; without one a single "accept" option, always enabled.
    Array options_for(const Request& request) const;
    bool can_accept(const Request& request) const;
    // The player's answer: "" declines; any other id must be an enabled option, or nothing happens.
    void answer(int64_t id, const String& option_id);
    bool has_type(const String& type) const;
    // Re-announces `requests_changed` with one summary per open card.
    void refresh();

    // {"_next_id", "list": [card records; "handler" is the handler node's name]}.
    Dictionary snapshot() const;
    // Rebuilds the open cards; a handler name is looked up among the world root's children.
    void restore(const Dictionary& saved);

    void enter_tree() override;
    void exit_tree() override;

private:
    RequestRef _take(int64_t id);
    void _expire();
    Dictionary _summary(const Request& r) const;

    std::vector<RequestRef> _requests;
    int64_t _next_id = 1;
    std::vector<Connection> _links;
};

}  // namespace jv
