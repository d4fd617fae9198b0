/*
 * Builds one catalogue per language from the CSV table in two passes. The first adds the rows as
 * they stand. The second, on a touch device, adds the touch wording again under the plain key. The
 * previous catalogues stay registered until the new header has proved usable, and the new ones are
 * registered only once they are filled.
 */
#include "services/string_table.hpp"

#include "engine/core/log.hpp"
#include "engine/io/csv.hpp"
#include "services/data_file.hpp"

namespace jv {

namespace {

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int StringTable::load(const std::string& path, bool touch_device,
                      std::vector<TranslationServer::CataloguePtr>& registered) {
    std::string text, why;
    if (!DataFile::read(path, text, why)) {
        log_error("DataDB: cannot read %s (%s)", path.c_str(), why.c_str());
        return 0;
    }
    std::string parse_error;
    CsvRows rows = csv_parse(text, &parse_error);
    if (!parse_error.empty()) log_error("DataDB: %s: %s; reading the rows before it", path.c_str(), parse_error.c_str());

    // The header names the languages; without one the old catalogues stay in use.
    std::vector<std::string> langs;
    // Column i of a row belongs to langs[i - 1]. A blank header cell is kept as an empty entry,
    // because dropping it would shift the later languages by one column.
    if (!rows.empty())
        for (size_t i = 1; i < rows[0].size(); ++i) langs.push_back(trimmed(rows[0][i]));
    bool usable = false;
    for (const std::string& l : langs) usable = usable || !l.empty();
    if (!usable) {
        log_error("DataDB: %s has no language columns in its header; keeping the texts loaded before",
                  path.c_str());
        return 0;
    }

    // Every early return lies above this point, since from here on the old texts are gone.
    for (const auto& c : registered) TranslationServer::remove_catalogue(c);
    registered.clear();
    std::vector<TranslationServer::CataloguePtr> cats;
    for (const std::string& l : langs) cats.push_back(std::make_shared<TranslationServer::Catalogue>(l));

    int count = 0;
    // Touch rows wait until all rows are in, so their wording wins even when the plain key stands
    // further down the table.
    std::vector<size_t> touch_rows;
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (row.size() < 2 || row[0].empty()) continue;
        bool any = false;
        // Cells beyond the header's columns are ignored, and a short row just leaves its last
        // languages without a text.
        for (size_t i = 1; i < row.size() && i - 1 < cats.size(); ++i) {
            if (row[i].empty() || langs[i - 1].empty()) continue;
            cats[i - 1]->add(row[0], row[i]);
            any = true;
        }
        if (!any) continue;
        ++count;
        if (ends_with(row[0], TOUCH_SUFFIX)) touch_rows.push_back(r);
    }

    if (touch_device) {
        const size_t cut = std::string(TOUCH_SUFFIX).size();
        for (size_t r : touch_rows) {
            const auto& row = rows[r];
            // With the six-character suffix cut, "HINT_TOUCH" gives "HINT"; a key that is only the
            // suffix gives nothing and is skipped.
            std::string plain = row[0].substr(0, row[0].size() - cut);
            if (plain.empty()) continue;
            for (size_t i = 1; i < row.size() && i - 1 < cats.size(); ++i)
                if (!row[i].empty() && !langs[i - 1].empty()) cats[i - 1]->add(plain, row[i]);
        }
    }

    for (const auto& c : cats) {
        // Catalogues of blank header cells only held their column's place and are not registered.
        if (c->locale.empty()) continue;
        TranslationServer::add_catalogue(c);
        registered.push_back(c);
    }
    return count;
}

}  // namespace jv
