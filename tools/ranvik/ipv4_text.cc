#include "tools/ranvik/ipv4_text.h"

#include <cstdio>

namespace ranvik_cli {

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

std::string DottedIPv4(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
  return text;
}

}  // namespace ranvik_cli
