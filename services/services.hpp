#pragma once
// The game's global services: nodes under the tree's root, created in a fixed order before any
// scene and kept for the whole run. Game code reaches them through these accessors; tests point
// them at their own instances with the setters.

namespace jv {

class Node;
class DataDB;
class EventBus;

DataDB* data();
EventBus* bus();
void set_data(DataDB* db);
void set_bus(EventBus* b);

// Creates the services under `root` in their fixed order: "DataDB" first (it reads every data
// file at once), then "EventBus", before anybody connects to it. Sets the accessors.
void create_services(Node* root);

}  // namespace jv
