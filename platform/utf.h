// Conversions between UTF-8 and the UTF-16 texts that our code uses for paths.
// Bytes that are no valid UTF-8 map to lone surrogates U+DC80..U+DCFF and back,
// so that every native path survives the round trip unchanged.
#ifndef RANVIK_PLATFORM_UTF_H_
#define RANVIK_PLATFORM_UTF_H_

#include <cstddef>
#include <string>

namespace platform {

std::u16string Utf16FromUtf8(const std::string& utf8);
std::string Utf8FromUtf16(const std::u16string& utf16);

// The length of the well-formed UTF-8 sequence that starts at text[i], its
// character in *code; 0 when none starts there (a byte that is no UTF-8).
size_t Utf8SequenceLength(const std::string& text, size_t i, char32_t* code);

// The text on one line that can be read back: every control character (C0
// and DEL, and with `utf8` the C1 controls U+0080..U+009F) and, with `utf8`,
// every byte that is no UTF-8 written as an escape: \n, \r, \t or \xHH for
// each byte. Without `utf8` the bytes from 0x80 on are kept, as parts of the
// characters of another set.
std::string EscapedLine(const std::string& text, bool utf8);

}  // namespace platform

#endif  // RANVIK_PLATFORM_UTF_H_
