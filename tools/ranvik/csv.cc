#include "tools/ranvik/csv.h"

namespace ranvik_cli {
namespace {

// Reads the rows one character at a time, keeping the line count.
class CsvParser {
 public:
  explicit CsvParser(const std::string& text) : text_(text) {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
  }

  bool Parse(std::vector<CsvRow>* rows, std::string* error) {
    rows->clear();
    while (at_ < text_.size()) {
      if (AtLineEnd()) {
        SkipLineEnd();
        continue;
      }
      CsvRow row{line_, {}};
      if (!ParseRow(&row, error)) return false;
      rows->push_back(std::move(row));
    }
    return true;
  }

 private:
  bool AtLineEnd() const {
    return text_[at_] == '\n' || (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n');
  }

  void SkipLineEnd() {
    at_ += text_[at_] == '\r' ? 2 : 1;
    ++line_;
  }

  bool ParseRow(CsvRow* row, std::string* error) {
    for (;;) {
      std::string field;
      if (!ParseField(&field, error)) return false;
      row->fields.push_back(std::move(field));
      if (at_ == text_.size()) return true;
      if (AtLineEnd()) {
        SkipLineEnd();
        return true;
      }
      ++at_;  // the comma
    }
  }

  bool ParseField(std::string* field, std::string* error) {
    if (at_ < text_.size() && text_[at_] == '"') return ParseQuoted(field, error);
    while (at_ < text_.size() && text_[at_] != ',' && !AtLineEnd()) {
      if (text_[at_] == '"') return Fail(error, "a quote inside an unquoted field");
      field->push_back(text_[at_++]);
    }
    return true;
  }

  bool ParseQuoted(std::string* field, std::string* error) {
    const size_t startLine = line_;
    ++at_;
    for (;;) {
      if (at_ == text_.size()) {
        line_ = startLine;
        return Fail(error, "a quoted field that is not closed");
      }
      const char c = text_[at_++];
      if (c == '\n') ++line_;
      if (c != '"') {
        field->push_back(c);
      } else if (at_ < text_.size() && text_[at_] == '"') {
        field->push_back('"');
        ++at_;
      } else {
        break;
      }
    }
    if (at_ < text_.size() && text_[at_] != ',' && !AtLineEnd()) return Fail(error, "text after a closing quote");
    return true;
  }

  bool Fail(std::string* error, const std::string& reason) const {
    *error = "line " + std::to_string(line_) + ": " + reason;
    return false;
  }

  const std::string& text_;
  size_t at_ = 0;
  size_t line_ = 1;
};

bool NeedsQuotes(const std::string& field) { return field.find_first_of(",\"\r\n") != std::string::npos; }

}  // namespace

bool ParseCsv(const std::string& text, std::vector<CsvRow>* rows, std::string* error) {
  return CsvParser(text).Parse(rows, error);
}

void AppendCsvRow(const std::vector<std::string>& fields, std::string* out) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out->push_back(',');
    if (!NeedsQuotes(fields[i])) {
      out->append(fields[i]);
      continue;
    }
    out->push_back('"');
    for (const char c : fields[i]) {
      if (c == '"') out->push_back('"');
      out->push_back(c);
    }
    out->push_back('"');
  }
  out->push_back('\n');
}

}  // namespace ranvik_cli
