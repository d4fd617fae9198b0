#pragma once
// DecalPatterns: the small ground decals as text rows, one character a pixel: a palette letter
// gives its colour, anything else leaves it clear. Two sets: the standard one, drawn at scale 1,
// and a finer one for the high-resolution art, drawn at half scale over about the same ground.

#include <optional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/io/image.hpp"

namespace jv {

class DecalPatterns {
public:
    using Pattern = std::vector<const char*>;
    struct Group {
        const char* name;
        std::vector<Pattern> patterns;
    };

    // The groups in atlas order: "tufts", "flowers", "pebbles", "lotus", "reeds".
    static const std::vector<Group>& standard();
    static const std::vector<Group>& hd();
    // The colour of a palette letter (case-sensitive), none for any other character.
    static std::optional<Color> palette(char letter);
    // The pattern as a picture: as wide as its longest row, clear where no palette letter stands.
    static Image picture(const Pattern& rows);
};

}  // namespace jv
