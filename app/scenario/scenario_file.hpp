#pragma once
// ScenarioFile: a scripted run of the game without a player, read from one JSON object:
//   {"map": "beta", "seed": 1, "days": 10, "speed": -1,
//    "actions": [{"at": [day, hour], "do": "place", "id": "kuti", "cell": [22, 40]}, ...]}
// "events": "first" takes the first choice that may be taken as soon as an event opens, so a long
// run without a player never waits on an event card.
// "play_screen": true builds the world with the play screen over it, so events, requests and
// story cards open their cards as for a player; "cards": "first" then answers every card shown
// with its first enabled choice or option, its OK or its main button. The play screen's lessons
// stay off (their first part would hold the clock) unless "lessons": true.
// "map" defaults to the data's default map, "seed" to 1, "speed" to -1 (the fastest); day 0 is the
// start day. Actions run in file order once the clock has reached their time, so their times must
// never go back. Reading checks everything before anything runs: a file that fails the check is
// refused whole, with the index of the first bad action and what is wrong with it.

#include <cstdint>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

struct ScenarioAction {
    int index = 0;  // position in the file's "actions" list
    int day = 0;
    int hour = 0;
    String name;
    Dictionary args;  // the whole action object, "at" and "do" included

    // "place kuti at (22, 40)": the action's name and its main fields, for log lines.
    String describe() const;
};

struct ScenarioFile {
    String map;  // "" when the file leaves it to the data's default
    uint64_t seed = 1;
    int days = 1;
    int speed = -1;
    String events;  // "" or "first"
    bool play_screen = false;
    bool lessons = false;  // with the play screen: the lessons run (their first part holds the clock)
    String cards;  // "" or "first" (with the play screen)
    std::vector<ScenarioAction> actions;
    String error;  // set when the file was refused

    bool ok() const { return error.empty(); }

    static ScenarioFile parse(std::string_view text);
    static ScenarioFile read(const String& path);
    // The file's form again (what `parse` reads), e.g. to write the actions of a soak run.
    String to_json() const;

    // What is wrong with the name of an output file ("" when nothing): names are relative paths
    // below the output folder, without empty, "." or ".." parts.
    static String output_name_error(const String& name);

    static constexpr int MAX_DAYS = 100000;
};

}  // namespace jv
