#pragma once
// Renown: the node "Renown" of the world scene. From the second era on the temple earns one point
// of renown for every era it completes, and the points reach stars at the thresholds of the balance
// "era2" "renown" "stars"; each star brings every village more visitors. The node derives the value
// from the era state and writes it into the resources, which own it, count its stars and keep it in
// the save file; the node itself keeps nothing.
//
// A new star is told with "NOTIFY_RENOWN_STAR", never while a saved game is being put back.
//
// Listens: era_completed (at once, so the star that ending earns is counted in that moment),
// era_changed and game_loaded (at the end of the frame), and its own start (the same).

#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class EraGoals;

class Renown : public Node {
public:
    static constexpr const char* NODE_NAME = "Renown";

    // Where the era state is, from this node.
    String era_goals_path = "../EraGoals";

    Renown();
    ~Renown() override;

    // The current era is the second or later.
    bool active() const;
    // The renown the era state earns: one for each era completed from the second on, at most the
    // number of star thresholds.
    double total() const;
    // Brings the resources' renown up to date and tells a new star.
    void refresh();

    // 1 + "era2" "renown" "visitors_per_star" × the renown stars the resources hold.
    static double visitor_factor();

    void enter_tree() override;
    void exit_tree() override;

private:
    // Checks the star list against the values renown can take (at start and on a data reload).
    void _check_settings() const;
    void _refresh_later();
    const EraGoals* _goals() const;

    bool _refresh_queued = false;
    std::vector<Connection> _links;
};

}  // namespace jv
