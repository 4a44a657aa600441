// One record, or its location, in the forms that the subcommands print: a
// line of tab-separated fields in the terminal's character set, or JSON
// fields in UTF-8. The JSON form carries the texts exactly, so a text that is
// no GBK is refused there, as in the CSV form.
#ifndef RANVIK_TOOLS_RANVIK_RECORD_FORMS_H_
#define RANVIK_TOOLS_RANVIK_RECORD_FORMS_H_

#include <cstdint>
#include <string>

#include "database/locate_result.h"
#include "platform/status.h"
#include "tools/ranvik/json.h"

namespace ranvik_cli {

// "a.b.c.d-e.f.g.h".
std::string RangeText(uint32_t start, uint32_t end);

// "country<TAB>area", each text shown on one line.
std::string ShownLocation(const ranvik::LocateResult& record);

// "start-end<TAB>country<TAB>area".
std::string RecordLine(const ranvik::LocateResult& record);

// Both texts in UTF-8; a Corruption "a text is no GBK" when one is none.
ranvik::Status Utf8Texts(const char* country, const char* area, std::string* utf8Country, std::string* utf8Area);

// Checks the texts of a listing's records before any of them is written, so
// that a text that is no GBK leaves no part of the listing behind. Texts that
// the record checked before had too are not converted again: records that
// share them, as the many index entries that lead to one record do, cost one
// conversion. A plain value; one thread at a time.
class Utf8TextCheck {
 public:
  // The failure of Utf8Texts for these texts, without keeping the conversion.
  ranvik::Status Check(const char* country, const char* area);

 private:
  const char* country_ = nullptr;  // the texts last found good
  const char* area_ = nullptr;
};

// As Utf8Texts, a failure naming the record's range.
ranvik::Status Utf8Location(const ranvik::LocateResult& record, std::string* country, std::string* area);

// The fields "country" and "area" into the object that `json` has open.
ranvik::Status AppendLocationFields(const char* country, const char* area, JsonWriter* json);

// The object {"start", "end", "country", "area"}; a failure names the range.
ranvik::Status AppendRecordJson(const ranvik::LocateResult& record, JsonWriter* json);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_RECORD_FORMS_H_
