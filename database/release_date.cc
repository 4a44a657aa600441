#include "database/release_date.h"

#include <cstring>

namespace ranvik {
namespace {

// One step of a scan format: a number of at most `width` characters (0 for no
// limit), or a literal run of bytes that must follow exactly.
struct ScanStep {
  int width;
  const char* literal;
};

constexpr ScanStep kWrittenForm[] = {
    {0, nullptr}, {0, "\xC4\xEA"}, {0, nullptr}, {0, "\xD4\xC2"}, {0, nullptr}};  // 年 月, GBK
constexpr ScanStep kCompactForm[] = {{4, nullptr}, {2, nullptr}, {2, nullptr}};

bool IsScanSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// Reads one number as sscanf's %d does; false on a matching failure.
bool ScanNumber(const char** text, int width, uint32_t* number) {
  const char* p = *text;
  while (IsScanSpace(*p)) ++p;
  const char* const limit = width > 0 ? p + width : nullptr;
  const auto room = [&] { return limit == nullptr || p < limit; };
  bool negative = false;
  if (room() && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint32_t value = 0;
  const char* const digits = p;
  while (room() && *p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
  if (p == digits) return false;
  *number = negative ? 0u - value : value;
  *text = p;
  return true;
}

// Runs a format over the text; true when all three numbers were assigned.
template <size_t N>
bool ScanDate(const char* text, const ScanStep (&form)[N], uint32_t numbers[3]) {
  int assigned = 0;
  for (const ScanStep& step : form) {
    if (step.literal != nullptr) {
      const size_t length = std::strlen(step.literal);
      if (std::strncmp(text, step.literal, length) != 0) return false;
      text += length;
    } else if (!ScanNumber(&text, step.width, &numbers[assigned++])) {
      return false;
    }
  }
  return assigned == 3;
}

}  // namespace

uint32_t VersionFromDateText(const char* areaText) {
  uint32_t date[3];
  if (!ScanDate(areaText, kWrittenForm, date) && !ScanDate(areaText, kCompactForm, date)) return 0;
  return date[0] * 10000 + date[1] * 100 + date[2];
}

}  // namespace ranvik
