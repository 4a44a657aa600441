/*
 * Folds dotted text into an address one octet at a time; a separate strict scan, which the parser
 * does not call, tells whether text is well formed.
 */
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
  // No dot follows the last octet, so it is folded in here; empty text gives 0.
  return value * 256 + octet;
}

bool IsDottedIPv4(const std::string& text) {
  int octets = 0;
  size_t at = 0;
  while (octets < 4) {
    int value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      value = value * 10 + (text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    if (++octets < 4 && (at == text.size() || text[at++] != '.')) return false;
  }
  return at == text.size();
}

}  // namespace ranvik
