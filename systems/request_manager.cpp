/*
 * Keeps the list of open request cards and carries each one from posting to its end. post()
 * numbers a card, writes the book line and announces the list; a card then leaves through
 * answer(), when the player fulfils or declines it, or through _expire() at the day change. In
 * both cases it is out of the list before its handler is called, and refresh() sends the new list
 * afterwards. snapshot() and restore() carry the cards through a save, with handlers kept by node
 * name.
 */
#include "systems/request_manager.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"

namespace jv {

namespace {
int today() {
    const GameClock* clock = game_clock();
    return clock ? clock->total_days : 0;
}
}  // namespace

// Null when the card has no handler, when the handler node is gone, or when it is no
// RequestHandler; callers then treat the card as one without a handler.
RequestHandler* Request::handler_ops() const { return dynamic_cast<RequestHandler*>(handler.get()); }

RequestManager::RequestManager() : Node(NODE_NAME) {}
RequestManager::~RequestManager() = default;

RequestRef RequestManager::post(const String& type, const String& title, const String& detail, int expire_days,
                                const Dictionary& data, Node* handler) {
    auto r = std::make_shared<Request>();
    r->id = _next_id++;
    r->type = type;
    r->title = title;
    r->detail = detail;
    // The first day on which the card is gone: posted on day 10 with 3 days it gets 13, and
    // _expire() drops it when day 13 begins.
    r->expires_day = today() + std::max(expire_days, 0);
    r->data = data;
    r->handler = handler;
    _requests.push_back(r);
    if (EventBus* b = bus())
        b->book_written.emit(TranslationServer::format(TranslationServer::tr("BOOK_NEW_REQUEST"), {{"title", title}}),
                             EventBus::BOOK_REQUEST);
    refresh();
    return r;
}

RequestRef RequestManager::get_request(int64_t id) const {
    for (const RequestRef& r : _requests)
        if (r->id == id) return r;
    return nullptr;
}

Array RequestManager::options_for(const Request& request) const {
    if (RequestHandler* h = request.handler_ops()) return h->request_options(request);
    return Array{Dictionary{{"id", ACCEPT}, {"label", TranslationServer::tr("REQ_ACCEPT")}, {"enabled", true}}};
}

bool RequestManager::can_accept(const Request& request) const {
    for (const Variant& o : options_for(request))
        if (o.as_dict().get_bool("enabled")) return true;
    return false;
}

// Erases the card from the list; the reference that answer() still holds keeps it alive for the
// handler call that follows.
RequestRef RequestManager::_take(int64_t id) {
    auto it = std::find_if(_requests.begin(), _requests.end(), [id](const RequestRef& r) { return r->id == id; });
    if (it == _requests.end()) return nullptr;
    RequestRef r = *it;
    _requests.erase(it);
    return r;
}

void RequestManager::answer(int64_t id, const String& option_id) {
    RequestRef r = get_request(id);
    if (!r) return;
    if (option_id.empty()) {
        _take(id);
        if (RequestHandler* h = r->handler_ops()) h->request_dropped(*r, true);
        refresh();
        return;
    }
    // The options are asked for anew, so a choice that was enabled when the list was sent but is
    // not any more changes nothing and leaves the card open.
    for (const Variant& v : options_for(*r)) {
        const Dictionary o = v.as_dict();
        if (o.get_string("id") != option_id || !o.get_bool("enabled")) continue;
        // Out of the list first: a handler that posts a new card or asks has_type() from its
        // callback must not find this one.
        _take(id);
        if (RequestHandler* h = r->handler_ops()) h->request_fulfil(*r, option_id);
        refresh();
        return;
    }
}

bool RequestManager::has_type(const String& type) const {
    return std::any_of(_requests.begin(), _requests.end(), [&type](const RequestRef& r) { return r->type == type; });
}

void RequestManager::_expire() {
    const int day = today();
    // Gathered first, told afterwards: a handler may post a new card from request_dropped(), and
    // growing _requests during the walk would make the iterator invalid.
    std::vector<RequestRef> gone;
    for (auto it = _requests.begin(); it != _requests.end();) {
        if (day >= (*it)->expires_day) {
            gone.push_back(*it);
            it = _requests.erase(it);
        } else {
            ++it;
        }
    }
    for (const RequestRef& r : gone)
        if (RequestHandler* h = r->handler_ops()) h->request_dropped(*r, false);
    // Sent even when nothing expired, since the days left on the cards change with the day.
    refresh();
}

Dictionary RequestManager::_summary(const Request& r) const {
    RequestHandler* h = r.handler_ops();
    const Array options = options_for(r);
    // Worked out from the options already fetched instead of through can_accept(), which would ask
    // the handler a second time.
    bool any = false;
    for (const Variant& o : options) any |= o.as_dict().get_bool("enabled");
    return Dictionary{{"id", r.id},
                      {"type", r.type},
                      {"title", r.title},
                      {"detail", h ? h->request_detail(r) : r.detail},
                      {"days_left", std::max(r.expires_day - today(), 0)},
                      {"options", options},
                      {"can_accept", any},
                      {"can_decline", !r.data.get_bool("no_decline")}};
}

void RequestManager::refresh() {
    EventBus* b = bus();
    if (!b) return;
    Array list;
    for (const RequestRef& r : _requests) list.push_back(_summary(*r));
    b->requests_changed.emit(list);
}

Dictionary RequestManager::snapshot() const {
    Array list;
    for (const RequestRef& r : _requests) {
        const Node* h = r->handler.get();
        list.push_back(Dictionary{{"id", r->id},
                                  {"type", r->type},
                                  {"title", r->title},
                                  {"detail", r->detail},
                                  {"expires_day", r->expires_day},
                                  {"data", r->data.duplicate(true)},
                                  {"handler", h ? String(h->name()) : String()}});
    }
    return Dictionary{{"_next_id", _next_id}, {"list", list}};
}

void RequestManager::restore(const Dictionary& saved) {
    _requests.clear();
    int64_t top = 0;
    for (const Variant& v : saved.get_array("list")) {
        const Dictionary d = v.as_dict();
        if (d.empty()) continue;
        auto r = std::make_shared<Request>();
        r->id = d.get_int("id", 0);
        r->type = d.get_string("type");
        r->title = d.get_string("title");
        r->detail = d.get_string("detail");
        // A record without a day gets today's, so it goes at the next day change.
        r->expires_day = int(d.get_int("expires_day", today()));
        r->data = d.get_dict("data").duplicate(true);
        const String name = d.get_string("handler");
        Node* root = parent();
        Node* handler = (root && !name.empty()) ? root->get_node(name) : nullptr;
        if (!name.empty() && !dynamic_cast<RequestHandler*>(handler)) {
            log_warning("RequestManager: the saved card %lld names no handler %s; it has none",
                        static_cast<long long>(r->id), name.c_str());
            handler = nullptr;
        }
        r->handler = handler;
        top = std::max(top, r->id);
        _requests.push_back(r);
    }
    // Above every restored id, even if the saved counter lags: with a counter of 4 and a highest
    // card of 7 the next id is 8.
    _next_id = std::max<int64_t>(saved.get_int("_next_id", 1), top + 1);
    refresh();
}

void RequestManager::enter_tree() {
    if (EventBus* b = bus()) {
        _links.push_back(b->day_passed.connect(this, [this](int) { _expire(); }));
        _links.push_back(
            b->request_answered.connect(this, [this](int id, const String& option) { answer(id, option); }));
    }
    call_deferred([this] { refresh(); });
}

void RequestManager::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
