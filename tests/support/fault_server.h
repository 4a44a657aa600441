// A small HTTP/1.1 server of the test's own, on 127.0.0.1 at a free port, that
// serves the files of a folder and can be told to fail on chosen paths: a
// missing file, a server error, a body cut short, or a stall. Each request
// runs on a thread of its own and every answer closes its connection.
//
// Paths are those of the request ("/20261220/20261120-20261220.dif"). Faults
// may be changed while the server runs; the destructor ends stalled answers
// and waits for every thread.
#ifndef RANVIK_TESTS_SUPPORT_FAULT_SERVER_H_
#define RANVIK_TESTS_SUPPORT_FAULT_SERVER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ranvik_test {

enum class Fault {
  kNone,
  kNotFound,     // 404, as for a file that does not exist
  kServerError,  // 500
  kCutShort,     // the full length announced, half the body sent, connection closed
  kStall,        // the request read, nothing sent until the client gives up
  kStallMidway,  // headers and half the body sent, then nothing
  kNoLength,     // the whole body, but no Content-Length: the closed connection ends it
  kDrip,         // the headers, then one byte of the body every 50 ms
  kHeld,         // the request read, then served once ReleaseHeld() is called
};

class FaultServer {
 public:
  explicit FaultServer(const std::string& folder);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // "http://127.0.0.1:PORT", without a final '/'.
  std::string BaseUrl() const;

  // Answers the next `times` requests for `path` with `fault` (-1: all of
  // them), then serves it again.
  void SetFault(const std::string& path, Fault fault, int times = -1);

  // Requests seen so far for `path`, HEAD and GET alike.
  int RequestCount(const std::string& path);
  // Requests seen so far for every path together.
  int AllRequestCount();

  // Waits up to `seconds` until `count` requests for `path` have come; true
  // when they have.
  bool WaitForRequests(const std::string& path, int count, double seconds);

  // Serves the requests held by kHeld, and those that come later.
  void ReleaseHeld();

 private:
  struct PathFault {
    Fault fault;
    int remaining;  // -1: without end
  };

  void AcceptLoop();
  void Answer(intptr_t connection);
  Fault TakeFault(const std::string& path);
  // Blocks until the client closes `connection` or the server stops.
  void WaitForClose(intptr_t connection);

  std::string folder_;
  intptr_t listener_;
  uint16_t port_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;  // guards the members below
  std::condition_variable changed_;  // a request came, or the held ones were let go
  bool released_ = false;
  std::map<std::string, PathFault> faults_;
  std::map<std::string, int> requestCounts_;
  std::vector<intptr_t> openConnections_;
  std::vector<std::thread> answers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 that is taken but not listened on, so that every
// connection to it is refused, for as long as the object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  // "http://127.0.0.1:PORT".
  std::string BaseUrl() const;

 private:
  intptr_t socket_;
  uint16_t port_;
};

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_FAULT_SERVER_H_
