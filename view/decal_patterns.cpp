/*
 * Holds the decals as letter grids and turns one into an image by looking up each character in a
 * fixed palette. `standard` and `hd` supply the grids, and `picture` with `palette` does the
 * conversion. Both sets list the same groups in the same order with equal numbers of patterns, so
 * a group and pattern index names a counterpart in either set.
 */
#include "view/decal_patterns.hpp"

#include <cstring>

namespace jv {

// Case matters: 's' and 'S' are two different greys. The '.' used in the patterns has no entry and
// so falls to the default, which `picture` leaves unpainted. A new letter in a pattern needs a
// case here, or its pixels silently stay clear.
std::optional<Color> DecalPatterns::palette(char letter) {
    switch (letter) {
        case 'd': return Color::hex(0x2B3318);
        case 'm': return Color::hex(0x3E4A22);
        case 'g': return Color::hex(0x61702F);
        case 'l': return Color::hex(0x9A9A55);
        case 'w': return Color::hex(0xFAF2DE);
        case 'y': return Color::hex(0xF4CB60);
        case 'r': return Color::hex(0xE05539);
        case 'p': return Color::hex(0xF1714C);
        case 's': return Color::hex(0x8F8689);
        case 'S': return Color::hex(0x6B6268);
        case 'h': return Color::hex(0xB5ACA8);
        case 'o': return Color::hex(0x4A4148);
        case 'b': return Color::hex(0x784C32);
        case 'k': return Color::hex(0x4E3B29);
        default: return std::nullopt;
    }
}

Image DecalPatterns::picture(const Pattern& rows) {
    int w = 0;
    // Rows may differ in length. The longest sets the width, and a shorter row leaves the pixels
    // on its right untouched. A pattern without rows gives a width and height of 0.
    for (const char* r : rows) w = std::max(w, int(std::strlen(r)));
    Image img(w, int(rows.size()));
    // Rows run from the top down, and each ends at its own terminator, not at `w`. The pattern
    // ".w.", "wyw", ".m." makes a 3 by 3 picture with five painted pixels: one, three and one.
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; rows[size_t(y)][x] != '\0'; ++x)
            if (auto c = palette(rows[size_t(y)][x])) img.set_pixel(x, y, *c);
    return img;
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The row pointers refer to string literals, so nothing has to be freed.
const std::vector<DecalPatterns::Group>& DecalPatterns::standard() {
    static const std::vector<Group> groups{
        {"tufts",
         {{".l...", ".m.l.", "dm.md", ".ddd."},
          {"l.l", "m.m", ".d."},
          {"..l.", "l.m.", "mdmd"},
          {".l.l.", "lm.ml", "dmdmd"}}},
        {"flowers",
         {{".w.", "wyw", ".m."}, {".y.", "y.y", ".m."}, {"w..w", "m.wm", "d.m."}, {".r.", "rwr", ".m."}}},
        {"pebbles", {{"hs.", "Sso"}, {"hs", "So"}, {".hs.", "SsSo"}}},
        {"lotus", {{".gl.", "gggm", ".mm."}, {".gg", "gglm", "mmm."}, {".p.", "pwp", "gmg"}}},
        {"reeds",
         {{"..l...", "..g.l.", ".lg.g.", ".gm.g.", "lmm.m.", "gmdmd.", "dd.dd."},
          {".l.", ".gl", "lgg", "gmg", "mmd", "dmd"},
          {"..b..", "..b.l", "..g.g", "l.g.g", "g.mlm", "gmmmd", ".dmd."},
          {"l..l", "g.lg", "glgm", "mgmd", "dmd."}}},
    };
    return groups;
}

// Sizes are in finer pixels: the first tuft is 8 by 7 here and covers 4 by 3.5 at half scale,
// against 5 by 4 in the standard set. When adding or removing a pattern, change both sets to keep
// the indices matched.
const std::vector<DecalPatterns::Group>& DecalPatterns::hd() {
    static const std::vector<Group> groups{
        {"tufts",
         {{"..l..l..", "..m.lm..", ".lm.m.l.", ".mm.mdm.", "dmdmmdm.", "dmmdmmdd", ".dddddd."},
          {".l..l.", ".m.lm.", "lm.mm.", "mdmmdm", ".dddd."},
          {"...l....", ".l.m..l.", ".mlm.lm.", "dmmdmmmd", ".dddddd."},
          {".l...l...", ".m.l.m.l.", "lm.m.mlm.", "mmdm.mdml", "dmdmmdmmd", ".ddddddd."}}},
        {"flowers",
         {{".w.w.", "wwyww", ".wyw.", "..m..", ".dm..", "..md.", "..d.."},
          {".y.y.", "yyyyy", ".yyy.", "..m..", "..md.", ".dm..", "..d.."},
          {".w....w.", "wyw..wyw", ".w....w.", ".m..m.m.", "dm..md..", ".d...d.."},
          {".r.r.", "rpwpr", ".rpr.", "..m..", ".dm..", "..md.", "..d.."}}},
        {"pebbles",
         {{".hhs..", "hhsss.", "hssSso", "SsSSoo", ".oooo."},
          {".hs.", "hssS", "sSSo", ".oo."},
          {".hs..hs.", "hssShssS", "SsSoSsSo", ".oo..oo."}}},
        {"lotus",
         {{"..gggl..", ".gggglg.", "gggmggmg", ".gmmmmg.", "..mmmm.."},
          {".ggl..", "ggglg.", "gmggmg", ".mmmm."},
          {"..p.p..", ".ppwpp.", "..pwp..", ".gg.gg.", "gggmggg", ".mmmmm."}}},
        {"reeds",
         {{"....l.......", "....g...l...", "...lg...g...", "...gg..lg...", "...gm..gg.l.", "..lgm..gm.g.",
           "..gmm.lmm.g.", ".lgmm.gmm.gl", ".gmmd.gmd.gm", "lgmmd.mmd.mm", "gmmdd.mmdmmd", "mmddmdmddmdd",
           ".dddd.ddd.d."},
          {"..l...", "..g.l.", ".lg.g.", ".gg.g.", ".gm.gl", "lgm.mg", "gmm.mg", "gmmdmm", "mmdmmd", "dmddmd",
           ".dd.d."},
          {"...k...k..", "...b...bk.", "...b...b..", "..kb...g..", "...g..lg..", "..lg..gg.l", "..gg..gm.g",
           ".lgm..gm.g", ".gmm.lmm.g", "lgmd.gmd.m", "gmmd.mmdmm", "mmdmdmmddm", "mdddmdddmd", ".ddd.ddd.."},
          {"..l...l.", "..g..lg.", ".lg..gg.", ".gm..gm.", "lgm.lmm.", "gmm.gmm.", "gmmdmmdl", "mmdmmddg",
           "dmddmdmm", ".ddd.dd."}}},
    };
    return groups;
}

}  // namespace jv
