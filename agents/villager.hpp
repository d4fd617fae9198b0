#pragma once
// Villager: the ordinary visitor on the map. The villager spawner puts one at its village's home
// cell (or at the map's edge for a stranger); it walks to the temple, takes a seat in a sala (or in
// a meal place when it brings a sanghathan offering, or in the building that hosts it), donates
// merit funds and faith for its village, hands its food to the monks, offers its sanghathan to a
// monk on duty at the door, and complains when it finds no seat, no restroom or no monk for its
// offering. Without any sala it visits the lead monk at his resting place; with every seat taken it
// gives a smaller gift at the gate. Afterwards it may use the restroom and pay respect at the bodhi
// tree, then walks home and leaves the map. Rain sends it under a roof.
//
// The static helpers (the day's gift, a visit's donation, the faith it makes, the kitchen's
// hosting, the bodhi tree's spots and the receiving factor at a door) serve every visitor, the
// festival goers too; their draws come from one walkers' generator that tests can seed.
//
// Villagers are never saved; a load starts without any on the map.
//
// Listens: hour_passed, building_removed, data_reloaded. Announces: villager_need_met,
// villager_need_unmet, villager_donated, food_offered, merit_made, sanghathan_offered,
// bodhi_wai_made, building_visited, villager_left (once, whenever it leaves the map).

#include <string_view>
#include <utility>
#include <vector>

#include "agents/agent.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class Pathfinding;

class Villager : public Agent {
public:
    enum class State { TO_SALA, IN_SALA, TO_MONK, AT_MONK, TO_GATE, TO_HOME, DONE, TO_RESTROOM, IN_RESTROOM,
                       SHELTER, TO_BODHI, AT_BODHI };

    static constexpr Vec2 POPUP_OFFSET{0.0f, -21.0f};
    static constexpr std::string_view LOOKS[4] = {"villager_man", "villager_woman", "villager_elder",
                                                  "villager_youth"};
    static constexpr const char* RESTROOM_ID = "restroom";
    static constexpr const char* BODHI_TREE_ID = "bodhi_tree";
    static constexpr double SHELTER_SPREAD = 0.35;
    // Stand in for missing or broken balance values (each logged once).
    static constexpr double DEFAULT_WALK_SPEED = 6.0;
    static constexpr double DEFAULT_STAY_HOURS = 1.5;
    static constexpr double DEFAULT_RESTROOM_HOURS = 0.25;
    static constexpr double DEFAULT_GIFT_LOW = 10.0;
    static constexpr double DEFAULT_GIFT_HIGH = 30.0;

    // Whether it rains; temple life sets it on every change of the rain.
    static bool rain_now;

    Villager();
    ~Villager() override;

    // ---- fields ----
    State state = State::TO_SALA;
    Vec2i home = NO_CELL;
    Vec2i gate = NO_CELL;
    WeakRef<BuildingRegistry> registry;
    String village_id;
    // The building it has a seat in, held from the moment it sets out for it.
    WeakRef<Building> sala;
    bool carries_food = false;
    WeakRef<Building> guest_of;
    // How long it sits in its seat; 0 takes "sala_stay_hours".
    double stay_hours = 0.0;
    bool sanghathan() const { return _sanghathan; }
    // Sets the activity at once: "gift" when on, else "offer" when it carries food, else none.
    void set_sanghathan(bool on);
    // It still holds an offering it has not given.
    bool holds_offering() const { return _sanghathan && !_offered; }
    bool needs_restroom = false;
    std::vector<String> complaints;
    // A set gift of funds in place of the day's gift; -1 for none.
    double gift = -1.0;
    // When it should arrive, in running game hours; -1 for none.
    double arrive_by = -1.0;
    const String& look() const { return _look; }
    Vec2i bodhi_spot() const { return _bodhi_spot; }
    Building* restroom() const { return _restroom.get(); }

    // ---- operations ----
    void setup(Vec2i home_cell, Vec2i gate_cell, Pathfinding* pf, BuildingRegistry* reg, const String& village = "");
    // The base's walk, then the part of the way outside the temple area is paced.
    bool walk_to(Vec2i destination) override;
    void advance(double hours) override;
    bool shelter(Building* building);
    void end_shelter();
    void send_home();
    void complain(const String& need);
    bool monk_at(const Building* building) const;
    String who() const override;
    String activity_text() const override;
    Vec2 popup_point() const;
    static const char* state_name(State s);

    // ---- visitors' helpers ----
    struct Spot {
        Vec2i cell;
        int facing = 0;  // index into Agent::DIAGONALS, looking at the tree
    };
    static double todays_gift_for(const String& village);
    static bool kitchen_hosts(const BuildingRegistry* reg);
    // Funds given, faith made.
    static std::pair<double, double> give_visit(const String& village, double share, double faith_factor,
                                                const BuildingRegistry* reg, double set_gift = -1.0);
    static double faith_made(const String& village, double faith);
    static std::vector<Spot> bodhi_spots(const Building& tree);
    static double receive_factor_at(const Building* building);
    // Whether today is a holy day or a festival day.
    static bool big_day();
    // The walkers' generator behind every draw of the helpers.
    static Rng& rng();
    static void seed(uint64_t seed);

protected:
    void _on_destination_unreachable() override;
    void enter_tree() override;
    void exit_tree() override;

private:
    void _choose_seat();
    bool _visit_lead_monk();
    bool _lead_monk_home() const;
    void _arrive_seat();
    void _leave_seat();
    void _release_seat();
    void _release_restroom();
    void _donate(double share, double faith_factor = 1.0);
    void _offer_sanghathan();
    void _finish_visit();
    bool _go_restroom();
    void _leave_temple();
    bool _try_bodhi();
    void _end_wai();
    void _wai_merit();
    void _go_home();
    void _leave_map();
    void _announce_left();
    void _on_hour(int hour);
    void _on_building_removed(Building* b);
    Building* _nearest(const std::vector<Building*>& list, bool need_room) const;
    bool _take_place(Building* b);

    bool _sanghathan = false;
    bool _offered = false;
    WeakRef<Building> _restroom;
    double _stay_left = 0.0;
    bool _shelter_to_gate = false;
    bool _shelter_standing = false;
    String _shelter_activity;
    String _wai_activity;
    String _look;
    Vec2i _bodhi_spot = NO_CELL;
    int _bodhi_facing = 0;
    bool _left_announced = false;
    bool _leaving = false;
    std::vector<Connection> _links;
};

}  // namespace jv
