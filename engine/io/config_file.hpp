#pragma once
// The INI-style settings file: `[section]` headers and `key=value` lines whose values are typed
// literals, read back with their type:
//
//     [audio]
//     master_db=-6.0
//     muted=false
//     last_map="river_valley"
//     recent=[1, "a", 2.5]
//     window_cell=Vector2i(3, 4)
//     pan=Vector2(1.5, 2)
//     tint=Color(1, 0.5, 0, 1)
//
// Strings are quoted with backslash escapes, floats always carry a point or an exponent (or read
// inf, -inf, nan), arrays and {key: value} dictionaries may nest. Lines starting with ';' or '#'
// and blank lines are skipped; a comment may also follow a value. Keys written before any header
// belong to the section "".
//
// Several owners share one file (the settings file holds audio, video and interface sections), so
// a write never starts from an in-memory copy: update_value() reloads the file, changes one key
// and saves it atomically. A file that exists but cannot be read is renamed to "<name>.broken"
// (a warning is logged) rather than silently overwritten.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.hpp"

namespace jv {

class ConfigFile {
public:
    enum class Error { OK, FILE_NOT_FOUND, PARSE_ERROR, CANT_OPEN };

    static constexpr int MAX_DEPTH = 64;
    static constexpr uint64_t MAX_FILE_SIZE = uint64_t(16) << 20;

    // Replaces the contents with the file's. On any error the contents are left empty and
    // error_message() says what went wrong ("line 3: expected '=' after the key").
    Error load(const String& path);
    Error parse(std::string_view text);
    String to_text() const;
    // Written through Files::write_atomic; false when the write failed.
    bool save(const String& path) const;
    const String& error_message() const { return _error; }

    Variant get_value(const String& section, const String& key, const Variant& def = Variant()) const;
    // Setting nil erases the key. False (and a log line) for a section or key name the file
    // format cannot hold: keys must be non-empty, without '=', line breaks or surrounding spaces
    // and must not start with '[', ';' or '#'; sections must not hold '[', ']' or line breaks.
    bool set_value(const String& section, const String& key, const Variant& value);
    bool has_section(const String& section) const;
    bool has_section_key(const String& section, const String& key) const;
    bool erase_section_key(const String& section, const String& key);
    bool erase_section(const String& section);
    // In file order (then in order of creation).
    std::vector<String> sections() const;
    std::vector<String> section_keys(const String& section) const;
    void clear();

    static bool is_valid_section_name(std::string_view section);
    static bool is_valid_key(std::string_view key);

    // Reload, apply `change`, save atomically. A missing file counts as empty; an unreadable one
    // is kept aside first (and when that fails too, nothing is written and the result is false).
    static bool update(const String& path, const std::function<void(ConfigFile&)>& change);
    static bool update_value(const String& path, const String& section, const String& key,
                             const Variant& value);
    static bool erase_value(const String& path, const String& section, const String& key);
    // Renames `path` to "<path>.broken" (or "<path>.broken-N" when taken) and logs a warning
    // naming `reason`; returns the new path, or "" when the rename failed.
    static String keep_aside(const String& path, const String& reason);

private:
    Dictionary _sections;  // section name -> Dictionary of key -> value, in file order
    String _error;
};

}  // namespace jv
