#include "generator/string_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/patch_fixtures.h"

namespace ranvik {
namespace {

// Each case adds its texts in order to a fresh pool and expects each text's
// offset and then the pool's bytes.
TEST(StringPoolTest, StoresEachTextOnceAtItsFirstOffset) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> additions;
    std::string bytes;
  } cases[] = {
      {"nothing added", {}, ""},
      {"the example pair", {{"AB", 0}, {"D", 3}, {"AB", 0}, {"", 5}, {"D", 3}}, std::string("AB\0D\0\0", 6)},
      {"the first text gets offset 0 even when empty", {{"", 0}, {"", 0}}, std::string("\0", 1)},
      // GBK double-byte texts: "中国" and a text differing only in its last byte, then a prefix and a tail.
      {"prefixes and near texts are separate texts",
       {{"\xD6\xD0\xB9\xFA", 0}, {"\xD6\xD0\xB9\xFB", 5}, {"\xD6\xD0", 10}, {"\xB9\xFA", 13}},
       std::string("\xD6\xD0\xB9\xFA\0\xD6\xD0\xB9\xFB\0\xD6\xD0\0\xB9\xFA\0", 16)},
  };
  for (const auto& c : cases) {
    StringPool pool;
    for (const auto& addition : c.additions) {
      EXPECT_EQ(pool.AddText(addition.first.c_str()), addition.second) << c.name << ": " << addition.first;
    }
    EXPECT_EQ(BytesOf(pool), c.bytes) << c.name;
  }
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
