/*
 * Cuts the file's bytes into line ranges, finds the first header that matches, and then either
 * copies the section's lines out or splices new ones in by byte offset. ReadSection and
 * ReplaceSection both go through SplitLines and FindSection, so they agree on where a section
 * lies. The offsets index the very string that was split, and nothing is kept between calls.
 */
#include "publisher/profile_section.h"

#include "platform/utf.h"

namespace ranvik {
namespace {

// One line of the file: its text is [begin, end), the next line starts at next.
struct Line {
  size_t begin;
  size_t end;
  size_t next;
};

// Where a section stands: its header line and the byte range that holds the
// header and its lines (without blank lines behind the last of them).
struct SectionPlace {
  bool found;
  size_t firstLine;  // the first line after the header
  size_t endLine;    // the next header line, or the number of lines
  size_t byteBegin;
  size_t byteEnd;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<Line> SplitLines(const std::string& file) {
  std::vector<Line> lines;
  // Offsets still count from the start of the file, so ReplaceSection keeps the mark in front of a
  // section on the first line.
  size_t position = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (position < file.size()) {
    Line line{position, position, position};
    while (line.end < file.size() && file[line.end] != '\r' && file[line.end] != '\n') ++line.end;
    line.next = line.end;
    // CR and LF together are one line end: "a\r\nb" gives the lines {0, 1, 3} and {3, 4, 4}. A
    // last line without an end has next equal to end, which ReplaceSection relies on.
    if (line.next < file.size() && file[line.next] == '\r') ++line.next;
    if (line.next < file.size() && file[line.next] == '\n') ++line.next;
    lines.push_back(line);
    position = line.next;
  }
  return lines;
}

bool IsBlankLine(const std::string& file, const Line& line) {
  for (size_t i = line.begin; i < line.end; ++i) {
    if (!IsBlank(file[i])) return false;
  }
  return true;
}

// The trimmed name of a header line "[name]"; false for any other line.
bool HeaderName(const std::string& file, const Line& line, std::string* name) {
  size_t begin = line.begin;
  while (begin < line.end && IsBlank(file[begin])) ++begin;
  if (begin == line.end || file[begin] != '[') return false;
  const size_t close = file.find(']', begin);
  // The search for ']' can run on into later lines, so a bracket found there does not count. Text
  // behind the bracket is ignored: "[a] x" is the header "a".
  if (close == std::string::npos || close >= line.end) return false;
  size_t nameBegin = begin + 1;
  size_t nameEnd = close;
  while (nameBegin < nameEnd && IsBlank(file[nameBegin])) ++nameBegin;
  while (nameEnd > nameBegin && IsBlank(file[nameEnd - 1])) --nameEnd;
  name->assign(file, nameBegin, nameEnd - nameBegin);
  return true;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

SectionPlace FindSection(const std::string& file, const std::vector<Line>& lines, const std::u16string& name) {
  const std::string wanted = platform::Utf8FromUtf16(name);
  SectionPlace place{false, 0, 0, 0, 0};
  std::string header;
  size_t k = 0;
  while (k < lines.size() && !(HeaderName(file, lines[k], &header) && SameNameIgnoringCase(header, wanted))) ++k;
  // Both line numbers are still 0 here, so ReadSection's loop runs zero times for a missing
  // section.
  if (k == lines.size()) return place;
  place.found = true;
  place.byteBegin = lines[k].begin;
  place.byteEnd = lines[k].next;
  place.firstLine = k + 1;
  for (place.endLine = k + 1; place.endLine < lines.size(); ++place.endLine) {
    const Line& line = lines[place.endLine];
    if (HeaderName(file, line, &header)) break;
    // Blank lines move the end only once a line with text follows them, so those behind the last
    // such line stay outside the replaced range.
    if (!IsBlankLine(file, line)) place.byteEnd = line.next;
  }
  return place;
}

}  // namespace

int32_t ReadSection(const std::string& file, const std::u16string& name, std::u16string* block) {
  const std::vector<Line> lines = SplitLines(file);
  const SectionPlace place = FindSection(file, lines, name);
  block->clear();
  for (size_t k = place.firstLine; k < place.endLine; ++k) {
    if (IsBlankLine(file, lines[k])) continue;
    *block += platform::Utf16FromUtf8(file.substr(lines[k].begin, lines[k].end - lines[k].begin));
    *block += u'\0';
  }
  // The 1 is the final NUL. With a room of 10240, a block of 10239 characters fits exactly; one of
  // 10240 is cut to 10238, and two NULs fill the room.
  if (block->size() + 1 > static_cast<size_t>(kSectionRoom)) {
    block->resize(kSectionRoom - 2);
    *block += u'\0';
    *block += u'\0';
    return kSectionRoom - 2;
  }
  // Taken before the final NUL is added: the lines "a=1" and "b" count 6.
  const int32_t count = static_cast<int32_t>(block->size());
  *block += u'\0';
  return count;
}

std::string ReplaceSection(const std::string& file, const std::u16string& name,
                           const std::vector<std::u16string>& lines) {
  std::string section = "[" + platform::Utf8FromUtf16(name) + "]\r\n";
  for (const std::u16string& line : lines) section += platform::Utf8FromUtf16(line) + "\r\n";

  const std::vector<Line> fileLines = SplitLines(file);
  const SectionPlace place = FindSection(file, fileLines, name);
  if (place.found) return file.substr(0, place.byteBegin) + section + file.substr(place.byteEnd);
  // Without this line end the new header would join the last line and not be found again.
  const bool openLastLine = !fileLines.empty() && fileLines.back().next == fileLines.back().end;
  return file + (openLastLine ? "\r\n" : "") + section;
}

}  // namespace ranvik
