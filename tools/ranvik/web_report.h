// What the web check found, and what its repair did, as the operator's tool
// prints them: lines of text, or one JSON object.
#ifndef RANVIK_TOOLS_RANVIK_WEB_REPORT_H_
#define RANVIK_TOOLS_RANVIK_WEB_REPORT_H_

#include <string>
#include <vector>

#include "tools/ranvik/json.h"
#include "tools/web_check/web_check.h"

namespace ranvik_cli {

// True when no finding is a problem and no repair that was tried failed.
bool WebFolderHolds(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings);

// One line per repair step and per finding ("warning: " before a warning),
// then, unless `quiet`, "ok: the web folder holds" or the number of problems.
std::string WebCheckText(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings,
                         bool quiet = false);

// {"ok": ..., "findings": [...], "repairs": [...] (when `repaired`)} and a line end.
std::string WebCheckJson(const std::vector<ranvik::WebRepair>& repairs, const std::vector<ranvik::WebFinding>& findings,
                         bool repaired);

// The object above as one value of `json`.
void WriteWebCheck(JsonWriter* json, const std::vector<ranvik::WebRepair>& repairs,
                   const std::vector<ranvik::WebFinding>& findings, bool repaired);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_WEB_REPORT_H_
