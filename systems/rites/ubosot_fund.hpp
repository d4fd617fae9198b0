#pragma once
// UbosotFund: the node "UbosotFund" of the world scene that helps pay for a building raised in
// stages (the ordination hall). For each stage it posts a pha pa card: accepted, every joined
// village sends a procession with a gift a few days later. On holy days the first village keen
// enough sends volunteers to the staged building under construction, who speed up the work for
// the rest of the working day.
//
// Listens: building_placed, building_stage_started (both ignored while a save is being applied, as
// the restored buildings announce themselves before their stages are back), hour_passed. Announces: milestone("merit_procession"), notices ("festival", "build").

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class EventScenes;
class MeritEvents;
class VillageManager;

class UbosotFund : public Node, public RequestHandler, public SavedSection {
public:
    static constexpr const char* NODE_NAME = "UbosotFund";
    static constexpr const char* TYPE = "ubosot_pha_pa";
    static constexpr const char* OPTION_PREFIX = "in_";

    // The balance section "era2.ubosot" as read; a bad value takes the packaged one (logged).
    struct Settings {
        int hour = 8;
        int expire_days = 3;  // the first of pha_pa.choose_days
        int days = 3;
        double base = 0.0;
        double per_faith = 0.0;
        int people = 3;
        double volunteers_per_faith = 10.0;
        int volunteers_max = 8;
        double speed_per_person = 0.15;
    };
    struct Scheduled {
        int day = 0;
        int stage = 0;
    };
    struct Gift {
        String village_id;
        double amount = 0.0;
        int people = 0;
    };

    String request_manager_path = "../RequestManager";
    String village_manager_path = "../VillageManager";
    String merit_events_path = "../MeritEvents";
    String event_scenes_path = "../EventScenes";
    String registry_path = "../Entities/Buildings";
    String activities_path = "../FestivalActivities";

    UbosotFund();
    ~UbosotFund() override;

    // ---- saved state ----
    std::vector<Scheduled> _scheduled;
    std::vector<int> _offered;

    // The balance section "era2"."ubosot".
    static Dictionary cfg();
    static Settings read_settings(const Dictionary& section);
    const Settings& settings() const { return _settings; }

    RequestRef offer(int stage);
    std::vector<Gift> gifts() const;
    double total() const;
    // Sends the processions now; the sum carried by the walkers who set out.
    double hold(int stage);
    Building* raising() const;
    int lend_a_hand();
    void hourly_step(int hour);

    // ---- the request handler ----
    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    // {"_scheduled": [{"day", "stage"}], "_offered": [stage]}.
    Dictionary snapshot() const;
    void restore(const Dictionary& saved);
    String section_key() const override { return NODE_NAME; }
    std::vector<int> restore_steps() const override { return {17}; }
    Variant save_section(const SaveLinks&) const override { return snapshot(); }
    void restore_section(const Variant& saved, const SaveLinks& links) override;

    void enter_tree() override;
    void exit_tree() override;

private:
    void _read_settings();
    void _placed(Building* b);
    bool _applying_save() const;
    RequestManager* _requests() const;
    VillageManager* _villages() const;
    MeritEvents* _merit() const;
    EventScenes* _scenes() const;
    BuildingRegistry* _registry() const;

    Settings _settings;
    bool _told_no_merit = false;
    bool _told_no_scenes = false;
    bool _told_no_volunteer_step = false;
    std::vector<Connection> _links;
};

}  // namespace jv
