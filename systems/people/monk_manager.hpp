#pragma once
// MonkManager: the node "MonkManager" of the world scene that owns the temple's monks. It keeps the
// roster of `Monk` records, houses each monk in a kuti (or, for the player's own monk before any
// hut has room, at a camp), reads each housed monk's calm from the calm map and turns it into a
// practice quality and a daily faith gain, counts every monk's years in the robe after each rains
// retreat, lets a monk who has borne too much disturbance ask to leave through a request card,
// and makes and places the monks' figures on the map. After every change it announces
// `monks_changed` with its summary.
//
// Records are shared and never copied: other systems may keep a `MonkRef`. Every monk has a
// stable id, saved with him, by which cards and other systems find him again.

#include <array>
#include <memory>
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
class CalmMap;
class CampMarker;
class MonkFigure;
class Pathfinding;

enum class Quality { GOOD, NORMAL, DISTURBED, NO_KUTI };

struct Monk {
    static constexpr Vec2i NO_CELL{-1, -1};

    int64_t id = 0;
    WeakRef<Building> kuti;
    Quality quality = Quality::NO_KUTI;
    double calm = 0.0;
    WeakRef<MonkFigure> figure;
    String display_name;
    bool is_protagonist = false;
    Vec2i camp_cell = NO_CELL;
    WeakRef<CampMarker> camp_marker;
    Dictionary profile;
    String duty = "auto";
    int joined_day = 0;
    int unsettled_days = 0;
    int grace_days = 0;
    bool asking_to_leave = false;

    bool is_camping() const { return !kuti.valid() && camp_cell != NO_CELL; }
};
using MonkRef = std::shared_ptr<Monk>;

class MonkManager : public Node, public RequestHandler {
public:
    static constexpr const char* NODE_NAME = "MonkManager";
    static constexpr const char* KUTI_ID = "kuti";
    static constexpr std::array<const char*, 2> KUTI_IDS{"kuti", "kuti_row"};
    static constexpr const char* LEAVE_TYPE = "monk_leave";
    static constexpr const char* STAY = "stay";
    static constexpr const char* LET_GO = "let_go";
    static constexpr const char* DEFAULT_DUTY = "auto";
    // A saved duty that is no longer offered becomes this.
    static constexpr const char* FALLBACK_DUTY = "practice";
    static constexpr Vec2i NO_CELL{-1, -1};
    // How far above a hut the faith popup starts.
    static constexpr float POPUP_RISE = 16.0f;
    // The balance "monk_practice" values used when the data lacks them (each logged once).
    static constexpr double DEFAULT_CALM_GOOD = 60.0;
    static constexpr double DEFAULT_CALM_BAD = 35.0;
    static constexpr double DEFAULT_FAITH_GOOD = 0.5;
    static constexpr double DEFAULT_FAITH_NORMAL = 0.2;
    static constexpr double DEFAULT_FAITH_BAD = -0.2;
    static constexpr double DEFAULT_LEAVE_AFTER_DAYS = 10.0;
    static constexpr int DEFAULT_LEAVE_EXPIRE_DAYS = 3;
    static constexpr int DEFAULT_GRACE_DAYS = 5;

    // Where the roster's neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String calm_map_path = "../CalmMap";
    String agents_path = "../Entities/Agents";
    String pathfinding_path = "../Pathfinding";

    MonkManager();
    ~MonkManager() override;

    // The records in joining order, the protagonist first.
    std::vector<MonkRef> monks;

    // ---- queries ----
    static Quality quality_for(double calm);
    static double faith_for_calm(double calm);
    static double felt_calm(const Monk& monk);
    static double faith_without_kuti();
    static double rains_practice_factor();
    static bool in_rains();
    static int capacity_of(const Building& kuti);
    static bool is_kuti(const Building& building);
    double faith_of(const Monk& monk) const;
    double best_effect(const String& name) const;
    // "count", "quality" (worst, as its number), "calm", "faith", "camping", "places".
    Dictionary summary() const;
    int kuti_places() const;
    int free_kutis() const;
    bool has_free_kuti() const { return free_kutis() > 0; }
    int residents_of(const Building* kuti) const;
    MonkRef find_by_id(int64_t id) const;
    MonkRef find_by_figure(const MonkFigure* figure) const;
    // Days of disturbance he bears before he asks to leave.
    static int days_he_bears(const Monk& monk);

    // ---- changes ----
    MonkRef add_monk(const String& name = "", const Dictionary& profile = Dictionary());
    void leave(const MonkRef& monk);
    MonkRef request_leave();
    void set_duty(MonkFigure* figure, const String& duty);
    void place_camp(Vec2i cell);
    Dictionary roll_profile(const std::vector<String>& also_taken = {});
    String pick_portrait(int pansa);
    void _assign_kuti();
    void _show_figure(const MonkRef& monk);

    // ---- the leave card ----
    Array request_options(const Request& request) override;
    String request_detail(const Request& request) override;
    void request_fulfil(const Request& request, const String& option) override;
    void request_dropped(const Request& request, bool declined) override;

    // ---- saving ----
    // {"monks": per monk in roster order, "_was_rains", "_next_id", "camp_cell"}; each monk's
    // "kuti" is the index of his hut in `buildings` (the saved building list; the registry's
    // buildings in placement order when empty), -1 for none.
    Dictionary snapshot(const std::vector<Building*>& buildings = {}) const;
    // After the buildings and villages are back: `buildings` is the restored building list by
    // saved index (null where a building could not be put back; the registry's buildings when
    // empty).
    void restore(const Dictionary& saved, const std::vector<Building*>& buildings = {});
    bool was_rains() const { return _was_rains; }

    // Daily practice (on every `day_passed`).
    void _practice_day();
    void _refresh();

    void enter_tree() override;
    void exit_tree() override;

private:
    // What every monk's practice that day is multiplied by, read once for the whole roster.
    struct DayFactors {
        double duty_bonus = 0.0;
        double bell = 1.0;
        double rains = 1.0;
    };
    DayFactors _day_factors() const;
    double _faith_of(const Monk& monk, const DayFactors& day) const;

    void _start();
    void _place_start_kuti();
    void _camp(const MonkRef& monk);
    MonkFigure* _make_figure(const MonkRef& monk, bool with_art);
    void _free_figure(Monk& monk);
    void _free_marker(Monk& monk);
    Vec2i _home_spot(const Building& kuti) const;
    void _on_building_removed(Building* b);
    void _on_building_moved(Building* b);
    void _end_of_rains();
    void _check_unsettled();
    void _ask_to_leave(const MonkRef& monk);
    void _go_to_quieter_temple(const MonkRef& monk);
    MonkRef _card_monk(const Request& request) const;
    MonkRef _new_record();
    String _protagonist_name() const;
    int _era() const;
    void _set_monk_count() const;
    bool _in_roster(const Monk* monk) const;

    BuildingRegistry* _registry() const;
    CalmMap* _calm() const;
    Node* _agents() const;
    Pathfinding* _paths() const;

    Rng _rng;
    bool _was_rains = false;
    bool _restoring = false;
    int64_t _next_id = 1;
    std::vector<std::unique_ptr<Node>> _freed;  // figures and markers let go, freed after the frame
    std::vector<Connection> _links;
};

}  // namespace jv
