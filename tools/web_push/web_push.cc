// The push in its four steps, under the release lock and after the web check,
// and the lists fetched back.
#include "tools/web_push/web_push.h"

#include <memory>

#include "format/published_names.h"
#include "platform/file_lock.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/release_recovery.h"

namespace ranvik {
namespace {

// What caches may keep: the lists change with every release, and a client
// must see the new one at once; a patch or full copy keeps its name's bytes.
const char kListCaching[] = "no-cache";
const char kFileCaching[] = "public, max-age=604800";

// The lists are small; a body beyond this is no list of ours.
constexpr uint64_t kLargestList = 64 << 20;

// The files of web/ by the step that sends them.
struct PushPlan {
  std::vector<std::string> data;        // patches, full copies and whatever else web/ holds
  std::vector<std::string> signatures;  // manifest.txt.*
  std::vector<std::string> lists;       // manifest.txt, then versions.txt, those that are there
  std::vector<std::string> all;
};

bool IsSignature(const std::string& file) {
  const std::string start = std::string(kManifestName) + ".";
  return file.size() > start.size() && file.compare(0, start.size(), start) == 0 &&
         file.find('/') == std::string::npos;
}

Status PlanPush(const std::u16string& web, PushPlan* plan) {
  RANVIK_RETURN_IF_ERROR(ListFilesBelow(web, &plan->all));
  for (const std::string& file : plan->all) {
    if (file == kManifestName || file == kVersionListName) continue;
    (IsSignature(file) ? plan->signatures : plan->data).push_back(file);
  }
  for (const char* list : {kManifestName, kVersionListName}) {
    for (const std::string& file : plan->all) {
      if (file == list) plan->lists.push_back(file);
    }
  }
  return Status::OK();
}

Status Send(PushDestination* destination, const std::vector<std::string>& files, const char* caching,
            const std::string& step, PushReport* report) {
  if (files.empty()) return Status::OK();
  RANVIK_RETURN_IF_ERROR(destination->Upload(files, caching));
  report->steps.push_back("sent " + step);
  return Status::OK();
}

Status Push(const std::u16string& web, PushDestination* destination, PushReport* report) {
  PushPlan plan;
  RANVIK_RETURN_IF_ERROR(PlanPush(web, &plan));
  const size_t count = plan.data.size();
  RANVIK_RETURN_IF_ERROR(Send(destination, plan.data, kFileCaching,
                              std::to_string(count) + (count == 1 ? " patch or full copy" : " patches and full copies"),
                              report));
  for (const auto* files : {&plan.signatures, &plan.lists}) {
    for (const std::string& file : *files) {
      RANVIK_RETURN_IF_ERROR(Send(destination, {file}, kListCaching, file, report));
    }
  }
  RANVIK_RETURN_IF_ERROR(destination->RemoveOthers(plan.all));
  report->steps.push_back("removed what web/ no longer holds");
  return Status::OK();
}

}  // namespace

Status PushWebFolder(const std::u16string& programFolder, const std::string& destination, DestinationKind kind,
                     bool force, PushReport* report) {
  *report = PushReport();
  platform::FileLock lock;
  RANVIK_RETURN_IF_ERROR(LockReleases(programFolder, &lock));
  report->findings = CheckWebFolder(programFolder);
  if (CountProblems(report->findings) != 0 && !force) {
    return Status::BadPublication(platform::Utf8FromUtf16(programFolder) + "web",
                                  "the web check found problems; nothing was sent (-f sends it all the same)");
  }
  std::unique_ptr<PushDestination> opened;
  RANVIK_RETURN_IF_ERROR(OpenDestination(programFolder, destination, kind, &opened));
  return Push(programFolder + u"web" + platform::kPathSeparator, opened.get(), report);
}

std::vector<ServedList> CompareServedLists(const std::u16string& programFolder, const std::string& baseUrl) {
  const std::u16string web = programFolder + u"web" + platform::kPathSeparator;
  std::vector<ServedList> served;
  PushPlan plan;
  const Status planned = PlanPush(web, &plan);
  if (!planned.ok()) return {{baseUrl, planned, false}};
  platform::HttpClient http{platform::HttpSettings()};
  std::vector<std::string> files = plan.signatures;
  files.insert(files.end(), plan.lists.begin(), plan.lists.end());
  for (const std::string& file : files) {
    ServedList list{JoinUrl(baseUrl, file), Status::OK(), false};
    platform::StringSink sink;
    platform::HttpReply reply;
    std::string local;
    list.fetched = http.Get(list.url, kLargestList, &sink, &reply);
    if (list.fetched.ok()) list.fetched = platform::ReadWholeFile(web + platform::Utf16FromUtf8(file), kLargestList, &local);
    list.same = list.fetched.ok() && sink.bytes() == local;
    served.push_back(list);
  }
  return served;
}

}  // namespace ranvik
