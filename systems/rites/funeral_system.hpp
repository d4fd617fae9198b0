#pragma once
// FuneralSystem: the node "FuneralSystem" of the world scene that holds the villages' funerals at
// the temple. Each day every joined village may ask for one (a request card); an accepted funeral
// takes a funeral hall and a fixed group of monks, who walk to the hall every night and chant
// while the bereaved village comes as guests. A night with enough monks chanting gives the village
// faith and the temple merit funds. A wreath stands at the hall's door while the funeral lasts.
//
// Listens: day_passed, hour_passed, building_removed, building_moved, data_reloaded,
// debug_offer_funeral_requested. Announces: merit_made (each counted night),
// milestone("funeral_done"), notices ("request").

#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class FuneralMarker;
class MonkFigure;
class MonkManager;
class Pathfinding;
class VillageManager;
class VillagerSpawner;
struct Monk;

// One funeral under way.
struct Funeral {
    String village_id;
    String mode = "temple";
    int nights_total = 0;
    // Nights still to come; one is taken off at the end of every started night.
    int nights_left = 0;
    // The monks assigned at the start; never changes during the funeral.
    std::vector<std::shared_ptr<Monk>> monks;
    WeakRef<Building> sala;
    WeakRef<FuneralMarker> marker;
    bool night_started = false;
    double guest_walk_hours = 0.0;
    int guests_day = -1;
};
using FuneralRef = std::shared_ptr<Funeral>;

class FuneralSystem : public Node, public RequestHandler, public SavedSection {
public:
    static constexpr const char* NODE_NAME = "FuneralSystem";
    static constexpr const char* TYPE = "funeral";
    static constexpr const char* TEMPLE = "temple";
    static constexpr const char* CHANT = "chant";
    static constexpr const char* MILESTONE = "funeral_done";
    // The merit popup rises this far above the hall.
    static constexpr double POPUP_RAISE = 24.0;

    // The balance section "funeral" as read; a bad value takes the packaged one (logged).
    struct Settings {
        bool ok = false;  // every required key is there
        int expire_days = 3;
        int monks_required = 4;
        double chance = 0.03;
        double max_chance = 1.0;
        double decline_faith = -3.0;
        double expire_faith = -5.0;
        int depart_hour = 19;
        int end_hour = 21;
        String building_id = "sala_suat";
        int nights = 3;
        double faith_per_night = 2.0;
        double funds_per_night = 0.0;
        int guests_per_night = 6;
        double guests_early_hours = 0.5;
    };

    String monk_manager_path = "../MonkManager";
    String village_manager_path = "../VillageManager";
    String request_manager_path = "../RequestManager";
    String registry_path = "../Entities/Buildings";
    String pathfinding_path = "../Pathfinding";
    String road_map_path = "../RoadMap";
    String spawner_path = "../VillagerSpawner";
    String entities_path = "../Entities";

    FuneralSystem();
    ~FuneralSystem() override;

    // In order of starting (the building inspector reads it).
    std::vector<FuneralRef> funerals;
    Rng rng;

    const Settings& settings() const { return _settings; }
    static Settings read_settings(const Dictionary& balance);

    RequestRef offer(const String& village_id);
    // In roster order: in no funeral, with a kuti or a camp, a figure on the map and a walkable rest cell.
    std::vector<std::shared_ptr<Monk>> free_monks() const;
    // The first complete hall in use, with road access and room for another funeral; null without one.
    Building* free_hall() const;
    bool can_hold(const String& mode = TEMPLE, const String& village_id = "") const;
    FuneralRef start(const String& village_id, const String& mode);
    double request_chance() const;
    static double funds_per_night(const Building* sala);
    // The hour the guests set out: max(depart_hour - walk - early, 0).
    double guests_hour(const Funeral& f) const;
    // Where the funeral is held: the hall's entrance nearest its anchor (the village's cell without a hall).
    Vec2i place_of(const Funeral& f) const;
    // The assigned monks on the roster chanting inside the hall now.
    int chanting(const Funeral& f) const;

    void daily_step();
    void hourly_step(int hour);
    void send_guests(Funeral& f);
    void begin_night(Funeral& f);
    void end_night(const FuneralRef& f);
    void finish(const FuneralRef& f, bool complete);

    // ---- the request handler ----
    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    // ---- saving ----
    Array save_state(const SaveLinks& links) const;
    void restore_state(const Array& saved, const SaveLinks& links);
    String section_key() const override { return NODE_NAME; }
    std::vector<int> restore_steps() const override { return {20}; }
    Variant save_section(const SaveLinks& links) const override { return save_state(links); }
    void restore_section(const Variant& saved, const SaveLinks& links) override;

    void enter_tree() override;
    void exit_tree() override;

private:
    void _read_settings();
    void _debug_offer();
    void _hall_removed(Building* b);
    void _hall_moved(Building* b);
    void _place_marker(Funeral& f);
    void _drop_marker(Funeral& f);
    void _end_duties(const Funeral& f);
    bool _is_assigned(const Monk* m) const;
    double _walk_hours(const Funeral& f) const;
    int _today() const;
    String _village_name(const String& id) const;
    void _notify(const String& key, const std::vector<std::pair<String, Variant>>& values) const;
    void _lapse(const String& village_id);
    void _refresh_requests() const;
    std::vector<Building*> _halls() const;
    int _held_at(const Building* hall) const;
    MonkFigure* _figure(const std::shared_ptr<Monk>& m) const;

    MonkManager* _monks() const;
    VillageManager* _villages() const;
    RequestManager* _requests() const;
    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;
    VillagerSpawner* _spawner() const;

    // What the cards show, worked out once per frame for every open card (anew after any change
    // this node hears of).
    struct HoldState {
        uint64_t frame = UINT64_MAX;
        uint64_t version = 0;
        int free = 0;
        Building* hall = nullptr;
        int halls = 0;
        int busy = 0;
    };
    const HoldState& _hold_state() const;
    void _changed() { ++_version; }

    Settings _settings;
    mutable HoldState _hold;
    uint64_t _version = 1;
    bool _told_no_spawner = false;
    bool _told_no_villages = false;
    std::vector<Connection> _links;
};

}  // namespace jv
