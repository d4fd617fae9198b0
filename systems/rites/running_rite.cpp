/*
 * Walks NODES in their fixed order and returns the first rite that is running, so the earlier name
 * wins if two run at once.
 */
#include "systems/rites/running_rite.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"

namespace jv {

RunningRite* RunningRite::running(const Node* world) {
    if (!world) return nullptr;
    for (const char* name : NODES) {
        Node* node = world->get_node(name);
        if (!node) continue;
        auto* rite = dynamic_cast<RunningRite*>(node);
        if (!rite) {
            // One flag serves all names, so only the first misfit is logged.
            static bool told = false;
            if (!told) log_warning("RunningRite: the node %s is no rite; passed over", name);
            told = true;
            continue;
        }
        if (rite->rite_running()) return rite;
    }
    return nullptr;
}

}  // namespace jv
