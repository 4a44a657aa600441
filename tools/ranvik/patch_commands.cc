// ranvik patch info, dump and payload: what a patch holds.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "database/little_endian.h"
#include "platform/status.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/json.h"
#include "tools/ranvik/listing_output.h"
#include "tools/ranvik/patch_file.h"
#include "tools/ranvik/record_forms.h"
#include "tools/ranvik/standard_streams.h"
#include "tools/ranvik/terminal_text.h"

namespace ranvik_cli {
namespace {

using ranvik::Status;

// The order must follow the numeric values of ranvik::ChangeKind, since the listings index this
// array with record.kind. The names are also keys in the JSON of `patch info`, so a changed word
// changes both the listing and that object.
const char* const kKindNames[] = {"insert", "delete", "modify"};

// Two uppercase digits per byte, with a space before each byte but the first: the bytes 93 and 0
// become "5D 00". A count of zero gives an empty string.
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  // Exactly the longest piece: a space, two digits and the terminating NUL.
  char part[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(part, sizeof part, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += part;
  }
  return text;
}

// A patch with its change records listed.
ranvik::Status LoadChanges(const std::string& path, ranvik::Patch* patch, std::string* fileBytes,
                           std::vector<ranvik::PatchChange>* changes) {
  // LoadPatch has already put the input's name into its failure, so that one is passed on as it
  // is; only the failure of ListChanges still needs the name.
  RANVIK_RETURN_IF_ERROR(LoadPatch(path, patch, fileBytes));
  return ranvik::ListChanges(*patch, changes).Within(InputName(path) + ": no valid patch");
}

// What `patch info` shows, in numbers, for its text and JSON forms.
struct PatchFacts {
  ranvik::PatchHeader header;
  size_t fileSize;
  // The compressed bytes, which are what remains of the file after the header and the LZMA
  // properties.
  size_t streamSize;
  size_t changeCount;
  size_t kinds[3];  // by ranvik::ChangeKind
  // This size and the two pool sizes measure the decoded payload, not the file, and add up to
  // header.payloadSize.
  size_t recordAreaSize;
  size_t countryPoolSize;
  size_t areaPoolSize;
  std::string magic;       // the header's first four bytes, in hex
  std::string properties;  // the LZMA property bytes, in hex
  // Three small numbers that LZMA packs into the first property byte; FactsOf unpacks them.
  unsigned lc, lp, pb;
  uint32_t dictionarySize;
};

// The three arguments must come from one successful LoadChanges. The sizes are unsigned
// differences taken without a check here, so offsets out of order or a file shorter than its
// header would wrap to huge numbers.
PatchFacts FactsOf(const ranvik::Patch& patch, const std::string& fileBytes,
                   const std::vector<ranvik::PatchChange>& changes) {
  // The braces zero the kind counters, which the loop below only increments.
  PatchFacts facts{};
  const ranvik::PatchHeader& h = patch.header;
  facts.header = h;
  facts.fileSize = fileBytes.size();
  facts.streamSize = fileBytes.size() - ranvik::kPatchHeaderSize - ranvik::kPatchPropertiesSize;
  facts.changeCount = changes.size();
  // The kind is used directly as an index, so it must be below 3, the size of the array.
  for (const ranvik::PatchChange& change : changes) ++facts.kinds[change.record.kind];
  // The pool offsets count from the start of the header, as if the decoded payload followed it
  // directly, hence the header size in the first and last difference. Were the header 40 bytes, a
  // payload of 1000 with offsets 640 and 840 would give 600 for the records, 200 for the countries
  // and 1000 + 40 - 840 = 200 for the areas.
  facts.recordAreaSize = h.countryPoolOffset - ranvik::kPatchHeaderSize;
  facts.countryPoolSize = h.areaPoolOffset - h.countryPoolOffset;
  facts.areaPoolSize = h.payloadSize + ranvik::kPatchHeaderSize - h.areaPoolOffset;
  uint8_t magic[4];
  // The header holds the magic as a number. Storing it low byte first gives the bytes in the order
  // in which they stand in the file.
  ranvik::StoreLE32(magic, h.magic);
  facts.magic = Hex(magic, 4);
  // The property bytes stand uncompressed between the header and the stream, so they are read from
  // the file's bytes and not from the decoded patch.
  const uint8_t* properties = reinterpret_cast<const uint8_t*>(fileBytes.data()) + ranvik::kPatchHeaderSize;
  facts.properties = Hex(properties, ranvik::kPatchPropertiesSize);
  // The byte is (pb * 5 + lp) * 9 + lc. For 0x5D, which is 93: 93 % 9 = 3 is lc, 93 / 9 = 10 and
  // 10 % 5 = 0 is lp, 93 / 45 = 2 is pb.
  facts.lc = properties[0] % 9;
  facts.lp = properties[0] / 9 % 5;
  facts.pb = properties[0] / 45;
  // The four bytes after the packed one, low byte first: 00 00 01 00 is a dictionary of 65536
  // bytes.
  facts.dictionarySize = ranvik::LoadLE32(properties + 1);
  return facts;
}

// Each label is padded to 14 characters, the width of "pool offsets: ", so that the values line
// up. A longer label would mean padding all the others again.
std::string FactsText(const PatchFacts& f) {
  const ranvik::PatchHeader& h = f.header;
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08X", h.headerCrc);
  // Widens size_t, uint32_t and unsigned to one type, so that a single lambda prints every number
  // below.
  const auto n = [](uint64_t value) { return std::to_string(value); };
  // "(checked)" is a fixed word, not a result looked up here: it holds because RunPatchInfo gets
  // this far only after LoadPatch accepted the header.
  return "file:         " + n(f.fileSize) + " bytes: header " + n(ranvik::kPatchHeaderSize) + ", LZMA properties " +
         n(ranvik::kPatchPropertiesSize) + ", LZMA stream " + n(f.streamSize) + "\n" + "magic:        " + f.magic +
         "\n" + "header CRC:   " + crc + " (checked)\n" + "older:        version " + n(h.olderVersion) + ", " +
         n(h.olderRecordCount) + " records\n" + "newer:        version " + n(h.newerVersion) + ", " +
         n(h.newerRecordCount) + " records\n" + "changes:      " + n(f.changeCount) + ": insert " +
         n(f.kinds[ranvik::kInsert]) + ", delete " + n(f.kinds[ranvik::kDelete]) + ", modify " +
         n(f.kinds[ranvik::kModify]) + "\n" + "payload:      " + n(h.payloadSize) + " bytes: record area " +
         n(f.recordAreaSize) + ", country pool " + n(f.countryPoolSize) + ", area pool " + n(f.areaPoolSize) + "\n" +
         "pool offsets: country " + n(h.countryPoolOffset) + ", area " + n(h.areaPoolOffset) + "\n" +
         "properties:   " + f.properties + " (lc " + n(f.lc) + ", lp " + n(f.lp) + ", pb " + n(f.pb) + ", dictionary " +
         n(f.dictionarySize) + " bytes)\n";
}

// {"version", "records"} of one end of the patch.
void AppendRelease(const char* key, uint32_t version, uint32_t recordCount, JsonWriter* json) {
  // Opens and closes its own object, so the caller's object must be open before the call and is
  // still open after it.
  json->Key(key).BeginObject().Key("version").Number(version).Key("records").Number(recordCount).EndObject();
}

// Named numbers into the object that `json` has open.
void AppendNumbers(std::initializer_list<std::pair<const char*, uint64_t>> numbers, JsonWriter* json) {
  // The fields come out in the order of the list, which is therefore the order that readers of the
  // JSON see.
  for (const auto& number : numbers) json->Key(number.first).Number(number.second);
}

std::string FactsJson(const PatchFacts& f) {
  const ranvik::PatchHeader& h = f.header;
  JsonWriter json;
  json.BeginObject();
  AppendNumbers({{"file_bytes", f.fileSize},
                 {"header_bytes", ranvik::kPatchHeaderSize},
                 {"properties_bytes", ranvik::kPatchPropertiesSize},
                 {"stream_bytes", f.streamSize}},
                &json);
  // The CRC is a plain JSON number here, while the text form shows it as eight hex digits.
  json.Key("magic").String(f.magic).Key("header_crc").Number(h.headerCrc);
  AppendRelease("older", h.olderVersion, h.olderRecordCount, &json);
  AppendRelease("newer", h.newerVersion, h.newerRecordCount, &json);
  json.Key("changes").BeginObject();
  AppendNumbers({{"total", f.changeCount},
                 {kKindNames[ranvik::kInsert], f.kinds[ranvik::kInsert]},
                 {kKindNames[ranvik::kDelete], f.kinds[ranvik::kDelete]},
                 {kKindNames[ranvik::kModify], f.kinds[ranvik::kModify]}},
                &json);
  json.EndObject().Key("payload").BeginObject();
  AppendNumbers({{"bytes", h.payloadSize},
                 {"record_area", f.recordAreaSize},
                 {"country_pool", f.countryPoolSize},
                 {"area_pool", f.areaPoolSize}},
                &json);
  // These are the header's own values, counted from the start of the header; the sizes in
  // "payload" are the differences between them.
  json.EndObject().Key("pool_offsets").BeginObject();
  AppendNumbers({{"country", h.countryPoolOffset}, {"area", h.areaPoolOffset}}, &json);
  json.EndObject().Key("properties").BeginObject().Key("bytes").String(f.properties);
  AppendNumbers({{"lc", f.lc}, {"lp", f.lp}, {"pb", f.pb}, {"dictionary", f.dictionarySize}}, &json);
  json.EndObject().EndObject();
  return json.text() + "\n";
}

// Lists the changes although it prints only their counts, so a patch whose stream decodes but
// whose change records are bad fails here too.
int RunPatchInfo(const Arguments& arguments) {
  ranvik::Patch patch;
  std::string fileBytes;
  std::vector<ranvik::PatchChange> changes;
  const ranvik::Status loaded = LoadChanges(arguments.positional[0], &patch, &fileBytes, &changes);
  if (!loaded.ok()) return ReportFailure(loaded.message());
  const PatchFacts facts = FactsOf(patch, fileBytes, changes);
  return WriteStandardOutput(arguments.Flag("--json") ? FactsJson(facts) : FactsText(facts)) ? 0 : kFailure;
}

// An insert fills all six columns. A modify has "-" for its start IP, which keeps its texts in the
// same columns, as in "3, modify, 17, -, country, area" with tabs between. A delete ends after its
// index.
void WriteChangesText(const std::vector<ranvik::PatchChange>& changes, ListingOutput* out) {
  // A false Write ends the listing quietly; RunPatchDump learns of the loss from Finish.
  if (!out->Write("# change\tkind\tindex\tstart IP\tcountry\tarea\n")) return;
  for (size_t i = 0; i < changes.size(); ++i) {
    const ranvik::ChangeRecord& record = changes[i].record;
    std::string line = std::to_string(i + 1) + "\t" + kKindNames[record.kind] + "\t" + std::to_string(record.index);
    if (record.kind == ranvik::kInsert) line += "\t" + DottedIPv4(record.startIP);
    if (record.kind == ranvik::kModify) line += "\t-";
    if (record.kind != ranvik::kDelete)
      line += "\t" + ShownText(changes[i].country) + "\t" + ShownText(changes[i].area);
    if (!out->Write(line + "\n")) return;
  }
}

// Counts from 1 like the first column of the text listing, so the "change 5" of a JSON failure is
// found there on the line numbered 5.
std::string ChangeName(size_t i) { return "change " + std::to_string(i + 1); }

// The JSON form checks every text before it writes a change.
Status CheckUtf8Texts(const std::vector<ranvik::PatchChange>& changes) {
  Utf8TextCheck check;
  for (size_t i = 0; i < changes.size(); ++i) {
    RANVIK_RETURN_IF_ERROR(check.Check(changes[i].country, changes[i].area).Within(ChangeName(i)));
  }
  return Status::OK();
}

// {"changes": [{"kind", "index", the "start" of an insert, the "country" and
// "area" of an insert or a modify}]}.
Status WriteChangesJson(const std::vector<ranvik::PatchChange>& changes, ListingOutput* out) {
  // One writer serves the whole listing. TakeText hands over what has gathered since the last call
  // while the array stays open, so the text of the listing is passed on change by change.
  JsonWriter json;
  json.BeginObject().Key("changes").BeginArray();
  for (size_t i = 0; i < changes.size(); ++i) {
    const ranvik::ChangeRecord& record = changes[i].record;
    json.BeginObject().Key("kind").String(kKindNames[record.kind]).Key("index").Number(record.index);
    if (record.kind == ranvik::kInsert) json.Key("start").String(DottedIPv4(record.startIP));
    if (record.kind != ranvik::kDelete) {
      // CheckUtf8Texts has put the same texts through the same conversion, so after its success no
      // failure is expected here in the middle of the output.
      RANVIK_RETURN_IF_ERROR(AppendLocationFields(changes[i].country, changes[i].area, &json).Within(ChangeName(i)));
    }
    json.EndObject();
    // The returned status speaks of the texts alone. Output that stopped is no failure of theirs,
    // and Finish reports it to the caller.
    if (!out->Write(json.TakeText())) return Status::OK();
  }
  json.EndArray().EndObject();
  out->Write(json.TakeText() + "\n");
  return Status::OK();
}

// The changes refer to their texts by plain pointers, so `patch`, from which they were listed, is
// kept alive here until the output is finished.
int RunPatchDump(const Arguments& arguments) {
  const std::string& path = arguments.positional[0];
  ranvik::Patch patch;
  std::string fileBytes;
  std::vector<ranvik::PatchChange> changes;
  const ranvik::Status loaded = LoadChanges(path, &patch, &fileBytes, &changes);
  if (!loaded.ok()) return ReportFailure(loaded.message());
  ListingOutput out;
  if (!arguments.Flag("--json")) {
    WriteChangesText(changes, &out);
  } else {
    Status listed = CheckUtf8Texts(changes);
    if (listed.ok()) listed = WriteChangesJson(changes, &out);
    // The failure names the change already; this adds the input's name around it. The return comes
    // before Finish, so the exit status is that of ReportFailure.
    if (!listed.ok()) return ReportFailure(listed.Within(InputName(path)).message());
  }
  return out.Finish() ? 0 : kFailure;
}

// Uses LoadPatch and not LoadChanges: the payload is written as decoded, without its change
// records being listed first.
int RunPatchPayload(const Arguments& arguments) {
  ranvik::Patch patch;
  std::string fileBytes;
  const std::string& outPath = arguments.positional[1];
  ranvik::Status done = LoadPatch(arguments.positional[0], &patch, &fileBytes);
  // Writes only after the patch has decoded, so a bad patch never gets as far as the output path.
  // `arguments` goes along because --force is not looked up in this function.
  if (done.ok()) done = WriteOutputFile(arguments, outPath, patch.payload.data(), patch.payload.size());
  if (!done.ok()) return ReportFailure(done.message());
  return 0;
}

}  // namespace

const Command kPatchInfoCommand = {
    "patch info",
    "PATCH [--json]",
    "the header (CRC checked), the counts of each kind of change, the section sizes",
    "Decodes the whole patch, so that a damaged stream or section is reported.\n"
    "--json prints the same numbers as one JSON object.\n",
    {},
    {"--json"},
    1,
    1,
    1,
    RunPatchInfo,
};

const Command kPatchDumpCommand = {
    "patch dump",
    "PATCH [--json]",
    "every change record with its texts",
    "One line per change record, in the patch's order: its kind, its index in the\n"
    "older database's record numbers, the start IP of an insert, and the country\n"
    "and area texts of an insert or a modify. --json prints one JSON object whose\n"
    "\"changes\" list them so, texts in UTF-8.\n",
    {},
    {"--json"},
    1,
    1,
    1,
    RunPatchDump,
};

const Command kPatchPayloadCommand = {
    "patch payload",
    "PATCH OUT [-f]",
    "write the decoded payload (record area, country pool, area pool)",
    "The payload as the patch's LZMA stream holds it, for measuring the\n"
    "compression on its own. The output file appears whole or not at all, and\n"
    "replaces an existing one only with -f (--force).\n",
    {},
    {"--force"},
    2,
    2,
    1,
    RunPatchPayload,
};

}  // namespace ranvik_cli
