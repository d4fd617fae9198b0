#pragma once
// VillageManager: the node "VillageManager" of the world scene that owns the villages around the
// temple and the faith each of them holds. At start it makes the villages from the village data,
// lays their free access roads, reserves their house plots and paddy fields, puts their pictures
// on the map and holds back the villages of later eras until the game reaches that era. It keeps
// every village's faith between 0 and the cap: gains slow near the cap, faith fades every day (in
// the first era only in villages the temple has not served for some days), met needs of visitors
// give small gains, and a daily ledger of gains, fading and losses is announced.
//
// It is the faith provider of the resources: every faith change made through them is spread over
// the villages, and the new total is handed back after every change.

#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "services/faith_provider.hpp"

namespace jv {

class BuildingRegistry;
class RoadMap;
class Rng;
class VillageView;

struct Village {
    String id;
    Dictionary data;
    Vec2i cell{-1, -1};
    double faith = 0.0;
    int last_served_day = 0;
    WeakRef<VillageView> view;
    std::unordered_set<Vec2i> area;  // house plots, paddy fields and the home cell
    std::vector<double> history;     // faith at the last day closes, oldest first
    int era = 1;
    Dictionary unmet_today, unmet_yesterday;  // need -> count
    double unmet_faith_today = 0.0;
    double unmet_faith_yesterday = 0.0;
};
using VillageRef = std::shared_ptr<Village>;

class VillageManager : public Node, public FaithProvider {
public:
    static constexpr const char* NODE_NAME = "VillageManager";
    static constexpr Vec2i NO_CELL{-1, -1};
    // Used when "village_faith" lacks a key or holds a value that cannot work (logged once).
    static constexpr double DEFAULT_MAX = 100.0;
    static constexpr int DEFAULT_TREND_DAYS = 7;
    static constexpr int LEAST_TREND_DAYS = 2;
    static constexpr double DEFAULT_DECAY = 0.01;
    static constexpr int EQUILIBRIUM_STEPS = 400;
    static constexpr double LEAST_GAIN_FACTOR = 0.05;

    // Where the manager's neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String road_map_path = "../RoadMap";
    String entities_path = "../Entities";

    VillageManager();
    ~VillageManager() override;

    // Joined villages: those of the start in data order, then the others in the order they joined.
    std::vector<VillageRef> villages;
    // Villages of later eras, in data order.
    std::vector<VillageRef> waiting;
    int era = 1;
    // "gain", "fade", "loss" of today; yesterday's record is empty until the first day close.
    Dictionary ledger_today;
    Dictionary ledger_yesterday;

    // ---- queries ----
    VillageRef get_village(const String& id) const;
    VillageRef find_village(const String& id) const;
    std::vector<VillageRef> all_villages() const;
    VillageRef pick_spawn_village(Rng& rng) const;
    double total_faith() const;
    VillageRef village_at(Vec2i cell) const;
    double faith_change(const String& id, double delta) const override;
    double trend(const Village& village) const;
    int days_unserved(const Village& village) const;
    bool fades_always() const { return era >= 2; }
    double decay_pct() const;
    double equilibrium(const Village& village) const;
    bool is_waiting(const Village& village) const;

    static String faith_text(double value);
    static double gain_factor(double faith);
    // The rectangles of a village record's "paddy_fields" ([x, y, width, height] each); an entry
    // that is not four whole numbers with a positive width and height is skipped, with a log line
    // naming `log_as` when one is given.
    static std::vector<Rect2i> paddy_fields(const Dictionary& village, const char* log_as = nullptr);
    // The cells of a village record's paddy fields, rectangle after rectangle, row by row (the
    // ground paints its paddies from the same cells).
    static std::vector<Vec2i> paddy_cells(const Dictionary& village, const char* log_as = nullptr);
    // The faith cap ("village_faith" "max").
    static double cap();

    // ---- changes ----
    double add_faith(const String& id, double delta) override;
    void mark_served(const String& id);
    void join_era(int new_era);
    void _refresh_view(const Village& village);
    // The captions after faith changes, once at the end of the frame: a day's practice gives
    // faith monk by monk, and each caption needs laying out only once.
    void _refresh_views_later();
    bool _views_pending = false;

    // ---- the faith provider ----
    double add_faith_all(double delta) override;
    int village_count() const override { return int(villages.size()); }
    double faith_change_each(double delta) const override;
    double faith_change_all(double delta) const override;

    // ---- saving ----
    // {"villages": per joined village its saved fields, "village_era"}.
    Dictionary snapshot() const;
    // Writes saved fields into joined villages (checked), then hands the total to the resources.
    void restore(const Dictionary& saved);

    // The day close (on every `day_passed`).
    void _close_day();

    void enter_tree() override;
    void exit_tree() override;

private:
    void _start();
    VillageRef _make(const Dictionary& record, std::unordered_set<String>& seen);
    double _change(const Village& v, double delta) const;
    void _need_unmet(const String& id, const String& need);
    void _need_met(const String& id, const String& need, Vec2 at);
    void _sync() const;
    void _book(double change);
    int _era_started_day(bool& known) const;

    BuildingRegistry* _registry() const;
    RoadMap* _roads() const;

    bool _fading = false;
    bool _fade_noticed = false;
    std::vector<Connection> _links;
};

}  // namespace jv
