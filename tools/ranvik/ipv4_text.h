// Dotted IPv4 addresses as the tool reads and writes them. The value of a
// text is what the database code's ParseIPv4 gives; this only checks form.
#ifndef RANVIK_TOOLS_RANVIK_IPV4_TEXT_H_
#define RANVIK_TOOLS_RANVIK_IPV4_TEXT_H_

#include <cstdint>
#include <string>

namespace ranvik_cli {

// True for four decimal numbers of one to three digits, each at most 255,
// joined by dots, and nothing else.
bool IsDottedIPv4(const std::string& text);

// "a.b.c.d", most significant octet first.
std::string DottedIPv4(uint32_t address);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_IPV4_TEXT_H_
