#pragma once
// CSV reader after RFC 4180: fields separated by commas, records by CRLF, LF or a lone CR; a field may be
// quoted, and inside quotes a doubled quote is one quote and commas and line breaks are text (a
// CRLF inside quotes reads as "\n"). A UTF-8 BOM at the start is skipped, the last record needs no
// line break, and empty lines are skipped. Text right after a closing quote is kept as part of
// the field ("ab"c reads as abc).

#include <string>
#include <string_view>
#include <vector>

namespace jv {

using CsvRows = std::vector<std::vector<std::string>>;

// Reads every record. A quote left open is an error: the records before the broken one are
// returned and `error` (when given) says where the quote was opened. `error` is cleared on success.
CsvRows csv_parse(std::string_view text, std::string* error = nullptr);
// csv_parse on a file; false when the file cannot be read or does not parse.
bool csv_load_file(const std::string& path, CsvRows& rows, std::string* error = nullptr);

}  // namespace jv
