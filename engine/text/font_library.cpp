/*
 * Finds font files and builds the shared fonts from them. get() makes a style's Font on first use
 * from chain_paths(), which asks find() for each file; the Font then comes back here for the
 * system fallback and, during layout, for faces covering single code points. The fontconfig
 * lookups and the set of reported paths share one mutex, while FreeType, the fallback path and the
 * fonts are function statics made once.
 */
#include "engine/text/font_library.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <strings.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/text/font.hpp"

namespace jv {

namespace {

// Not recursive: code holding it must not call find(), system_fallback(), fallback_for() or
// report_broken(), which lock it themselves. fc_config() and fontconfig_match() take no lock and
// rely on the caller's.
std::mutex g_mutex;

struct FaceFile {
    const char* file;
    const char* family;
    bool bold;
};

// fontconfig's configuration, loaded on first use and released at exit (so leak checkers stay quiet).
FcConfig* fc_config() {
    static FcConfig* config = [] {
        FcConfig* c = FcConfigGetCurrent();
        if (c) std::atexit(FcFini);
        return c;
    }();
    return config;
}

std::string fontconfig_match(const std::string& pattern_text, const std::string& want_family) {
    std::string result;
    FcConfig* config = fc_config();
    if (!config) return result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text.c_str()));
    if (!pattern) return result;
    // FcFontMatch expects both substitutions to have been applied to the pattern; they add the
    // configured aliases and fill in unset properties.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        // FcFontMatch returns the nearest font even when the family asked for is not installed, so
        // the name is compared, ignoring case. An empty want_family accepts whatever comes back.
        const bool family_ok =
            want_family.empty() || (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family &&
                                    strcasecmp(reinterpret_cast<char*>(family), want_family.c_str()) == 0);
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file && family_ok)
            result = reinterpret_cast<char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

}  // namespace

FT_LibraryRec_* FontLibrary::freetype() {
    // A failed start is remembered as null and not retried. The library is not shut down here, so
    // fonts and the atlas's stroker, which are released at exit, can still call FreeType.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            log_error("Text: FreeType could not be started; text will not be drawn");
            return FT_Library(nullptr);
        }
        return l;
    }();
    return lib;
}

std::string FontLibrary::find(const std::string& file_name, const std::string& family, bool bold) {
    std::string packaged = Paths::join(Paths::data_root(), "assets/fonts/" + file_name);
    if (Files::is_file(packaged)) return packaged;
    {
        std::lock_guard lock(g_mutex);
        std::string fc = fontconfig_match(family + (bold ? ":weight=bold" : ":weight=regular"), family);
        if (!fc.empty() && Files::is_file(fc)) return fc;
    }
    std::string debian = std::string(DEBIAN_DIR) + file_name;
    if (Files::is_file(debian)) return debian;
    report_broken(file_name, "was not found (assets/fonts, fontconfig, " + std::string(DEBIAN_DIR) + ")");
    return {};
}

std::string FontLibrary::system_fallback() {
    // The answer is kept even when empty, so fontconfig is asked once per run.
    static std::string path = [] {
        std::lock_guard lock(g_mutex);
        return fontconfig_match("sans-serif", "");
    }();
    return path;
}

std::string FontLibrary::fallback_for(char32_t cp, bool bold) {
    static std::map<std::pair<char32_t, bool>, std::string> known;
    std::lock_guard lock(g_mutex);
    // Weight is part of the key because a regular and a bold font may get different files for the
    // same code point.
    auto it = known.find({cp, bold});
    if (it != known.end()) return it->second;
    std::string result;
    FcConfig* config = fc_config();
    FcPattern* pattern = config ? FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "sans-serif:weight=bold"
                                                                                    : "sans-serif:weight=regular"))
                                : nullptr;
    if (pattern) {
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, FcChar32(cp));
        // The pattern keeps its own hold on the set, so `wanted` is still ours to destroy below.
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &res);
        if (match) {
            FcChar8* file = nullptr;
            FcCharSet* has = nullptr;
            // The charset only steers the match, and the best font may still lack `cp`. Its own
            // charset is checked before its file is accepted, otherwise the caller would open a
            // face that cannot help.
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has &&
                FcCharSetHasChar(has, FcChar32(cp)) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                file)
                result = reinterpret_cast<char*>(file);
            FcPatternDestroy(match);
        }
        FcCharSetDestroy(wanted);
        FcPatternDestroy(pattern);
    }
    known.emplace(std::make_pair(cp, bold), result);
    return result;
}

void FontLibrary::report_broken(const std::string& path, const std::string& why) {
    static std::set<std::string> reported;
    std::lock_guard lock(g_mutex);
    // insert() reports false for a path already in the set, so a broken file opened at several
    // sizes is logged once.
    if (!reported.insert(path).second) return;
    log_error("Text: font %s %s; using a fallback face", path.c_str(), why.c_str());
}

std::vector<std::string> FontLibrary::chain_paths(FontStyle style) {
    static const FaceFile body[] = {{"NotoSansThai-Regular.ttf", "Noto Sans Thai", false},
                                    {"NotoSans-Regular.ttf", "Noto Sans", false},
                                    {"NotoSansSymbols2-Regular.ttf", "Noto Sans Symbols 2", false}};
    static const FaceFile bold[] = {{"NotoSansThai-Bold.ttf", "Noto Sans Thai", true},
                                    {"NotoSans-Bold.ttf", "Noto Sans", true},
                                    {"NotoSansSymbols2-Regular.ttf", "Noto Sans Symbols 2", false}};
    static const FaceFile heading[] = {{"NotoSerifThai-Bold.ttf", "Noto Serif Thai", true},
                                       {"NotoSerif-Bold.ttf", "Noto Serif", true},
                                       {"NotoSansSymbols2-Regular.ttf", "Noto Sans Symbols 2", false}};
    // Each table must have three entries to suit the loop below. A file not found is left out, so
    // later ones move up: without the first, the second becomes index 0.
    const FaceFile* files = style == FontStyle::BODY ? body : style == FontStyle::BODY_BOLD ? bold : heading;
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i) {
        std::string p = find(files[i].file, files[i].family, files[i].bold);
        if (!p.empty()) out.push_back(std::move(p));
    }
    return out;
}

std::shared_ptr<Font> FontLibrary::get(FontStyle style) {
    // Indexed by the enum's value, as is `names`, so a new FontStyle needs a slot in both. No lock
    // is held while the Font is built, because chain_paths() and the constructor reach functions
    // that take g_mutex.
    static std::shared_ptr<Font> fonts[3];
    std::shared_ptr<Font>& f = fonts[int(style)];
    if (!f) {
        static const char* names[] = {"body", "body_bold", "heading"};
        f = std::make_shared<Font>(names[int(style)], chain_paths(style), style != FontStyle::BODY);
    }
    return f;
}

}  // namespace jv
