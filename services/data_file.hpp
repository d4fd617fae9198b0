#pragma once
// DataFile: reads a packaged data file whole, with the system's own words for why it could not.

#include <string>

#include "engine/core/variant.hpp"

namespace jv {

class DataFile {
public:
    // False when the file cannot be opened or read, or is empty; `why` then says what went wrong.
    static bool read(const std::string& path, std::string& out, std::string& why);
    // A JSON object file as a record. Logs "DataDB: cannot read %s (%s)" or "DataDB: %s is not a
    // JSON object" and gives an empty record on failure.
    static Dictionary read_object(const std::string& path);
};

}  // namespace jv
