/*
 * Turns the record of a running release into lines of text and back. LinesOf takes the list apart
 * for the record, and EncodeReleaseJournal writes header, version, archive and then the list.
 * DecodeReleaseJournal expects that same order and the same keys, and ListedLines rebuilds the
 * list from what it read. A key or an order changed on one side alone makes the decoder refuse
 * what the encoder writes.
 */
#include "publisher/release_journal.h"

#include <cassert>
#include <climits>

#include "format/release_names.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

const char kHeader[] = "ranvik release journal";
const char kVersionKey[] = "version ";
const char kArchiveKey[] = "archive ";
const char kListedKey[] = "listed ";

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// A version as VersionName prints it: an optional '-' and 1 to 10 digits
// within the signed 32-bit range.
bool ParseVersion(const std::string& text, uint32_t* version) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = text.substr(negative ? 1 : 0);
  // Ten digits make at most 9999999999, so std::stoll below cannot overflow; the 32-bit range is
  // checked afterwards.
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int64_t magnitude = std::stoll(digits);
  const int64_t value = negative ? -magnitude : magnitude;
  // The check comes before the narrowing, which wraps negatives: "-5" is stored as 4294967291.
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *version = static_cast<uint32_t>(static_cast<int32_t>(value));
  return true;
}

// "<size> <digest>": a decimal size as the encoder writes it and 64 lowercase hex digits.
bool ParseArchive(const std::string& text, uint64_t* size, std::string* sha256) {
  const size_t space = text.find(' ');
  // Nineteen digits always fit in 64 unsigned bits and twenty may not, so std::stoull below cannot
  // overflow.
  if (space == std::string::npos || space == 0 || space > 19) return false;
  const std::string digits = text.substr(0, space);
  const std::string digest = text.substr(space + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos || (digits[0] == '0' && digits.size() > 1) ||
      digest.size() != 64 || digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return false;
  }
  *size = std::stoull(digits);
  *sha256 = digest;
  return true;
}

}  // namespace

std::vector<std::u16string> LinesOf(const SplitList& list) {
  std::vector<std::u16string> lines;
  for (int32_t k = 0; k < list.GetCount(); ++k) lines.emplace_back(list.GetItem(k));
  return lines;
}

SplitList ListedLines(const ReleaseJournal& journal) {
  std::u16string block;
  // Each item gets its own closing NUL, the separator passed below: "a" and "bc" make five code
  // units.
  for (const std::u16string& line : journal.listed) block += line + u'\0';
  return SplitList(block.c_str(), u'\0', static_cast<int32_t>(block.size()));
}

std::string EncodeReleaseJournal(const ReleaseJournal& journal) {
  std::string text =
      std::string(kHeader) + "\n" + kVersionKey + platform::Utf8FromUtf16(VersionName(journal.version)) + "\n" +
      kArchiveKey + std::to_string(journal.archiveSize) + " " + journal.archiveSha256 + "\n";
  for (const std::u16string& line : journal.listed) {
    assert(line.find(u'\n') == std::u16string::npos && "a list line ends at its line end, so it holds none");
    text += kListedKey + platform::Utf8FromUtf16(line) + "\n";
  }
  return text;
}

// Fills `journal` as it goes, so after Corruption it may hold a new version beside old lines; use
// it only on OK.
Status DecodeReleaseJournal(const std::string& bytes, ReleaseJournal* journal) {
  const Status damaged = Status::Corruption("", "not a release journal as this program writes it");
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < bytes.size()) {
    const size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) return damaged;  // cut short
    lines.push_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  // The count is tested first because lines[1] and lines[2] are read next. sizeof counts the key's
  // closing NUL: "version " has size 9, so the value starts at index 8.
  if (lines.size() < 3 || lines[0] != kHeader || !StartsWith(lines[1], kVersionKey) ||
      !ParseVersion(lines[1].substr(sizeof kVersionKey - 1), &journal->version) ||
      !StartsWith(lines[2], kArchiveKey) ||
      !ParseArchive(lines[2].substr(sizeof kArchiveKey - 1), &journal->archiveSize, &journal->archiveSha256)) {
    return damaged;
  }
  journal->listed.clear();
  for (size_t k = 3; k < lines.size(); ++k) {
    if (!StartsWith(lines[k], kListedKey)) return damaged;
    journal->listed.push_back(platform::Utf16FromUtf8(lines[k].substr(sizeof kListedKey - 1)));
  }
  return Status::OK();
}

}  // namespace ranvik
