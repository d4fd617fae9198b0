#pragma once
// File system helpers. None of them throws; failures are logged and reported in the result.
//
// Every file the game writes goes through write_atomic(): the bytes go to a temp file in the same
// folder, are flushed and synced, and the temp file is renamed over the target, so a crash or a
// full disk leaves either the old file or the new one, never half of one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jv {

using String = std::string;

class Files {
public:
    // Reads larger than this are refused (a damaged or hostile file cannot exhaust memory).
    static constexpr uint64_t DEFAULT_MAX_READ = uint64_t(512) << 20;

    // Creates the parent folder when missing. False (and no temp file left) on any failure.
    static bool write_atomic(const String& path, std::string_view bytes);
    static bool write_atomic(const String& path, const std::vector<uint8_t>& bytes);

    // Adds the bytes at the end of the file, creating the file and its missing parent folders; the
    // file is never emptied. False (logged) when it cannot be opened or written.
    static bool append(const String& path, std::string_view bytes);

    // False when the file is missing, unreadable, not a regular file or larger than `max_bytes`;
    // `out` is then empty. A missing file is not logged; the other failures are.
    static bool read_bytes(const String& path, std::string& out, uint64_t max_bytes = DEFAULT_MAX_READ);
    static bool read_bytes(const String& path, std::vector<uint8_t>& out,
                           uint64_t max_bytes = DEFAULT_MAX_READ);
    static std::optional<String> read_text(const String& path, uint64_t max_bytes = DEFAULT_MAX_READ);

    static bool exists(const String& path);
    static bool is_file(const String& path);
    static bool is_dir(const String& path);
    // Names (not paths) of the regular files in `dir` ending with `suffix`, sorted; empty when
    // the folder is missing.
    static std::vector<String> list_dir(const String& dir, std::string_view suffix = {});
    // Creates the folder and its parents; true when the folder exists afterwards.
    static bool make_dirs(const String& dir);
    // True when a file was removed; false when it was missing or could not be removed (logged).
    static bool remove_file(const String& path);
    // Byte for byte, written atomically.
    static bool copy_file(const String& from, const String& to);
    // Last modification in Unix seconds; 0 when missing.
    static int64_t modified_time(const String& path);
    // Replaces `to` when it exists.
    static bool rename(const String& from, const String& to);
    // Size in bytes; -1 when missing or not a regular file.
    static int64_t file_size(const String& path);
};

}  // namespace jv
