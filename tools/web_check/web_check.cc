#include "tools/web_check/web_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "client/apply_patch.h"
#include "database/database_builder.h"
#include "database/ranvik_reader.h"
#include "format/program_folder.h"
#include "format/release_names.h"
#include "format/signify_files.h"
#include "format/full_copy.h"
#include "format/patch_format.h"
#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/publish_release_files.h"
#include "publisher/release_driver.h"
#include "format/release_manifest.h"
#include "publisher/release_journal.h"
#include "publisher/release_recovery.h"
#include "format/target_version.h"
#include "format/version_list.h"

namespace ranvik {
namespace {

// No file of the web folder that is sound comes near this: a database holds
// at most kMaxDatabaseSize bytes, and neither its full copy nor a patch worth
// taking grows to twice that (as a client takes them).
constexpr uint64_t kMostWebFileBytes = 2 * kMaxDatabaseSize;

using Pair = std::pair<uint32_t, uint32_t>;  // the older version, then the newer

std::u16string Child(const std::u16string& folder, const std::u16string& name) {
  return folder + platform::kPathSeparator + name;
}

std::string Utf8(const std::u16string& text) { return platform::Utf8FromUtf16(text); }

std::string VersionText(uint32_t version) { return Utf8(VersionName(version)); }

// A failure's reason without the path in front of it, which the finding names.
std::string ProblemOf(const Status& status, const std::u16string& path) {
  const std::string prefix = Utf8(path) + ": ";
  const std::string& message = status.message();
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

std::string ReadProblem(const Status& status, const std::u16string& path) {
  return status.IsNotFound() ? "missing" : ProblemOf(status, path);
}

// A patch's temporary file is named by the patch, ".tmp" and what the platform adds.
bool IsTemporaryOfPatch(const std::u16string& name, std::u16string* patchName) {
  const std::u16string marker = u".dif.tmp";
  const size_t at = name.find(marker);
  if (at == std::u16string::npos) return false;
  *patchName = name.substr(0, at + 4);
  return true;
}

bool EndsWithPatchExtension(const std::u16string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, u".dif") == 0;
}

std::u16string PatchFile(const std::u16string& webFolder, const Pair& pair) {
  const PatchNames names = NamesOfPatch(pair.first, pair.second);
  return Child(Child(webFolder, names.folder), names.file);
}

// Where two record lists first differ, or "" when they are equal.
std::string FirstDifference(const std::vector<LocateResult>& ours, const std::vector<LocateResult>& theirs) {
  for (size_t k = 0; k < std::min(ours.size(), theirs.size()); ++k) {
    const LocateResult& a = ours[k];
    const LocateResult& b = theirs[k];
    const char* field = a.startIP != b.startIP                  ? "start IP"
                        : a.endIP != b.endIP                    ? "end IP"
                        : std::strcmp(a.country, b.country) != 0 ? "country"
                        : std::strcmp(a.area, b.area) != 0       ? "area"
                                                                 : nullptr;
    if (field != nullptr) return "record " + std::to_string(k + 1) + " has another " + field;
  }
  if (ours.size() == theirs.size()) return "";
  return std::to_string(ours.size()) + " records instead of " + std::to_string(theirs.size());
}

// The version that a list file names, as a client reads it; *found false,
// and *target untouched, when none can be read.
void ReadTargetFrom(const std::u16string& listFile, uint32_t* target, bool* found) {
  std::string list;
  uint32_t version = 0;
  *found = platform::ReadWholeFile(listFile, kListFileLimit, &list).ok() &&
           ReadTargetVersion(list, Utf8(listFile), &version).ok();
  if (*found) *target = version;
}

class WebChecker {
 public:
  explicit WebChecker(const ReleasePaths& paths) : paths_(paths) {}

  std::vector<WebFinding> Run() {
    ReadTargetFrom(paths_.listFile, &target_, &hasTarget_);
    CheckArchives();
    CheckManifest();
    CheckPatchFolders();
    CheckChain();
    CheckVersionList();
    CheckJournal();
    CheckLinks();
    return std::move(findings_);
  }

 private:
  WebFinding& Report(WebFindingKind kind, const std::u16string& path, const std::string& problem,
                     WebRepairAction repair = WebRepairAction::kNone) {
    WebFinding finding;
    finding.kind = kind;
    finding.path = Utf8(path);
    finding.problem = problem;
    finding.repair = repair;
    findings_.push_back(finding);
    return findings_.back();
  }

  void ReportPatch(WebFindingKind kind, const std::u16string& path, const std::string& problem,
                   WebRepairAction repair, const Pair& pair) {
    WebFinding& finding = Report(kind, path, problem, repair);
    finding.hasPair = true;
    finding.olderVersion = pair.first;
    finding.newerVersion = pair.second;
  }

  void ReportBeingMade(const std::u16string& path, const Pair& pair) {
    ReportPatch(WebFindingKind::kPatchBeingMade, path,
                "being made: a generator of the patch from release " + VersionText(pair.first) + " to release " +
                    VersionText(pair.second) + " is at work (--wait waits for it)",
                WebRepairAction::kWaitForGenerator, pair);
  }

  bool IsArchived(uint32_t version) const {
    return std::binary_search(archived_.begin(), archived_.end(), version);
  }

  std::u16string ArchiveFile(uint32_t version) const { return Child(paths_.datFolder, ArchiveName(version)); }

  void CheckVersionList() {
    std::string list;
    std::string published;
    const Status listRead = platform::ReadWholeFile(paths_.listFile, kListFileLimit, &list);
    const Status publishedRead = platform::ReadWholeFile(paths_.publishedList, kListFileLimit, &published);
    if (listRead.IsNotFound() && publishedRead.IsNotFound()) return;  // nothing released yet
    if (!publishedRead.ok()) {
      Report(WebFindingKind::kVersionList, paths_.publishedList, ReadProblem(publishedRead, paths_.publishedList),
             listRead.ok() ? WebRepairAction::kPublishList : WebRepairAction::kNone);
      return;
    }
    if (!listRead.ok()) {
      Report(WebFindingKind::kVersionList, paths_.listFile, ReadProblem(listRead, paths_.listFile));
    } else if (list != published) {
      Report(WebFindingKind::kVersionList, paths_.publishedList, "differs from " + Utf8(paths_.listFile),
             WebRepairAction::kPublishList);
    }
    // Read as a client reads it, so that a list no client can follow is a finding.
    uint32_t target = 0;
    const Status read = ReadTargetVersion(published, Utf8(paths_.publishedList), &target);
    if (!read.ok()) {
      Report(WebFindingKind::kVersionList, paths_.publishedList, "a client cannot read it: " + read.message());
    } else if (!IsArchived(target)) {
      Report(WebFindingKind::kVersionList, paths_.publishedList,
             "names version " + VersionText(target) + ", which has no archive in " + Utf8(paths_.datFolder));
    } else if (listRead.ok() && list == published && target != archived_.back()) {
      Report(WebFindingKind::kOlderListed, paths_.publishedList,
             "names release " + VersionText(target) + ", older than the newest archive " +
                 VersionText(archived_.back()) + ": clients that took a newer release do not go back to it")
          .isProblem = false;
    }
  }

  // No program of ours follows a link inside dat/, web/ (and its folders) or
  // generator-slots/, and none writes through one: each is a finding, which
  // no repair mends.
  void CheckLinks() {
    const std::u16string slots = TurnFolderIn(paths_.programFolder);
    std::vector<std::pair<std::u16string, std::u16string>> folders = {
        {paths_.datFolder, paths_.datFolder}, {paths_.webFolder, paths_.webFolder}, {slots, slots}};
    for (size_t k = 0; k < folders.size(); ++k) {
      const std::u16string root = folders[k].first;
      const std::u16string folder = folders[k].second;
      std::vector<platform::FolderEntry> entries;
      if (!platform::ListFolderInside(root, folder, &entries).ok()) continue;  // told of where it is read
      std::sort(entries.begin(), entries.end(),
                [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
      for (const platform::FolderEntry& entry : entries) {
        const std::u16string path = Child(folder, entry.name);
        if (entry.isFolder && root == paths_.webFolder) folders.push_back({root, path});
        if (!entry.isLink) continue;
        Report(WebFindingKind::kLink, path,
               "a symbolic link inside " + Utf8(root) +
                   ", which no program of ours follows or writes through: a file or folder of ours must stand here");
      }
    }
  }

  // A journal left behind blocks every release until it is recovered; one
  // that cannot be read is told why.
  void CheckJournal() {
    bool stopped = false;
    const Status looked = platform::Exists(paths_.journal, &stopped);
    if (looked.ok() && !stopped) return;
    std::string recorded;
    ReleaseJournal journal{};
    Status read = looked.ok() ? platform::ReadWholeFile(paths_.journal, kJournalFileLimit, &recorded) : looked;
    if (read.ok()) read = DecodeReleaseJournal(recorded, &journal);
    const std::string problem = "a release of version " + VersionText(journal.version) +
                                " was stopped halfway, and every release is refused until --repair or the next drop "
                                "finishes or undoes it";
    Report(WebFindingKind::kJournal, paths_.journal,
           read.ok() ? problem
                     : "a release was stopped halfway, and its journal cannot be recovered: " +
                           ProblemOf(read, paths_.journal) + "; every release is refused until it is mended or removed");
  }

  // Each archive is described, and its full copy checked, while its bytes are at hand.
  void CheckArchives() {
    const Status listed = ListArchives(paths_.datFolder, &archived_);
    if (!listed.ok()) {
      Report(WebFindingKind::kFolder, paths_.datFolder, ReadProblem(listed, paths_.datFolder));
      return;
    }
    withFullCopies_ = VersionsWithFullCopies(archived_, hasTarget_ || archived_.empty() ? target_ : archived_.back());
    for (const uint32_t version : archived_) {
      if (version == 0) {
        Report(WebFindingKind::kArchive, ArchiveFile(version),
               "version 0, a database whose version record holds no date: no client takes it");
      }
      ManifestEntry entry;
      std::string database;
      const Status described = DescribeArchive(paths_.datFolder, version, &entry, &database);
      if (!described.ok()) {
        Report(WebFindingKind::kArchive, ArchiveFile(version), ProblemOf(described, ArchiveFile(version)));
        continue;
      }
      if (HasFullCopy(version)) {
        entry.fullPath = FullCopyPath(version);
        CheckFullCopy(entry, database);
      }
      described_[version] = entry;
    }
    CheckNoOtherFullCopies();
  }

  bool HasFullCopy(uint32_t version) const {
    return std::find(withFullCopies_.begin(), withFullCopies_.end(), version) != withFullCopies_.end();
  }

  // Only the two releases that clients take whole have full copies.
  void CheckNoOtherFullCopies() {
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolderInside(paths_.webFolder, FullCopyFolder(paths_.webFolder), &entries).ok()) return;
    std::vector<std::u16string> names;
    for (const platform::FolderEntry& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    for (const std::u16string& name : names) {
      const std::u16string path = Child(FullCopyFolder(paths_.webFolder), name);
      for (const uint32_t version : archived_) {
        if (path != FullCopyFile(paths_.webFolder, version) || HasFullCopy(version)) continue;
        Report(WebFindingKind::kFullCopy, path,
               "a full copy that no client takes: only the release that the list names and the one before it have "
               "one",
               WebRepairAction::kMakeManifest);
      }
    }
  }

  void CheckFullCopy(const ManifestEntry& archive, const std::string& database) {
    const std::u16string path = FullCopyFile(paths_.webFolder, archive.version);
    std::string fullCopy;
    const Status read = platform::ReadWholeFile(path, kMostWebFileBytes, &fullCopy);
    if (!read.ok()) {
      Report(WebFindingKind::kFullCopy, path, ReadProblem(read, path), WebRepairAction::kMakeFullCopy);
      return;
    }
    fullCopySizes_[archive.version] = fullCopy.size();
    std::string decoded;
    const Status decodes = DecodeFullCopy(fullCopy, &decoded);
    if (!decodes.ok()) {
      Report(WebFindingKind::kFullCopy, path, "does not decode: " + decodes.message(), WebRepairAction::kMakeFullCopy);
      return;
    }
    if (decoded == database) return;
    std::string digest;
    const Status digested = platform::Sha256OfBytes(decoded, &digest);
    Report(WebFindingKind::kFullCopy, path,
           "decodes to " + std::to_string(decoded.size()) + " bytes of SHA-256 " +
               (digested.ok() ? digest : digested.message()) + ", not to the " + std::to_string(database.size()) +
               " bytes of SHA-256 " + archive.sha256 + " of " + Utf8(ArchiveFile(archive.version)),
           WebRepairAction::kMakeFullCopy);
  }

  void CheckManifest() {
    const std::u16string path = ManifestFile(paths_.webFolder);
    std::string text;
    const Status read = platform::ReadWholeFile(path, kMostWebFileBytes, &text);
    std::vector<ManifestEntry> entries;
    ManifestHeader header;
    const Status decoded = read.ok() ? DecodeManifest(text, &entries, &header) : read;
    if (!decoded.ok()) {
      Report(WebFindingKind::kManifest, path, ReadProblem(decoded, path), WebRepairAction::kMakeManifest);
      return;
    }
    CheckSignature(text);
    if (hasTarget_ && (!header.hasTarget || header.target != target_)) {
      Report(WebFindingKind::kManifest, path,
             (header.hasTarget ? "names the target " + VersionText(header.target) : std::string("names no target")) +
                 ", but " + Utf8(paths_.listFile) + " names " + VersionText(target_),
             WebRepairAction::kMakeManifest);
    }
    std::set<uint32_t> listed;
    for (const ManifestEntry& entry : entries) {
      listed.insert(entry.version);
      if (!IsArchived(entry.version)) {
        Report(WebFindingKind::kManifest, path,
               "lists version " + VersionText(entry.version) + ", which has no archive in " +
                   Utf8(paths_.datFolder),
               WebRepairAction::kMakeManifest);
      } else if (described_.count(entry.version) != 0) {
        CompareEntry(path, entry);
      }  // else the archive's own finding says what is wrong with it
    }
    for (const uint32_t version : archived_) {
      if (listed.count(version) == 0) {
        Report(WebFindingKind::kManifest, path,
               "does not list version " + VersionText(version) + " (" + Utf8(ArchiveFile(version)) + ")",
               WebRepairAction::kMakeManifest);
      }
    }
  }

  void CompareEntry(const std::u16string& path, const ManifestEntry& listed) {
    const ManifestEntry& archive = described_.at(listed.version);
    const auto fullCopySize = fullCopySizes_.find(listed.version);
    const std::string fullCopyFile = Utf8(FullCopyFile(paths_.webFolder, listed.version));
    const std::string archiveFile = Utf8(ArchiveFile(listed.version));
    const std::string webFolder = Utf8(paths_.webFolder);
    const struct {
      const char* field;
      std::string listed;
      std::string actual;  // empty when there is nothing to compare with
      const std::string& of;
    } fields[] = {
        {"record count", std::to_string(listed.records), std::to_string(archive.records), archiveFile},
        {"size", std::to_string(listed.size), std::to_string(archive.size), archiveFile},
        {"SHA-256", listed.sha256, archive.sha256, archiveFile},
        {"records digest", listed.recordsSha256, archive.recordsSha256, archiveFile},
        {"full copy", listed.fullPath.empty() ? "-" : listed.fullPath,
         archive.fullPath.empty() ? "-" : archive.fullPath, webFolder},
        {"full copy size", std::to_string(listed.fullSize),
         fullCopySize == fullCopySizes_.end() ? "" : std::to_string(fullCopySize->second), fullCopyFile},
    };
    for (const auto& field : fields) {
      if (field.actual.empty() || field.listed == field.actual) continue;
      Report(WebFindingKind::kManifest, path,
             "version " + VersionText(listed.version) + ": lists the " + field.field + " " + field.listed + ", but " +
                 field.of + " has " + field.actual,
             WebRepairAction::kMakeManifest);
    }
  }

  // With a key in the program folder, the signature beside the manifest is
  // that key's signature of the manifest's bytes.
  void CheckSignature(const std::string& manifest) {
    bool hasKey = false;
    SecretKey key;
    const Status keyRead = ReadReleaseKey(paths_.programFolder, &hasKey, &key);
    const std::u16string keyFile = SecretKeyFileIn(paths_.programFolder);
    if (!keyRead.ok()) {
      Report(WebFindingKind::kManifest, keyFile, "cannot sign the manifest: " + ProblemOf(keyRead, keyFile));
      return;
    }
    if (!hasKey) return;
    const std::u16string path = SignatureFile(paths_.webFolder);
    std::string text;
    Signature signature;
    Status outcome = platform::ReadWholeFile(path, kMostWebFileBytes, &text);
    if (outcome.ok()) outcome = DecodeSignatureFile(text, &signature);
    bool valid = false;
    if (outcome.ok()) outcome = VerifyMessage(key.publicKey, manifest, signature, &valid);
    if (outcome.ok() && !valid) {
      outcome = Status::Corruption("", "is no signature of " + Utf8(ManifestFile(paths_.webFolder)) + " by " +
                                           Utf8(keyFile));
    }
    if (!outcome.ok()) Report(WebFindingKind::kManifest, path, ReadProblem(outcome, path), WebRepairAction::kMakeManifest);
  }

  void CheckPatchFolders() {
    std::vector<platform::FolderEntry> entries;
    const Status listed = platform::ListFolderInside(paths_.webFolder, paths_.webFolder, &entries);
    if (!listed.ok()) {
      // Without web/ the list and the manifest are reported missing already.
      if (!listed.IsNotFound()) Report(WebFindingKind::kFolder, paths_.webFolder, ProblemOf(listed, paths_.webFolder));
      return;
    }
    std::vector<uint32_t> folders;
    for (const platform::FolderEntry& entry : entries) {
      uint32_t version = 0;
      // A link is told of by CheckLinks and never followed.
      if (!entry.isLink && VersionOfName(entry.name, &version)) folders.push_back(version);
    }
    std::sort(folders.begin(), folders.end());
    for (const uint32_t newer : folders) CheckPatchFolder(newer);
  }

  void CheckPatchFolder(uint32_t newer) {
    const std::u16string folder = Child(paths_.webFolder, VersionName(newer));
    std::vector<platform::FolderEntry> entries;
    const Status listed = platform::ListFolderInside(paths_.webFolder, folder, &entries);
    if (!listed.ok()) {
      Report(WebFindingKind::kFolder, folder, ProblemOf(listed, folder));
      return;
    }
    std::vector<std::u16string> names;
    for (const platform::FolderEntry& entry : entries) {
      if (!entry.isLink) names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::u16string> temporaries;
    for (const std::u16string& name : names) {
      const std::u16string path = Child(folder, name);
      std::u16string patchName;
      Pair pair;
      if (IsTemporaryOfPatch(name, &patchName)) {
        temporaries.push_back(name);
      } else if (VersionsOfPatchName(name, &pair.first, &pair.second) && pair.second == newer) {
        patches_.insert(pair);
        CheckPatch(path, pair);
      } else if (EndsWithPatchExtension(name)) {
        Report(WebFindingKind::kPatch, path, "is not named as a patch into version " + VersionText(newer) +
                                                 ", the version of its folder");
      }
    }
    // Once the folder's patches are known: a temporary beside its finished patch needs no new one.
    for (const std::u16string& name : temporaries) {
      const std::u16string path = Child(folder, name);
      std::u16string patchName;
      Pair pair;
      IsTemporaryOfPatch(name, &patchName);
      const bool named = VersionsOfPatchName(patchName, &pair.first, &pair.second) && pair.second == newer;
      if (named && IsBeingMade(paths_.programFolder, pair.first, pair.second)) {
        beingMade_.insert(pair);
        ReportBeingMade(path, pair);
        continue;
      }
      const std::string problem = "a patch left half-made by a generator that was stopped";
      if (named && patches_.count(pair) == 0) {
        beingMade_.insert(pair);
        ReportPatch(WebFindingKind::kPatchInProgress, path, problem + ": " + Utf8(patchName) + " is not there yet",
                    WebRepairAction::kRemoveTemporary, pair);
      } else {
        Report(WebFindingKind::kPatchInProgress, path, problem, WebRepairAction::kRemoveTemporary);
      }
    }
  }

  void CheckPatch(const std::u16string& path, const Pair& pair) {
    for (const uint32_t version : {pair.first, pair.second}) {
      if (!IsArchived(version)) {
        Report(WebFindingKind::kPatch, path,
               "cannot be checked: no archive of version " + VersionText(version) + " in " + Utf8(paths_.datFolder));
        return;
      }
    }
    // A damaged archive has its own finding.
    if (described_.count(pair.first) == 0 || described_.count(pair.second) == 0) return;
    const Status followed = FollowPatch(path, described_.at(pair.first), described_.at(pair.second));
    if (!followed.ok()) {
      ReportPatch(WebFindingKind::kPatch, path, ProblemOf(followed, path), WebRepairAction::kMakePatch, pair);
    }
  }

  // Ok when the patch turns the older archive's records into the newer one's.
  Status FollowPatch(const std::u16string& path, const ManifestEntry& older, const ManifestEntry& newer) const {
    std::string bytes;
    RANVIK_RETURN_IF_ERROR(platform::ReadWholeFile(path, kMostWebFileBytes, &bytes));
    Patch patch;
    RANVIK_RETURN_IF_ERROR(ReadPatch(bytes, &patch));
    const PatchHeader& header = patch.header;
    if (header.olderVersion != older.version || header.olderRecordCount != older.records ||
        header.newerVersion != newer.version || header.newerRecordCount != newer.records) {
      const auto release = [](uint32_t version, uint32_t records) {
        return VersionText(version) + " (" + std::to_string(records) + " records)";
      };
      return Status::Corruption("", "its header leads from " + release(header.olderVersion, header.olderRecordCount) +
                                        " to " + release(header.newerVersion, header.newerRecordCount) +
                                        ", but the archives are " + release(older.version, older.records) + " and " +
                                        release(newer.version, newer.records));
    }
    // The archives were checked before; one that fails now changed meanwhile.
    std::unique_ptr<RanvikReader> olderReader;
    std::unique_ptr<RanvikReader> newerReader;
    RANVIK_RETURN_IF_ERROR(RanvikReader::Open(ArchiveFile(older.version), FileAccess::kRead, &olderReader));
    RANVIK_RETURN_IF_ERROR(RanvikReader::Open(ArchiveFile(newer.version), FileAccess::kRead, &newerReader));
    const std::vector<LocateResult> newerRecords = RecordList(*newerReader);
    std::vector<LocateResult> result;
    RANVIK_RETURN_IF_ERROR(ApplyChanges(patch, RecordList(*olderReader), &result));
    const std::string difference = FirstDifference(result, newerRecords);
    if (difference.empty()) return Status::OK();
    return Status::Corruption("", "applied to " + Utf8(ArchiveFile(older.version)) + " it gives other records than " +
                                      Utf8(ArchiveFile(newer.version)) + ": " + difference);
  }

  void CheckChain() {
    for (size_t k = 1; k < archived_.size(); ++k) {
      const Pair link{archived_[k - 1], archived_[k]};
      if (patches_.count(link) != 0 || beingMade_.count(link) != 0) continue;
      if (IsBeingMade(paths_.programFolder, link.first, link.second)) {
        ReportBeingMade(PatchFile(paths_.webFolder, link), link);
        continue;
      }
      ReportPatch(WebFindingKind::kMissingPatch, PatchFile(paths_.webFolder, link),
                  "missing: no patch leads to release " + VersionText(link.second) + " from release " +
                      VersionText(link.first) + ", the one before it",
                  WebRepairAction::kMakePatch, link);
    }
  }

  const ReleasePaths paths_;
  std::vector<WebFinding> findings_;
  std::vector<uint32_t> archived_;              // every archive in dat/, rising
  std::map<uint32_t, ManifestEntry> described_;  // the archives that are databases of their versions
  std::map<uint32_t, uint64_t> fullCopySizes_;   // the full copies that could be read
  uint32_t target_ = 0;                          // the version that versions.ini names
  bool hasTarget_ = false;                       // when a client can read it
  std::vector<uint32_t> withFullCopies_;         // the archives whose full copies are published
  std::set<Pair> patches_;                       // in the patch folders
  std::set<Pair> beingMade_;                     // by their temporary files, the patches not there
};

// The repair's steps, in the order in which a release makes the files.
class WebRepairer {
 public:
  WebRepairer(const ReleasePaths& paths, std::vector<WebRepair>* repairs) : paths_(paths), repairs_(repairs) {}

  // The patches, by Difforge runs that take their turns among the generators.
  void MakePatches(const std::vector<WebFinding>& findings) {
    std::set<Pair> pairs;
    for (const WebFinding& finding : findings) {
      const bool makes = finding.repair == WebRepairAction::kMakePatch ||
                         finding.repair == WebRepairAction::kRemoveTemporary;
      if (makes && finding.hasPair) pairs.insert({finding.olderVersion, finding.newerVersion});
    }
    for (const Pair& pair : pairs) MakePatch(pair);
    // Our generators have ended, so what no writer holds is left half-made;
    // what one holds is a generator of a release at work, and stays.
    for (const WebFinding& finding : findings) {
      if (finding.repair != WebRepairAction::kRemoveTemporary) continue;
      const std::u16string path = platform::Utf16FromUtf8(finding.path);
      Status outcome = platform::RemoveIfAbandoned(paths_.webFolder, path);
      bool held = false;
      if (outcome.ok()) outcome = platform::Exists(path, &held);
      if (!outcome.ok() || !held) Record(path, "removed the temporary file", outcome);
    }
  }

  // The full copies, the manifest and the published list, which a release
  // writes too: for the holder of the release lock.
  void PublishFiles(const std::vector<WebFinding>& findings) {
    MakeFullReleases(findings);
    for (const WebFinding& finding : findings) {
      if (finding.repair == WebRepairAction::kPublishList) {
        Record(paths_.publishedList, "published the version list",
               PublishVersionList(paths_.listFile, paths_.webFolder, paths_.publishedList));
        break;
      }
    }
  }

 private:
  void Record(const std::u16string& path, const std::string& action, const Status& outcome) {
    repairs_->push_back({Utf8(path), action, outcome});
  }

  // Runs Difforge as a release starts it, with the newer archive first, in
  // the patch folder, and waits for it. Difforge replaces a damaged patch
  // whole; the patch is made when afterwards it is there and is new.
  void MakePatch(const Pair& pair) {
    const PatchNames names = NamesOfPatch(pair.first, pair.second);
    const std::u16string folder = Child(paths_.webFolder, names.folder);
    const std::u16string patch = Child(folder, names.file);
    std::string before;
    const bool stood = platform::ReadWholeFile(patch, kMostWebFileBytes, &before).ok();
    Status outcome = platform::CreateFolderInside(paths_.webFolder, folder);
    int exitStatus = 0;
    if (outcome.ok()) {
      outcome = platform::RunToCompletion(paths_.generator,
                                          {Child(paths_.datFolder, ArchiveName(pair.second)),
                                           Child(paths_.datFolder, ArchiveName(pair.first))},
                                          folder, &exitStatus);
    }
    std::string after;
    if (outcome.ok() && (!platform::ReadWholeFile(patch, kMostWebFileBytes, &after).ok() || (stood && after == before))) {
      outcome = Status::NotFound(Utf8(paths_.generator),
                                 "ended with exit status " + std::to_string(exitStatus) + " and made no new patch");
    }
    Record(patch, "made the patch", outcome);
  }

  // Bad full copies are removed, so that the publishing makes them anew with
  // every missing one, and the manifest then lists them all.
  void MakeFullReleases(const std::vector<WebFinding>& findings) {
    bool rebuild = false;
    std::vector<std::u16string> fullCopies;
    for (const WebFinding& finding : findings) {
      if (finding.repair == WebRepairAction::kMakeFullCopy) fullCopies.push_back(platform::Utf16FromUtf8(finding.path));
      rebuild = rebuild || finding.repair == WebRepairAction::kMakeFullCopy ||
                finding.repair == WebRepairAction::kMakeManifest;
    }
    if (!rebuild) return;
    Status outcome;
    for (const std::u16string& fullCopy : fullCopies) {
      if (outcome.ok()) outcome = platform::RemoveFileInside(paths_.webFolder, fullCopy);
    }
    std::vector<uint32_t> versions;
    if (outcome.ok()) outcome = ListArchives(paths_.datFolder, &versions);
    // The release that the list names, as a release publishes it.
    uint32_t target = versions.empty() ? 0 : versions.back();
    bool listed = false;
    ReadTargetFrom(paths_.listFile, &target, &listed);
    bool signs = false;
    SecretKey key;
    if (outcome.ok()) outcome = ReadReleaseKey(paths_.programFolder, &signs, &key);
    if (outcome.ok()) {
      outcome = PublishReleaseFiles(paths_.datFolder, paths_.webFolder, target, ArchiveDigests::kFromArchives,
                                    signs ? &key : nullptr);
    }
    for (const std::u16string& fullCopy : fullCopies) Record(fullCopy, "made the full copy", outcome);
    Record(ManifestFile(paths_.webFolder), "rebuilt the manifest", outcome);
  }

  const ReleasePaths paths_;
  std::vector<WebRepair>* repairs_;
};

// What the recovery of a stopped release could not do, as failed repairs of
// its journal. A recovery shows no message.
class RecoveryOperator : public Operator {
 public:
  RecoveryOperator(const ReleasePaths& paths, std::vector<WebRepair>* repairs)
      : journal_(Utf8(paths.journal)), repairs_(repairs) {}
  int ShowMessage(const char*) override { return 1; }
  void ReportFailure(const char* step, const Status& failure) override {
    repairs_->push_back({journal_, kRecovered, failure.Within(step)});
  }

  static constexpr char kRecovered[] = "finished or undid the release that was stopped";

 private:
  std::string journal_;
  std::vector<WebRepair>* repairs_;
};

// Brings a release that was stopped halfway to its old or its whole new
// state, as the next release would, under the release lock that the caller
// holds. False when the recovery failed, and the folder is then not the
// repair's to change.
bool FinishStoppedRelease(const ReleasePaths& paths, std::vector<WebRepair>* repairs) {
  bool stopped = false;
  const bool looked = platform::Exists(paths.journal, &stopped).ok();
  RecoveryOperator recovery(paths, repairs);
  if (!RecoverInterruptedRelease(paths.programFolder, &recovery).ok()) return false;
  if (looked && stopped) repairs->push_back({Utf8(paths.journal), RecoveryOperator::kRecovered, Status::OK()});
  return true;
}

}  // namespace

const char* WebFindingKindName(WebFindingKind kind) {
  switch (kind) {
    case WebFindingKind::kFolder: return "folder";
    case WebFindingKind::kArchive: return "archive";
    case WebFindingKind::kVersionList: return "version_list";
    case WebFindingKind::kManifest: return "manifest";
    case WebFindingKind::kFullCopy: return "full_copy";
    case WebFindingKind::kPatch: return "patch";
    case WebFindingKind::kMissingPatch: return "missing_patch";
    case WebFindingKind::kPatchInProgress: return "patch_in_progress";
    case WebFindingKind::kPatchBeingMade: return "patch_being_made";
    case WebFindingKind::kOlderListed: return "older_listed";
    case WebFindingKind::kJournal: return "journal";
    case WebFindingKind::kLink: return "link";
  }
  return "unknown";
}


size_t CountProblems(const std::vector<WebFinding>& findings) {
  return static_cast<size_t>(
      std::count_if(findings.begin(), findings.end(), [](const WebFinding& finding) { return finding.isProblem; }));
}

std::string UnsignedNote(const std::u16string& programFolder) {
  bool hasKey = false;
  const std::u16string keyFile = SecretKeyFileIn(programFolder);
  if (!platform::Exists(keyFile, &hasKey).ok() || hasKey) return "";
  return "the publication is unsigned: without " + Utf8(keyFile) +
         " (ranvik key generate) a client cannot tell the publisher's manifest from another's";
}

std::vector<WebFinding> CheckWebFolder(const std::u16string& programFolder) {
  return WebChecker(PathsBeside(programFolder)).Run();
}

void RepairWebFolder(const std::u16string& programFolder, std::vector<WebRepair>* repairs,
                     std::vector<WebFinding>* findings) {
  const ReleasePaths paths = PathsBeside(programFolder);
  repairs->clear();
  // No release runs while the repair holds the lock that releases take in
  // turn; it holds it only while it writes what a release writes, never
  // while it waits for a generator.
  const auto lockReleases = [&](platform::FileLock* lock) {
    const Status locked = LockReleases(programFolder, lock);
    if (!locked.ok()) repairs->push_back({Utf8(paths.lockFile), "took the release lock", locked});
    return locked.ok();
  };
  {
    platform::FileLock lock;
    if (!lockReleases(&lock) || !FinishStoppedRelease(paths, repairs)) {
      *findings = CheckWebFolder(programFolder);
      return;
    }
  }
  // A patch being made is not made twice: its generator ends first.
  const Status waited = WaitForGenerators(programFolder);
  if (!waited.ok()) repairs->push_back({Utf8(TurnFolderIn(programFolder)), "waited for the generators", waited});
  std::vector<WebFinding> found;
  {
    platform::FileLock lock;
    if (!lockReleases(&lock)) {
      *findings = CheckWebFolder(programFolder);
      return;
    }
    found = CheckWebFolder(programFolder);
  }
  WebRepairer repairer(paths, repairs);
  // Difforge writes each patch whole, as the generators of a release do.
  repairer.MakePatches(found);
  {
    platform::FileLock lock;
    if (lockReleases(&lock)) repairer.PublishFiles(found);
  }
  *findings = CheckWebFolder(programFolder);
}

}  // namespace ranvik
