#include "services/services.hpp"

#include <memory>

#include "engine/core/node.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"

namespace jv {

namespace {
DataDB* g_data = nullptr;
EventBus* g_bus = nullptr;
}  // namespace

DataDB* data() { return g_data; }
EventBus* bus() { return g_bus; }
void set_data(DataDB* db) { g_data = db; }
void set_bus(EventBus* b) { g_bus = b; }

void create_services(Node* root) {
    DataDB* db = root->add_child(std::make_unique<DataDB>());
    set_data(db);
    db->start();
    set_bus(root->add_child(std::make_unique<EventBus>()));
}

}  // namespace jv
