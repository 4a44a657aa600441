#include "database/database_format.h"

#include <cstdio>
#include <cstring>

namespace ranvik {
namespace {

// One step of a scan format: a number of at most `width` characters (0 for no
// limit), or a literal run of bytes that must follow exactly.
struct ScanStep {
  int width;
  const char* literal;
};

// The day's character is not scanned: sscanf has assigned all three numbers
// before it would compare it.
constexpr ScanStep kWrittenForm[] = {
    {0, nullptr}, {0, kYearCharacter}, {0, nullptr}, {0, kMonthCharacter}, {0, nullptr}};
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

std::string DateText(int year, int month, int day, DateForm form) {
  if (form == DateForm::kWritten) {
    return std::to_string(year) + kYearCharacter + std::to_string(month) + kMonthCharacter + std::to_string(day) +
           kDayCharacter;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

std::string DateTextOfVersion(uint32_t version, DateForm form) {
  return DateText(static_cast<int>(version / 10000), static_cast<int>(version / 100 % 100),
                  static_cast<int>(version % 100), form);
}

uint32_t VersionFromDateText(const char* areaText) {
  uint32_t date[3];
  if (!ScanDate(areaText, kWrittenForm, date) && !ScanDate(areaText, kCompactForm, date)) return 0;
  return date[0] * 10000 + date[1] * 100 + date[2];
}

}  // namespace ranvik
