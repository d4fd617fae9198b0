/*
 * Splits CSV text into rows of strings in a single pass. Bytes collect in `field`, a comma moves
 * the field into `row`, and a line break or the end of the text moves the row into the result
 * through end_record. The file variant reads the text first and reports both kinds of failure
 * through the same string.
 */
#include "engine/io/csv.hpp"

#include <optional>

#include "engine/io/files.hpp"

namespace jv {

CsvRows csv_parse(std::string_view text, std::string* error) {
    if (error) error->clear();
    CsvRows rows;
    size_t i = 0;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;

    size_t n = text.size();
    size_t line = 1;
    std::vector<std::string> row;
    std::string field;
    bool row_has_content = false;  // false on an empty line: nothing, not even a comma or quote

    auto end_record = [&] {
        if (row_has_content) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        // A moved-from string or vector has an unspecified value, so both are cleared before
        // reuse.
        row.clear();
        field.clear();
        row_has_content = false;
    };

    while (i < n) {
        char c = text[i];
        // A quote opens a quoted part only while the field is empty; in `ab"c` it is plain text.
        if (c == '"' && field.empty()) {
            // A quoted field, up to the matching quote.
            size_t open_line = line;
            // Set even for `""`, so a line holding just that gives a row with one empty field.
            row_has_content = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char q = text[i];
                if (q == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (q == '\r' && i + 1 < n && text[i + 1] == '\n') {
                    field += '\n';
                    i += 2;
                    ++line;
                    continue;
                }
                if (q == '\n') ++line;
                field += q;
                ++i;
            }
            if (!closed) {
                if (error) *error = "line " + std::to_string(open_line) + ": quoted field is never closed";
                return rows;
            }
            continue;
        }
        if (c == ',') {
            row_has_content = true;
            row.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            end_record();
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            ++line;
            continue;
        }
        row_has_content = true;
        field += c;
        ++i;
    }
    // Stores a last record that has no line break; after a final line break there is no content
    // and nothing is added.
    end_record();
    return rows;
}

bool csv_load_file(const std::string& path, CsvRows& rows, std::string* error) {
    rows.clear();
    std::optional<std::string> text = Files::read_text(path);
    if (!text) {
        if (error) *error = Files::exists(path) ? "cannot read the file" : "file not found";
        return false;
    }
    // A local string, because the result depends on it even when the caller passes no `error`.
    std::string err;
    rows = csv_parse(*text, &err);
    if (error) *error = err;
    return err.empty();
}

}  // namespace jv
