/*
 * A placeholder node that registers under its name and reports zero monks.
 */
#include "systems/merit_events.hpp"

namespace jv {

MeritEvents::MeritEvents() : Node(NODE_NAME) {}
MeritEvents::~MeritEvents() = default;

int MeritEvents::rains_monks() const { return 0; }

}  // namespace jv
