// A JSON text (RFC 8259) built value by value, for the --json forms of the
// subcommands: objects, arrays, strings, unsigned numbers, booleans and null,
// written compactly in the order of the calls.
//
// Strings are taken as UTF-8; a byte that is no part of valid UTF-8 is written
// as U+FFFD, so that the text stays valid JSON whatever it is given. Keys of
// an object come from Key() right before each value.
//
// A plain value; one thread at a time.
#ifndef RANVIK_TOOLS_RANVIK_JSON_H_
#define RANVIK_TOOLS_RANVIK_JSON_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ranvik_cli {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(const std::string& name);
  JsonWriter& String(const std::string& utf8);
  JsonWriter& Number(uint64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // The text so far; a whole JSON text once every container is closed.
  const std::string& text() const { return text_; }
  // Takes the text so far out, for output in parts: the writer goes on where
  // it was, and the parts in their order make the whole text.
  std::string TakeText();

 private:
  void BeforeValue();
  void Open(char bracket);  // '{' or '['
  void Close(char bracket);
  void AppendString(const std::string& utf8);

  struct Container {
    bool isObject;
    bool empty;
  };
  std::string text_;
  std::vector<Container> open_;
  bool keyPending_ = false;  // Key() was called; its value comes next
};

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_JSON_H_
