#include "generator/string_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/patch_fixtures.h"

namespace ranvik {
namespace {

TEST(StringPoolTest, ExamplePair) {
  StringPool pool;
  EXPECT_EQ(BytesOf(pool), "");
  EXPECT_EQ(pool.AddText("AB"), 0u);
  EXPECT_EQ(pool.AddText("D"), 3u);
  EXPECT_EQ(pool.AddText("AB"), 0u);
  EXPECT_EQ(pool.AddText(""), 5u);
  EXPECT_EQ(pool.AddText("D"), 3u);
  EXPECT_EQ(BytesOf(pool), std::string("AB\0D\0\0", 6));
}

TEST(StringPoolTest, FirstTextGetsOffsetZeroEvenWhenEmpty) {
  StringPool pool;
  EXPECT_EQ(pool.AddText(""), 0u);
  EXPECT_EQ(pool.AddText(""), 0u);
  EXPECT_EQ(BytesOf(pool), std::string("\0", 1));
}

TEST(StringPoolTest, PrefixesAndNearTextsAreSeparateTexts) {
  StringPool pool;
  // GBK double-byte texts: "中国" and a text differing only in its last byte, then a prefix and a tail.
  EXPECT_EQ(pool.AddText("\xD6\xD0\xB9\xFA"), 0u);
  EXPECT_EQ(pool.AddText("\xD6\xD0\xB9\xFB"), 5u);
  EXPECT_EQ(pool.AddText("\xD6\xD0"), 10u);
  EXPECT_EQ(pool.AddText("\xB9\xFA"), 13u);
  EXPECT_EQ(BytesOf(pool), std::string("\xD6\xD0\xB9\xFA\0\xD6\xD0\xB9\xFB\0\xD6\xD0\0\xB9\xFA\0", 16));
}

// Many texts force the table and the bytes to grow many times over; every
// offset must stay as first given and keep pointing at its own copy.
TEST(StringPoolTest, OffsetsSurviveGrowthAndCallersTextsGoingAway) {
  StringPool pool;
  std::vector<uint32_t> offsets;
  size_t totalSize = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text = "area-" + std::to_string(i) + std::string(i % 40, 'x');  // long texts too
    offsets.push_back(pool.AddText(text.c_str()));
    totalSize += text.size() + 1;
    text.assign(text.size(), '?');  // the pool must not keep the caller's bytes
  }
  const PoolBytes bytes = pool.GetBytes();
  for (int i = 0; i < 200000; ++i) {
    const std::string text = "area-" + std::to_string(i) + std::string(i % 40, 'x');
    ASSERT_EQ(pool.AddText(text.c_str()), offsets[i]);
    ASSERT_EQ(std::strcmp(reinterpret_cast<const char*>(bytes.data) + offsets[i], text.c_str()), 0);
  }
  EXPECT_EQ(pool.GetBytes().size, totalSize);
}

}  // namespace
}  // namespace ranvik
