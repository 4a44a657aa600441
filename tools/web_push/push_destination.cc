// The three destinations of a push: a folder that we write ourselves, and
// rsync and rclone, each run with an argument vector and the list of the
// files to take.
#include "tools/web_push/push_destination.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

// Whole files that a push compares: the largest full copy is far smaller.
constexpr uint64_t kLargestFile = uint64_t{1} << 32;

std::u16string Below(const std::u16string& folder, const std::string& path) {
  return folder + platform::Utf16FromUtf8(path);
}

Status ListInto(const std::u16string& folder, const std::string& prefix, std::vector<std::string>* files) {
  std::vector<platform::FolderEntry> entries;
  RANVIK_RETURN_IF_ERROR(platform::ListFolder(Below(folder, prefix), &entries));
  for (const platform::FolderEntry& entry : entries) {
    const std::string path = prefix + platform::Utf8FromUtf16(entry.name);
    if (entry.isFolder) {
      RANVIK_RETURN_IF_ERROR(ListInto(folder, path + "/", files));
    } else {
      files->push_back(path);
    }
  }
  return Status::OK();
}

// True when the file at `path` holds exactly `bytes`.
bool Holds(const std::u16string& path, const std::string& bytes) {
  std::string there;
  return platform::ReadWholeFile(path, kLargestFile, &there).ok() && there == bytes;
}

// A folder of this machine, written file by file.
class FolderDestination final : public PushDestination {
 public:
  FolderDestination(const std::u16string& web, const std::u16string& folder) : web_(web), folder_(folder) {}

  Status Upload(const std::vector<std::string>& files, const std::string&) override {
    RANVIK_RETURN_IF_ERROR(platform::CreateFolder(folder_.substr(0, folder_.size() - 1)));
    for (const std::string& file : files) {
      std::string bytes;
      RANVIK_RETURN_IF_ERROR(platform::ReadWholeFile(Below(web_, file), kLargestFile, &bytes));
      if (Holds(Below(folder_, file), bytes)) continue;
      for (size_t cut = file.find('/'); cut != std::string::npos; cut = file.find('/', cut + 1)) {
        RANVIK_RETURN_IF_ERROR(platform::CreateFolder(Below(folder_, file.substr(0, cut))));
      }
      RANVIK_RETURN_IF_ERROR(
          platform::WriteFileAtomically(Below(folder_, file), {{bytes.data(), bytes.size()}}));
    }
    return Status::OK();
  }

  Status RemoveOthers(const std::vector<std::string>& held) override {
    // Temporary files are listed here too: a copy that was stopped left them.
    std::vector<std::string> there;
    RANVIK_RETURN_IF_ERROR(ListInto(folder_, "", &there));
    const std::set<std::string> kept(held.begin(), held.end());
    for (const std::string& file : there) {
      if (kept.count(file) == 0) RANVIK_RETURN_IF_ERROR(platform::RemoveFile(Below(folder_, file)));
    }
    return Status::OK();
  }

 private:
  const std::u16string web_;
  const std::u16string folder_;  // with its closing separator
};

// How a tool is called: its program, the arguments of an upload of the files
// listed in a file, and those of the removal of what web/ does not hold.
struct ToolCalls {
  const char16_t* program;
  char separator;  // between the names of the list file
  std::vector<std::u16string> (*upload)(const std::u16string& list, const std::u16string& web,
                                        const std::u16string& destination, const std::u16string& cacheControl);
  std::vector<std::u16string> (*removeOthers)(const std::u16string& web, const std::u16string& destination);
};

// rsync writes each file under a temporary name and renames it. It passes
// over a file whose bytes are there already (--checksum): a list of a new
// release often has the old one's size and the same second as its time. The removal transfers nothing
// (--existing --ignore-existing) and deletes every file that web/ lacks, and
// those of temporary names.
const ToolCalls kRsync = {
    u"rsync",
    '\0',
    [](const std::u16string& list, const std::u16string& web, const std::u16string& destination,
       const std::u16string&) {
      return std::vector<std::u16string>{u"--times", u"--checksum", u"--protect-args", u"--from0", u"--files-from=" + list, web,
                                         destination};
    },
    [](const std::u16string& web, const std::u16string& destination) {
      return std::vector<std::u16string>{u"--recursive",   u"--delete",       u"--existing",      u"--ignore-existing",
                                         u"--protect-args", u"--exclude=*.tmp*", u"--delete-excluded", web,
                                         destination};
    },
};

// rclone puts each object whole, passing over those whose MD5 is the file's. The removal is a sync after every file is
// there: it adds nothing that exists (--ignore-existing) and deletes the rest.
const ToolCalls kRclone = {
    u"rclone",
    '\n',
    [](const std::u16string& list, const std::u16string& web, const std::u16string& destination,
       const std::u16string& cacheControl) {
      return std::vector<std::u16string>{u"copy", u"--checksum", u"--files-from-raw", list, u"--header-upload",
                                         u"Cache-Control: " + cacheControl, web, destination};
    },
    [](const std::u16string& web, const std::u16string& destination) {
      return std::vector<std::u16string>{u"sync",          u"--ignore-existing", u"--exclude", u"*.tmp*",
                                         u"--delete-excluded", web,                 destination};
    },
};

class ToolDestination final : public PushDestination {
 public:
  ToolDestination(const ToolCalls& calls, const std::u16string& program, const std::u16string& list,
                  const std::u16string& web, const std::u16string& destination)
      : calls_(calls), program_(program), list_(list), web_(web), destination_(destination) {}

  Status Upload(const std::vector<std::string>& files, const std::string& cacheControl) override {
    std::string names;
    for (const std::string& file : files) names += file + calls_.separator;
    RANVIK_RETURN_IF_ERROR(platform::WriteFileAtomically(list_, {{names.data(), names.size()}}));
    const Status ran = Run(calls_.upload(list_, web_, destination_, platform::Utf16FromUtf8(cacheControl)));
    const Status removed = platform::RemoveFile(list_);
    return ran.ok() ? removed : ran;
  }

  Status RemoveOthers(const std::vector<std::string>&) override {
    return Run(calls_.removeOthers(web_, destination_));
  }

 private:
  Status Run(const std::vector<std::u16string>& arguments) const {
    int exitStatus = 0;
    RANVIK_RETURN_IF_ERROR(platform::RunTool(program_, arguments, &exitStatus));
    if (exitStatus == 0) return Status::OK();
    return Status::IOError(platform::Utf8FromUtf16(program_), exitStatus < 0 ? "ended by a signal"
                                                                          : "ended with exit status " +
                                                                                std::to_string(exitStatus));
  }

  const ToolCalls& calls_;
  const std::u16string program_;
  const std::u16string list_;
  const std::u16string web_;
  const std::u16string destination_;
};

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

}  // namespace

DestinationKind KindOfDestination(const std::string& destination, bool rclone) {
  if (rclone) return DestinationKind::kRclone;
  if (StartsWith(destination, "/") || StartsWith(destination, "./") || StartsWith(destination, "../")) {
    return DestinationKind::kFolder;
  }
#ifdef _WIN32
  const bool drive = destination.size() >= 2 && destination[1] == ':' && std::isalpha(destination[0] & 0xFF);
  if (drive || StartsWith(destination, "\\")) return DestinationKind::kFolder;
#endif
  const size_t colon = destination.find(':');
  return colon != std::string::npos && colon < destination.find('/') ? DestinationKind::kRsync
                                                                     : DestinationKind::kFolder;
}

bool IsTemporaryName(const std::string& path) { return path.find(".tmp") != std::string::npos; }

Status ListFilesBelow(const std::u16string& folder, std::vector<std::string>* files) {
  files->clear();
  RANVIK_RETURN_IF_ERROR(ListInto(folder, "", files));
  files->erase(std::remove_if(files->begin(), files->end(), IsTemporaryName), files->end());
  std::sort(files->begin(), files->end());
  return Status::OK();
}

Status OpenDestination(const std::u16string& programFolder, const std::string& destination, DestinationKind kind,
                       std::unique_ptr<PushDestination>* opened) {
  const std::u16string web = programFolder + u"web" + platform::kPathSeparator;
  // Both tools take the contents of a folder that ends with '/'.
  const std::string there = destination.empty() || destination.back() == '/' || destination.back() == ':'
                                ? destination
                                : destination + "/";
  if (kind == DestinationKind::kFolder) {
    std::u16string folder;
    RANVIK_RETURN_IF_ERROR(platform::FullPath(platform::Utf16FromUtf8(there), &folder));
    opened->reset(new FolderDestination(web, folder));
    return Status::OK();
  }
  const ToolCalls& calls = kind == DestinationKind::kRsync ? kRsync : kRclone;
  std::u16string program;
  RANVIK_RETURN_IF_ERROR(platform::FindProgramOnPath(calls.program, &program));
  opened->reset(
      new ToolDestination(calls, program, programFolder + u"web-push.files", web, platform::Utf16FromUtf8(there)));
  return Status::OK();
}

}  // namespace ranvik
