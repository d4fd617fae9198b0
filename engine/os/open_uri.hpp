#pragma once
// Opening links in the user's own programs: only https:// and mailto: addresses, handed whole as one
// argument to xdg-open started with posix_spawn (never through a shell), so "?", "&", quotes and
// the rest of a real address are kept as they are and mean nothing to anyone but the browser or the
// mail program.

#include <cstddef>
#include <string>

namespace jv {

constexpr size_t OPEN_URI_MAX_LENGTH = 4096;

// Starts xdg-open with the address; false (with a log line) when the address is refused or the
// program cannot be started.
bool open_uri(const std::string& uri);
// Whether `open_uri` would take the address; `why` says why not.
bool open_uri_allowed(const std::string& uri, std::string* why = nullptr);

}  // namespace jv
