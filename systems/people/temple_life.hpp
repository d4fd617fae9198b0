#pragma once
// TempleLife: the node "TempleLife" that fills the temple with the small scenes of everyday life the
// player does not order. On holy days elders keep the precepts in the sala; in the morning
// villagers sweep the temple yard and then make merit; some afternoons village children run about
// the yard and the trees and the dogs play with them; after the monks' last meal an elder takes
// the leftovers home and the dogs come to eat; one dog follows each monk setting out on the alms
// round. When rain starts the villagers out in the open go under the nearest sala roof. Every hour
// a watchdog looks at the visitors on the map: one who stays far too long is sent home and, still
// there hours later, taken off the map; each case is written to "logs/long_stays.txt" in the user
// folder. The node also adds the rain layer to the scene (made by the maker the world scene hands
// it, so this layer needs no view code).
//
// Nothing of it is saved: its memory starts empty with every world scene.
//
// Listens: hour_passed, rain_changed, alms_set_out, alms_returned. Announces: merit_made (precepts),
// book_written ("BOOK_PRECEPTS"), milestone ("children_play"). Sets Villager::rain_now.

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Agent;
class Building;
class BuildingRegistry;
class FestivalGoer;
class FoodSystem;
class MonkFigure;
class Pathfinding;
class RoadMap;
class TempleDog;
class VillageManager;
class VillagerSpawner;

class TempleLife : public Node {
public:
    static constexpr const char* NODE_NAME = "TempleLife";
    static constexpr const char* RAIN_VIEW_NAME = "RainView";
    static constexpr std::string_view SHELTER_IDS[4] = {"sala_small", "sala_kanparian", "sala_suat", "sala_rai"};
    static constexpr const char* LOG_FOLDER = "logs";
    static constexpr const char* LOG_FILE = "long_stays.txt";
    static constexpr const char* LOG_PREFIX = "TempleLife: ";
    static constexpr double MERIT_RISE = 24.0;

    // Where the node's neighbours are, from this node.
    String agents_path = "../Entities/Agents";
    String registry_path = "../Entities/Buildings";
    String pathfinding_path = "../Pathfinding";
    String village_manager_path = "../VillageManager";
    String food_system_path = "../FoodSystem";
    String road_map_path = "../RoadMap";
    // The sibling looked up for the day's visitors; may be missing.
    static constexpr const char* SPAWNER_NAME = "VillagerSpawner";
    // Makes the rain layer added as the child "RainView" on entering (none: no rain layer).
    std::function<std::unique_ptr<Node>()> rain_view_maker;

    TempleLife();
    ~TempleLife() override;

    // ---- state ----
    bool raining = false;
    std::vector<WeakRef<FestivalGoer>> people;
    std::vector<String> long_stay_lines;

    // ---- operations ----
    // The balance section "life", or an empty record.
    static Dictionary settings();
    // Sends one person (the one way every scene here puts people on the map): from the given
    // village, else a random joined one. Null when nobody could be sent. `prepare` runs before the
    // person enters the map.
    FestivalGoer* send_person(const std::vector<Vec2i>& route, double stay_hours, const String& label_key,
                              const String& look, const String& village_id = "",
                              const std::function<void(FestivalGoer&)>& prepare = {});
    int keep_precepts(double start = -1.0);
    int sweep_yard(double start = -1.0);
    int children_play(double start = -1.0);
    // Grown dogs that follow nobody go after the children at play.
    void dogs_play();
    bool share_leftovers();
    int check_long_stays();
    int shelter_all();
    Building* nearest_shelter(Vec2i cell, double radius) const;
    // The cells the children play on.
    std::vector<Vec2i> play_area() const;
    std::vector<Vec2i> play_route(const std::vector<Vec2i>& area, int steps);
    // The dogs in the scene, in group order.
    std::vector<TempleDog*> dogs() const;
    void seed(uint64_t s) { _rng.set_seed(s); }
    // The path of the long-stay file in the user folder.
    static String log_path();

    void enter_tree() override;
    void exit_tree() override;

private:
    void _on_hour(int hour);
    void _on_rain(bool on);
    void _on_alms_set_out(MonkFigure* monk);
    void _on_alms_returned(MonkFigure* monk);
    void _write_line(const String& line);
    String _long_stay_line(const Agent& who, const char* what, double hours) const;
    double _now() const;
    double _start_or_now(double start) const;
    Vec2i _gate_door(const Building& b) const;

    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;
    VillageManager* _villages() const;
    RoadMap* _roads() const;
    Node* _agents() const;
    FoodSystem* _food() const;
    // The sibling "VillagerSpawner", or null (no message: it may be left out).
    VillagerSpawner* _spawner() const;

    void _missing(const char* what) const;

    Rng _rng;
    mutable std::vector<const char*> _said_missing;
    std::unordered_map<uint64_t, double> _arrived;
    std::unordered_map<uint64_t, double> _sent_home;
    std::vector<Connection> _links;
};

}  // namespace jv
