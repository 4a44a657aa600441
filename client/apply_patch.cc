#include "client/apply_patch.h"

#include <string>

#include "database/database_format.h"
#include "format/release_names.h"

namespace ranvik {
namespace {

Status Unfit(const std::string& reason) { return Status::Corruption("", reason); }

// Ok when the records are the newer release that the header names.
Status IsNewerRelease(const PatchHeader& header, const std::vector<LocateResult>& records) {
  if (records.empty()) return Unfit("the patch deletes every record, so it leads to no database");
  if (records.size() != header.newerRecordCount) {
    return Unfit("the patch gives " + std::to_string(records.size()) + " records, not the " +
                 std::to_string(header.newerRecordCount) + " of the newer release");
  }
  const uint32_t version = VersionFromDateText(records.back().area);
  if (version != header.newerVersion) {
    return Unfit("the patched last record gives version " + VersionText(version) + ", not " +
                 VersionText(header.newerVersion) + ": the patch does not reach the newer version record");
  }
  return Status::OK();
}

}  // namespace

std::vector<LocateResult> RecordList(const RanvikReader& reader) {
  const uint32_t count = reader.GetInfo().recordCount;
  std::vector<LocateResult> records;
  records.reserve(count);
  for (uint32_t k = 1; k <= count; ++k) records.push_back(reader.GetRecord(k));
  return records;
}

Status ApplyChanges(const Patch& patch, const std::vector<LocateResult>& older, std::vector<LocateResult>* result) {
  result->clear();
  if (older.size() != patch.header.olderRecordCount) return Unfit("the older record count differs");
  std::vector<PatchChange> changes;
  RANVIK_RETURN_IF_ERROR(ListChanges(patch, &changes));

  // Per older record number: what happens to it, and what is inserted after it.
  std::vector<const PatchChange*> changeOf(older.size() + 1, nullptr);
  std::vector<std::vector<const PatchChange*>> insertsAfter(older.size() + 1);
  for (const PatchChange& change : changes) {
    const uint32_t k = change.record.index;
    if (change.record.kind == kInsert) {
      insertsAfter[k].push_back(&change);
    } else if (changeOf[k] != nullptr) {
      return Unfit("older record " + std::to_string(k) + " is changed twice");
    } else {
      changeOf[k] = &change;
    }
  }

  std::vector<bool> inserted;
  for (size_t k = 0; k <= older.size(); ++k) {
    if (k > 0 && (changeOf[k] == nullptr || changeOf[k]->record.kind != kDelete)) {
      LocateResult kept = older[k - 1];
      if (changeOf[k] != nullptr) {
        kept.country = changeOf[k]->country;
        kept.area = changeOf[k]->area;
      }
      result->push_back(kept);
      inserted.push_back(false);
    }
    for (const PatchChange* insert : insertsAfter[k]) {
      result->push_back({insert->record.startIP, 0, insert->country, insert->area});
      inserted.push_back(true);
    }
  }
  for (size_t i = 0; i < result->size(); ++i) {
    if (inserted[i]) (*result)[i].endIP = i + 1 < result->size() ? (*result)[i + 1].startIP - 1 : 0xFFFFFFFFu;
  }
  return Status::OK();
}

Status ApplyPatch(const Patch& patch, const std::vector<LocateResult>& older, std::vector<LocateResult>* result) {
  RANVIK_RETURN_IF_ERROR(ApplyChanges(patch, older, result));
  const Status reached = IsNewerRelease(patch.header, *result);
  if (!reached.ok()) result->clear();
  return reached;
}

}  // namespace ranvik
