// A small JSON reader for the tests of the --json outputs: parses a whole
// text (RFC 8259) into values that a test looks into, so that a test checks
// both that the output is JSON and what it says.
#ifndef RANVIK_TESTS_SUPPORT_JSON_VALUE_H_
#define RANVIK_TESTS_SUPPORT_JSON_VALUE_H_

#include <map>
#include <string>
#include <vector>

namespace ranvik_test {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `key` of an object; a null value when there is none.
  const JsonValue& operator[](const std::string& key) const;
};

// False, with the offset of the first byte that does not fit in *error,
// when `text` is not one JSON value with nothing but blanks around it.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_JSON_VALUE_H_
