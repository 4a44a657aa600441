// Comma-separated values as RFC 4180 has them: fields may be quoted with '"',
// a quoted field may hold commas, line ends and doubled quotes. Lines end with
// LF, CR LF or a CR alone; a UTF-8 byte order mark at the start is skipped.
#ifndef RANVIK_TOOLS_RANVIK_CSV_H_
#define RANVIK_TOOLS_RANVIK_CSV_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/status.h"

namespace ranvik_cli {

struct CsvRow {
  size_t line;  // the line that the row starts on, counted from 1
  std::vector<std::string> fields;
};

// Splits the whole text into rows; empty lines give no row. A quote that is
// not closed or a stray quote is a Corruption "line N: reason", N being the
// line where the field at fault opens.
ranvik::Status ParseCsv(const std::string& text, std::vector<CsvRow>* rows);

// Appends one row, ended by LF, quoting the fields that need it.
void AppendCsvRow(const std::vector<std::string>& fields, std::string* out);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_CSV_H_
