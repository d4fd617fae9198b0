#pragma once
// EventScenes: the node "EventScenes" that puts the people of events on the map. Its shared half
// is the send-a-person service: one scripted visitor (a FestivalGoer) sent from a village to a
// place in the temple for some game hours, with the place queries the callers use (the sala door,
// the cells near a door, the sheltering sala, the trees, the temple yards) and the shift of village
// builders that helps at a construction site. People tagged "kept" with a kind are saved with the
// game; untagged people are passing people, and no save is made while one of them is on the map.
//
// On top of that service it stages the ordinary events: the stray dogs, the thief at the sala door,
// the temple cleanup day, the wandering monk under his klot, the new rice, the town donor, the
// guest monk and the Buddha image carried to the ordination hall.
//
// Saved: the names of the kept dogs, the kept people and the pending image hour ("EventScenes").
//
// Listens: event_begun, event_chosen, hour_passed, day_passed. Announces: notices ("event").

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class CampMarker;
class FestivalGoer;
class Pathfinding;
class RoadMap;
class TempleDog;
class VillageManager;

class EventScenes : public Node {
public:
    static constexpr const char* NODE_NAME = "EventScenes";
    static constexpr const char* KEPT_META = "kept";
    static constexpr const char* KLOT_NAME = "ThudongKlot";
    static constexpr const char* HELPER_LABEL = "EVENT_PERSON_HELPER";
    static constexpr const char* HELPERS_SOURCE = "cleanup_helpers";
    static constexpr const char* TREES_GROUP = "trees";
    static constexpr const char* YARD_ID = "temple_yard";
    static constexpr Vec2 KLOT_OFFSET{-12.0f, -4.0f};
    static constexpr int KLOT_CLEAR = 3;
    static constexpr std::string_view NOT_IN_THE_WAY[3] = {"temple_yard", "lotus_pond", "tree_bush"};
    // The thief stays until a choice sends him away.
    static constexpr double THIEF_HOURS = 1.0e9;

    // The event data's settings.scenes as read (a missing or broken key keeps its default).
    struct Settings {
        int cleanup_helpers = 7;
        double cleanup_until_hour = 17.0;
        int rice_carriers = 5;
        int dogs = 4;
        std::vector<String> dog_names;  // for the current language
        double image_hour = 8.0;
        double image_hours = 3.0;
        int image_carriers = 4;
        double image_set_out_hours = 2.0;
    };
    static Settings read_settings();

    // Where the neighbours are, from this node.
    String agents_path = "../Entities/Agents";
    String registry_path = "../Entities/Buildings";
    String pathfinding_path = "../Pathfinding";
    String village_manager_path = "../VillageManager";
    String road_map_path = "../RoadMap";
    String temple_boys_path = "../TempleBoys";

    EventScenes();
    ~EventScenes() override;

    // ---- the send-a-person service ----
    std::vector<WeakRef<FestivalGoer>> people;
    struct Helping {
        bool running = false;
        WeakRef<Building> plot;
        String village;
        double until = 0.0;
        double speed = 1.0;
        double from = -1.0;
        double progress = 0.0;
    };
    Helping _helping;
    Rng _rng;

    FestivalGoer* send_person(const String& village_id, const std::vector<Vec2i>& route, double stay_hours,
                              const String& stay_activity, const String& label_key, const String& art = "",
                              Vec2i from_cell = Vec2i(-1, -1));
    // Null when nobody was sent, also when the person found no way and left at once.
    FestivalGoer* _send(const String& village_id, const std::vector<Vec2i>& route, double stay_hours,
                        const String& stay_activity, const String& label_key = HELPER_LABEL, const String& art = "",
                        bool appear = false, Vec2i from_cell = Vec2i(-1, -1));
    // The kept kind of a person; empty for a passing person.
    static String kept_kind(const FestivalGoer& person);
    static void set_kept(FestivalGoer& person, const String& kind);

    Vec2i _sala_door() const;
    Building* shelter_sala() const;
    std::vector<Vec2i> _near(Vec2i door) const;
    std::vector<Vec2i> _yard_cells() const;
    std::vector<Building*> _trees() const;
    // The building's entrance looked for from the gate; NO_CELL without one.
    Vec2i gate_door(const Building& b) const;
    int send_builders(const String& village_id, Building* plot, int count, double speed);

    Array kept_people() const;
    int passing_people() const;
    void restore_people(const Array& records);

    // ---- the ordinary scenes ----
    std::vector<WeakRef<TempleDog>> dogs;
    WeakRef<FestivalGoer> _thief;
    WeakRef<CampMarker> klot;
    double image_at = -1.0;
    struct ImageDoor {
        WeakRef<Building> hall;
        double open_at = 0.0;
        double close_at = 0.0;
        bool held = false;
    };
    ImageDoor _image_door;

    // The configured pack (or `count` dogs) near the sala door or the gate, not yet roaming.
    void _dogs_arrive(int count = -1);
    std::vector<Vec2i> _hangouts() const;
    std::vector<Vec2i> _shade() const;
    void image_procession(double start_at = -1.0);
    void set_image_at(double at);
    Vec2i _klot_cell() const;
    bool _open_in_front(Vec2i cell) const;
    FestivalGoer* _thudong_for(const String& village_id, double hours, bool appear = false);
    FestivalGoer* _guest_monk_for(const String& village_id, double hours, const String& activity,
                                  bool appear = false);
    // Sends `count` people to the places (shuffled), each for the hours; returns those sent.
    int _crowd(const String& village_id, const std::vector<Vec2i>& places, int count, double hours,
               const String& activity, double start_at = -1.0);

    // ---- saving ----
    // The names of the kept dogs on the map (dogs on their way out are not kept).
    Array dog_names() const;
    // One kept dog per saved name, named in order, roaming the temple.
    void restore_dogs(const Array& names);
    // {"dogs", "people", "image_at"}.
    Dictionary save_state() const;
    // The dogs, the kept people, then the image hour; broken entries are skipped and logged.
    void restore_state(const Dictionary& section);

    void enter_tree() override;
    void exit_tree() override;

private:
    void _event_begun(const String& event_id, const Dictionary& context);
    void _event_chosen(const String& event_id, const String& choice_id, const Dictionary& context);
    void _hour_passed();
    void _dogs_new_day();
    void _thief_arrives(const String& village_id, const Dictionary& context);
    void _thief_goes(const String& village_id, const String& choice_id);
    void _rehome(const String& village_id);
    void _help_build(const String& village_id, double speed);
    void _sweepers(const String& village_id);
    void _new_rice(const String& village_id);
    void _town_donor(const Dictionary& context, const String& village_id);
    void _buddha_image();
    void _on_image_hour();
    void _helper_arrived();
    void _place_klot(Vec2i cell);
    void _remove_klot();
    double _now() const;
    int _hours_per_day() const;
    static double _effect(const String& event_id, const String& choice_id, const char* key, double fallback);

    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;
    VillageManager* _villages() const;
    RoadMap* _roads() const;
    Node* _agents() const;
    void _missing(const char* what) const;

    Settings _settings;
    mutable std::vector<const char*> _said_missing;
    std::vector<Connection> _links;
};

}  // namespace jv
