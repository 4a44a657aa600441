// Standard output for a listing (diff, dump, patch dump) that is written part
// by part as it is made, so that a long listing costs no more memory than its
// longest part. A listing that can fail part way (a text that is no GBK)
// checks what may fail before its first part, so that a failure leaves
// nothing on standard output. One thread at a time.
#ifndef RANVIK_TOOLS_RANVIK_LISTING_OUTPUT_H_
#define RANVIK_TOOLS_RANVIK_LISTING_OUTPUT_H_

#include <string>

namespace ranvik_cli {

class ListingOutput {
 public:
  // Writes `part`, which may wait in the stream's buffer. False once the
  // output has failed: the failure is reported once and later parts are
  // dropped, so the listing may stop there.
  bool Write(const std::string& part);
  // Flushes what waits; false when that or any part failed.
  bool Finish();

 private:
  bool failed_ = false;
};

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_LISTING_OUTPUT_H_
