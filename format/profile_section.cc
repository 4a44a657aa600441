#include "format/profile_section.h"

#include <cassert>
#include <cstdint>

#include "platform/utf.h"

namespace ranvik {
namespace {

// The forms of a profile file, by the byte-order mark that it starts with.
enum class Form { kUnmarked, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

const struct {
  Form form;
  const char* mark;
  size_t markSize;
} kMarks[] = {{Form::kUtf8, "\xEF\xBB\xBF", 3}, {Form::kUtf16LittleEndian, "\xFF\xFE", 2},
              {Form::kUtf16BigEndian, "\xFE\xFF", 2}};

// The file's form and the bytes of its mark.
Form FormOf(const std::string& file, size_t* markSize) {
  for (const auto& marked : kMarks) {
    if (file.compare(0, marked.markSize, marked.mark, marked.markSize) == 0) {
      *markSize = marked.markSize;
      return marked.form;
    }
  }
  *markSize = 0;
  return Form::kUnmarked;
}

bool IsUtf16(Form form) { return form == Form::kUtf16LittleEndian || form == Form::kUtf16BigEndian; }

// The code units of a UTF-16 file from `begin`; an odd last byte is left out.
std::u16string DecodeUtf16(const std::string& file, size_t begin, Form form) {
  const int high = form == Form::kUtf16BigEndian ? 0 : 1;  // which byte of a pair is the high one
  std::u16string units;
  for (size_t i = begin; i + 1 < file.size(); i += 2) {
    const auto byte = [&](int k) { return static_cast<uint8_t>(file[i + k]); };
    units.push_back(static_cast<char16_t>(byte(high) << 8 | byte(1 - high)));
  }
  return units;
}

std::string EncodeUtf16(const std::u16string& units, Form form) {
  std::string bytes;
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += form == Form::kUtf16BigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The text of a line, in the UTF-16 of our code, from the file's own units:
// UTF-8 bytes or UTF-16 units.
std::u16string Wide(const std::string& utf8) { return platform::Utf16FromUtf8(utf8); }
const std::u16string& Wide(const std::u16string& utf16) { return utf16; }

// Our UTF-16 text in the file's own units.
void Encode(const std::u16string& text, std::string* utf8) { *utf8 = platform::Utf8FromUtf16(text); }
void Encode(const std::u16string& text, std::u16string* utf16) { *utf16 = text; }

// One line of the file: its text is [begin, end), the next line starts at next.
struct Line {
  size_t begin;
  size_t end;
  size_t next;
};

// Where one copy of a section stands: the lines after its header up to the
// next header, and the range of units that holds the header and its lines
// (without blank lines behind the last of them).
struct SectionPlace {
  size_t firstLine;
  size_t endLine;
  size_t unitBegin;
  size_t unitEnd;
};

// The line logic reads only ASCII characters, which have the same values as
// UTF-8 bytes and as UTF-16 units, so it is written once for both: `Text` is
// std::string or std::u16string.
template <typename Text>
bool IsBlank(typename Text::value_type c) {
  return c == ' ' || c == '\t';
}

template <typename Text>
std::vector<Line> SplitLines(const Text& file) {
  std::vector<Line> lines;
  size_t position = 0;
  while (position < file.size()) {
    Line line{position, position, position};
    while (line.end < file.size() && file[line.end] != '\r' && file[line.end] != '\n') ++line.end;
    line.next = line.end;
    if (line.next < file.size() && file[line.next] == '\r') ++line.next;
    if (line.next < file.size() && file[line.next] == '\n') ++line.next;
    lines.push_back(line);
    position = line.next;
  }
  return lines;
}

template <typename Text>
bool IsBlankLine(const Text& file, const Line& line) {
  for (size_t i = line.begin; i < line.end; ++i) {
    if (!IsBlank<Text>(file[i])) return false;
  }
  return true;
}

// The trimmed name of a header line "[name]"; false for any other line.
template <typename Text>
bool HeaderName(const Text& file, const Line& line, std::u16string* name) {
  size_t begin = line.begin;
  while (begin < line.end && IsBlank<Text>(file[begin])) ++begin;
  if (begin == line.end || file[begin] != '[') return false;
  size_t close = begin;
  while (close < line.end && file[close] != ']') ++close;
  if (close == line.end) return false;
  size_t nameBegin = begin + 1;
  size_t nameEnd = close;
  while (nameBegin < nameEnd && IsBlank<Text>(file[nameBegin])) ++nameBegin;
  while (nameEnd > nameBegin && IsBlank<Text>(file[nameEnd - 1])) --nameEnd;
  *name = Wide(file.substr(nameBegin, nameEnd - nameBegin));
  return true;
}

bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Every copy of section `name`, in file order.
template <typename Text>
std::vector<SectionPlace> FindSection(const Text& file, const std::vector<Line>& lines, const std::u16string& name) {
  std::vector<SectionPlace> places;
  std::u16string header;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!HeaderName(file, lines[k], &header) || !SameNameIgnoringCase(header, name)) continue;
    SectionPlace place{k + 1, k + 1, lines[k].begin, lines[k].next};
    for (; place.endLine < lines.size(); ++place.endLine) {
      const Line& line = lines[place.endLine];
      if (HeaderName(file, line, &header)) break;
      if (!IsBlankLine(file, line)) place.unitEnd = line.next;
    }
    places.push_back(place);
    k = place.endLine - 1;
  }
  return places;
}

template <typename Text>
void ReadLines(const Text& file, const std::u16string& name, std::u16string* block) {
  const std::vector<Line> lines = SplitLines(file);
  for (const SectionPlace& place : FindSection(file, lines, name)) {
    for (size_t k = place.firstLine; k < place.endLine; ++k) {
      if (IsBlankLine(file, lines[k])) continue;
      *block += Wide(file.substr(lines[k].begin, lines[k].end - lines[k].begin));
      *block += u'\0';
    }
  }
}

template <typename Text>
Text ReplaceLines(const Text& file, const std::u16string& name, const std::vector<std::u16string>& lines) {
  std::u16string wideSection = u"[" + name + u"]\r\n";
  for (const std::u16string& line : lines) wideSection += line + u"\r\n";
  Text section;
  Encode(wideSection, &section);

  const std::vector<Line> fileLines = SplitLines(file);
  const std::vector<SectionPlace> places = FindSection(file, fileLines, name);
  if (places.empty()) {
    const bool openLastLine = !fileLines.empty() && fileLines.back().next == fileLines.back().end;
    Text lineEnd;
    Encode(openLastLine ? u"\r\n" : u"", &lineEnd);
    return file + lineEnd + section;
  }
  // The first copy becomes the new section; what lies between the copies stays.
  Text replaced = file.substr(0, places.front().unitBegin) + section;
  for (size_t k = 1; k < places.size(); ++k) {
    replaced += file.substr(places[k - 1].unitEnd, places[k].unitBegin - places[k - 1].unitEnd);
  }
  return replaced + file.substr(places.back().unitEnd);
}

}  // namespace

int32_t ReadSection(const std::string& file, const std::u16string& name, std::u16string* block) {
  assert(file.size() < (1u << 31) && "a block of such a file would not be counted in 32 bits");
  size_t markSize = 0;
  const Form form = FormOf(file, &markSize);
  block->clear();
  if (IsUtf16(form)) {
    ReadLines(DecodeUtf16(file, markSize, form), name, block);
  } else {
    ReadLines(file.substr(markSize), name, block);
  }
  const int32_t count = static_cast<int32_t>(block->size());
  *block += u'\0';
  return count;
}

std::string ReplaceSection(const std::string& file, const std::u16string& name,
                           const std::vector<std::u16string>& lines) {
  size_t markSize = 0;
  const Form form = FormOf(file, &markSize);
  const std::string mark = file.substr(0, markSize);
  if (!IsUtf16(form)) return mark + ReplaceLines(file.substr(markSize), name, lines);
  const std::string oddByte = file.substr(markSize + (file.size() - markSize) / 2 * 2);
  return mark + EncodeUtf16(ReplaceLines(DecodeUtf16(file, markSize, form), name, lines), form) + oddByte;
}

}  // namespace ranvik
