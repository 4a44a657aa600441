// The outcome of an operation that can fail: ok, or a kind and one line of
// text, "PATH: reason" where a file is concerned. Every layer returns one, so
// a failure carries its own reason instead of leaving it in a global for a
// later call to read.
//
// The kinds are those that a caller acts on differently; the client library
// reports each as one error value of its C interface.
//
// A Status is a plain value: cheap to copy when ok, safe to share between
// threads once made.
#ifndef RANVIK_PLATFORM_STATUS_H_
#define RANVIK_PLATFORM_STATUS_H_

#include <string>
#include <utility>

namespace ranvik {

class Status {
 public:
  enum class Code {
    kOk = 0,
    kNotFound,         // the named file or item does not exist
    kIoError,          // the system refused a call
    kCorruption,       // a file's bytes break its format
    kInvalidArgument,  // the caller's input is not acceptable
    kTooLarge,         // the input exceeds what the format or a bound allows
    kOutOfMemory,      // the memory that the work needs could not be had
    kNotADatabase,     // a file fails the database's validity rules
    kWrongRelease,     // a sound patch that leads from another release than the one it is applied to
    kWrongResult,      // what was made is not the release it should be
    kNetwork,          // a download failed
    kBadPublication,   // a publisher's list, manifest or full copy is malformed
    kTryLater,         // the publisher is in the middle of a release, or a lock is still held by another
    kUnsigned,         // a client with keys was served a manifest without a signature
    kUnknownKey,       // the manifest is signed by a key that the client was not given
    kBadSignature,     // the signature of a key that the client holds does not hold for the manifest
    kOlderRelease,     // the publication would take the client back to an older release
    kStalePublication, // the manifest was written longer ago than the client accepts
    kCancelled,        // the caller asked the work to stop
    kInternal,         // a failure of none of the kinds above
  };

  Status() = default;

  static Status OK() { return Status(); }
  static Status NotFound(const std::string& what, const std::string& reason) {
    return Status(Code::kNotFound, what, reason);
  }
  static Status IOError(const std::string& what, const std::string& reason) {
    return Status(Code::kIoError, what, reason);
  }
  static Status Corruption(const std::string& what, const std::string& reason) {
    return Status(Code::kCorruption, what, reason);
  }
  static Status InvalidArgument(const std::string& what, const std::string& reason) {
    return Status(Code::kInvalidArgument, what, reason);
  }
  static Status TooLarge(const std::string& what, const std::string& reason) {
    return Status(Code::kTooLarge, what, reason);
  }
  static Status OutOfMemory(const std::string& what, const std::string& reason) {
    return Status(Code::kOutOfMemory, what, reason);
  }
  // The one out-of-memory failure that a caught std::bad_alloc becomes.
  static Status OutOfMemory() { return OutOfMemory("", "out of memory"); }
  static Status NotADatabase(const std::string& what, const std::string& reason) {
    return Status(Code::kNotADatabase, what, reason);
  }
  static Status WrongRelease(const std::string& what, const std::string& reason) {
    return Status(Code::kWrongRelease, what, reason);
  }
  static Status WrongResult(const std::string& what, const std::string& reason) {
    return Status(Code::kWrongResult, what, reason);
  }
  static Status Network(const std::string& what, const std::string& reason) {
    return Status(Code::kNetwork, what, reason);
  }
  static Status BadPublication(const std::string& what, const std::string& reason) {
    return Status(Code::kBadPublication, what, reason);
  }
  static Status TryLater(const std::string& what, const std::string& reason) {
    return Status(Code::kTryLater, what, reason);
  }
  static Status Internal(const std::string& what, const std::string& reason) {
    return Status(Code::kInternal, what, reason);
  }
  // A failure of a kind that one layer alone makes, such as the client's kUnsigned.
  static Status Failure(Code code, const std::string& what, const std::string& reason) {
    return Status(code, what, reason);
  }

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsIOError() const { return code_ == Code::kIoError; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  bool IsTooLarge() const { return code_ == Code::kTooLarge; }
  bool IsOutOfMemory() const { return code_ == Code::kOutOfMemory; }
  bool IsNotADatabase() const { return code_ == Code::kNotADatabase; }
  Code code() const { return code_; }

  // The same failure as a failure of kind `code`, for the layer that knows
  // what it means: a manifest that breaks its format is a bad publication.
  // Ok stays ok, and memory that ran out or a bound that was passed stay as
  // they are: they say more than the kind of the input.
  Status As(Code code) const {
    if (ok() || IsOutOfMemory() || IsTooLarge()) return *this;
    Status recoded = *this;
    recoded.code_ = code;
    return recoded;
  }

  // "what: reason", or "ok".
  const std::string& message() const { return ok() ? OkText() : message_; }

  // The same failure with `context` put in front: "context: what: reason".
  Status Within(const std::string& context) const {
    if (ok()) return *this;
    Status outer = *this;
    outer.message_ = context + ": " + message_;
    return outer;
  }

 private:
  Status(Code code, const std::string& what, const std::string& reason)
      : code_(code), message_(what.empty() ? reason : what + ": " + reason) {}
  static const std::string& OkText() {
    static const std::string text = "ok";
    return text;
  }

  Code code_ = Code::kOk;
  std::string message_;
};

}  // namespace ranvik

// Returns from the calling function when `expression` gives a failed Status.
#define RANVIK_RETURN_IF_ERROR(expression)             \
  do {                                                 \
    ::ranvik::Status status_ = (expression);           \
    if (!status_.ok()) return status_;                 \
  } while (0)

#endif  // RANVIK_PLATFORM_STATUS_H_
