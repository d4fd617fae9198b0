#pragma once
// TempleBoys: the node "TempleBoys" of the world scene that owns the temple boys, the temple's
// young helpers. Each boy has a job, construction or cleaning, or is automatic and has his job
// chosen hour by hour. He sleeps in a boys' house when a bed is free and otherwise next to the
// protagonist, and keeps a fixed day of work hours, meal hours and rest. Working boys move the
// construction queue on and clean the buildings. The node also hires boys through join request
// cards from the villages, bills their daily cost, lets one go now and then while the temple is
// in debt, lends boys to crisis scenes, sends a free boy along with a monk who sets out on his
// alms round, and announces the list of boys and the hiring status.
//
// Listens: day_passed, hour_passed, building_completed, building_removed, building_moved,
// requests_changed, monks_changed, alms_set_out, boy_job_requested, camp_placed,
// debug_offer_boy_requested; announces: boys_changed, boy_request_status_changed and the notices
// "NOTIFY_BOY_ARRIVES" and "NOTIFY_BOY_LEAVES".

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"
#include "systems/progression/request_manager.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class Cleanliness;
class MonkFigure;
class MonkManager;
class Pathfinding;
class TempleBoy;
class VillageManager;

struct Boy {
    struct Crisis {
        bool has = false;
        Vec2i cell{-1, -1};
        double until = 0.0;
        String activity;
        bool urgent = false;
    };

    int64_t id = 0;
    String name;
    String job;
    bool is_auto = false;
    String village_id;
    WeakRef<Building> house;
    WeakRef<Building> place;
    bool eating = false;
    WeakRef<TempleBoy> figure;
    Crisis crisis;
};
using BoyRef = std::shared_ptr<Boy>;

class TempleBoys : public Node, public RequestHandler {
public:
    static constexpr const char* NODE_NAME = "TempleBoys";
    static constexpr const char* REQUEST_TYPE = "temple_boy";
    static constexpr const char* ACCEPT = "accept";
    static constexpr const char* STATUS_CARD = "card";
    static constexpr const char* STATUS_WAIT = "wait";
    static constexpr const char* STATUS_FULL = "full";
    static constexpr const char* AUTO = "auto";
    static constexpr const char* CONSTRUCTION = "construction";
    static constexpr const char* CLEANING = "cleaning";
    static constexpr const char* COST_LABEL = "COST_BOYS";
    static constexpr const char* MONK_ROUTINE = "MonkRoutine";
    static constexpr Vec2i NO_CELL{-1, -1};
    static constexpr double DEFAULT_AUTO_CLEAN_BELOW = 80.0;
    static constexpr int HOME_SEARCH_RADIUS = 3;

    // Where the neighbours are, from this node; an empty cleanliness path means nobody cleans.
    String monk_manager_path = "../MonkManager";
    String request_manager_path = "../RequestManager";
    String village_manager_path = "../VillageManager";
    String registry_path = "../Entities/Buildings";
    String pathfinding_path = "../Pathfinding";
    String agents_path = "../Entities/Agents";
    String cleanliness_path = "../Cleanliness";

    TempleBoys();
    ~TempleBoys() override;

    // In order of joining.
    std::vector<BoyRef> boys;

    // ---- the activity label of a job ("build", "clean" or "") ----
    static String job_label(const String& job);

    // ---- boys ----
    BoyRef add_boy(const String& village_id = "");
    void remove_boy(const BoyRef& boy, bool unpaid = false);
    BoyRef find_boy(int64_t id) const;
    void set_job(int64_t boy_id, const String& job);
    void auto_jobs();
    Building* work_place(const String& job) const;
    int send_to_crisis(const std::vector<Vec2i>& cells, double hours, const String& activity, int most,
                       bool urgent = false);
    bool is_at_post(const Boy& boy) const;

    // ---- beds ----
    bool has_free_bed() const;
    int beds() const;
    int free_beds() const;

    // ---- the day ----
    bool is_work_time() const;
    bool is_meal_time() const;
    bool is_sleep_time() const;
    static bool work_time_at(int hour);
    static bool meal_time_at(int hour);
    static bool sleep_time_at(int hour);

    // ---- hiring ----
    RequestRef offer_boy();
    String request_status() const;
    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    // ---- home ----
    Building* _home_building(const Boy& boy) const;
    Vec2i _home_cell(const Boy& boy) const;
    void _emit();

    // ---- steps (on the bus; public for tests) ----
    void _hour_step();
    void _day_step();

    // ---- saving ----
    // {"_next_id", "_request_wait_days", "list": [{"id", "name", "job", "auto", "village_id",
    // "house"}]}, kept under "boys" in the save file; "house" is the index of his house in
    // `buildings` (the registry's buildings when empty), -1 for none.
    Dictionary snapshot(const std::vector<Building*>& buildings = {}) const;
    // After the buildings, villages and monks are back: replaces every boy.
    void restore(const Dictionary& saved, const std::vector<Building*>& buildings = {});
    int request_wait_days() const { return _request_wait_days; }
    int64_t next_id() const { return _next_id; }

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    BoyRef _add(const String& village_id, bool walk_in);
    void _start();
    void _check_meal_order() const;
    void _rehome(Boy& boy, bool after_monks);
    Building* _first_free_house() const;
    int _occupants(const Building* house) const;
    std::vector<Building*> _houses() const;
    bool _hand_out_houses();
    void _change_job(Boy& boy, const String& job);
    Building* _target(const Boy& boy) const;
    void _send_to_work(Boy& boy, Building* target);
    void _send_to_eat(Boy& boy);
    void _send_home(Boy& boy);
    void _send_to_post(Boy& boy);
    void _set_label(Boy& boy);
    void _label_all();
    void _escort(MonkFigure* monk);
    void _on_removed(Building* b);
    void _on_monks_changed();
    void _emit_status();
    void _free_figure(Boy& boy);
    String _name_for(int64_t id) const;
    String _display_name(const String& name) const;
    double _work_speed() const;
    double _supervision(Building* place) const;
    double _now() const;

    MonkManager* _monks() const;
    RequestManager* _requests() const;
    VillageManager* _villages() const;
    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;
    Node* _agents() const;
    Cleanliness* _cleanliness() const;

    int64_t _next_id = 1;
    int _request_wait_days = 0;
    Rng _rng;
    bool _waiting_for_camp = false;
    bool _started = false;
    bool _monks_pending = false;
    const Building* _removing = nullptr;
    std::vector<WeakRef<Building>> _marked, _marking;  // plots being built: last frame, this frame
    std::vector<std::unique_ptr<Node>> _freed;         // figures let go, freed after the frame
    std::vector<Connection> _links;
    int _cost_handle = -1;
};

}  // namespace jv
