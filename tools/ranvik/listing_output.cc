/*
 * Remembers the first failed write in one flag, which turns later writes into no-ops.
 */
#include "tools/ranvik/listing_output.h"

#include "tools/ranvik/cli.h"

namespace ranvik_cli {

bool ListingOutput::Write(const std::string& part) {
  if (!failed_ && !WriteStandardOutput(part, false)) failed_ = true;
  return !failed_;
}

// The empty write is there for its flush; after a failure it is skipped.
bool ListingOutput::Finish() { return !failed_ && WriteStandardOutput(""); }

}  // namespace ranvik_cli
