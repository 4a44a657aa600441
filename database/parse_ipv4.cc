#include "database/parse_ipv4.h"

namespace ranvik {

uint32_t ParseIPv4(const char* text) {
  uint8_t octet = 0;
  uint32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    if (ch == '.') {
      value = value * 256 + octet;
      octet = 0;
    } else {
      octet = static_cast<uint8_t>(octet * 10 + ch - 48);
    }
  }
  return value * 256 + octet;
}

}  // namespace ranvik
