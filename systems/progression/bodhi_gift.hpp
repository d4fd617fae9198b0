#pragma once
// BodhiGift: the node "BodhiGift" of the world scene that offers the player a request card on the
// Visakha Bucha day from the second era on: a bodhi sapling given to the temple. Accepting sets
// the era state's flag "bodhi_given" and the card never comes again; declining or letting it
// expire changes nothing, so it comes again the next Visakha Bucha. The node keeps nothing itself:
// the flag is saved with the era state, an open card by the request manager with this node's name
// as its handler.
//
// Settings: balance "era2" "bodhi_expire_days" (5; a negative count reads as 0).
// Listens: festival_day_began (the offer waits for the end of that frame).

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "systems/progression/request_manager.hpp"

namespace jv {

class EraGoals;

class BodhiGift : public Node, public RequestHandler {
public:
    static constexpr const char* NODE_NAME = "BodhiGift";
    static constexpr const char* TYPE = "bodhi_sapling";
    static constexpr const char* FESTIVAL = "visakha_bucha";
    static constexpr const char* FLAG = "bodhi_given";
    static constexpr int DEFAULT_EXPIRE_DAYS = 5;

    // Where the neighbours are, from this node.
    String request_manager_path = "../RequestManager";
    String era_goals_path = "../EraGoals";

    BodhiGift();
    ~BodhiGift() override;

    // Posts the card, or gives none: before the second era, once given, or while one is open.
    RequestRef offer();
    // Days the card stays open.
    int expire_days() const;

    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    void enter_tree() override;
    void exit_tree() override;

private:
    EraGoals* _goals() const;
    RequestManager* _requests() const;

    std::vector<Connection> _links;
};

}  // namespace jv
