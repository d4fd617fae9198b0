#pragma once
// Ordination: the node "Ordination" of the world scene that ordains the young men of the villages
// in the temple's ordination hall. For now it answers where that hall is and whether ordaining is
// possible; the requests, the preceptor and the ceremony itself come with the rest of the rites.

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class EraGoals;

class Ordination : public Node {
public:
    static constexpr const char* NODE_NAME = "Ordination";
    static constexpr const char* UBOSOT = "ubosot";
    static constexpr const char* CONSECRATED = "consecrated";

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String era_goals_path = "../EraGoals";

    Ordination();
    ~Ordination() override;

    // The ordination hall: once the era goals' flags hold "consecrated", the first completed
    // "ubosot" in use that is fully built (all its stages); else none.
    Building* ubosot() const;
    // Whether an ordination can be held now; the number of candidates is not looked at yet.
    bool can_ordain(int n = 1) const;
    // The young men ordained here so far.
    int ordained_total = 0;

private:
    BuildingRegistry* _registry() const;
    EraGoals* _goals() const;
};

}  // namespace jv
