/*
 * Turns the findings and repairs of a web check into text lines or a JSON object, and decides
 * whether the folder holds. Both forms take their verdict from WebFolderHolds, which the commands
 * can also use for an exit status, so output and status agree. Nothing is printed here: the text
 * is returned, and WriteWebCheck appends to a writer that the caller owns.
 */
#include "tools/ranvik/web_report.h"

namespace ranvik_cli {

bool WebFolderHolds(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings) {
  for (const ranvik::WebRepair& repair : repairs) {
    // A failed repair counts even when no problem is left, for instance when the release lock
    // could not be taken.
    if (!repair.outcome.ok()) return false;
  }
  return ranvik::CountProblems(findings) == 0;
}

// One line per repair step and per finding, then the outcome unless `quiet`.
std::string WebCheckText(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings,
                         bool quiet) {
  std::string text;
  for (const ranvik::WebRepair& repair : repairs) {
    text += repair.outcome.ok() ? "repaired: " + repair.path + ": " + repair.action + "\n"
                                : "not repaired: " + repair.path + ": " + repair.outcome.message() + "\n";
  }
  for (const ranvik::WebFinding& finding : findings) {
    text += (finding.isProblem ? "" : "warning: ") + finding.path + ": " + finding.problem + "\n";
  }
  const size_t problems = ranvik::CountProblems(findings);
  // Quiet drops only the closing line; "not repaired" lines and warnings stay.
  if (quiet) return text;
  // With no problem left, only a failed repair can make the folder not hold, and "ok" would then
  // be wrong.
  if (problems == 0 && !WebFolderHolds(repairs, findings)) return text + "a repair failed\n";
  text += problems == 0 ? "ok: the web folder holds\n"
                        : std::to_string(problems) + (problems == 1 ? " problem\n" : " problems\n");
  return text;
}

std::string WebCheckJson(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings,
                 bool repaired) {
  JsonWriter json;
  WriteWebCheck(&json, repairs, findings, repaired);
  return json.text() + "\n";
}

void WriteWebCheck(JsonWriter* out, const std::vector<ranvik::WebRepair>& repairs,
                   const std::vector<ranvik::WebFinding>& findings, bool repaired) {
  JsonWriter& json = *out;
  json.BeginObject().Key("ok").Bool(WebFolderHolds(repairs, findings)).Key("findings").BeginArray();
  for (const ranvik::WebFinding& finding : findings) {
    json.BeginObject()
        .Key("kind")
        .String(ranvik::WebFindingKindName(finding.kind))
        .Key("problem")
        .Bool(finding.isProblem)
        .Key("path")
        .String(finding.path)
        .Key("message")
        .String(finding.problem)
        .EndObject();
  }
  json.EndArray();
  // Decided by the flag and not by the list, so a repair with nothing to do still gives an empty
  // array.
  if (repaired) {
    json.Key("repairs").BeginArray();
    for (const ranvik::WebRepair& repair : repairs) {
      json.BeginObject().Key("path").String(repair.path).Key("action").String(repair.action).Key("error");
      // Each repair has an "error" key, null on success, so readers need not test for its
      // presence.
      if (repair.outcome.ok()) {
        json.Null();
      } else {
        json.String(repair.outcome.message());
      }
      json.EndObject();
    }
    json.EndArray();
  }
  json.EndObject();
}

}  // namespace ranvik_cli
