/*
 * Checks how SplitList cuts a text at a separator. A length of -1 goes with texts that end at
 * their NUL, while a length from 0 up bounds the text, so that NUL can be the separator itself.
 */
#include "format/split_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranvik {
namespace {

struct SplitCase {
  const char* name;
  std::u16string text;  // may hold NULs
  char16_t separator;
  int32_t length;
  std::vector<std::u16string> items;
};

std::vector<std::u16string> ItemsOf(const SplitList& list) {
  std::vector<std::u16string> items;
  for (int32_t k = 0; k < list.GetCount(); ++k) items.push_back(list.GetItem(k));
  return items;
}

TEST(SplitListTest, SplitsAtEverySeparator) {
  // The literal is in two pieces because \0 followed by a digit would be read as a longer octal
  // escape. The count keeps the NULs: two lines of 8 digits and a NUL make 18.
  const std::u16string twoLines(u"20260101\0" u"20260202\0", 18);
  const std::u16string cutBlock(u"20260101\0" u"2026\0", 13);
  const SplitCase cases[] = {
      {"separator added at the end", u"a,b", u',', -1, {u"a", u"b"}},
      {"ends with its separator", u"a,,b,", u',', -1, {u"a", u"", u"b"}},
      {"separator first", u",a", u',', -1, {u"", u"a"}},
      {"one item", u"a", u',', -1, {u"a"}},
      {"empty text", u"", u',', -1, {}},
      {"length 0", u"a,b", u',', 0, {}},
      {"negative length other than -1", u"a,b", u',', -5, {}},
      {"length shorter than the text", u"a,b,c", u',', 3, {u"a", u"b"}},
      {"section block", twoLines, u'\0', 18, {u"20260101", u"20260202"}},
      // The cut line is the last item; no empty item follows it.
      {"block cut inside its last line", cutBlock, u'\0', 11, {u"20260101", u"20"}},
  };
  for (const SplitCase& c : cases) {
    const SplitList list(c.text.c_str(), c.separator, c.length);
    EXPECT_EQ(list.GetCount(), static_cast<int32_t>(c.items.size())) << c.name;
    EXPECT_EQ(ItemsOf(list), c.items) << c.name;
  }
}

TEST(SplitListTest, KeepsItsOwnCopy) {
  std::u16string text = u"a,b";
  const SplitList list(text.c_str(), u',', -1);
  // Overwrites the text the list was made from; a list that only pointed into it would now give
  // "y".
  text = u"x,y";
  EXPECT_EQ(std::u16string(list.GetItem(1)), u"b");
}

}  // namespace
}  // namespace ranvik
