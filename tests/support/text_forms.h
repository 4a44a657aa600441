// The forms that Windows saves a text file in, behind their byte-order
// marks: UTF-8, and UTF-16 of either byte order, as Notepad's "Unicode".
#ifndef RANVIK_TESTS_SUPPORT_TEXT_FORMS_H_
#define RANVIK_TESTS_SUPPORT_TEXT_FORMS_H_

#include <string>

#include "platform/utf.h"

namespace ranvik_test {

enum class TextForm { kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

inline const TextForm kMarkedForms[] = {TextForm::kUtf8, TextForm::kUtf16LittleEndian, TextForm::kUtf16BigEndian};

inline const char* NameOf(TextForm form) {
  return form == TextForm::kUtf8 ? "UTF-8" : form == TextForm::kUtf16LittleEndian ? "UTF-16 LE" : "UTF-16 BE";
}

// UTF-16 code units as the bytes of a UTF-16 form (no mark added).
inline std::string Utf16Bytes(const std::u16string& units, TextForm form) {
  std::string bytes;
  for (const char16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += form == TextForm::kUtf16BigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// UTF-8 text saved in `form`, behind its mark.
inline std::string Saved(const std::string& utf8, TextForm form) {
  if (form == TextForm::kUtf8) return "\xEF\xBB\xBF" + utf8;
  return Utf16Bytes(u"\uFEFF" + platform::Utf16FromUtf8(utf8), form);
}

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_TEXT_FORMS_H_
