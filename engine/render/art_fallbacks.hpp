#pragma once
// ArtFallbacks: a count of the things drawn as a shape in place of their picture (a building's
// box, a walker's placeholder figure, a texture served the checker, an icon drawn as a figure).
// Each thing is named by the picture it lacks and counts once however often it is drawn, so a run
// with complete art counts 0. Tests and the headless run read it.

#include <string>
#include <vector>

namespace jv {

class ArtFallbacks {
public:
    // Counts the thing once; later notes of the same name do nothing.
    static void note(const std::string& missing_picture);
    static int count();
    static bool has(const std::string& missing_picture);
    // The names counted, in the order first met.
    static std::vector<std::string> things();
    // Forgets every note (tests, a new game's data).
    static void reset();
};

}  // namespace jv
