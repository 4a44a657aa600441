#include "tests/support/foreign_layouts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "database/database_format.h"
#include "database/little_endian.h"

namespace ranvik_test {
namespace {

using ranvik::BuildRecord;
using ranvik::Status;

const struct {
  ForeignLayout layout;
  const char* name;
} kNames[] = {
    {ForeignLayout::kSharedTails, "shared_tails"},
    {ForeignLayout::kTextsAhead, "texts_ahead"},
    {ForeignLayout::kReversedRecords, "reversed_records"},
};

// A text that may not stand inline where a field of its kind would put it:
// a country text at a record's location, which may also be the target of a
// full redirect, may not begin with either marker, an area text not with 0x02.
bool MustStandApart(std::string_view text, bool country) {
  if (text.empty()) return false;
  const uint8_t first = static_cast<uint8_t>(text[0]);
  return first == ranvik::kTextRedirect || (country && first == ranvik::kFullRedirect);
}

// The file as it grows, and the index that ends it.
class FileWriter {
 public:
  FileWriter() : file_(ranvik::kDatabaseHeaderSize, '\0') {}

  uint32_t Position() const { return static_cast<uint32_t>(file_.size()); }

  // Appends a text and its NUL; returns the text's offset.
  uint32_t Text(std::string_view text) {
    const uint32_t at = Position();
    file_.append(text);
    file_.push_back('\0');
    return at;
  }

  // Starts a record with its end IP; returns the record's offset.
  uint32_t Record(uint32_t endIp) {
    const uint32_t at = Position();
    Reach(at);
    ranvik::AppendLE(&file_, endIp, 4);
    return at;
  }

  void Redirect(uint8_t marker, uint32_t target) {
    Reach(target);
    file_.push_back(static_cast<char>(marker));
    ranvik::AppendLE(&file_, target, 3);
  }

  // Appends the index of `records`, whose records lie at `offsets`, and hands
  // over the file.
  Status Finish(const std::vector<BuildRecord>& records, const std::vector<uint32_t>& offsets, std::string* file) {
    const uint64_t first = file_.size();
    const uint64_t last = first + (records.size() - 1) * ranvik::kIndexEntrySize;
    if (farthest_ >= ranvik::kOffsetLimit) return Status::TooLarge("", "a record or text lies beyond 16 MiB");
    if (last + ranvik::kIndexEntrySize > UINT32_MAX) return Status::TooLarge("", "the file would reach 4 GiB");
    for (size_t k = 0; k < records.size(); ++k) {
      ranvik::AppendLE(&file_, records[k].startIP, 4);
      ranvik::AppendLE(&file_, offsets[k], 3);
    }
    ranvik::StoreLE32(reinterpret_cast<uint8_t*>(&file_[0]), static_cast<uint32_t>(first));
    ranvik::StoreLE32(reinterpret_cast<uint8_t*>(&file_[4]), static_cast<uint32_t>(last));
    *file = std::move(file_);
    return Status::OK();
  }

 private:
  void Reach(uint64_t offset) { farthest_ = std::max(farthest_, offset); }

  std::string file_;
  uint64_t farthest_ = 0;  // the farthest record offset or redirect target so far
};

// Texts are shared up to this length, which keeps the tails remembered of
// a long text few.
constexpr size_t kLongestSharedTail = 64;

// Where each text stored so far lies, and each of its tails.
class StoredTails {
 public:
  void Remember(std::string_view text, uint32_t offset) {
    const size_t from = text.size() > kLongestSharedTail ? text.size() - kLongestSharedTail : 0;
    for (size_t i = from; i <= text.size(); ++i) tails_.emplace(std::string(text.substr(i)), offset + i);
  }

  // The offset of `text` as a stored text or tail, when a redirect there is
  // shorter than the text inline; null otherwise.
  const uint32_t* Find(const std::string& text) const {
    if (text.size() + 1 <= ranvik::kRedirectSize || text.size() > kLongestSharedTail) return nullptr;
    const auto found = tails_.find(text);
    return found == tails_.end() ? nullptr : &found->second;
  }

 private:
  std::unordered_map<std::string, uint32_t> tails_;
};

std::vector<uint32_t> SharedTails(const std::vector<BuildRecord>& records, FileWriter* writer) {
  StoredTails tails;
  std::vector<uint32_t> offsets;
  for (const BuildRecord& record : records) {
    const std::string* texts[] = {&record.country, &record.area};
    // The redirect target of each field, stored apart first where needed; -1 for inline.
    int64_t targets[2];
    for (int field = 0; field < 2; ++field) {
      const std::string& text = *texts[field];
      const uint32_t* tail = tails.Find(text);
      if (tail != nullptr) {
        targets[field] = *tail;
      } else if (MustStandApart(text, field == 0)) {
        targets[field] = writer->Text(text);
        tails.Remember(text, static_cast<uint32_t>(targets[field]));
      } else {
        targets[field] = -1;
      }
    }
    offsets.push_back(writer->Record(record.endIP));
    for (int field = 0; field < 2; ++field) {
      if (targets[field] >= 0) {
        writer->Redirect(ranvik::kTextRedirect, static_cast<uint32_t>(targets[field]));
      } else {
        tails.Remember(*texts[field], writer->Text(*texts[field]));
      }
    }
  }
  return offsets;
}

std::vector<uint32_t> TextsAhead(const std::vector<BuildRecord>& records, FileWriter* writer) {
  std::unordered_map<std::string_view, uint32_t> texts;
  for (const BuildRecord& record : records) {
    for (const std::string* text : {&record.country, &record.area}) {
      if (texts.count(*text) == 0) texts.emplace(*text, writer->Text(*text));
    }
  }
  std::vector<uint32_t> offsets;
  for (const BuildRecord& record : records) {
    offsets.push_back(writer->Record(record.endIP));
    writer->Redirect(ranvik::kTextRedirect, texts.at(record.country));
    writer->Redirect(ranvik::kTextRedirect, texts.at(record.area));
  }
  return offsets;
}

std::vector<uint32_t> ReversedRecords(const std::vector<BuildRecord>& records, FileWriter* writer) {
  std::map<std::pair<std::string_view, std::string_view>, uint32_t> locations;
  std::unordered_map<std::string_view, uint32_t> apart;
  std::vector<uint32_t> offsets(records.size());
  for (size_t k = records.size(); k-- > 0;) {
    const BuildRecord& record = records[k];
    const auto key = std::make_pair(std::string_view(record.country), std::string_view(record.area));
    const auto known = locations.find(key);
    if (known != locations.end()) {
      offsets[k] = writer->Record(record.endIP);
      writer->Redirect(ranvik::kFullRedirect, known->second);
      continue;
    }
    const std::string* texts[] = {&record.country, &record.area};
    for (int field = 0; field < 2; ++field) {
      if (MustStandApart(*texts[field], field == 0) && apart.count(*texts[field]) == 0) {
        apart.emplace(*texts[field], writer->Text(*texts[field]));
      }
    }
    offsets[k] = writer->Record(record.endIP);
    locations.emplace(key, writer->Position());
    for (int field = 0; field < 2; ++field) {
      if (MustStandApart(*texts[field], field == 0)) {
        writer->Redirect(ranvik::kTextRedirect, apart.at(*texts[field]));
      } else {
        writer->Text(*texts[field]);
      }
    }
  }
  return offsets;
}

}  // namespace

const char* NameOf(ForeignLayout layout) {
  for (const auto& named : kNames) {
    if (named.layout == layout) return named.name;
  }
  return "";
}

bool ForeignLayoutNamed(const std::string& name, ForeignLayout* layout) {
  for (const auto& named : kNames) {
    if (name == named.name) {
      *layout = named.layout;
      return true;
    }
  }
  return false;
}

Status LayOutForeign(ForeignLayout layout, const std::vector<BuildRecord>& records, std::string* file) {
  file->clear();
  if (records.empty()) return Status::InvalidArgument("", "a database needs at least one record");
  FileWriter writer;
  std::vector<uint32_t> offsets;
  switch (layout) {
    case ForeignLayout::kSharedTails:
      offsets = SharedTails(records, &writer);
      break;
    case ForeignLayout::kTextsAhead:
      offsets = TextsAhead(records, &writer);
      break;
    case ForeignLayout::kReversedRecords:
      offsets = ReversedRecords(records, &writer);
      break;
  }
  return writer.Finish(records, offsets, file);
}

}  // namespace ranvik_test
