// The worked examples of docs/protocol.md against what the real programs
// make of them: the two example releases built by `ranvik build`, dropped
// onto Dropshelf (with Difforge) and read back with `ranvik patch`, and a
// small record list for the records digest.
//
// The document marks what it states with comments that this test reads:
//   <!-- checked: NAME ... -->    before a fenced block: the block is exactly
//                                 the figure NAME; before a paragraph or a
//                                 table: every figure named stands in it
//   <!-- checked output: NAME --> before a fenced program: run, it prints NAME
// Every figure computed here must be marked somewhere, every 64-digit
// digest in the document must be one computed here, and every hex dump in it
// must be checked, so that no figure of the document can go stale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/local_database.h"
#include "format/records_digest.h"
#include "platform/digest.h"
#include "tests/support/database_files.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

using Figures = std::map<std::string, std::string>;

const std::string kExamples = RANVIK_EXAMPLES_DIR;
const std::string kDocument = kExamples + "/../docs/protocol.md";

// The records digest's example before `ranvik build` adds the version record.
const char kDigestExampleCsv[] =
    "0.0.0.0,0.255.255.255,IANA,\n"
    "1.0.0.0,255.255.254.255,中国,电信\n";

std::string Printed(const char* format, unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// `count` bytes from `from` as `xxd -s FROM -l COUNT` shows them.
std::string HexDump(const std::string& bytes, size_t from, size_t count) {
  std::string dump;
  for (size_t line = from; line < from + count; line += 16) {
    std::string hex;
    std::string shown;
    for (size_t k = 0; k < 16; ++k) {
      const bool present = line + k < from + count;
      const unsigned char byte = present ? static_cast<unsigned char>(bytes.at(line + k)) : 0;
      hex += present ? Printed("%02x", byte) : "  ";
      if (k % 2 == 1 && k < 15) hex += ' ';
      if (present) shown += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    dump += Printed("%08lx: ", line) + hex + "  " + shown + "\n";
  }
  return dump;
}

uint32_t GetLE24(const std::string& bytes, size_t offset) { return GetLE32(bytes, offset) & 0xFFFFFF; }

// The serialization that the records digest hashes, written out as the
// document defines it, apart from the library's own implementation.
std::string RecordsSerialization(const std::vector<ranvik::LocateResult>& records) {
  std::string bytes;
  for (const ranvik::LocateResult& record : records) {
    for (const uint32_t ip : {record.startIP, record.endIP}) {
      for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(ip >> shift);
    }
    bytes += std::string(record.country) + '\0' + record.area + '\0';
  }
  return bytes;
}

// A program's output with its lines ended by LF, as on every platform but Windows.
std::string WithLfLines(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string Sha256Of(const std::string& bytes) {
  std::string digest;
  EXPECT_TRUE(platform::Sha256OfBytes(bytes, &digest).ok());
  return digest;
}

// The releases as the publisher serves them and the patch between them.
void AddReleaseFigures(Figures* figures) {
  TempFolder work;
  ProgramFolder programs;
  const struct {
    const char* name;
    const char* csv;
    const char* date;
  } releases[] = {{"older", "release-2026-11.csv", "2026-11-20"}, {"newer", "release-2026-12.csv", "2026-12-20"}};
  for (const auto& release : releases) {
    const std::string database = work.Child(std::string(release.name) + ".dat");
    RanvikOk({"build", kExamples + "/" + release.csv, database, "--date", release.date});
    EXPECT_EQ(programs.Drop({database}).standardOutput, kSuccessNotice);
  }
  const std::string patchPath = programs.Child("web/20261220/20261120-20261220.dif");
  ASSERT_TRUE(WaitForFile(patchPath, kGeneratorPatience));
  // --wait ends once the generator has given its pair's lock back.
  EXPECT_EQ(Ranvik({"web", "check", programs.path(), "--wait"}).exitStatus, 0);

  // The time of the write is the moment's: the document shows the time of
  // its own example.
  const std::string manifest = std::regex_replace(ReadFile(programs.Child("web/manifest.txt")),
                                                  std::regex("# WRITTEN [0-9TZ:-]+"), "# WRITTEN 2026-12-20T09:30:00Z");
  (*figures)["manifest"] = manifest;
  std::istringstream lines(manifest);
  std::string line;
  for (const char* name : {"older", "newer"}) {
    do {
      std::getline(lines, line);
    } while (line[0] == '#');  // the first line, the header fields and the comments
    std::istringstream fields(line);
    std::string field[7];  // VERSION RECORDS SIZE SHA256 RECORDS_SHA256 FULL_PATH FULL_SIZE
    for (std::string& value : field) fields >> value;
    const std::string release = name;
    (*figures)[release + ".records"] = field[1];
    (*figures)[release + ".size"] = field[2];
    if (release == "older") continue;  // the text states again only what a client at the older release checks
    (*figures)[release + ".sha256"] = field[3];
    (*figures)[release + ".records_sha256"] = field[4];
    (*figures)[release + ".full_size"] = field[6];
  }
  std::string listBytes;
  for (const char byte : ReadFile(programs.Child("web/versions.txt"))) {
    listBytes += (listBytes.empty() ? "" : " ") + Printed("%02X", static_cast<unsigned char>(byte));
  }
  (*figures)["versions.bytes"] = listBytes;

  const std::string older = ReadFile(programs.Child("dat/20261120.dat"));
  const uint32_t firstIndex = GetLE32(older, 0);
  const uint32_t versionRecord = GetLE24(older, GetLE32(older, 4) + 4);
  (*figures)["older.version_record"] = HexDump(older, versionRecord, firstIndex - versionRecord);
  (*figures)["older.version_record.offset"] = Printed("0x%lX", versionRecord);
  EXPECT_EQ(older.at(versionRecord + 4), '\x02') << "the example's version record has a country redirect";
  (*figures)["older.version_record.country"] = Printed("0x%06lX", GetLE24(older, versionRecord + 5));

  const std::string patch = ReadFile(patchPath);
  (*figures)["patch.size"] = std::to_string(patch.size());
  (*figures)["patch.head"] = HexDump(patch, 0, 48);
  const uint32_t countryPool = GetLE32(patch, 20);
  const uint32_t areaPool = GetLE32(patch, 24);
  const uint32_t payloadSize = GetLE32(patch, 28);
  (*figures)["patch.changes"] = std::to_string((countryPool - 36) / 20);
  (*figures)["patch.country_pool_offset"] = std::to_string(countryPool);
  (*figures)["patch.area_pool_offset"] = std::to_string(areaPool);
  (*figures)["patch.payload_size"] = std::to_string(payloadSize);
  (*figures)["patch.country_pool_size"] = std::to_string(areaPool - countryPool);
  (*figures)["patch.area_pool_size"] = std::to_string(payloadSize - (areaPool - 36));
  (*figures)["patch.crc"] = Printed("0x%08lX", GetLE32(patch, 32));
  (*figures)["patch.stream_size"] = std::to_string(patch.size() - 41);
  (*figures)["patch.info"] = WithLfLines(RanvikOk({"patch", "info", patchPath}));
  (*figures)["patch.dump"] = WithLfLines(RanvikOk({"patch", "dump", patchPath}));
  RanvikOk({"patch", "payload", patchPath, work.Child("payload")});
  (*figures)["patch.payload_head"] = HexDump(ReadFile(work.Child("payload")), 0, 60);
}

// A record list of three, the version record included, and its digest.
void AddDigestFigures(Figures* figures) {
  TempFolder work;
  WriteFile(work.Child("list.csv"), kDigestExampleCsv);
  RanvikOk({"build", work.Child("list.csv"), work.Child("list.dat"), "--date", "2026-11-20"});
  ranvik::DatabaseRecords database;
  ASSERT_TRUE(ranvik::ReadDatabaseRecords(work.Child("list.dat"), &database).ok());
  const std::string serialization = RecordsSerialization(database.records);
  (*figures)["digest_example.bytes"] = HexDump(serialization, 0, serialization.size());
  (*figures)["digest_example.sha256"] = Sha256Of(serialization);
  std::string library;
  ASSERT_TRUE(ranvik::DigestOfRecords(database.records, &library).ok());
  EXPECT_EQ(library, Sha256Of(serialization)) << "the library's records digest is not the one documented";
}

const Figures& ComputedFigures() {
  static const Figures* const figures = [] {
    auto* computed = new Figures;
    AddReleaseFigures(computed);
    AddDigestFigures(computed);
    return computed;
  }();
  return *figures;
}

// One marked place of the document.
struct Mark {
  size_t line;
  bool output;  // "checked output": a program to run
  std::vector<std::string> names;
  bool fenced;
  std::string language;  // of a fenced block
  std::string text;      // the block's lines, or the paragraph's
};

struct Document {
  std::vector<Mark> marks;
  std::vector<std::string> uncheckedBlocks;  // fenced blocks without a mark
  std::string text;
};

Document ReadDocument() {
  Document document;
  document.text = ReadFile(kDocument);
  std::vector<std::string> lines;
  std::istringstream stream(document.text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  const std::regex marker("<!-- checked( output)?: ([^>]*) -->");
  for (size_t k = 0; k < lines.size(); ++k) {
    std::smatch parts;
    Mark mark{k + 1, false, {}, false, "", ""};
    const bool marked = std::regex_match(lines[k], parts, marker);
    if (marked) {
      mark.output = parts[1].matched;
      std::istringstream names(parts[2].str());
      for (std::string name; names >> name;) mark.names.push_back(name);
      ++k;
    }
    if (k < lines.size() && lines[k].rfind("```", 0) == 0) {
      mark.fenced = true;
      mark.language = lines[k].substr(3);
      for (++k; k < lines.size() && lines[k] != "```"; ++k) mark.text += lines[k] + "\n";
    } else if (marked) {
      for (; k < lines.size() && !lines[k].empty(); ++k) mark.text += lines[k] + "\n";
    }
    if (marked) {
      document.marks.push_back(mark);
    } else if (mark.fenced) {
      document.uncheckedBlocks.push_back(mark.text);
    }
  }
  return document;
}

// True when `value` stands in `text` as a word of its own.
bool StandsIn(const std::string& text, const std::string& value) {
  const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 1)) {
    const size_t end = at + value.size();
    if ((at == 0 || !isWordCharacter(text[at - 1])) && (end == text.size() || !isWordCharacter(text[end]))) {
      return true;
    }
  }
  return false;
}

TEST(ProtocolExampleTest, EveryMarkedFigureIsWhatTheProgramsMake) {
  const Figures& figures = ComputedFigures();
  const Document document = ReadDocument();
  std::set<std::string> used;
  for (const Mark& mark : document.marks) {
    for (const std::string& name : mark.names) {
      used.insert(name);
      const auto figure = figures.find(name);
      if (figure == figures.end()) {
        ADD_FAILURE() << "protocol.md:" << mark.line << " names the figure " << name << ", which no tool gives";
      } else if (mark.output) {
        continue;  // run by the next test
      } else if (mark.fenced && mark.names.size() == 1) {
        EXPECT_EQ(mark.text, figure->second) << "protocol.md:" << mark.line << ": " << name;
      } else {
        EXPECT_TRUE(StandsIn(mark.text, figure->second))
            << "protocol.md:" << mark.line << ": " << name << " is " << figure->second << " in:\n" << mark.text;
      }
    }
  }
  for (const auto& figure : figures) {
    EXPECT_EQ(used.count(figure.first), 1u) << "protocol.md states nowhere " << figure.first << ": " << figure.second;
  }
}

TEST(ProtocolExampleTest, EveryDigestAndHexDumpOfTheDocumentIsChecked) {
  const Figures& figures = ComputedFigures();
  const Document document = ReadDocument();
  const std::regex digest("[0-9a-f]{64}");
  std::set<std::string> digests;  // those of the figures, the manifest's among them
  for (const auto& figure : figures) {
    for (auto found = std::sregex_iterator(figure.second.begin(), figure.second.end(), digest);
         found != std::sregex_iterator(); ++found) {
      digests.insert(found->str());
    }
  }
  for (auto found = std::sregex_iterator(document.text.begin(), document.text.end(), digest);
       found != std::sregex_iterator(); ++found) {
    EXPECT_EQ(digests.count(found->str()), 1u) << "protocol.md gives a SHA-256 that no tool makes: " << found->str();
  }
  const std::regex hexDumpLine("(^|\n)[0-9a-f]{8}: [0-9a-f]{4} ");
  for (const std::string& block : document.uncheckedBlocks) {
    EXPECT_FALSE(std::regex_search(block, hexDumpLine)) << "a hex dump without a check mark:\n" << block;
  }
}

#ifdef PYTHON3_PATH
TEST(ProtocolExampleTest, TheDocumentsProgramsPrintTheirFigures) {
  const Figures& figures = ComputedFigures();
  size_t programs = 0;
  for (const Mark& mark : ReadDocument().marks) {
    if (!mark.output) continue;
    ++programs;
    ASSERT_EQ(mark.language, "python") << "protocol.md:" << mark.line;
    ASSERT_EQ(mark.names.size(), 1u) << "protocol.md:" << mark.line;
    const ProgramOutcome outcome = RunProgram(PYTHON3_PATH, {"-c", mark.text});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
    std::string printed = outcome.standardOutput;
    while (!printed.empty() && std::isspace(static_cast<unsigned char>(printed.back()))) printed.pop_back();
    EXPECT_EQ(printed, figures.at(mark.names[0])) << "protocol.md:" << mark.line;
  }
  EXPECT_GT(programs, 0u) << "the records digest's example program is not marked";
}
#endif

}  // namespace
}  // namespace ranvik_test
