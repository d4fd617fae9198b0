#pragma once
// Building: one building on the map, a child of the building registry. It holds what the building
// is (definition id, footprint, facing, look variant), how far its construction, stages and
// upgrades have come, how it is used (visitors, the usage week, cleanliness, people inside and
// seated) and the flags other systems set on it. The definition is read afresh from the data
// service on every query, so a data reload takes effect at once.
//
// Only the registry (and the save node on load) writes the progress fields. Writes that change how
// the building looks refresh its label, look, art, upgrade scaffold or work effects once it is in
// the scene; those refreshes are the points where its drawing plugs in.
//
// The same class serves as the placement preview (a "ghost") outside the registry.
//
// It is the `MapBuilding` the map model reads (and the `BuildingInfo` the services read), so the
// lower folders learn of it through the bus without including this header.
//
// Listens: day_passed (the usage day), hour_passed (the site's look); announces nothing itself
// (the registry announces for it).

#include <array>
#include <vector>

#include "buildings/building_art.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"
#include "world/map_building.hpp"

namespace jv {

class Building : public CanvasItem, public MapBuilding {
public:
    enum class Stage { PLANNING, BUILDING, DONE };
    enum class Ghost { NONE, VALID, INVALID };

    // The step out of the entrance side, by facing.
    static constexpr std::array<Vec2i, 4> FACING_DIRS{Vec2i{0, 1}, Vec2i{1, 0}, Vec2i{0, -1}, Vec2i{-1, 0}};
    static constexpr int USAGE_DAYS = 7;
    // Finished days kept in `usage_days` (today's running day makes the seventh).
    static constexpr int KEPT_DAYS = USAGE_DAYS - 1;
    // Used when the temple boys' working day in the data is shorter than one hour.
    static constexpr double DEFAULT_WORK_HOURS_PER_DAY = 8.0;

    struct UsageDay {
        int peak = 0;
        int turned_away = 0;
        bool operator==(const UsageDay&) const = default;
    };
    struct UsageWeek {
        int full_days = 0;
        int turned_away = 0;
    };
    // How often each drawing hook has run (the drawing reads its state from the fields).
    struct Refreshes {
        int label = 0, look = 0, art = 0, scaffold = 0, work_effects = 0, site = 0;
    };

    Building();
    ~Building() override;

    // ---- by definition id ----
    // 4 when the building's back picture exists, else 2; worked out once per id.
    static int facings(const String& id);
    static Vec2i footprint_size(const String& id, int facing);
    static double place_price(const String& id);
    static int stage_count(const String& id);
    // Work hours of one work day: the boys' working hours less the meals inside them.
    static double work_hours_per_day();
    // Any facing (a saved one may be negative) as 0..3.
    static int normal_facing(int facing) { return ((facing % 4) + 4) % 4; }
    static Vec2i facing_dir(int facing) { return FACING_DIRS[size_t(normal_facing(facing))]; }

    // ---- identity and footprint ----
    void setup(const String& id, Vec2i anchor_cell, int facing = 0);
    const String& building_id() const override { return _building_id; }
    Object& as_object() override { return *this; }
    const Object& as_object() const override { return *this; }
    Vec2i anchor() const override { return _anchor; }
    int facing() const { return _facing; }
    Vec2i front_step() const override { return facing_dir(_facing); }
    Vec2i size() const override { return _size; }
    // The node's position (CanvasItem::position) is the centre of the footprint diamond.
    // The footprint diamond, top, right, bottom, left, relative to `position()`.
    const std::array<Vec2, 4>& base() const { return _base; }
    std::vector<Vec2i> cells() const override;
    std::vector<Vec2i> front_cells() const;
    bool covers(Vec2i cell) const;
    Dictionary definition() const override;

    int variant = -1;

    // ---- progress (written by the registry) ----
    double work_left() const { return _work_left; }
    void set_work_left(double hours);
    // Planned construction length in work days (the data gives real days, as 1.5).
    double total_days = 0.0;
    bool finished = false;
    int level() const { return _level; }
    void set_level(int level);
    double upgrade_left() const { return _upgrade_left; }
    void set_upgrade_left(double hours);
    double upgrade_total = 0.0;
    int stage_built() const { return _stage_built; }
    void set_stage_built(int n);
    int stages_paid = 0;

    double cost() const { return place_price(_building_id); }
    bool is_complete() const override { return _work_left <= 0.0; }
    bool fully_built() const;
    double progress() const;
    Stage stage() const;
    double build_progress() const;
    double upgrade_progress() const;
    bool is_upgrading() const { return _upgrade_left > 0.0; }
    double upgrade_effect(const String& key) const override;

    // ---- use ----
    int visitors() const { return _visitors; }
    void set_visitors(int n);
    int capacity() const;
    int capacity_boys() const;
    int funerals_at_once() const;
    bool has_room() const { return _visitors < capacity(); }
    void note_turned_away();
    int turned_away_today() const { return _turned_away_today; }
    bool is_full_today() const;
    const std::vector<UsageDay>& usage_days() const { return _usage_days; }
    void set_usage_days(std::vector<UsageDay> days);
    UsageWeek usage_week() const;
    // Closes today's usage record (on every `day_passed`).
    void roll_day();

    double cleanliness() const { return _cleanliness; }
    void set_cleanliness(double value);
    bool is_cleanable() const;
    bool is_dirty() const;
    double faith_factor() const;
    bool needs_access() const override;

    // ---- flags set by other systems ----
    bool has_access() const { return _has_access; }
    void set_has_access(bool on);
    const String& out_of_use() const { return _out_of_use; }
    void set_out_of_use(const String& why);
    double repair_hours() const { return _repair_hours; }
    void set_repair_hours(double hours);
    bool door_open() const { return _door_open; }
    void set_door_open(bool on);
    bool being_built() const { return _being_built; }
    void set_being_built(bool on);
    bool upgrade_hint() const { return _upgrade_hint; }
    void set_upgrade_hint(bool on);
    bool map_tag() const { return _map_tag; }
    void set_map_tag(bool on);
    Ghost ghost() const { return _ghost; }
    void set_ghost(Ghost g);
    bool highlighted() const { return _highlighted; }
    void set_highlighted(bool on);
    bool see_through() const { return _see_through; }
    void set_see_through(bool on);
    bool moving() const { return _moving; }
    void set_moving(bool on);

    // ---- people inside and seated ----
    void enter(Node* person);
    void leave(Node* person);
    int people_inside() const;
    void refresh_inside();
    void sit(const String& look);
    void stand(const String& look);
    const std::vector<String>& seated() const { return _seated; }
    // The people inside, live ones only.
    const std::vector<WeakRef<Node>>& inside() const { return _inside; }

    // The save record (the save node keeps them in the registry's child order).
    Dictionary snapshot() const;

    const Refreshes& refreshes() const { return _refreshes; }

    // ---- drawing ----
    // The pictures in use (never null once set up; `has_picture()` false without art).
    const BuildingArt::Set* art() const { return _art.get(); }
    // The site sheet's frame while builders work.
    int anim_frame() const { return _anim_frame; }
    // The shadow outline for the shadow layer, in the registry's space (empty for none).
    std::vector<Vec2> shadow_polygon() const;
    // Global: the middle of the roof line, where rings and tags start.
    Vec2 roof_point() const;
    // Global: the rectangle the building's drawing covers.
    Rect2 drawn_rect() const;

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    // Drawing hooks.
    void _refresh_label();
    void _refresh_look();
    void _refresh_art();
    void _refresh_scaffold();
    void _switch_work_effects();
    void _refresh_site();
    void _pick_variant();
    void _on_hour();
    // Tells the occupants still inside (and still in here) to come out, and empties the list.
    void _let_out();

    bool _live() const { return is_inside_tree(); }

    String _building_id;
    Vec2i _anchor{0, 0};
    int _facing = 0;
    Vec2i _size{1, 1};
    std::array<Vec2, 4> _base{};

    double _work_left = 0.0;
    int _level = 1;
    double _upgrade_left = 0.0;
    int _stage_built = 0;

    int _visitors = 0;
    int _peak_today = 0;
    int _turned_away_today = 0;
    std::vector<UsageDay> _usage_days;
    double _cleanliness = 100.0;

    bool _has_access = true;
    String _out_of_use;
    double _repair_hours = 0.0;
    bool _door_open = false;
    bool _being_built = false;
    bool _upgrade_hint = false;
    bool _map_tag = false;
    Ghost _ghost = Ghost::NONE;
    bool _highlighted = false;
    bool _see_through = false;
    bool _moving = false;

    std::vector<WeakRef<Node>> _inside;
    Connection _day_link, _hour_link;
    std::vector<String> _seated;

    Refreshes _refreshes;
    std::shared_ptr<const BuildingArt::Set> _art;
    class CPUParticles* _dust = nullptr;
    class CPUParticles* _chips = nullptr;
    double _anim_time = 0.0;
    int _anim_frame = 0;
};

}  // namespace jv
