#include "database/database_format.h"

#include <gtest/gtest.h>

#include <string>

namespace ranvik {
namespace {

TEST(DatabaseFormatTest, DateTexts) {
  EXPECT_EQ(DateText(2026, 12, 20, DateForm::kWritten), "2026\xC4\xEA" "12\xD4\xC2" "20\xC8\xD5");
  EXPECT_EQ(DateText(2026, 1, 2, DateForm::kWritten), "2026\xC4\xEA" "1\xD4\xC2" "2\xC8\xD5");
  EXPECT_EQ(DateText(2026, 1, 2, DateForm::kCompact), "20260102");
}

// A version's date text reads back as the version, in either form.
TEST(DatabaseFormatTest, DateTextOfAVersionGivesTheVersion) {
  for (const uint32_t version : {20261220u, 20260102u, 10101u, 99991231u}) {
    for (const DateForm form : {DateForm::kWritten, DateForm::kCompact}) {
      const std::string text = DateTextOfVersion(version, form);
      EXPECT_EQ(VersionFromDateText(text.c_str()), version) << text;
    }
  }
  EXPECT_EQ(DateTextOfVersion(20260102, DateForm::kWritten), DateText(2026, 1, 2, DateForm::kWritten));
}

TEST(DatabaseFormatTest, ReadsBothDateFormsWithScanRules) {
  const struct {
    std::string text;
    uint32_t version;
  } kCases[] = {
      {DateText(2026, 12, 20, DateForm::kWritten) + "IP\xCA\xFD\xBE\xDD", 20261220},
      {DateText(2026, 12, 20, DateForm::kCompact), 20261220},
      {"2026\xC4\xEA" "1\xD4\xC2" "5\xC8\xD5", 20260105},  // no leading zeros
      {" 2026\xC4\xEA 01\xD4\xC2\t5", 20260105},           // blanks before each number, no final character
      {"2026\xC4\xEA" "12\xD4\xC2" "20", 20261220},         // nothing needed after the day
      {"20261220 and more", 20261220},                      // the compact form stops after 8 digits
      {"2026122", 20261202},                                // day of one digit
      {" 2026 1 2", 20260102},                              // white space before each compact number
      {"+202612", 2026102},                                 // a sign counts in the width: +202, 61, 2
      {" -1 2 3", 0u - 10000 + 203},                        // negative numbers wrap
      {"2026\xC4\xEA" "12\xD4\xC2", 0},                     // no day: neither form reads three numbers
      {"", 0},
      {"IP\xCA\xFD\xBE\xDD", 0},
      {"2026\xC4\xEA" "x", 0},
      {"9999999999\xC4\xEA" "1\xD4\xC2" "1", static_cast<uint32_t>(9999999999ULL * 10000 + 101)},  // wraps
  };
  for (const auto& c : kCases) EXPECT_EQ(VersionFromDateText(c.text.c_str()), c.version) << c.text;
}

}  // namespace
}  // namespace ranvik
