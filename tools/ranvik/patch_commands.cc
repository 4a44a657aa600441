// ranvik patch info, dump and payload: what a patch holds.
#include <cstdio>
#include <string>
#include <vector>

#include "database/little_endian.h"
#include "platform/charset.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/patch_file.h"

namespace ranvik_cli {
namespace {

const char* const kKindNames[] = {"insert", "delete", "modify"};

std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char part[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(part, sizeof part, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += part;
  }
  return text;
}

// A patch with its change records listed; false after reporting the error.
bool LoadChanges(const std::string& path, ranvik::Patch* patch, std::string* fileBytes,
                 std::vector<ranvik::PatchChange>* changes) {
  std::string error;
  if (!LoadPatch(path, patch, fileBytes, &error)) {
    ReportFailure(error);
    return false;
  }
  const ranvik::Status listed = ranvik::ListChanges(*patch, changes);
  if (listed.ok()) return true;
  ReportFailure(listed.message());
  return false;
}

std::string PropertiesText(const std::string& fileBytes) {
  const uint8_t* properties = reinterpret_cast<const uint8_t*>(fileBytes.data()) + ranvik::kPatchHeaderSize;
  const unsigned lc = properties[0] % 9;
  const unsigned lp = properties[0] / 9 % 5;
  const unsigned pb = properties[0] / 45;
  return Hex(properties, ranvik::kPatchPropertiesSize) + " (lc " + std::to_string(lc) + ", lp " + std::to_string(lp) +
         ", pb " + std::to_string(pb) + ", dictionary " + std::to_string(ranvik::LoadLE32(properties + 1)) + " bytes)";
}

int RunPatchInfo(const Arguments& arguments) {
  ranvik::Patch patch;
  std::string fileBytes;
  std::vector<ranvik::PatchChange> changes;
  if (!LoadChanges(arguments.positional[0], &patch, &fileBytes, &changes)) return kFailure;
  const size_t fileSize = fileBytes.size();
  size_t kinds[3] = {0, 0, 0};
  for (const ranvik::PatchChange& change : changes) ++kinds[change.record.kind];
  const ranvik::PatchHeader& h = patch.header;
  uint8_t magic[4];
  ranvik::StoreLE32(magic, h.magic);
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08X", h.headerCrc);
  const std::string text =
      "file:         " + std::to_string(fileSize) + " bytes: header " + std::to_string(ranvik::kPatchHeaderSize) +
      ", LZMA properties " + std::to_string(ranvik::kPatchPropertiesSize) + ", LZMA stream " +
      std::to_string(fileSize - ranvik::kPatchHeaderSize - ranvik::kPatchPropertiesSize) + "\n" +
      "magic:        " + Hex(magic, 4) + "\n" + "header CRC:   " + crc + " (checked)\n" +
      "older:        version " + std::to_string(h.olderVersion) + ", " + std::to_string(h.olderRecordCount) +
      " records\n" + "newer:        version " + std::to_string(h.newerVersion) + ", " +
      std::to_string(h.newerRecordCount) + " records\n" +
      "changes:      " + std::to_string(changes.size()) + ": insert " + std::to_string(kinds[ranvik::kInsert]) +
      ", delete " + std::to_string(kinds[ranvik::kDelete]) + ", modify " + std::to_string(kinds[ranvik::kModify]) +
      "\n" + "payload:      " + std::to_string(h.payloadSize) + " bytes: record area " +
      std::to_string(h.countryPoolOffset - ranvik::kPatchHeaderSize) + ", country pool " +
      std::to_string(h.areaPoolOffset - h.countryPoolOffset) + ", area pool " +
      std::to_string(h.payloadSize + ranvik::kPatchHeaderSize - h.areaPoolOffset) + "\n" + "pool offsets: country " +
      std::to_string(h.countryPoolOffset) + ", area " + std::to_string(h.areaPoolOffset) + "\n" +
      "properties:   " + PropertiesText(fileBytes) + "\n";
  return WriteStandardOutput(text) ? 0 : kFailure;
}

int RunPatchDump(const Arguments& arguments) {
  ranvik::Patch patch;
  std::string fileBytes;
  std::vector<ranvik::PatchChange> changes;
  if (!LoadChanges(arguments.positional[0], &patch, &fileBytes, &changes)) return kFailure;
  std::string text = "# change\tkind\tindex\tstart IP\tcountry\tarea\n";
  for (size_t i = 0; i < changes.size(); ++i) {
    const ranvik::ChangeRecord& record = changes[i].record;
    text += std::to_string(i + 1) + "\t" + kKindNames[record.kind] + "\t" + std::to_string(record.index);
    if (record.kind == ranvik::kInsert) text += "\t" + DottedIPv4(record.startIP);
    if (record.kind == ranvik::kModify) text += "\t-";
    if (record.kind != ranvik::kDelete) {
      std::string country;
      std::string area;
      ranvik::Status shown = platform::TerminalTextFromGbk(changes[i].country, &country);
      if (shown.ok()) shown = platform::TerminalTextFromGbk(changes[i].area, &area);
      if (!shown.ok()) return ReportFailure(shown.message());
      text += "\t" + country + "\t" + area;
    }
    text += "\n";
  }
  return WriteStandardOutput(text) ? 0 : kFailure;
}

int RunPatchPayload(const Arguments& arguments) {
  ranvik::Patch patch;
  std::string fileBytes;
  std::string error;
  if (!LoadPatch(arguments.positional[0], &patch, &fileBytes, &error) ||
      !WriteOutputFile(arguments.positional[1], patch.payload.data(), patch.payload.size(), &error)) {
    return ReportFailure(error);
  }
  return 0;
}

}  // namespace

const Command kPatchInfoCommand = {
    "patch info",
    "PATCH",
    "the header (CRC checked), the counts of each kind of change, the section sizes",
    "Decodes the whole patch, so that a damaged stream or section is reported.\n",
    {},
    1,
    1,
    RunPatchInfo,
};

const Command kPatchDumpCommand = {
    "patch dump",
    "PATCH",
    "every change record with its texts",
    "One line per change record, in the patch's order: its kind, its index in the\n"
    "older database's record numbers, the start IP of an insert, and the country\n"
    "and area texts of an insert or a modify.\n",
    {},
    1,
    1,
    RunPatchDump,
};

const Command kPatchPayloadCommand = {
    "patch payload",
    "PATCH OUT",
    "write the decoded payload (record area, country pool, area pool)",
    "The payload as the patch's LZMA stream holds it, for measuring the\n"
    "compression on its own. The output file appears whole or not at all.\n",
    {},
    2,
    2,
    RunPatchPayload,
};

}  // namespace ranvik_cli
