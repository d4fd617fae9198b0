#pragma once
// StringTable: reads the translation table (i18n/strings.csv: key column, then one column per
// language) into one catalogue per language and registers them with the TranslationServer.
// On a touch device the "_TOUCH" wording of a key also replaces the plain key's text.

#include <memory>
#include <string>
#include <vector>

#include "engine/text/translation_server.hpp"

namespace jv {

class StringTable {
public:
    static constexpr const char* TOUCH_SUFFIX = "_TOUCH";

    // Loads `path`. `registered` holds the catalogues registered by the previous load: they are
    // withdrawn (and the list replaced) only once the new table has a usable header. Returns the
    // number of rows read (keys with at least one text, touch rows included); 0 when the table
    // cannot be used, with the old catalogues kept.
    static int load(const std::string& path, bool touch_device,
                    std::vector<TranslationServer::CataloguePtr>& registered);
};

}  // namespace jv
