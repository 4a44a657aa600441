/*
 * Builds the text by appending to one string, while a stack of open containers remembers what may
 * come next. Each value goes through BeforeValue, which writes the comma in an array or uses up
 * the pending key in an object; Key writes an object's commas itself. Keys and string values share
 * AppendString, so both are escaped and repaired alike. The order of calls is checked by asserts
 * alone.
 */
#include "tools/ranvik/json.h"

#include <cassert>
#include <cstdio>

namespace ranvik_cli {
namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there
// begins none: overlong forms, surrogates and values past U+10FFFF included.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80;   // the bounds of the second byte, which rule out
  unsigned char high = 0xBF;  // the overlong, surrogate and too large forms
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // `at` must lie inside the text, or this subtraction would wrap around.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[at + i]);
    // Only the second byte has narrowed bounds: E0 80 80 fails because 0x80 is below 0xA0, while
    // E0 A0 80 passes.
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

}  // namespace

JsonWriter& JsonWriter::BeginObject() {
  Open('{');
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Open('[');
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::Key(const std::string& name) {
  assert(!open_.empty() && open_.back().isObject && !keyPending_ && "a key belongs inside an object, before a value");
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
  AppendString(name);
  text_ += ':';
  keyPending_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(const std::string& utf8) {
  BeforeValue();
  AppendString(utf8);
  return *this;
}

JsonWriter& JsonWriter::Number(uint64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

std::string JsonWriter::TakeText() {
  // The container stack and the pending key stay as they are. Commas depend on them and not on
  // text_, so emptying the text between two values loses none.
  std::string taken;
  taken.swap(text_);
  return taken;
}

void JsonWriter::BeforeValue() {
  if (open_.empty()) {
    assert(text_.empty() && "a JSON text holds one value at the top");
    return;
  }
  if (open_.back().isObject) {
    assert(keyPending_ && "every value in an object needs its key first");
    keyPending_ = false;
    return;
  }
  // For the values 1 and 2, the first finds `empty` true and adds no comma; the second finds it
  // false and gives "1,2".
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
}

void JsonWriter::Open(char bracket) {
  // Must come before the push: the comma or key concerns the parent, not the container that is
  // about to open.
  BeforeValue();
  text_ += bracket;
  open_.push_back({bracket == '{', true});
}

void JsonWriter::Close(char bracket) {
  assert(!open_.empty() && open_.back().isObject == (bracket == '}') && !keyPending_ &&
         "a container closes with its own bracket, never between a key and its value");
  open_.pop_back();
  text_ += bracket;
}

void JsonWriter::AppendString(const std::string& utf8) {
  text_ += '"';
  for (size_t at = 0; at < utf8.size();) {
    const unsigned char byte = static_cast<unsigned char>(utf8[at]);
    const size_t length = Utf8SequenceAt(utf8, at);
    if (length == 0) {
      text_ += kReplacementCharacter;
    } else if (byte == '"' || byte == '\\') {
      text_ += '\\';
      text_ += static_cast<char>(byte);
    } else if (byte < 0x20) {
      static const char kShort[] = "btn\0fr";  // the two-character escapes of U+0008 to U+000D
      if (byte >= 0x08 && byte <= 0x0D && kShort[byte - 0x08] != '\0') {
        text_ += '\\';
        text_ += kShort[byte - 0x08];
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", byte);
        text_ += escape;
      }
    } else {
      text_.append(utf8, at, length);
    }
    // A bad byte is skipped alone, so the bytes after it are tested afresh: E2 28 gives U+FFFD and
    // then "(".
    at += length == 0 ? 1 : length;
  }
  text_ += '"';
}

}  // namespace ranvik_cli
