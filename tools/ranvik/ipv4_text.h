// Dotted IPv4 addresses as the tool writes them; database/parse_ipv4.h reads
// and checks them.
#ifndef RANVIK_TOOLS_RANVIK_IPV4_TEXT_H_
#define RANVIK_TOOLS_RANVIK_IPV4_TEXT_H_

#include <cstdint>
#include <string>

namespace ranvik_cli {

// "a.b.c.d", most significant octet first.
std::string DottedIPv4(uint32_t address);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_IPV4_TEXT_H_
