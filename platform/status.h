// The outcome of an operation that can fail: ok, or a kind and one line of
// text, "PATH: reason" where a file is concerned. Every layer returns one, so
// a failure carries its own reason instead of leaving it in a global for a
// later call to read.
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
    kOutOfMemory,      // the memory that the work needs cannot be had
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

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsIOError() const { return code_ == Code::kIoError; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  bool IsTooLarge() const { return code_ == Code::kTooLarge; }
  bool IsOutOfMemory() const { return code_ == Code::kOutOfMemory; }
  Code code() const { return code_; }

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
