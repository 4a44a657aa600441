// Arbitrary bytes as versions.ini: the list is read, split and replaced as
// Dropshelf does it. The items must be the lines of section "versions", and
// the replacement must keep every byte outside that section.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "database/release_names.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/profile_section.h"
#include "publisher/split_list.h"
#include "publisher/version_list.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

// One line of the file: its text, and where the next line starts.
struct Line {
  std::string_view text;
  size_t next;
};

// The lines after a UTF-8 byte-order mark, each ended by CRLF, LF, CR or the end.
std::vector<Line> LinesOf(std::string_view file, size_t start) {
  std::vector<Line> lines;
  while (start < file.size()) {
    const size_t end = std::min(file.find_first_of("\r\n", start), file.size());
    size_t next = end;
    if (file.compare(next, 2, "\r\n") == 0) {
      next += 2;
    } else if (next < file.size()) {
      next += 1;
    }
    lines.push_back({file.substr(start, end - start), next});
    start = next;
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

bool IsBlank(const Line& line) { return Trimmed(line.text).empty(); }

// A header line "[name]", blanks allowed around the name and before "[".
bool IsHeader(const Line& line, std::string_view* name) {
  const std::string_view text = Trimmed(line.text);
  const size_t close = text.find(']');
  if (text.empty() || text[0] != '[' || close == std::string_view::npos) return false;
  *name = Trimmed(text.substr(1, close - 1));
  return true;
}

bool NamesVersions(std::string_view name) {
  const std::string_view wanted = "versions";
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if ((name[i] | 0x20) != wanted[i]) return false;  // ASCII letters only here
  }
  return true;
}

// Where the first section "versions" stands: its header, its non-blank lines,
// and the line after its last non-blank line.
struct Section {
  bool found = false;
  size_t header = 0;
  std::vector<size_t> items;
  size_t end = 0;  // byte offset where the kept rest of the file starts
};

Section FindVersions(const std::vector<Line>& lines) {
  Section section;
  std::string_view name;
  for (size_t k = 0; k < lines.size(); ++k) {
    const bool header = IsHeader(lines[k], &name);
    if (section.found) {
      if (header) break;
      if (IsBlank(lines[k])) continue;
      section.items.push_back(k);
      section.end = lines[k].next;
    } else if (header && NamesVersions(name)) {
      section.found = true;
      section.header = k;
      section.end = lines[k].next;
    }
  }
  return section;
}

// The block that a read of the section hands over: each line and a NUL,
// cut short as a read with a room of kSectionRoom characters cuts it.
std::u16string ExpectedBlock(const std::vector<Line>& lines, const Section& section) {
  std::u16string block;
  for (size_t k : section.items) block += platform::Utf16FromUtf8(std::string(lines[k].text)) + u'\0';
  if (block.size() + 1 > static_cast<size_t>(ranvik::kSectionRoom)) {
    block.resize(ranvik::kSectionRoom - 2);
    if (block.back() != u'\0') block += u'\0';  // the split list closes the cut line
  }
  return block;
}

std::u16string JoinedItems(const ranvik::SplitList& list) {
  std::u16string joined;
  for (int32_t k = 0; k < list.GetCount(); ++k) joined += std::u16string(list.GetItem(k)) + u'\0';
  return joined;
}

// The file after the replacement of the section by the one line `version`.
std::string ExpectedReplacement(const std::string& file, const std::vector<Line>& lines, const Section& section,
                                const std::string& version) {
  const std::string replacement = "[versions]\r\n" + version + "\r\n";
  if (!section.found) {
    const bool openLastLine = !lines.empty() && file.back() != '\n' && file.back() != '\r';
    return file + (openLastLine ? "\r\n" : "") + replacement;
  }
  const size_t headerStart = static_cast<size_t>(lines[section.header].text.data() - file.data());
  return file.substr(0, headerStart) + replacement + file.substr(section.end);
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
  const std::vector<Line> lines = LinesOf(bytes, bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  const Section section = FindVersions(lines);

  const ranvik::SplitList list = ranvik::ParseVersionList(bytes);
  if (JoinedItems(list) != ExpectedBlock(lines, section)) abort();

  // A version taken from the list, so that the line values are read too.
  const int32_t value = list.GetCount() > 0 ? ranvik::LineValue(list.GetItem(0)) : 20261220;
  if (list.GetCount() > 0 && !ranvik::ListsVersion(list, static_cast<uint32_t>(value))) abort();
  const std::u16string version = ranvik::VersionName(static_cast<uint32_t>(value));
  if (!ranvik::ReplaceVersionList(path, bytes, version).ok()) abort();
  const std::string replaced = ReadBack(path);
  if (replaced != ExpectedReplacement(bytes, lines, section, platform::Utf8FromUtf16(version))) abort();

  const ranvik::SplitList after = ranvik::ParseVersionList(replaced);
  if (after.GetCount() != 1 || after.GetItem(0) != version) abort();
  return 0;
}
