/*
 * Compares ParseIPv4 with fixed results, mostly for text that is no proper address.
 */
#include "database/parse_ipv4.h"

#include <gtest/gtest.h>

namespace ranvik {
namespace {

// 300 keeps its low eight bits, 44 or 0x2C; a fifth part pushes the first out of the 32 bits; "a"
// counts as 'a' - '0', 0x31.
TEST(ParseIPv4Test, WrapsAndNeverValidates) {
  const struct {
    const char* text;
    uint32_t address;
  } kCases[] = {
      {"1.2.3.4", 0x01020304},         {"255.255.255.255", 0xFFFFFFFF}, {"", 0},
      {"10", 0x0000000A},              {"1.2", 0x00000102},             {"1.2.3.", 0x01020300},
      {"1..2", 0x00010002},            {"256.1.1.1", 0x00010101},       {"300.1.1.1", 0x2C010101},
      {"1.2.3.4.5", 0x02030405},       {"a", 0x00000031},
  };
  for (const auto& c : kCases) EXPECT_EQ(ParseIPv4(c.text), c.address) << '"' << c.text << '"';
}

}  // namespace
}  // namespace ranvik
