/*
 * Turns an older release's record list into the newer one in memory. The patch's changes are
 * sorted by the older record they name and merged into the list in one pass, then the outcome is
 * checked against the count and version in the patch header. ApplyChanges does the merge without
 * that final check; ApplyPatch does both. A refusal by either leaves the result empty.
 */
#include "client/apply_patch.h"

#include <algorithm>
#include <string>

#include "database/database_format.h"
#include "format/release_names.h"

namespace ranvik {
namespace {

Status Unfit(const std::string& reason) { return Status::Corruption("", reason); }

// Ok when the records are the newer release that the header names.
Status IsNewerRelease(const PatchHeader& header, const std::vector<LocateResult>& records) {
  // Must come first: the version check below reads the last record, which an empty list lacks.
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

// Record k lands at position k - 1, as ApplyChanges expects. The texts are pointers, so their
// storage must outlive the list.
std::vector<LocateResult> RecordList(const RanvikReader& reader) {
  const uint32_t count = reader.GetInfo().recordCount;
  std::vector<LocateResult> records;
  records.reserve(count);
  for (uint32_t k = 1; k <= count; ++k) records.push_back(reader.GetRecord(k));
  return records;
}

// `older` and `result` must be different vectors, since the result is cleared before `older` is
// read.
Status ApplyChanges(const Patch& patch, const std::vector<LocateResult>& older, std::vector<LocateResult>* result) {
  result->clear();
  if (older.size() != patch.header.olderRecordCount) return Unfit("the older record count differs");
  std::vector<PatchChange> changes;
  RANVIK_RETURN_IF_ERROR(ListChanges(patch, &changes));

  // The Modifies and Deletes, and the Inserts, each in the order of the older
  // record that they name (those of one record in the patch's order), so
  // that one pass over the older records meets them in turn.
  const auto byIndex = [](const PatchChange* a, const PatchChange* b) { return a->record.index < b->record.index; };
  std::vector<const PatchChange*> edits;
  std::vector<const PatchChange*> inserts;
  size_t deletes = 0;
  for (const PatchChange& change : changes) {
    (change.record.kind == kInsert ? inserts : edits).push_back(&change);
    if (change.record.kind == kDelete) ++deletes;
  }
  std::stable_sort(edits.begin(), edits.end(), byIndex);
  std::stable_sort(inserts.begin(), inserts.end(), byIndex);
  // A second edit of one record would never match a later k, so it would block the edits behind
  // it. Inserts may share an index.
  const auto twice = std::adjacent_find(edits.begin(), edits.end(), [](const PatchChange* a, const PatchChange* b) {
    return a->record.index == b->record.index;
  });
  if (twice != edits.end()) return Unfit("older record " + std::to_string((*twice)->record.index) + " is changed twice");

  // An inserted record carries no end IP: it ends where the next one starts.
  result->reserve(older.size() - deletes + inserts.size());
  bool lastInserted = false;
  // Closes a preceding insert: one starting at 150 before a record starting at 200 gets end 199.
  const auto append = [&](const LocateResult& record, bool insert) {
    if (lastInserted) result->back().endIP = record.startIP - 1;
    result->push_back(record);
    lastInserted = insert;
  };
  auto edit = edits.begin();
  auto insert = inserts.begin();
  // Slot 0 holds inserts ahead of the first record. With a Delete and two Inserts at index 2,
  // record 1 is followed by both inserts, then record 3.
  for (size_t k = 0; k <= older.size(); ++k) {
    const PatchChange* change = edit != edits.end() && (*edit)->record.index == k ? *edit++ : nullptr;
    if (k > 0 && (change == nullptr || change->record.kind != kDelete)) {
      // A Modify replaces both texts and keeps the older range.
      LocateResult kept = older[k - 1];
      if (change != nullptr) {
        kept.country = change->country;
        kept.area = change->area;
      }
      append(kept, false);
    }
    for (; insert != inserts.end() && (*insert)->record.index == k; ++insert) {
      append({(*insert)->record.startIP, 0, (*insert)->country, (*insert)->area}, true);
    }
  }
  // No record follows a final insert, so it runs to 255.255.255.255.
  if (lastInserted) result->back().endIP = 0xFFFFFFFFu;
  return Status::OK();
}

Status ApplyPatch(const Patch& patch, const std::vector<LocateResult>& older, std::vector<LocateResult>* result) {
  RANVIK_RETURN_IF_ERROR(ApplyChanges(patch, older, result));
  const Status reached = IsNewerRelease(patch.header, *result);
  if (!reached.ok()) result->clear();
  return reached;
}

}  // namespace ranvik
