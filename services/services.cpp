/*
 * Keeps one plain pointer per global service, and creates the service nodes under the root. The
 * balance and building helpers go through the data pointer and test it on each call, so they also
 * work before creation.
 */
#include "services/services.hpp"

#include <memory>

#include "engine/core/node.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/sound.hpp"

namespace jv {

namespace {
// These pointers own nothing: add_child takes each node's unique_ptr, and the pointer here has to
// be reset by whoever destroys the node.
DataDB* g_data = nullptr;
EventBus* g_bus = nullptr;
GameClock* g_clock = nullptr;
Resources* g_resources = nullptr;
Sound* g_sound = nullptr;
}  // namespace

DataDB* data() { return g_data; }
EventBus* bus() { return g_bus; }
GameClock* game_clock() { return g_clock; }
Resources* resources() { return g_resources; }
Sound* sound() { return g_sound; }
void set_data(DataDB* db) { g_data = db; }
void set_bus(EventBus* b) { g_bus = b; }
void set_game_clock(GameClock* clock) { g_clock = clock; }
void set_resources(Resources* r) { g_resources = r; }
void set_sound(Sound* s) { g_sound = s; }

Dictionary game_balance() { return g_data ? g_data->balance : Dictionary(); }

Dictionary balance_section(const String& key) { return g_data ? g_data->balance.get_dict(key) : Dictionary(); }

Dictionary building_definition(const String& id) { return g_data ? g_data->get_building(id) : Dictionary(); }

Dictionary building_definition_or_empty(const String& id) {
    // Searching the table directly avoids the log line of get_building; an entry that is not a
    // record counts as unknown.
    const Variant* v = g_data ? g_data->buildings.find(id) : nullptr;
    return v && v->is_dict() ? v->as_dict() : Dictionary();
}

void create_services(Node* root) {
    DataDB* db = root->add_child(std::make_unique<DataDB>());
    set_data(db);
    // The accessor is already set here, so code that runs during start() can reach the database
    // through data().
    db->start();
    set_bus(root->add_child(std::make_unique<EventBus>()));
    set_game_clock(root->add_child(std::make_unique<GameClock>()));
    set_resources(root->add_child(std::make_unique<Resources>()));
    set_sound(root->add_child(std::make_unique<Sound>()));
}

}  // namespace jv
