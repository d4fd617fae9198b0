#pragma once
// The game's global services: nodes under the tree's root, created in a fixed order before any
// scene and kept for the whole run. Game code reaches them through these accessors; tests point
// them at their own instances with the setters.

#include "engine/core/variant.hpp"

namespace jv {

class Node;
class DataDB;
class EventBus;
class GameClock;
class Resources;
class Sound;

DataDB* data();
EventBus* bus();
GameClock* game_clock();
Resources* resources();
Sound* sound();
void set_data(DataDB* db);
void set_bus(EventBus* b);
void set_game_clock(GameClock* clock);
void set_resources(Resources* r);
void set_sound(Sound* s);

// Beside `data()`, for the questions every part asks of it; each answers empty while there is no
// data service. The balance, one of its sections, and a building's definition (an unknown id is
// logged, as `DataDB::get_building` does; the `_or_empty` one stays quiet).
Dictionary game_balance();
Dictionary balance_section(const String& key);
Dictionary building_definition(const String& id);
Dictionary building_definition_or_empty(const String& id);

// Creates the services under `root` in their fixed order: "DataDB" first (it reads every data
// file at once, and the clock and the resources read the balance when they are made), then
// "EventBus" before anybody connects to it, then "GameClock", "Resources" and "Sound". Sets the
// accessors.
void create_services(Node* root);

}  // namespace jv
