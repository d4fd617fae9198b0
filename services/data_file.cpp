/*
 * Reads files whole into memory in 64 KiB chunks and, for records, passes the text to the JSON
 * parser; a failed record read comes back as an empty Dictionary, just as a file holding {} does.
 */
#include "services/data_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/io/json.hpp"

namespace jv {

namespace {
// 67,108,864 bytes; a file of exactly this size still passes, one byte more is refused.
constexpr long MAX_DATA_BYTES = 64L << 20;
}

bool DataFile::read(const std::string& path, std::string& out, std::string& why) {
    out.clear();
    // Cleared so that a read error which sets no errno is reported below as EIO, not with a stale
    // reason.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, f);
        out.append(buf, n);
        if (long(out.size()) > MAX_DATA_BYTES) {
            why = "file too large";
            ok = false;
            break;
        }
        // A short chunk means end or error; a file of exactly 65536 bytes needs a second pass that
        // reads 0.
        if (n < sizeof buf) {
            if (std::ferror(f)) {
                why = std::strerror(errno ? errno : EIO);
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    if (ok && out.empty()) {
        why = "empty file";
        ok = false;
    }
    // Drops partial text, so a failed read leaves nothing to parse.
    if (!ok) out.clear();
    return ok;
}

Dictionary DataFile::read_object(const std::string& path) {
    std::string text, why;
    if (!read(path, text, why)) {
        log_error("DataDB: cannot read %s (%s)", path.c_str(), why.c_str());
        return Dictionary();
    }
    Variant v;
    std::string err;
    if (!json_parse(text, v, &err) || !v.is_dict()) {
        log_error("DataDB: %s is not a JSON object", path.c_str());
        if (!err.empty()) log_info("DataDB: %s: %s", path.c_str(), err.c_str());
        return Dictionary();
    }
    return v.as_dict();
}

}  // namespace jv
