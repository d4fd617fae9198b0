#pragma once
// FontLibrary: the process-wide FreeType library, the search for font files and the game's shared
// fonts.
//
// A font file is looked for, in order, in the packaged assets (assets/fonts/<file>), through
// fontconfig (by family and weight, accepted only when the family matches), and at its Debian path
// (/usr/share/fonts/truetype/noto/<file>). The shared fonts are made on first use and live for the
// whole program:
//   BODY        Noto Sans Thai, Noto Sans, Noto Sans Symbols 2
//   BODY_BOLD   the same in bold (the symbols face has no bold)
//   HEADING     Noto Serif Thai and Noto Serif, both bold, then the symbols face
// Debian's Thai faces hold no Latin letters, digits or punctuation, hence the chains.

#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;

namespace jv {

class Font;

enum class FontStyle { BODY, BODY_BOLD, HEADING };

class FontLibrary {
public:
    static FT_LibraryRec_* freetype();

    // The path of the font file, or "" (and one log line) when none of the places has it.
    static std::string find(const std::string& file_name, const std::string& family, bool bold);
    // A face for code points nothing else covers: fontconfig's "sans-serif", or "".
    static std::string system_fallback();
    // A face that covers `cp`, asked of fontconfig (in the weight wanted), or "" when none has it.
    // Answers, misses included, are kept.
    static std::string fallback_for(char32_t cp, bool bold);
    // Logs once per path that a font file is missing or broken.
    static void report_broken(const std::string& path, const std::string& why);

    // The files of a style's chain, in fallback order (missing ones left out, already logged).
    static std::vector<std::string> chain_paths(FontStyle style);
    // The shared font of a style.
    static std::shared_ptr<Font> get(FontStyle style);
    static std::shared_ptr<Font> body() { return get(FontStyle::BODY); }
    static std::shared_ptr<Font> bold() { return get(FontStyle::BODY_BOLD); }
    static std::shared_ptr<Font> heading() { return get(FontStyle::HEADING); }

    static constexpr const char* DEBIAN_DIR = "/usr/share/fonts/truetype/noto/";
};

}  // namespace jv
