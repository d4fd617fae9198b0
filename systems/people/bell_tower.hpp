#pragma once
// BellTower: the node "BellTower" of the world scene that gives the temple's bell towers their
// effects and their voice. Villages within hearing range of a tower send more visitors, more again
// on holy days; while a tower stands the monks' practice yields more faith; at the ring hours every
// tower rings, drawn as waves spreading from its roof; and at the drum hour on the eve of a holy
// day the towers ring and the drum sounds.
//
// A tower counts when it is a complete "bell_tower" in use with all its stages built. Rings in
// progress are not saved. The node draws above the map (draw order 40) and processes frames only
// while a ring lives.
//
// Listens: hour_passed.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/canvas_item.hpp"

namespace jv {

class Building;
class BuildingRegistry;
class VillageManager;

class BellTower : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "BellTower";
    static constexpr const char* TOWER_ID = "bell_tower";
    static constexpr const char* DRUM_CUE = "drum_noon";
    static constexpr int DRAW_ORDER = 40;
    static constexpr double DEFAULT_RING_SECONDS = 2.5;
    static constexpr double DEFAULT_FIRST_SHARE = 0.5;
    static constexpr int WAVES = 3;
    static constexpr int WAVE_SEGMENTS = 32;
    static constexpr double WAVE_START_RADIUS = 6.0;
    static constexpr double WAVE_GROWTH = 46.0;
    static constexpr double WAVE_OPACITY = 0.8;
    static constexpr Color WAVE_COLOR{1.0f, 0.92f, 0.6f, 1.0f};

    // Where the neighbours are, from this node; an empty village path gives no village a bonus.
    String registry_path = "../Entities/Buildings";
    String village_manager_path = "../VillageManager";

    struct Ring {
        Vec2 centre;
        double seconds_left = 0.0;
    };

    BellTower();
    ~BellTower() override;

    // ---- queries ----
    // The balance record "era2" "bell".
    static Dictionary cfg();
    // "ring_seconds", or 2.5 when missing or not above 0 (logged).
    static double ring_seconds();
    static double range_of(const Building& tower);
    std::vector<Building*> towers() const;
    bool has_tower() const;
    bool heard_at(Vec2i cell) const;
    double visitor_factor(const String& village_id, bool holy_day) const;
    double practice_factor() const;
    const std::vector<Ring>& rings() const { return _rings; }

    // ---- changes ----
    void ring(Building* tower);
    void _on_hour(int hour);

    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

protected:
    void draw(Canvas& canvas) override;

private:
    BuildingRegistry* _registry() const;
    VillageManager* _villages() const;

    std::vector<Ring> _rings;
    std::vector<Vec2> _points;  // one wave's line, kept between frames
    Connection _hour_link;
};

}  // namespace jv
