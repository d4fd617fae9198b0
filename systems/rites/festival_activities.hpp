#pragma once
// The festival-day scenes: on a festival's day the crowd gathers at its place and the kind's scene
// plays out (a candle procession round the hall, an alms line, sand stupas, krathongs...). Node
// "FestivalActivities", right after "FestivalSystem".
//
// One scene at a time. Its crowd is not extra people: it is taken out of the visits the spawner
// planned for the day, village by village by largest remainders, and those who live far set out
// early to be at the door in time. A scene gathers at its entry's gather hour (record written,
// crowd placed, announced), begins at its hour (the monks take part, the started notice), and
// closes at the first hourly step after its crowd has gone home, its assembly ended and no monk
// walks a procession. The seven kinds' own parts are in festival_scene_kinds.cpp.
//
// What other parts read: the running scene (the calendar shows its kind and name), the goers on the
// map (no save while a crowd is out), the kinds' settings, the procession sala, the ring route and
// the cells near a door. Saved: only the begins still waiting (a kathin assembly, a retried monk
// assembly), as the section "FestivalActivities"; the crowds, props and plans are not.
//
// Listens: visitors_planned, hour_passed, day_passed, month_passed, kathin_accepted; announces:
// festival_scene_changed, food_offered, notices and book lines ("festival").

#include <functional>
#include <map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "systems/save/saved_section.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class FestivalGoer;
class Krathong;
class MonkFigure;
class MonkManager;
class Pathfinding;
class PhaPaTree;
class RainsCandle;
class RoadMap;
class SandStupa;
class VillageManager;
class VillagerSpawner;

class FestivalActivities : public Node, public SavedSection {
public:
    static constexpr const char* NODE_NAME = "FestivalActivities";

    // The scene kinds.
    static constexpr const char* WIAN_THIAN = "wian_thian";
    static constexpr const char* ALMS_LINE = "alms_line";
    static constexpr const char* CANDLE_PROCESSION = "candle_procession";
    static constexpr const char* MONK_ASSEMBLY = "monk_assembly";
    static constexpr const char* WATER_BLESSING = "water_blessing";
    static constexpr const char* SAND_STUPAS = "sand_stupas";
    static constexpr const char* KRATHONG = "krathong";
    // The kinds with a crowd of villagers, in planning order.
    static const std::vector<String>& villager_kinds();
    // All seven.
    static const std::vector<String>& all_kinds();

    static constexpr int ASSEMBLY_WAITS = 3;
    static constexpr double ARRIVE_EARLY_HOURS = 0.5;
    static constexpr double EARLY_WALK_FACTOR = 0.8;
    static constexpr Vec2i RING_SIDES[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    static constexpr int KRATHONG_BANKS = 8;
    static constexpr const char* YARD_ID = "temple_yard";
    static constexpr Vec2i NO_CELL{-1, -1};

    // Where the neighbours are, from this node.
    String registry_path = "../Entities/Buildings";
    String pathfinding_path = "../Pathfinding";
    String village_manager_path = "../VillageManager";
    String monk_manager_path = "../MonkManager";
    String road_map_path = "../RoadMap";
    String agents_path = "../Entities/Agents";

    FestivalActivities();
    ~FestivalActivities() override;

    // The festival settings' "scene_kinds" entry of `kind` (with its localised "name_" fields), or
    // an empty record.
    static Dictionary kind_settings(const String& kind);

    // The running festival-day scene ({"kind", "name", "sala" (building id), "door", "pace", "gap",
    // "monks", "start_at", "route", "people", "water"}); empty when none runs.
    const Dictionary& scene() const { return _scene; }
    // The festival goers handed to a scene that are still on the map, held weakly.
    const std::vector<WeakRef<FestivalGoer>>& goers() const { return _goers; }
    // How many of them still exist.
    int live_goers() const;

    // ---- props and monks of the scenes, held weakly ----
    std::vector<WeakRef<MonkFigure>> assembly_monks;
    double assembly_until = 0.0;
    WeakRef<RainsCandle> rains_candle;
    WeakRef<PhaPaTree> pha_pa_tree;
    std::vector<WeakRef<SandStupa>> stupas;
    std::vector<WeakRef<Krathong>> krathongs;

    // Begins waiting for their time: {"entry": scene entry, "at": absolute game hour}.
    const Array& pending() const { return _pending; }
    // Reserved visitors per kind, one village id a person.
    const std::map<String, std::vector<String>>& people() const { return _people; }
    // Early walkers of a kind on their way (live ones).
    int early_count(const String& kind) const;
    // Early walkers still to set out.
    size_t early_plan_size() const { return _early_plan.size(); }
    // The scene's sala, when it still stands.
    Building* scene_sala() const;

    // ---- operations ----
    Building* sala_for_procession() const;
    // The procession sala's entrance looked for from the gate; NO_CELL without one.
    Vec2i sala_door(const Building* sala) const;
    int people_for(const String& kind) const;
    // Largest remainders: `want` (at most the sum) shared out in proportion to `planned`.
    static std::vector<int> share_out(int want, const std::vector<int>& planned);
    static std::vector<Vec2i> ring_route(const Building& building, Vec2i start, int rounds);
    // The ring of a footprint spanning lo..hi (before widening); `ring_route` reads it.
    static std::vector<Vec2i> ring_of(Vec2i lo, Vec2i hi);
    std::vector<Vec2i> line_cells(Vec2i door, int length) const;
    std::vector<Vec2i> cells_near(Vec2i door) const;
    std::vector<Vec2i> water_cells_near(Vec2i door) const;
    static std::vector<std::vector<Vec2i>> water_bodies(const std::vector<Vec2i>& cells);
    // The banks of the first body with any, and that body; both empty when none has banks.
    void banks_of(const std::vector<std::vector<Vec2i>>& bodies, std::vector<Vec2i>& banks,
                  std::vector<Vec2i>& water) const;
    void gather(const Dictionary& entry);
    void begin(const Dictionary& entry);
    void show_pha_pa_tree();
    // The kathin assembly's begin, put in the pending list.
    void kathin_accepted(const String& village_id);
    // Crowd planning for today's festival (on `visitors_planned`).
    void plan_crowds();
    // The hourly step.
    void hour_step(int hour);
    // An extra entry for today only, planned now and gathered and begun by the hourly step as a
    // festival's would be (the harness and the map pictures stage scenes on any day).
    void stage_today(const Dictionary& entry);

    // ---- saving ----
    String section_key() const override { return NODE_NAME; }
    // Given back at the step of the merit events: the save node gives a step's sections after its
    // own work of that step, so the waiting begins come back after "MeritEvents".
    std::vector<int> restore_steps() const override { return {16}; }
    Variant save_section(const SaveLinks& links) const override;
    void restore_section(const Variant& saved, const SaveLinks& links) override;

    // Seeds the generator (tests).
    void seed(uint64_t s) { _rng.set_seed(s); }

    void enter_tree() override;
    void exit_tree() override;

    // ---- kinds' settings, checked (bad values logged once and replaced) ----
    struct Kind {
        String id;
        bool known = false;
        double pace = 6.0;
        double spacing = 1.0;
        double walk_over = 0.0;
        int rounds = 1;
        bool hold_day_pace = false;
        double people_base = 0.0;
        double people_per_faith = 0.0;
        bool has_people_max = false;
        double people_max = 0.0;
        double ready_people_factor = 0.0;
        String goer_activity;
        String monk_activity;
        double hours = 1.0;
        bool candles = false;
        double line_hours = 2.0;
        double stay_hours = 1.0;
        String stay_activity;
        int people_per_stupa = 1;
        int stupas_max = 8;
        int stupa_days = 3;
        double drift = 0.3;
        double krathong_hours = 3.0;
    };
    static Kind kind(const String& id);

private:
    struct EarlyPlan {
        String kind;
        String village;
        double at = 0.0;
        double start_at = 0.0;
        Vec2i door = NO_CELL;
    };
    struct Open {
        String kind;
        WeakRef<Building> sala;
        Vec2i door = NO_CELL;
        double pace = 6.0;
        double gap = 1.0 / 6.0;
        int monks = 0;
        double start_at = 0.0;
        std::vector<Vec2i> route;
        int people = -1;  // -1: never gathered
        std::vector<Vec2i> water;
        String name;
    };
    using Prepare = std::function<void(FestivalGoer&)>;

    // frame
    bool _ready_links() const;
    Array _today_entries() const;
    String _title(const Dictionary& entry) const;
    bool _open_scene(const Dictionary& entry);
    void _close_scene();
    void _sync_scene();
    bool _is_open() const { return !_open.kind.empty(); }
    std::vector<String> _reserve_for(const String& kind, int near_hour);
    std::vector<String> _take_shares(int want, int near_hour);
    void _plan_entry(const Dictionary& entry, double day_start);
    void _send_early(double now);
    int _count_for(const String& kind) const;
    FestivalGoer* _next_goer(const std::vector<Vec2i>& route, double start_at, const String& village,
                             const Prepare& prepare = {});
    FestivalGoer* _send_goer(const String& village_id, const std::vector<Vec2i>& route, double start_at,
                             Building* visitor_sala, const Prepare& prepare);
    void _make_visitor(FestivalGoer& g, Building* sala, const String& village_id);
    void _release_people(const String& kind);
    void _assemble(double hours, const String& monk_activity);
    void _end_assembly(double now);
    bool _over(double now) const;
    void _started_notice();
    void _day_passed();
    void _month_passed();
    String _most_faithful() const;
    bool _walkable(Vec2i cell) const;

    // kinds (festival_scene_kinds.cpp): false when the gathering stopped
    bool _gather_kind(const Kind& k, int count);
    bool _begin_kind(const Kind& k);
    void _walk_monks(const Kind& k);
    void _heap_stupa(Vec2i cell, const Kind& k);
    void _float_krathong(const FestivalGoer& g, const Kind& k);
    void _candle_arrived();

    BuildingRegistry* _registry() const;
    Pathfinding* _paths() const;
    VillageManager* _villages() const;
    MonkManager* _monks() const;
    RoadMap* _roads() const;
    Node* _agents() const;
    VillagerSpawner* _spawner() const;
    static double _now();

    Dictionary _scene;
    std::vector<WeakRef<FestivalGoer>> _goers;
    Open _open;
    Array _pending;
    std::map<String, std::vector<String>> _people;
    std::vector<EarlyPlan> _early_plan;
    std::map<String, std::vector<WeakRef<FestivalGoer>>> _early;
    Array _staged;
    int _staged_day = -1;
    Rng _rng;
    std::vector<Connection> _links;
};

}  // namespace jv
