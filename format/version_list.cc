/*
 * Cuts the section "versions" out of the list file's bytes, reads its lines as numbers, and writes
 * a new list back or copies the file out. Lines become numbers through LineValue alone:
 * ListsVersion takes the number whatever its spelling, while ArchivedVersionOf also demands the
 * exact name and an archive. Nothing is kept between calls, so the caller carries the bytes from
 * the read to ReplaceVersionList.
 */
#include "format/version_list.h"

#include <climits>
#include <string>
#include <vector>

#include "format/release_names.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "format/profile_section.h"

namespace ranvik {
namespace {

const char16_t kSectionName[] = u"versions";

bool IsWideSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

SplitList ParseVersionList(const std::string& listFileBytes) {
  std::u16string block;
  const int32_t length = ReadSection(listFileBytes, kSectionName, &block);
  // Each line in the block ends with a NUL, so the length must be passed: -1 would stop at the
  // first line's end.
  return SplitList(block.c_str(), u'\0', length);
}

int32_t LineValue(const char16_t* line) {
  while (IsWideSpace(*line)) ++line;
  const bool negative = *line == u'-';
  if (*line == u'-' || *line == u'+') ++line;
  int64_t magnitude = 0;
  for (; *line >= u'0' && *line <= u'9'; ++line) {
    magnitude = magnitude * 10 + (*line - u'0');
    // Held at 2147483648 after each digit, so a long run of digits cannot overflow; that is one
    // above INT32_MAX, so that -2147483648 keeps its value.
    if (magnitude > static_cast<int64_t>(INT32_MAX) + 1) magnitude = static_cast<int64_t>(INT32_MAX) + 1;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

bool ListsVersion(const SplitList& list, uint32_t version) {
  for (int32_t k = 0; k < list.GetCount(); ++k) {
    if (static_cast<uint32_t>(LineValue(list.GetItem(k))) == version) return true;
  }
  return false;
}

Status ArchivedVersionOf(const char16_t* line, const std::u16string& datFolder, uint32_t* version) {
  *version = static_cast<uint32_t>(LineValue(line));
  const std::string quoted = "\"" + platform::Utf8FromUtf16(line) + "\"";
  // Writing the number back catches what LineValue forgives: "007" reads as 7 but is not its name,
  // and "3000000000" reads as 2147483647.
  if (VersionName(*version) != line) return Status::InvalidArgument(quoted, "not the decimal text of a version");
  const Status found = platform::FindPlainFileInside(datFolder, datFolder + platform::kPathSeparator + ArchiveName(*version));
  return found.Within(quoted);
}

Status ReplaceVersionList(const std::u16string& listFile, const std::string& earlierBytes,
                          const std::u16string& versionText) {
  const std::string bytes = ReplaceSection(earlierBytes, kSectionName, {versionText});
  if (bytes.size() > kListFileLimit) {
    return Status::TooLarge(platform::Utf8FromUtf16(listFile),
                            "the new list would take " + std::to_string(bytes.size()) + " bytes, more than the " +
                                std::to_string(kListFileLimit) + " bytes that a version list may hold");
  }
  return platform::WriteFileAtomically(listFile, {platform::ByteSpan{bytes.data(), bytes.size()}});
}

Status PublishVersionList(const std::u16string& listFile, const std::u16string& webFolder,
                          const std::u16string& publishedList) {
  return platform::CopyFileInside(listFile, webFolder, publishedList);
}

}  // namespace ranvik
