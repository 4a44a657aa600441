#include "generator/diff_records.h"

#include <cstring>

#include "format/patch_format.h"

namespace ranvik {
namespace {

// Where the walk puts what it makes.
struct WalkOutput {
  std::vector<uint8_t>* recordArea;
  StringPool* countryPool;
  StringPool* areaPool;
};

// What the walk may still spend on texts (see diff_records.h).
class TextBudget {
 public:
  TextBudget(const RanvikReader& older, const RanvikReader& newer, const WalkOutput& out)
      : out_(out),
        textBytesLeft_(kWalkTextBytesPerFileByte * (older.FileSize() + newer.FileSize()) + kWalkTextAllowance),
        poolLimit_(kPoolBytesPerFileByte * newer.FileSize()) {}

  // Record `recordNumber` of `reader` into *record, its texts counted; false
  // once the walk has looked at more text than it may.
  bool Look(const RanvikReader& reader, uint32_t recordNumber, LocateResult* record) {
    *record = reader.GetRecord(recordNumber);
    const uint64_t textBytes = std::strlen(record->country) + std::strlen(record->area) + 2;
    if (textBytes > textBytesLeft_) return false;
    textBytesLeft_ -= textBytes;
    return true;
  }

  // False once the pools hold more than they may.
  bool PoolsFit() const {
    return out_.countryPool->GetBytes().size + out_.areaPool->GetBytes().size <= poolLimit_;
  }

 private:
  const WalkOutput out_;
  uint64_t textBytesLeft_;
  const uint64_t poolLimit_;
};

Status OverBudget() {
  return Status::TooLarge("", "the texts of the two databases would take more than their files' sizes allow");
}

// The order of records: by start IP, then by end IP.
bool ComesBefore(const LocateResult& a, const LocateResult& b) {
  return a.startIP < b.startIP || (a.startIP == b.startIP && a.endIP < b.endIP);
}

bool IsMatchingPair(const LocateResult& a, const LocateResult& b) {
  return a.startIP == b.startIP && a.endIP == b.endIP;
}

void AppendChange(const ChangeRecord& record, const WalkOutput& out) {
  uint8_t bytes[kChangeRecordSize];
  StoreChangeRecord(record, bytes);
  AppendBytes(out.recordArea, bytes, kChangeRecordSize);
}

// An Insert or Modify carrying `record`'s texts, the country text interned
// first. False when the pools then hold more than they may.
bool AppendTextChange(uint32_t index, ChangeKind kind, uint32_t startIP, const LocateResult& record,
                      const WalkOutput& out, const TextBudget& budget) {
  const uint32_t countryOffset = out.countryPool->AddText(record.country);
  const uint32_t areaOffset = out.areaPool->AddText(record.area);
  AppendChange(ChangeRecord{index, kind, startIP, countryOffset, areaOffset}, out);
  return budget.PoolsFit();
}

// The records passed over since the last matching pair, closed by the pair
// whose older record is o + 1: Deletes of the older ones, then Inserts of the
// newer ones after older record o.
Status WriteRun(const RanvikReader& newer, uint32_t olderMark, uint32_t o, uint32_t newerMark, uint32_t n,
                const WalkOutput& out, TextBudget* budget) {
  for (uint32_t k = olderMark + 1; k <= o; ++k) AppendChange(ChangeRecord{k, kDelete, 0, 0, 0}, out);
  for (uint32_t k = newerMark + 1; k <= n; ++k) {
    LocateResult record;
    if (!budget->Look(newer, k, &record) || !AppendTextChange(o, kInsert, record.startIP, record, out, *budget)) {
      return OverBudget();
    }
  }
  return Status::OK();
}

}  // namespace

void AppendBytes(std::vector<uint8_t>* bytes, const void* start, size_t length) {
  const uint8_t* first = static_cast<const uint8_t*>(start);
  bytes->insert(bytes->end(), first, first + length);
}

Status DiffRecords(const RanvikReader& older, const RanvikReader& newer, std::vector<uint8_t>* recordArea,
                   StringPool* countryPool, StringPool* areaPool) {
  const WalkOutput out{recordArea, countryPool, areaPool};
  TextBudget budget(older, newer, out);
  const uint32_t olderCount = older.GetInfo().recordCount;
  const uint32_t newerCount = newer.GetInfo().recordCount;
  uint32_t o = 0;  // older records passed
  uint32_t n = 0;  // newer records passed
  uint32_t olderMark = 0;
  uint32_t newerMark = 0;
  bool runPending = false;

  while (o < olderCount && n < newerCount) {
    LocateResult a;
    LocateResult b;
    if (!budget.Look(older, o + 1, &a) || !budget.Look(newer, n + 1, &b)) return OverBudget();
    if (!IsMatchingPair(a, b)) {
      if (ComesBefore(a, b)) {
        ++o;
      } else {
        ++n;
      }
      runPending = true;
      continue;
    }
    if (runPending) {
      RANVIK_RETURN_IF_ERROR(WriteRun(newer, olderMark, o, newerMark, n, out, &budget));
      runPending = false;
    }
    if ((std::strcmp(a.country, b.country) != 0 || std::strcmp(a.area, b.area) != 0) &&
        !AppendTextChange(o + 1, kModify, 0, b, out, budget)) {
      return OverBudget();
    }
    ++o;
    ++n;
    olderMark = o;
    newerMark = n;
  }
  return Status::OK();
}

}  // namespace ranvik
