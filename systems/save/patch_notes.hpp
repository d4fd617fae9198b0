#pragma once
// PatchNotes: the packaged release notes ("data/patch_notes.json"), read on first use and kept for
// the run. It lists the releases meant for this kind of device (newest first), gives each one's
// title and lines in the current language, names the game's version (the newest listed release's)
// and remembers in the settings which version's notes the player has seen.

#include "engine/core/variant.hpp"

namespace jv {

class PatchNotes {
public:
    static constexpr const char* FILE = "data/patch_notes.json";
    // Section "game" of the settings file: the version whose notes the player has seen.
    static constexpr const char* SEEN_KEY = "patch_notes_seen";
    static constexpr const char* UNKNOWN = "?";

    // The file's object (empty when missing or not an object), read on first use.
    static const Dictionary& data();
    // The releases for this device in the file's order: all on phones and tablets, elsewhere those
    // without "phones_only" set.
    static Array releases();
    // The first listed release's "version", or "?" when there is none or it is not text. The
    // reference stays valid for the run.
    static const String& version();
    // The release's lines in the current language, else in English; on phones and tablets
    // followed by the "_phones" lines of the language, else of English. Lists that are not lists
    // of texts are passed over for the next one.
    static Array lines(const Dictionary& release);
    // "title_" with the language code, else "title_en", else empty.
    static String title(const Dictionary& release);
    // True when the stored seen version differs from version(). The first query stores the
    // current version and answers false.
    static bool has_unseen();
    static void mark_seen();

    // Forgets the file read so far (tests, and a data reload).
    static void reload();
};

}  // namespace jv
