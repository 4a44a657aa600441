/*
 * Turns a record's GBK texts and addresses into output along two paths. The tab-separated path
 * sends each text through ShownText and has no failure to report. The UTF-8 path goes through
 * Utf8Texts, whose failure comes back as a Status, with the record's range added where a whole
 * record is at hand.
 */
#include "tools/ranvik/record_forms.h"

#include "platform/charset.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/terminal_text.h"

namespace ranvik_cli {

using ranvik::Status;

std::string RangeText(uint32_t start, uint32_t end) { return DottedIPv4(start) + "-" + DottedIPv4(end); }

std::string ShownLocation(const ranvik::LocateResult& record) {
  return ShownText(record.country) + "\t" + ShownText(record.area);
}

std::string RecordLine(const ranvik::LocateResult& record) {
  return RangeText(record.startIP, record.endIP) + "\t" + ShownLocation(record);
}

Status Utf8Texts(const char* country, const char* area, std::string* utf8Country, std::string* utf8Area) {
  // On failure the outputs may be half filled, so callers read them only after an OK.
  if (platform::Utf8FromGbk(country, utf8Country).ok() && platform::Utf8FromGbk(area, utf8Area).ok()) {
    return Status::OK();
  }
  return Status::Corruption("", "a text is no GBK");
}

Status Utf8TextCheck::Check(const char* country, const char* area) {
  // Compares addresses, not characters. The texts must therefore stay in place and unchanged
  // between calls; another text at the same address would pass unchecked.
  if (country == country_ && area == area_) return Status::OK();
  std::string utf8Country;
  std::string utf8Area;
  RANVIK_RETURN_IF_ERROR(Utf8Texts(country, area, &utf8Country, &utf8Area));
  // Remembered only after success, so a bad pair fails again when it is repeated.
  country_ = country;
  area_ = area;
  return Status::OK();
}

Status Utf8Location(const ranvik::LocateResult& record, std::string* country, std::string* area) {
  return Utf8Texts(record.country, record.area, country, area)
      .Within("the range " + RangeText(record.startIP, record.endIP));
}

Status AppendLocationFields(const char* country, const char* area, JsonWriter* json) {
  std::string utf8Country;
  std::string utf8Area;
  RANVIK_RETURN_IF_ERROR(Utf8Texts(country, area, &utf8Country, &utf8Area));
  json->Key("country").String(utf8Country).Key("area").String(utf8Area);
  return Status::OK();
}

Status AppendRecordJson(const ranvik::LocateResult& record, JsonWriter* json) {
  json->BeginObject().Key("start").String(DottedIPv4(record.startIP)).Key("end").String(DottedIPv4(record.endIP));
  // A failure leaves the object open, so the caller must drop what `json` holds.
  RANVIK_RETURN_IF_ERROR(AppendLocationFields(record.country, record.area, json)
                             .Within("the range " + RangeText(record.startIP, record.endIP)));
  json->EndObject();
  return Status::OK();
}

}  // namespace ranvik_cli
