/*
 * Turns CSV text into rows and rows back into CSV text. Reading is one pass with a single cursor:
 * the outer loop drops empty lines, a row gathers fields up to a line end or the end of the text,
 * and a field stops on the character that ends it without stepping over it. Cursor and line count
 * are shared by these steps, so code that steps over a line end must count it too. Writing keeps
 * no state and quotes a field only where reading it back needs that.
 */
#include "tools/ranvik/csv.h"

namespace ranvik_cli {
namespace {

// Reads the rows one character at a time, keeping the line count.
class CsvParser {
 public:
  explicit CsvParser(const std::string& text) : text_(text) {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
  }

  // On failure the rows read before the fault stay in *rows, so the status has to be tested before
  // they are used.
  ranvik::Status Parse(std::vector<CsvRow>* rows) {
    rows->clear();
    while (at_ < text_.size()) {
      if (AtLineEnd()) {
        SkipLineEnd();
        continue;
      }
      CsvRow row{line_, {}};
      RANVIK_RETURN_IF_ERROR(ParseRow(&row));
      rows->push_back(std::move(row));
    }
    return ranvik::Status::OK();
  }

 private:
  // Reads at the cursor, so callers first make sure that the cursor is before the end of the text.
  bool AtLineEnd() const { return text_[at_] == '\n' || text_[at_] == '\r'; }

  // Steps over LF, CR LF or CR.
  void SkipLineEnd() {
    if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++line_;
  }

  ranvik::Status ParseRow(CsvRow* row) {
    for (;;) {
      std::string field;
      RANVIK_RETURN_IF_ERROR(ParseField(&field));
      row->fields.push_back(std::move(field));
      // The end is tested after the field is stored, so "a," at the end of the text gives two
      // fields, the second empty.
      if (at_ == text_.size()) return ranvik::Status::OK();
      if (AtLineEnd()) {
        SkipLineEnd();
        return ranvik::Status::OK();
      }
      ++at_;  // the comma
    }
  }

  ranvik::Status ParseField(std::string* field) {
    if (at_ < text_.size() && text_[at_] == '"') return ParseQuoted(field);
    while (at_ < text_.size() && text_[at_] != ',' && !AtLineEnd()) {
      if (text_[at_] == '"') return Refused(line_, "a quote inside an unquoted field");
      field->push_back(text_[at_++]);
    }
    return ranvik::Status::OK();
  }

  ranvik::Status ParseQuoted(std::string* field) {
    const size_t openLine = line_;
    ++at_;
    for (;;) {
      if (at_ == text_.size()) return Refused(openLine, "a quoted field that is not closed");
      const char c = text_[at_++];
      // A CR LF inside the field counts once, at its LF.
      if (c == '\n' || (c == '\r' && (at_ == text_.size() || text_[at_] != '\n'))) ++line_;
      if (c != '"') {
        field->push_back(c);
      } else if (at_ < text_.size() && text_[at_] == '"') {
        field->push_back('"');
        ++at_;
      } else {
        break;
      }
    }
    // The closing quote must be followed by a comma, a line end or the end, which is what ParseRow
    // relies on when it steps over one character as the comma.
    if (at_ == text_.size() || text_[at_] == ',' || AtLineEnd()) return ranvik::Status::OK();
    if (line_ == openLine) return Refused(line_, "text after a closing quote");
    // Text right behind a quote on a later line most often means that the
    // quote which opened the field was meant to be closed on its own line.
    return Refused(openLine, "a quoted field that is not closed on this line: the quote that closes it, on line " +
                                 std::to_string(line_) + ", has text behind it");
  }

  static ranvik::Status Refused(size_t line, const std::string& reason) {
    return ranvik::Status::Corruption("line " + std::to_string(line), reason);
  }

  // Held by reference, so the text must outlive the parser.
  const std::string& text_;
  size_t at_ = 0;
  size_t line_ = 1;
};

bool NeedsQuotes(const std::string& field) { return field.find_first_of(",\"\r\n") != std::string::npos; }

}  // namespace

ranvik::Status ParseCsv(const std::string& text, std::vector<CsvRow>* rows) { return CsvParser(text).Parse(rows); }

void AppendCsvRow(const std::vector<std::string>& fields, std::string* out) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out->push_back(',');
    if (!NeedsQuotes(fields[i])) {
      out->append(fields[i]);
      continue;
    }
    out->push_back('"');
    for (const char c : fields[i]) {
      // A quote is doubled inside the quotes: a"b is written as "a""b".
      if (c == '"') out->push_back('"');
      out->push_back(c);
    }
    out->push_back('"');
  }
  out->push_back('\n');
}

}  // namespace ranvik_cli
