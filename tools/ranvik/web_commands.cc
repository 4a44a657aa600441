// ranvik web check: whether a program folder's web/ folder is fit to upload,
// and its repair (tools/web_check/web_check.h).
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/utf.h"
#include "tools/web_check/web_check.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/json.h"

namespace ranvik_cli {
namespace {

// The program folder as a full path with its closing separator, as Dropshelf
// knows its own: the generator runs in a patch folder and is handed paths of dat/.
ranvik::Status ProgramFolder(const std::string& argument, std::u16string* folder) {
  RANVIK_RETURN_IF_ERROR(platform::FullPath(platform::Utf16FromUtf8(argument), folder));
  if (folder->back() != platform::kPathSeparator && folder->back() != u'/') *folder += platform::kPathSeparator;
  return ranvik::Status::OK();
}

// The folder holds when nothing was found, and no repair that was tried failed.
bool Holds(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings) {
  for (const ranvik::WebRepair& repair : repairs) {
    if (!repair.outcome.ok()) return false;
  }
  return findings.empty();
}

// One line per repair step and per finding, then the outcome.
std::string Text(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings) {
  std::string text;
  for (const ranvik::WebRepair& repair : repairs) {
    text += repair.outcome.ok() ? "repaired: " + repair.path + ": " + repair.action + "\n"
                                : "not repaired: " + repair.path + ": " + repair.outcome.message() + "\n";
  }
  for (const ranvik::WebFinding& finding : findings) {
    text += finding.path + ": " + finding.problem + "\n";
  }
  const size_t problems = findings.size();
  if (problems == 0 && !Holds(repairs, findings)) return text + "a repair failed\n";
  text += problems == 0 ? "ok: the web folder holds\n"
                        : std::to_string(problems) + (problems == 1 ? " problem\n" : " problems\n");
  return text;
}

std::string Json(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings,
                 bool repaired) {
  JsonWriter json;
  json.BeginObject().Key("ok").Bool(Holds(repairs, findings)).Key("findings").BeginArray();
  for (const ranvik::WebFinding& finding : findings) {
    json.BeginObject()
        .Key("kind")
        .String(ranvik::WebFindingKindName(finding.kind))
        // Every finding is a problem; the field stays for the scripts that read it.
        .Key("problem")
        .Bool(true)
        .Key("path")
        .String(finding.path)
        .Key("message")
        .String(finding.problem)
        .EndObject();
  }
  json.EndArray();
  if (repaired) {
    json.Key("repairs").BeginArray();
    for (const ranvik::WebRepair& repair : repairs) {
      json.BeginObject().Key("path").String(repair.path).Key("action").String(repair.action).Key("error");
      if (repair.outcome.ok()) {
        json.Null();
      } else {
        json.String(repair.outcome.message());
      }
      json.EndObject();
    }
    json.EndArray();
  }
  return json.EndObject().text() + "\n";
}

int RunWebCheck(const Arguments& arguments) {
  std::u16string programFolder;
  const ranvik::Status found = ProgramFolder(arguments.positional[0], &programFolder);
  if (!found.ok()) return ReportFailure(found.message());
  const bool repair = arguments.Flag("--repair");
  std::vector<ranvik::WebRepair> repairs;
  std::vector<ranvik::WebFinding> findings;
  if (repair) {
    ranvik::RepairWebFolder(programFolder, &repairs, &findings);
  } else {
    findings = ranvik::CheckWebFolder(programFolder);
  }
  const std::string text = arguments.Flag("--json") ? Json(repairs, findings, repair) : Text(repairs, findings);
  if (!WriteStandardOutput(text)) return kFailure;
  return Holds(repairs, findings) ? 0 : kFailure;
}

}  // namespace

const Command kWebCheckCommand = {
    "web check",
    "PROGRAM_FOLDER [--repair] [--json]",
    "check the published web/ folder against the releases in dat/ before it is uploaded",
    "Checks what Dropshelf publishes beside the programs in PROGRAM_FOLDER: that\n"
    "the manifest lists exactly the archives in dat/ with their sizes and SHA-256,\n"
    "that each full copy decodes to its archive, that every patch has a good\n"
    "header CRC, decodes, and applied to its older archive gives its newer archive\n"
    "byte for byte, that every release but the first has the patch from the one\n"
    "before it, that no patch is still being made, and that web/versions.txt is\n"
    "the copy of versions.ini. Prints one line per problem (a note where a patch\n"
    "gives the newer records of an archive that another tool laid out), then ok\n"
    "or the number of problems; exit status 0 only when there is no problem.\n"
    "A release left stopped halfway (release.journal) is a problem too, and so\n"
    "is a symbolic link inside dat/, web/ or generator-slots/, which no program\n"
    "follows.\n"
    "Without --repair nothing is changed.\n"
    "\n"
    "--repair first waits for the lock that releases take in turn and finishes or\n"
    "undoes a release that was stopped halfway, as the next drop would. It then\n"
    "makes what a release would have made: the missing or damaged patches, by\n"
    "running the folder's Difforge and waiting for it, the full copies, the\n"
    "manifest and the published list; it removes patches left half-made (not those\n"
    "that a generator is still writing), and then checks again; exit status 0\n"
    "only when every repair succeeded and nothing is left. --json prints the\n"
    "findings (and the repairs) as one JSON object.\n",
    {},
    {"--repair", "--json"},
    1,
    1,
    0,
    RunWebCheck,
};

}  // namespace ranvik_cli
