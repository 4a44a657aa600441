/*
 * Parses JSON by recursive descent over a single cursor, at_, which each parsing method moves past
 * what it takes. The first mismatch returns false through all callers and leaves the cursor where
 * parsing stopped, which ParseJson turns into the error text. Values are written straight into the
 * caller's tree, so after a failure it may hold the part read so far.
 */
#include "tests/support/json_value.h"

#include <cstdint>
#include <cstdlib>

#include "platform/utf.h"

namespace ranvik_test {
namespace {

class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : text_(text) {}

  bool ParseWhole(JsonValue* value) {
    if (!Parse(value, 0)) return false;
    SkipBlanks();
    return at_ == text_.size();
  }

  size_t at() const { return at_; }

 private:
  // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 65 nested
  // arrays still parse and a 66th is refused.
  static constexpr int kMaxDepth = 64;

  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // Skips no blanks, since ParseString also uses it inside a string for the second half of a
  // surrogate pair. Near the end of the text the comparison just comes out unequal.
  bool TakeWord(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  bool Parse(JsonValue* value, int depth) {
    SkipBlanks();
    if (at_ >= text_.size() || depth > kMaxDepth) return false;
    const char c = text_[at_];
    if (c == '{') return ParseObject(value, depth);
    if (c == '[') return ParseArray(value, depth);
    if (c == '"') {
      value->type = JsonValue::Type::kString;
      return ParseString(&value->string);
    }
    // What follows the word is not looked at here: in "nullx" the caller refuses the x, as it
    // needs a comma, a closing bracket or the end.
    if (TakeWord("null")) return true;
    for (const bool truth : {true, false}) {
      if (!TakeWord(truth ? "true" : "false")) continue;
      value->type = JsonValue::Type::kBool;
      value->boolean = truth;
      return true;
    }
    // Whatever begins no other value ends up here, so a stray letter fails as a number without
    // digits.
    return ParseNumber(value);
  }

  bool ParseObject(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kObject;
    ++at_;
    // The empty object is settled before the loop; after a comma a key must follow, which refuses
    // {"a":1,}.
    if (Take('}')) return true;
    do {
      std::string key;
      // ParseString expects the cursor on the opening quote and skips nothing itself.
      SkipBlanks();
      if (!ParseString(&key) || !Take(':') || !Parse(&value->members[key], depth + 1)) return false;
    } while (Take(','));
    return Take('}');
  }

  bool ParseArray(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kArray;
    ++at_;
    if (Take(']')) return true;
    do {
      value->items.emplace_back();
      if (!Parse(&value->items.back(), depth + 1)) return false;
    } while (Take(','));
    return Take(']');
  }

  bool ParseNumber(JsonValue* value) {
    const size_t begin = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const size_t digits = at_;
    while (at_ < text_.size() && std::string("0123456789.eE+-").find(text_[at_]) != std::string::npos) ++at_;
    // A digit must come first after the optional minus, so "-", "+1" and ".5" are refused.
    if (at_ == digits || text_[digits] < '0' || text_[digits] > '9') return false;
    value->type = JsonValue::Type::kNumber;
    value->number = std::strtod(text_.substr(begin, at_ - begin).c_str(), nullptr);
    return true;
  }

  bool ParseHex4(uint32_t* unit) {
    // Checked once for all four digits, so the loop can read without looking for the end. "00e9"
    // gives 14 * 16 + 9 = 233.
    if (at_ + 4 > text_.size()) return false;
    *unit = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return false;
      *unit = *unit * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }

  bool ParseString(std::string* out) {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    ++at_;
    out->clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Raw control characters must be escaped in JSON. The cast keeps UTF-8 bytes from 0x80 up,
      // negative where char is signed, from being taken for them.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      const std::string simple = "\"\\/bfnrt";
      const std::string meant = "\"\\/\b\f\n\r\t";
      // The two strings run in parallel: 'n' is at index 5 of `simple`, and index 5 of `meant` is
      // the line feed.
      const size_t k = simple.find(escape);
      if (k != std::string::npos) {
        out->push_back(meant[k]);
        continue;
      }
      uint32_t unit = 0;
      if (escape != 'u' || !ParseHex4(&unit)) return false;
      std::u16string units(1, static_cast<char16_t>(unit));
      if (unit >= 0xD800 && unit < 0xDC00) {
        uint32_t low = 0;
        if (!TakeWord("\\u") || !ParseHex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
        units.push_back(static_cast<char16_t>(low));
      } else if (unit >= 0xDC00 && unit < 0xE000) {
        return false;
      }
      *out += platform::Utf8FromUtf16(units);
    }
    return false;
  }

  // A reference, so the text has to outlive the parser.
  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  // One shared null that lives as long as the program, so lookups can be chained through missing
  // keys; find, unlike the map's own operator[], adds nothing.
  static const JsonValue kNone;
  const auto member = members.find(key);
  return member == members.end() ? kNone : member->second;
}

bool ParseJson(const std::string& text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  JsonParser parser(text);
  if (parser.ParseWhole(value)) return true;
  *error = "no JSON at byte " + std::to_string(parser.at());
  return false;
}

}  // namespace ranvik_test
