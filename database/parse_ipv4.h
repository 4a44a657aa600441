// Dotted IPv4 text to a 32-bit address, without validation: every byte other
// than '.' counts as a digit worth (byte - '0'), octets wrap modulo 256 and
// the value modulo 2^32, so "300.1.1.1" is 44.1.1.1 and "1.2.3.4.5" is 2.3.4.5.
#ifndef RANVIK_DATABASE_PARSE_IPV4_H_
#define RANVIK_DATABASE_PARSE_IPV4_H_

#include <cstdint>
#include <string>

namespace ranvik {

uint32_t ParseIPv4(const char* text);

// True for four decimal numbers of one to three digits, each at most 255,
// joined by dots, and nothing else: the texts whose ParseIPv4 value is the
// address they show.
bool IsDottedIPv4(const std::string& text);

}  // namespace ranvik

#endif  // RANVIK_DATABASE_PARSE_IPV4_H_
