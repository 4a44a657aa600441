/*
 * Walks text one character at a time, with Utf8SequenceLength as the one judge of what is UTF-8.
 * EscapedLine and Utf16FromUtf8 ask it at each position; on 0 they treat a single byte as raw and
 * try again at the next. Utf16FromUtf8 turns such a byte into a lone low surrogate, which
 * Utf8FromUtf16 turns back into the byte, so the two must agree on that range.
 */
#include "platform/utf.h"

#include <cstdint>

namespace platform {
namespace {

// Added to a raw byte: 0xFF becomes U+DCFF. Bytes below 0x80 never need it, each being a whole
// sequence by itself.
constexpr char32_t kEscapeBase = 0xDC00;

void AppendEscape(unsigned char byte, std::string* out) {
  static const char kShort[] = "\tt\nn\rr";  // pairs: the byte, then its letter
  // The bound keeps the literal's closing NUL from being read as half a pair, so a zero byte comes
  // out as \x00.
  for (size_t i = 0; i + 1 < sizeof kShort; i += 2) {
    if (byte == static_cast<unsigned char>(kShort[i])) {
      *out += '\\';
      *out += kShort[i + 1];
      return;
    }
  }
  static const char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[byte >> 4];
  *out += kHex[byte & 0xF];
}

// C0 controls and DEL in every set; the C1 controls too in UTF-8, where
// they are characters of their own (elsewhere such bytes may be parts of one).
bool IsControl(char32_t character, bool utf8) {
  return character < 0x20 || character == 0x7F || (utf8 && character >= 0x80 && character < 0xA0);
}

}  // namespace

std::string EscapedLine(const std::string& text, bool utf8) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    char32_t character = static_cast<unsigned char>(text[at]);
    const size_t length = utf8 ? Utf8SequenceLength(text, at, &character) : 1;
    if (length == 0) {
      AppendEscape(static_cast<unsigned char>(text[at++]), &out);  // no UTF-8
      continue;
    }
    if (IsControl(character, utf8)) {
      // Escaped byte by byte, not as a code point: U+0085 is stored as C2 85 and gives \xC2\x85.
      for (size_t i = 0; i < length; ++i) AppendEscape(static_cast<unsigned char>(text[at + i]), &out);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

// Needs i < text.size(): at the end, the string's terminating NUL would count as a character.
// *code is set only on success.
size_t Utf8SequenceLength(const std::string& text, size_t i, char32_t* code) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum refuses overlong forms: C0 80 would decode to 0. Surrogates are refused because
  // they would collide with the escapes: ED B2 80 decodes to U+DC80, which would come back as the
  // single byte 80.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

namespace {

void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::u16string Utf16FromUtf8(const std::string& utf8) {
  std::u16string out;
  // Enough for any input, as no sequence yields more units than it has bytes.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t code;
    const size_t length = Utf8SequenceLength(utf8, i, &code);
    if (length == 0) {
      out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<uint8_t>(utf8[i])));
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      // For example, U+1F600 leaves 0xF600, whose upper and lower ten bits give D83D DE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

std::string Utf8FromUtf16(const std::u16string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    const bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
    // Tested before the escapes, since the low half of a real pair may lie in their range: U+10080
    // is D800 DC80.
    if (highSurrogate && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00), &out);
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      out.push_back(static_cast<char>(unit - kEscapeBase));  // an escaped raw byte
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(0xFFFD, &out);  // a lone surrogate that stands for no byte
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

}  // namespace platform
