#include "format/release_manifest.h"

#include <cassert>
#include <cstdint>

#include "format/release_names.h"

namespace ranvik {

const char kManifestFirstLine[] = "# ranvik release manifest 2";

namespace {

const char kFirstLineStem[] = "# ranvik release manifest ";
const char kFieldLine[] = "# VERSION RECORDS SIZE SHA256 RECORDS_SHA256 FULL_PATH FULL_SIZE";
constexpr size_t kFieldCount = 7;
enum Field { kVersion, kRecords, kSize, kSha256, kRecordsSha256, kFullPath, kFullSize };
const char* const kFieldNames[kFieldCount] = {"VERSION",        "RECORDS",   "SIZE",     "SHA256",
                                              "RECORDS_SHA256", "FULL_PATH", "FULL_SIZE"};
constexpr size_t kDigestLength = 64;
const char kNoFullCopy[] = "-";

// A decimal number without sign or leading zeros, at most `max`.
bool ParseDecimal(const std::string& text, uint64_t max, uint64_t* value) {
  if (text.empty() || (text[0] == '0' && text.size() > 1)) return false;
  *value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (*value > (max - digit) / 10) return false;
    *value = *value * 10 + digit;
  }
  return true;
}

bool IsDigest(const std::string& text) {
  if (text.size() != kDigestLength) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Splits a release line into its first seven fields; false when it has fewer.
bool SplitFields(const std::string& line, std::string (&fields)[kFieldCount]) {
  size_t start = 0;
  for (size_t k = 0; k < kFieldCount; ++k) {
    if (start == std::string::npos) return false;  // the line ended before field k
    const size_t space = line.find(' ', start);
    fields[k] = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
    start = space == std::string::npos ? std::string::npos : space + 1;
  }
  return true;
}

// Reads one release line; an empty text on success, else what is wrong.
std::string ParseEntry(const std::string& line, ManifestEntry* entry) {
  std::string fields[kFieldCount];
  if (!SplitFields(line, fields)) return "fewer than seven fields";
  for (size_t k = 0; k < kFieldCount; ++k) {
    if (fields[k].empty()) return std::string(kFieldNames[k]) + " is empty";
  }
  if (!VersionOfText(fields[kVersion], &entry->version)) return "VERSION is not a version's name";
  const bool hasFullCopy = fields[kFullPath] != kNoFullCopy;
  const struct {
    Field field;
    uint64_t min;
    uint64_t max;
  } numbers[] = {{kRecords, 1, UINT32_MAX}, {kSize, 1, UINT32_MAX}, {kFullSize, 1, UINT64_MAX}};
  uint64_t values[kFieldCount] = {};
  for (const auto& number : numbers) {
    if (number.field == kFullSize && !hasFullCopy) continue;
    if (!ParseDecimal(fields[number.field], number.max, &values[number.field]) ||
        values[number.field] < number.min) {
      return std::string(kFieldNames[number.field]) + " is not a decimal number of its range";
    }
  }
  entry->records = static_cast<uint32_t>(values[kRecords]);
  entry->size = static_cast<uint32_t>(values[kSize]);
  entry->sha256 = fields[kSha256];
  entry->recordsSha256 = fields[kRecordsSha256];
  entry->fullPath = hasFullCopy ? fields[kFullPath] : "";
  entry->fullSize = values[kFullSize];
  if (!IsDigest(entry->sha256)) return "SHA256 is not 64 lowercase hex digits";
  if (!IsDigest(entry->recordsSha256)) return "RECORDS_SHA256 is not 64 lowercase hex digits";
  if (hasFullCopy && entry->fullPath != FullCopyPath(entry->version)) {
    return "FULL_PATH is neither " + FullCopyPath(entry->version) + " nor " + kNoFullCopy;
  }
  if (!hasFullCopy && fields[kFullSize] != kNoFullCopy) return "FULL_SIZE is not - for a FULL_PATH of -";
  return "";
}

// Why a first line is not the manifest's: another format version is named as such.
std::string FirstLineProblem(const std::string& line) {
  if (line.rfind(kFirstLineStem, 0) == 0) {
    return "a manifest of format " + line.substr(sizeof kFirstLineStem - 1) + ", not of format 2, the one read here";
  }
  return "not \"" + std::string(kManifestFirstLine) + "\"";
}

Status LineError(size_t lineNumber, const std::string& problem) {
  return Status::Corruption("", "line " + std::to_string(lineNumber) + ": " + problem);
}

}  // namespace

std::string FullCopyPath(uint32_t version) { return "full/" + VersionText(version) + ".dat.lzma"; }

std::string EncodeManifest(const std::vector<ManifestEntry>& entries) {
  std::string text = std::string(kManifestFirstLine) + "\n" + kFieldLine + "\n";
  for (size_t k = 0; k < entries.size(); ++k) {
    const ManifestEntry& entry = entries[k];
    assert((k == 0 || entries[k - 1].version < entry.version) && "a reader takes versions in rising order");
    assert(entry.sha256.size() == kDigestLength && entry.recordsSha256.size() == kDigestLength &&
           entry.fullPath.find(' ') == std::string::npos && "every field is one word");
    const bool hasFullCopy = !entry.fullPath.empty();
    text += VersionText(entry.version) + ' ' + std::to_string(entry.records) + ' ' + std::to_string(entry.size) +
            ' ' + entry.sha256 + ' ' + entry.recordsSha256 + ' ' + (hasFullCopy ? entry.fullPath : kNoFullCopy) +
            ' ' + (hasFullCopy ? std::to_string(entry.fullSize) : kNoFullCopy) + '\n';
  }
  return text;
}

Status DecodeManifest(const std::string& text, std::vector<ManifestEntry>* entries) {
  entries->clear();
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    ++lineNumber;
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) return LineError(lineNumber, "no line end: the manifest is cut short");
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (lineNumber == 1) {
      if (line != kManifestFirstLine) return LineError(1, FirstLineProblem(line));
      continue;
    }
    if (line[0] == '#') continue;
    ManifestEntry entry;
    const std::string problem = ParseEntry(line, &entry);
    if (!problem.empty()) return LineError(lineNumber, problem);
    if (!entries->empty() && entry.version <= entries->back().version) {
      return LineError(lineNumber, "VERSION is not above the one before");
    }
    entries->push_back(entry);
  }
  if (lineNumber == 0) return LineError(1, "missing: the manifest is empty");
  return Status::OK();
}

}  // namespace ranvik
