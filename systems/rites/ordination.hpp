#pragma once
// Ordination: the node "Ordination" of the world scene that ordains the young men of the villages
// in the temple's ordination hall. For now it answers where that hall is and whether ordaining is
// possible; the requests, the preceptor and the ceremony itself come with the rest of the rites.

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "systems/rites/running_rite.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class EraGoals;

class Ordination : public Node, public RunningRite {
public:
    static constexpr const char* NODE_NAME = "Ordination";
    static constexpr const char* UBOSOT = "ubosot";
    static constexpr const char* CONSECRATED = "consecrated";

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String era_goals_path = "../EraGoals";

    Ordination();
    ~Ordination() override;

    // A text of the era-two story's preceptor entry "upajjhaya_appoint": `key` + "_th" when the
    // language begins with "th", else `key` + "_en"; "" when missing.
    static String story(const String& key);

    // The ordination hall: once the era goals' flags hold "consecrated", the first completed
    // "ubosot" in use that is fully built (all its stages); else none.
    Building* ubosot() const;
    // Whether an ordination can be held now; the number of candidates is not looked at yet.
    bool can_ordain(int n = 1) const;
    // The ceremony under way ({"village", "n", "kind", ...}); empty when none runs.
    Dictionary ceremony;
    bool rite_running() const override { return !ceremony.empty(); }
    // Ends the ceremony at once: the names of the new monks (none yet: the ceremony itself comes
    // with the rest of the rite, so this only ends its record).
    Variant skip() override;

    // The young men ordained here so far.
    int ordained_total = 0;

    // ---- what events promise the rite ----
    // The next ordination's preceptor fee is waived.
    bool free_fee_next = false;
    // Men added to the next mass ordination card.
    int extra_nagas_next = 0;
    // A vow ordination promised to a village: {"village", "days", "day"} (the day it was made).
    Array vows;
    // Keeps the promise of a vow ordination of `days` days for tomorrow (logged); the ceremony
    // itself comes with the rest of the rite.
    bool vow_ordination(const String& village_id, int days);
    // A monk who came for the rains only leaves early; there are none yet.
    void rains_monk_leaves(const String& village_id);
    // Whether a monk who stays for the rains only is on the roster; there are none yet.
    bool rains_monks_here() const { return false; }

private:
    BuildingRegistry* _registry() const;
    EraGoals* _goals() const;
};

}  // namespace jv
