#include "app/world_scene.hpp"

#include "buildings/building_registry.hpp"
#include "buildings/road_drawing.hpp"
#include "engine/render/canvas_item.hpp"
#include "world/calm_map.hpp"
#include "world/ground_wetness.hpp"
#include "world/pathfinding.hpp"
#include "world/road_map.hpp"

// The rain layer, which temple life adds to the scene.
#include "view/rain_view.hpp"

// The player's tools on the map.
#include "ui/tools/founding.hpp"
#include "ui/tools/placement_controller.hpp"

// The simulation nodes beside the map.
#include "systems/people/alms_round.hpp"
#include "systems/people/bell_tower.hpp"
#include "systems/people/cleanliness.hpp"
#include "systems/rites/consecration.hpp"
#include "systems/events/crisis_scenes.hpp"
#include "systems/progression/advisor.hpp"
#include "systems/progression/bodhi_gift.hpp"
#include "systems/progression/era2_events.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/progression/renown.hpp"
#include "systems/progression/year_book.hpp"
#include "systems/events/event_scenes.hpp"
#include "systems/events/event_system.hpp"
#include "systems/rites/festival_activities.hpp"
#include "systems/rites/festival_system.hpp"
#include "systems/people/food_system.hpp"
#include "systems/people/meal_routine.hpp"
#include "systems/rites/funeral_system.hpp"
#include "systems/rites/merit_events.hpp"
#include "systems/rites/ubosot_fund.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/monk_routine.hpp"
#include "systems/rites/ordination.hpp"
#include "systems/progression/request_manager.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/sound/soundscape.hpp"
#include "systems/people/temple_life.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/quests.hpp"
#include "systems/people/villager_spawner.hpp"

namespace jv {

std::unique_ptr<Node> WorldScene::build() {
    auto root = std::make_unique<Node>(ROOT_NAME);
    // Trees, buildings, gates and walkers sort together by depth.
    auto* entities = root->make_child<CanvasItem>("Entities");
    entities->set_y_sort_enabled(true);
    entities->make_child<BuildingRegistry>();
    entities->make_child<Node>("Agents");
    root->make_child<Pathfinding>();
    // The founding flow belongs to the play screen; the road map makes it when a new temple is founded.
    // It draws its roads, bridges and gates with the building pictures, which sit above it.
    auto* roads = root->make_child<RoadMap>();
    roads->founding_maker = [] { return std::make_unique<Founding>(); };
    roads->set_drawer(std::make_unique<RoadDrawing>());
    root->make_child<CalmMap>();
    root->make_child<PlacementController>();

    // ---- simulation nodes, after the map nodes ----
    // The villages reserve their plots before the monk roster places its start buildings.
    root->make_child<EraGoals>();
    root->make_child<RequestManager>();
    root->make_child<VillageManager>();
    root->make_child<VillagerSpawner>();
    root->make_child<MonkManager>();
    // The roster's start comes before the routine's first re-plan.
    root->make_child<MonkRoutine>();
    root->make_child<Ordination>();
    root->make_child<TempleBoys>();
    root->make_child<Cleanliness>();
    root->make_child<BellTower>();
    root->make_child<FoodSystem>();
    root->make_child<AlmsRound>();
    root->make_child<MealRoutine>();
    // Everyday temple life reads the day's leftovers at the meal hour, after the food is settled.
    root->make_child<TempleLife>()->rain_view_maker = [] { return std::make_unique<RainView>(); };
    // Rites, festivals and events, after the people they count and move.
    root->make_child<MeritEvents>();
    // Funerals and the staged-building fund, beside the processions they send.
    root->make_child<FuneralSystem>();
    root->make_child<UbosotFund>();
    root->make_child<FestivalSystem>();
    // The festival-day scenes, after the readiness that sizes their crowds.
    root->make_child<FestivalActivities>();
    root->make_child<EventSystem>();
    // The people of events, after the engine whose events they stage.
    root->make_child<EventScenes>();
    // The crises staged on the map, after the people of events whose visitors they send. A flood wets and a
    // drought dries the ground, when a map view has added its ground drawing.
    Node* world = root.get();
    root->make_child<CrisisScenes>()->ground = [world]() -> GroundWetness* {
        return dynamic_cast<GroundWetness*>(world->get_node("Ground/GroundDetail"));
    };
    // The consecration of the ordination hall sends its people through the people of events.
    root->make_child<Consecration>();
    // The quests, after the rites and events whose results their goals read.
    root->make_child<Quests>();
    // Renown, the era-two story, the year book and the advisor, after the systems whose signals they
    // hear. The sapling card finds its handler again by name among the root's children.
    root->make_child<Renown>();
    root->make_child<Era2Events>();
    root->make_child<BodhiGift>();
    root->make_child<YearBook>();
    root->make_child<Advisor>();
    root->make_child<Soundscape>();
    return root;
}

}  // namespace jv
