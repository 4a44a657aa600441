// Conversions between UTF-8 and the UTF-16 texts that our code uses for paths.
// Bytes that are no valid UTF-8 map to lone surrogates U+DC80..U+DCFF and back,
// so that every native path survives the round trip unchanged.
#ifndef RANVIK_PLATFORM_UTF_H_
#define RANVIK_PLATFORM_UTF_H_

#include <string>

namespace platform {

std::u16string Utf16FromUtf8(const std::string& utf8);
std::string Utf8FromUtf16(const std::u16string& utf16);

}  // namespace platform

#endif  // RANVIK_PLATFORM_UTF_H_
