// Arbitrary bytes as versions.ini: the list is read, split and replaced as
// Dropshelf does it. The items must be the lines of every copy of section
// "versions", and the replacement must keep every byte outside the section,
// in the file's own form (UTF-8 or UTF-16 of either byte order, by its mark).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/release_names.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "format/profile_section.h"
#include "format/split_list.h"
#include "format/version_list.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

// The file as code units after its mark: UTF-8 bytes or UTF-16 units.
struct Units {
  std::string mark;
  bool wide = false;
  bool bigEndian = false;
  std::string bytes;      // the units of a file without a UTF-16 mark
  std::u16string units;   // the units of a UTF-16 file
  std::string oddByte;    // a UTF-16 file's last byte that makes no unit
};

Units UnitsOf(const std::string& file) {
  Units text;
  if (file.rfind("\xFF\xFE", 0) == 0 || file.rfind("\xFE\xFF", 0) == 0) {
    text.mark = file.substr(0, 2);
    text.wide = true;
    text.bigEndian = file[0] == '\xFE';
    for (size_t i = 2; i + 1 < file.size(); i += 2) {
      const uint8_t first = static_cast<uint8_t>(file[i]);
      const uint8_t second = static_cast<uint8_t>(file[i + 1]);
      text.units += static_cast<char16_t>(text.bigEndian ? first << 8 | second : second << 8 | first);
    }
    if (file.size() % 2 != 0) text.oddByte = file.substr(file.size() - 1);
    return text;
  }
  text.mark = file.rfind("\xEF\xBB\xBF", 0) == 0 ? file.substr(0, 3) : "";
  text.bytes = file.substr(text.mark.size());
  return text;
}

std::string BytesOf(const Units& text, const std::u16string& units) {
  std::string bytes = text.mark;
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += text.bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes + text.oddByte;
}

std::u16string Wide(std::string_view utf8) { return platform::Utf16FromUtf8(std::string(utf8)); }
std::u16string Wide(std::u16string_view utf16) { return std::u16string(utf16); }

// One line of the file: its text, and where the next line starts.
template <typename Char>
struct Line {
  std::basic_string_view<Char> text;
  size_t next;
};

// The lines, each ended by CRLF, LF, CR or the end.
template <typename Char>
std::vector<Line<Char>> LinesOf(std::basic_string_view<Char> file) {
  std::vector<Line<Char>> lines;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = start;
    while (end < file.size() && file[end] != '\r' && file[end] != '\n') ++end;
    size_t next = end;
    if (next + 1 < file.size() && file[next] == '\r' && file[next + 1] == '\n') {
      next += 2;
    } else if (next < file.size()) {
      next += 1;
    }
    lines.push_back({file.substr(start, end - start), next});
    start = next;
  }
  return lines;
}

template <typename Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

template <typename Char>
bool IsBlank(const Line<Char>& line) {
  return Trimmed(line.text).empty();
}

// A header line "[name]", blanks allowed around the name and before "[".
template <typename Char>
bool IsHeader(const Line<Char>& line, std::basic_string_view<Char>* name) {
  const std::basic_string_view<Char> text = Trimmed(line.text);
  size_t close = 0;
  while (close < text.size() && text[close] != ']') ++close;
  if (text.empty() || text[0] != '[' || close == text.size()) return false;
  *name = Trimmed(text.substr(1, close - 1));
  return true;
}

template <typename Char>
bool NamesVersions(std::basic_string_view<Char> name) {
  const std::string_view wanted = "versions";
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if ((name[i] | 0x20) != wanted[i]) return false;  // ASCII letters only here
  }
  return true;
}

// Where one copy of section "versions" stands: its header, its non-blank
// lines, and the line after its last non-blank line.
struct Section {
  size_t header = 0;
  std::vector<size_t> items;
  size_t end = 0;  // unit offset where the kept rest of the file starts
};

template <typename Char>
std::vector<Section> FindVersions(const std::vector<Line<Char>>& lines) {
  std::vector<Section> copies;
  bool inside = false;
  std::basic_string_view<Char> name;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (IsHeader(lines[k], &name)) {
      inside = NamesVersions(name);
      if (inside) copies.push_back({k, {}, lines[k].next});
    } else if (inside && !IsBlank(lines[k])) {
      copies.back().items.push_back(k);
      copies.back().end = lines[k].next;
    }
  }
  return copies;
}

// The block that a read of the section hands over: each line and a NUL.
template <typename Char>
std::u16string ExpectedBlock(const std::vector<Line<Char>>& lines, const std::vector<Section>& copies) {
  std::u16string block;
  for (const Section& section : copies) {
    for (size_t k : section.items) block += Wide(lines[k].text) + u'\0';
  }
  return block;
}

// The units after the replacement of the section by the one line `version`:
// the first copy replaced, the later ones left out.
template <typename Char>
std::basic_string<Char> ExpectedReplacement(std::basic_string_view<Char> file, const std::vector<Line<Char>>& lines,
                                            const std::vector<Section>& copies,
                                            const std::basic_string<Char>& replacement) {
  const auto offset = [&](size_t line) { return static_cast<size_t>(lines[line].text.data() - file.data()); };
  std::basic_string<Char> replaced;
  if (copies.empty()) {
    replaced = std::basic_string<Char>(file);
    const bool openLastLine = !file.empty() && file.back() != '\n' && file.back() != '\r';
    if (openLastLine) replaced += {'\r', '\n'};
    return replaced + replacement;
  }
  replaced = std::basic_string<Char>(file.substr(0, offset(copies.front().header))) + replacement;
  for (size_t k = 1; k < copies.size(); ++k) {
    replaced += file.substr(copies[k - 1].end, offset(copies[k].header) - copies[k - 1].end);
  }
  return replaced + std::basic_string<Char>(file.substr(copies.back().end));
}

// The expected items and replaced bytes of one file, in the units of its form.
template <typename Char>
void Expect(const Units& text, const std::basic_string<Char>& units, const std::u16string& version,
            std::u16string* block, std::string* replaced) {
  const std::basic_string_view<Char> file(units);
  const std::vector<Line<Char>> lines = LinesOf(file);
  const std::vector<Section> copies = FindVersions(lines);
  *block = ExpectedBlock(lines, copies);
  const std::u16string wideReplacement = u"[versions]\r\n" + version + u"\r\n";
  if constexpr (sizeof(Char) == 1) {
    *replaced = text.mark + ExpectedReplacement(file, lines, copies, platform::Utf8FromUtf16(wideReplacement));
  } else {
    *replaced = BytesOf(text, ExpectedReplacement(file, lines, copies, wideReplacement));
  }
}

std::u16string JoinedItems(const ranvik::SplitList& list) {
  std::u16string joined;
  for (int32_t k = 0; k < list.GetCount(); ++k) joined += std::u16string(list.GetItem(k)) + u'\0';
  return joined;
}

std::string ReadBack(const std::u16string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, UINT32_MAX, &bytes).ok()) abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = platform::Utf16FromUtf8(ranvik_fuzz::WriteInput("versions.ini", data, size));
  const std::string bytes = ReadBack(path);
  const ranvik::SplitList list = ranvik::ParseVersionList(bytes);
  // A version taken from the list, so that the line values are read too.
  const int32_t value = list.GetCount() > 0 ? ranvik::LineValue(list.GetItem(0)) : 20261220;
  if (list.GetCount() > 0 && !ranvik::ListsVersion(list, static_cast<uint32_t>(value))) abort();
  const std::u16string version = ranvik::VersionName(static_cast<uint32_t>(value));

  const Units text = UnitsOf(bytes);
  std::u16string block;
  std::string expectedReplacement;
  if (text.wide) {
    Expect(text, text.units, version, &block, &expectedReplacement);
  } else {
    Expect(text, text.bytes, version, &block, &expectedReplacement);
  }
  if (JoinedItems(list) != block) abort();
  if (!ranvik::ReplaceVersionList(path, bytes, version).ok()) abort();
  const std::string replaced = ReadBack(path);
  if (replaced != expectedReplacement) abort();

  const ranvik::SplitList after = ranvik::ParseVersionList(replaced);
  if (after.GetCount() != 1 || after.GetItem(0) != version) abort();
  return 0;
}
