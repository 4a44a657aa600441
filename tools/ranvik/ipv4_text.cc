/*
 * Formats an address octet by octet, by shifting and masking, into a fixed stack buffer.
 */
#include "tools/ranvik/ipv4_text.h"

#include <cstdio>

namespace ranvik_cli {

std::string DottedIPv4(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
  return text;
}

}  // namespace ranvik_cli
