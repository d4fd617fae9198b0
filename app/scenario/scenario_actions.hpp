#pragma once
// The scenario actions: one table from an action's name to the fields it takes and the handler
// that carries it out. A handler acts as the player's tool would, with the same checks and costs;
// a refusal is logged by the runner and the run goes on. Later systems add their actions here.

#include <functional>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class ScenarioRunner;
struct ScenarioAction;

class ScenarioActions {
public:
    enum class Field { CELL, CELLS, INT, NUMBER, STRING, BOOL, ANY };
    struct Arg {
        const char* name;
        Field type;
        bool required;
    };
    // "" when done; otherwise the refusal's reason word ("occupied", "no_building", ...), which the
    // runner logs in capitals. An `expect` that does
    // not hold answers with its failure through `ScenarioRunner::fail`.
    using Handler = std::function<String(ScenarioRunner&, const ScenarioAction&)>;
    struct Def {
        String name;
        std::vector<Arg> args;
        Handler run;
    };

    static const std::vector<Def>& all();
    static const Def* find(const String& name);
    // What is wrong with the action's fields ("" when nothing).
    static String check(const Def& def, const Dictionary& action);
};

}  // namespace jv
