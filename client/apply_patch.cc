#include "client/apply_patch.h"

#include <string>
#include <utility>

namespace ranvik {

std::vector<BuildRecord> RecordList(RanvikReader& reader) {
  std::vector<BuildRecord> records;
  const uint32_t count = reader.GetInfo().recordCount;
  records.reserve(count);
  for (uint32_t k = 1; k <= count; ++k) {
    const LocateResult* record = reader.GetRecord(k);
    records.push_back({record->startIP, record->endIP, record->country, record->area});
  }
  return records;
}

Status ApplyPatch(const Patch& patch, const std::vector<BuildRecord>& older, std::vector<BuildRecord>* result) {
  if (older.size() != patch.header.olderRecordCount) return Status::Corruption("", "the older record count differs");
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
      return Status::Corruption("", "older record " + std::to_string(k) + " is changed twice");
    } else {
      changeOf[k] = &change;
    }
  }

  result->clear();
  std::vector<bool> inserted;
  for (size_t k = 0; k <= older.size(); ++k) {
    if (k > 0 && (changeOf[k] == nullptr || changeOf[k]->record.kind != kDelete)) {
      BuildRecord kept = older[k - 1];
      if (changeOf[k] != nullptr) {
        kept.country = changeOf[k]->country;
        kept.area = changeOf[k]->area;
      }
      result->push_back(std::move(kept));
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

}  // namespace ranvik
