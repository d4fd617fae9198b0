/*
 * On the festival day this queues an offer, which becomes a card only if the era state and the
 * request manager are both present and neither rules it out. The request callbacks then supply the
 * card's text and its one choice, and fulfilment sets the flag that blocks later offers. Both
 * neighbours are looked up by path at every use, so either may be missing without stopping the
 * node.
 */
#include "systems/progression/bodhi_gift.hpp"

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"

namespace jv {

BodhiGift::BodhiGift() : Node(NODE_NAME) {}
BodhiGift::~BodhiGift() = default;

EraGoals* BodhiGift::_goals() const { return dynamic_cast<EraGoals*>(get_node(era_goals_path)); }
RequestManager* BodhiGift::_requests() const { return dynamic_cast<RequestManager*>(get_node(request_manager_path)); }

int BodhiGift::expire_days() const {
    const int days =
        BalanceKeys::whole(BalanceKeys::section("era2"), "BodhiGift", "era2", "bodhi_expire_days", DEFAULT_EXPIRE_DAYS,
                           false);
    // A setting of -3 is logged once and gives 0.
    if (days < 0) {
        BalanceKeys::log_once("BodhiGift: era2.bodhi_expire_days is " + std::to_string(days) + ", below 0; using 0",
                              false);
        return 0;
    }
    return days;
}

RequestRef BodhiGift::offer() {
    EraGoals* goals = _goals();
    RequestManager* rm = _requests();
    // The last test keeps a repeated festival signal from posting a second card beside an open
    // one.
    if (!goals || !rm || goals->era < 2 || goals->has_flag(FLAG) || rm->has_type(TYPE)) return nullptr;
    return rm->post(TYPE, TranslationServer::tr("REQ_BODHI_TITLE"), "", expire_days(), Dictionary(), this);
}

Array BodhiGift::request_options(const Request&) {
    // There is a single choice, so request_fulfil() has no need to look at the option it is given.
    return Array{Dictionary{{"id", RequestManager::ACCEPT}, {"label", TranslationServer::tr("REQ_BODHI_ACCEPT")}, {"enabled", true}}};
}

String BodhiGift::request_detail(const Request&) { return TranslationServer::tr("REQ_BODHI_DETAIL"); }

void BodhiGift::request_fulfil(const Request&, const String&) {
    if (EraGoals* goals = _goals()) goals->set_flag(FLAG);
    if (EventBus* b = bus()) b->notify(TranslationServer::tr("NOTIFY_BODHI_GIVEN"), EventBus::BOOK_BUILD);
}

// Nothing has to be undone: the flag is set only on fulfilment, so offer() can pass its tests
// again next time.
void BodhiGift::request_dropped(const Request&, bool) {}

void BodhiGift::enter_tree() {
    if (!_goals()) log_error("BodhiGift: no era state at %s; the sapling is never offered", era_goals_path.c_str());
    if (!_requests())
        log_error("BodhiGift: no request manager at %s; the sapling is never offered", request_manager_path.c_str());
    if (EventBus* b = bus())
        _links.push_back(b->festival_day_began.connect(this, [this](const String& id) {
            if (id == FESTIVAL) call_deferred([this] { offer(); });
        }));
}

void BodhiGift::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
