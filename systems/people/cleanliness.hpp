#pragma once
// Cleanliness: the node "Cleanliness" of the world scene that makes the temple's public buildings
// dirty and clean again. Every visit and every new day soil them; temple boys and sweeping monks
// clean them by the hour. It answers which building most needs cleaning and announces when a
// building becomes dirty or stops being dirty. The value itself lives on each building; this node
// keeps no state of its own.

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;

class Cleanliness : public Node {
public:
    static constexpr const char* NODE_NAME = "Cleanliness";

    // Where the building registry is, from this node.
    String registry_path = "../Entities/Buildings";

    Cleanliness();
    ~Cleanliness() override;

    // The completed buildings in use whose id is cleanable, in the registry's order.
    std::vector<Building*> buildings() const;
    // The reachable building below 100 with the lowest cleanliness (the first on a tie), or null.
    Building* dirtiest() const;
    // Lowers its cleanliness; nothing for no building, one that is not cleanable or not complete,
    // or an amount that is not a finite number.
    void soil(Building* building, double amount);
    // Raises its cleanliness by hours times "clean_per_hour", under the same rule.
    void clean(Building* building, double hours);

    void enter_tree() override;
    void exit_tree() override;

private:
    void _change(Building* building, double delta);
    void _new_day();
    void _visited(Building* building);
    BuildingRegistry* _registry() const;

    std::vector<Connection> _links;
};

}  // namespace jv
