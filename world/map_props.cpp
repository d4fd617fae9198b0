/*
 * Checks a request for a map prop, then builds the matching node and hands it to the world tree,
 * which owns it from then on. The tests run in a fixed order (kind, look, cell, world), so the
 * first failure names the reason and nothing is built. After them one branch per kind makes the
 * prop.
 */
#include "world/map_props.hpp"

#include <algorithm>

#include "engine/core/node.hpp"
#include "world/camp_marker.hpp"
#include "world/door_props.hpp"
#include "world/funeral_marker.hpp"
#include "world/iso_grid.hpp"
#include "world/krathong.hpp"
#include "world/sand_stupa.hpp"
#include "world/sema_stone.hpp"

namespace jv {

namespace {

CanvasItem* fail(String* why, const char* reason) {
    if (why) *why = reason;
    return nullptr;
}

// A named prop replaces its namesake.
template <class T>
T* replace_named(Node* parent, const char* name, std::unique_ptr<T> prop) {
    // The old node is freed at the end of this statement, before the new one takes its name.
    if (Node* old = parent->get_node(name)) std::unique_ptr<Node> gone = parent->remove_child(old);
    prop->set_name(name);
    return parent->add_child(std::move(prop));
}

}  // namespace

const std::vector<String>& MapProps::kinds() {
    static const std::vector<String> all = {"krathong", "sand_stupa", "sema", "funeral", "pha_pa", "rains_candle", "klot"};
    return all;
}

// The order must follow `SemaStone::Look`, because `place` casts the index into this list to that
// type.
const std::vector<String>& MapProps::sema_looks() {
    static const std::vector<String> looks = {"pit", "gilded", "sema"};
    return looks;
}

CanvasItem* MapProps::place(Node* world, const String& kind, Vec2i cell, const String& look, String* why) {
    if (why) why->clear();
    const auto& k = kinds();
    if (std::find(k.begin(), k.end(), kind) == k.end()) return fail(why, "unknown_kind");
    const auto& looks = sema_looks();
    const auto look_it = std::find(looks.begin(), looks.end(), look);
    // An empty look is accepted for every kind; a named one only for "sema".
    if (!look.empty() && (kind != "sema" || look_it == looks.end())) return fail(why, "unknown_look");
    if (!IsoGrid::is_in_bounds(cell)) return fail(why, "off_map");
    Node* entities = world ? world->get_node("Entities") : nullptr;
    Node* agents = entities ? entities->get_node("Agents") : nullptr;
    if (!agents) return fail(why, "no_world");

    if (kind == "krathong") {
        auto k = std::make_unique<Krathong>();
        k->grid_pos = Vec2(cell);
        return agents->add_child(std::move(k));
    }
    if (kind == "sand_stupa") {
        auto s = std::make_unique<SandStupa>();
        s->cell = cell;
        return agents->add_child(std::move(s));
    }
    if (kind == "sema") {
        auto s = std::make_unique<SemaStone>();
        // "gilded" is at index 1 and becomes Look(1); an empty look is not in the list and gives
        // PIT.
        s->set_look(look_it == looks.end() ? SemaStone::Look::PIT
                                           : SemaStone::Look(int(look_it - looks.begin())));
        s->set_position(IsoGrid::grid_to_world(cell));
        return agents->add_child(std::move(s));
    }
    if (kind == "funeral") {
        auto f = std::make_unique<FuneralMarker>();
        f->place_at(cell);
        return entities->add_child(std::move(f));
    }
    if (kind == "pha_pa") {
        auto t = std::make_unique<PhaPaTree>();
        t->cell = cell;
        return replace_named(agents, "PhaPaTree", std::move(t));
    }
    if (kind == "rains_candle") {
        auto c = std::make_unique<RainsCandle>();
        c->cell = cell;
        return replace_named(agents, "RainsCandle", std::move(c));
    }
    // The other kinds have returned by now, which leaves "klot"; a kind added to `kinds()` without
    // its own branch would end here too.
    auto m = std::make_unique<CampMarker>();
    m->place_at(cell);
    return agents->add_child(std::move(m));
}

}  // namespace jv
