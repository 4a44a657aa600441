// Fixtures shared by the patch generation tests: the example pair of the
// difference walk, record comparison for gtest, and the change records and
// pools of a record area read back.
#ifndef RANVIK_TESTS_SUPPORT_PATCH_FIXTURES_H_
#define RANVIK_TESTS_SUPPORT_PATCH_FIXTURES_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/ranvik_reader.h"
#include "generator/diff_records.h"
#include "format/patch_format.h"
#include "generator/patch_writer.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik {

inline bool operator==(const BuildRecord& a, const BuildRecord& b) {
  return a.startIP == b.startIP && a.endIP == b.endIP && a.country == b.country && a.area == b.area;
}

inline void PrintTo(const BuildRecord& r, std::ostream* os) {
  *os << r.startIP << "-" << r.endIP << " '" << r.country << "' '" << r.area << "'";
}

inline bool operator==(const ChangeRecord& a, const ChangeRecord& b) {
  return a.index == b.index && a.kind == b.kind && a.startIP == b.startIP && a.countryOffset == b.countryOffset &&
         a.areaOffset == b.areaOffset;
}

inline void PrintTo(const LocateResult& r, std::ostream* os) {
  *os << r.startIP << "-" << r.endIP << " '" << r.country << "' '" << r.area << "'";
}

// The bytes of a pool, as a string for comparisons.
inline std::string BytesOf(const StringPool& pool) {
  const PoolBytes bytes = pool.GetBytes();
  return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
}

inline void PrintTo(const ChangeRecord& r, std::ostream* os) {
  *os << "{index " << r.index << ", kind " << r.kind << ", start " << r.startIP << ", country " << r.countryOffset
      << ", area " << r.areaOffset << "}";
}

}  // namespace ranvik

namespace ranvik_test {

// The example pair: a range split in two, a changed area, a new range
// before the version record, and the version record's new area.
inline std::vector<ranvik::BuildRecord> ExampleOlder() {
  return {{1, 9, "A", "a"}, {10, 19, "B", "b"}, {20, 29, "K", "k"}, {30, 39, "D", "d"}, {250, 255, "V", "p"}};
}

inline std::vector<ranvik::BuildRecord> ExampleNewer() {
  return {{1, 9, "A", "a"},   {10, 14, "B", "b"},   {15, 19, "B", "e"},  {20, 29, "K", "f"},
          {30, 39, "D", "d"}, {40, 249, "E", "g"}, {250, 255, "V", "r"}};
}

// The example's six change records, in the order the walk makes them.
inline std::vector<ranvik::ChangeRecord> ExampleChanges() {
  return {{2, ranvik::kDelete, 0, 0, 0},  {2, ranvik::kInsert, 10, 0, 0}, {2, ranvik::kInsert, 15, 0, 2},
          {3, ranvik::kModify, 0, 2, 4},  {4, ranvik::kInsert, 40, 4, 6}, {5, ranvik::kModify, 0, 6, 8}};
}

inline const std::string kExampleCountryPool("B\0K\0E\0V\0", 8);
inline const std::string kExampleAreaPool("b\0e\0f\0g\0r\0", 10);

// The change records of a record area.
inline std::vector<ranvik::ChangeRecord> ChangesOf(const uint8_t* area, size_t size) {
  std::vector<ranvik::ChangeRecord> changes;
  for (size_t at = 0; at + ranvik::kChangeRecordSize <= size; at += ranvik::kChangeRecordSize) {
    changes.push_back(ranvik::LoadChangeRecord(area + at));
  }
  return changes;
}

// Records whose texts view those of `records`, which must outlive them.
inline std::vector<ranvik::LocateResult> Views(const std::vector<ranvik::BuildRecord>& records) {
  std::vector<ranvik::LocateResult> views;
  for (const ranvik::BuildRecord& r : records) views.push_back({r.startIP, r.endIP, r.country.c_str(), r.area.c_str()});
  return views;
}

// Records that own copies of the texts of `records`.
inline std::vector<ranvik::BuildRecord> Owned(const std::vector<ranvik::LocateResult>& records) {
  std::vector<ranvik::BuildRecord> owned;
  for (const ranvik::LocateResult& r : records) owned.push_back({r.startIP, r.endIP, r.country, r.area});
  return owned;
}

// Makes `folder` the working folder for the life of this object.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : previous_(getcwd(nullptr, 0)) {
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  ~WorkingFolder() {
    EXPECT_EQ(chdir(previous_), 0);
    free(previous_);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  char* previous_;
};

// Runs the walk and the writer over two record lists, as one generator run
// does, with `folder` as working folder. Returns the writer's result.
inline bool WritePatchIn(const TempFolder& folder, const std::vector<ranvik::BuildRecord>& olderRecords,
                         const std::vector<ranvik::BuildRecord>& newerRecords) {
  const auto older = OpenReader(WriteDatabase(folder.Child("older.dat"), olderRecords));
  const auto newer = OpenReader(WriteDatabase(folder.Child("newer.dat"), newerRecords));
  std::vector<uint8_t> recordArea;
  ranvik::StringPool countryPool;
  ranvik::StringPool areaPool;
  const ranvik::Status walked = ranvik::DiffRecords(*older, *newer, &recordArea, &countryPool, &areaPool);
  EXPECT_TRUE(walked.ok()) << walked.message();
  const WorkingFolder working(folder.path());
  return ranvik::WritePatchFile(*older, *newer, &recordArea, &countryPool, &areaPool).ok();
}

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_PATCH_FIXTURES_H_
