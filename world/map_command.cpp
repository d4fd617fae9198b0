/*
 * Runs a command's steps in a fixed order, with payment as the last step that can stop it, before
 * the map changes.
 */
#include "world/map_command.hpp"

#include "world/funds.hpp"
#include "world/terrain.hpp"

namespace jv {

bool MapCommand::apply() {
    const String reason = check();
    if (!reason.empty()) {
        _refused(reason);
        return false;
    }
    if (_nothing_to_do()) return true;
    if (_pays() && !Funds::spend(_price())) return false;
    _prepare();
    terrain().clear(_cells());
    _enter();
    _announce();
    return true;
}

}  // namespace jv
