// Database files for tests: built from records, written to a folder, and
// damaged on purpose by the corruption helpers.
#ifndef RANVIK_TESTS_SUPPORT_DATABASE_FILES_H_
#define RANVIK_TESTS_SUPPORT_DATABASE_FILES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/database_format.h"
#include "database/ranvik_reader.h"

namespace ranvik_test {

using ranvik::BuildRecord;

// The bytes of a database; fails the test when the builder refuses.
std::string BuildBytes(const std::vector<BuildRecord>& records);
// Builds and writes a database; returns its path.
std::string WriteDatabase(const std::string& path, const std::vector<BuildRecord>& records);
// A path as the UTF-16 text that our code takes.
std::u16string Wide(const std::string& path);
// A UTF-8 text as the GBK bytes that a database holds; fails the test when
// GBK lacks a character.
std::string Gbk(const std::string& utf8);
// A reader on the database at `path`, read whole; fails the test, and is
// null, when the open is refused.
std::unique_ptr<ranvik::RanvikReader> OpenReader(const std::string& path);

// A small release: `count` records that cover all addresses in equal ranges,
// texts drawn from a few countries and areas, and a version record dated
// year-month-day in the given form.
std::vector<BuildRecord> SampleRelease(uint32_t count, int year, int month, int day,
                                       ranvik::DateForm form = ranvik::DateForm::kWritten);

// The versions of the monthly releases, January to April 2026, that the
// end-to-end tests publish one after another.
extern const std::vector<std::string> kMonthlyVersions;
// Monthly release k (from 0): SampleRelease(count, 2026, k + 1, k + 1) with
// every `spacing`-th range from range k + 1 on given the country text
// "Release <version>", so that each release changes a few ranges.
std::vector<BuildRecord> MonthlyRelease(size_t k, uint32_t count, size_t spacing);

// Corruption helpers over the bytes of a built file.
uint32_t GetLE32(const std::string& bytes, size_t offset);
void SetLE32(std::string* bytes, size_t offset, uint32_t value);
void SetLE24(std::string* bytes, size_t offset, uint32_t value);
// File offset of index entry k (counted from 1) and of record k.
uint32_t EntryOffset(const std::string& bytes, uint32_t k);
uint32_t RecordOffset(const std::string& bytes, uint32_t k);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_DATABASE_FILES_H_
