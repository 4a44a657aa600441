/*
 * Answers HTTP requests on threads: one thread accepts connections, and each connection gets its
 * own, which reads one request, takes the fault due for its path and sends the answer. Faults,
 * request counts, open connections and answer threads are shared under one mutex, and one
 * condition variable wakes both the tests that wait for requests and the requests being held.
 * Stopping needs its order: the flag is raised, the accepting thread joined, then the open
 * connections are shut down and their threads joined.
 */
#include "tests/support/fault_server.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "tests/support/loopback.h"

namespace ranvik_test {
namespace {

// The request's method and path, from its head (read up to the blank line).
bool ReadRequest(intptr_t connection, std::string* method, std::string* path) {
  std::string head;
  char buffer[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const size_t n = ReceiveSome(connection, buffer, sizeof buffer);
    // The size is checked before the append, so the head can pass 65536 bytes by at most one
    // buffer.
    if (n == 0 || head.size() > 65536) return false;
    head.append(buffer, n);
  }
  const size_t methodEnd = head.find(' ');
  // Without a first space, methodEnd + 1 wraps to 0 and the check below still refuses the request.
  // "GET /a.dif?x=1 HTTP/1.1" gives "GET" and "/a.dif".
  const size_t pathEnd = head.find(' ', methodEnd + 1);
  if (methodEnd == std::string::npos || pathEnd == std::string::npos) return false;
  *method = head.substr(0, methodEnd);
  *path = head.substr(methodEnd + 1, pathEnd - methodEnd - 1);
  *path = path->substr(0, path->find('?'));
  return true;
}

// The file that `path` names below `folder`; false when there is none.
bool ReadServedFile(const std::string& folder, const std::string& path, std::string* bytes) {
  // ".." is refused anywhere in the path, even inside a file name such as "/a..b".
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return false;
  std::ifstream in(folder + path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string Head(const std::string& statusLine, size_t contentLength) {
  return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(contentLength) +
         "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
}

void SendError(intptr_t connection, const std::string& statusLine, bool withBody) {
  // The announced length counts this body even when a HEAD request gets the headers alone.
  const std::string body = statusLine + "\n";
  SendAll(connection, Head(statusLine, body.size()) + (withBody ? body : ""));
}

}  // namespace

FaultServer::FaultServer(const std::string& folder) : folder_(folder) {
  listener_ = BindLoopback(&port_);
  try {
    ListenOn(listener_);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the listener is closed here.
    CloseSocket(listener_);
    throw;
  }
  acceptor_ = std::thread(&FaultServer::AcceptLoop, this);
}

FaultServer::~FaultServer() {
  {
    // Raised under the mutex, so that a held request cannot test the flag and then miss the
    // wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  ShutdownSocket(listener_);
  CloseSocket(listener_);
  // After this join no connection or answer thread can be added to the lists read below.
  acceptor_.join();
  std::vector<std::thread> answers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shut down but not closed, because each answer thread closes its own socket.
    for (intptr_t connection : openConnections_) ShutdownSocket(connection);
    answers.swap(answers_);
  }
  // Joined without the mutex, which each answer needs to take its connection off the list.
  for (std::thread& answer : answers) answer.join();
}

std::string FaultServer::BaseUrl() const { return LoopbackUrl(port_); }

void FaultServer::SetFault(const std::string& path, Fault fault, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[path] = PathFault{fault, times};
}

int FaultServer::RequestCount(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestCounts_[path];
}

int FaultServer::AllRequestCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  int all = 0;
  for (const auto& counted : requestCounts_) all += counted.second;
  return all;
}

bool FaultServer::WaitForRequests(const std::string& path, int count, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return requestCounts_[path] >= count; });
}

void FaultServer::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stays true, so a later kHeld request passes its wait at once.
  released_ = true;
  changed_.notify_all();
}

void FaultServer::AcceptLoop() {
  intptr_t connection;
  while (!stopping_) {
    if (!AcceptConnection(listener_, &connection)) continue;  // a connection given up before it was taken
    if (stopping_) {
      CloseSocket(connection);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    openConnections_.push_back(connection);
    answers_.emplace_back(&FaultServer::Answer, this, connection);
  }
}

Fault FaultServer::TakeFault(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++requestCounts_[path];
  // Counted before any fault acts, so WaitForRequests also sees a request that is about to be
  // held.
  changed_.notify_all();
  auto found = faults_.find(path);
  if (found == faults_.end() || found->second.remaining == 0) return Fault::kNone;
  // With times = 2 the count goes 2, 1, 0 and the third request is served normally; -1 is never
  // lowered.
  if (found->second.remaining > 0) --found->second.remaining;
  if (found->second.fault != Fault::kHeld) return found->second.fault;
  changed_.wait(lock, [this] { return released_ || stopping_; });
  return Fault::kNone;
}

void FaultServer::WaitForClose(intptr_t connection) {
  char buffer[256];
  while (!stopping_ && ReceiveSome(connection, buffer, sizeof buffer) > 0) {
  }
}

void FaultServer::Answer(intptr_t connection) {
  std::string method, path, body;
  if (ReadRequest(connection, &method, &path)) {
    const bool withBody = method != "HEAD";
    const Fault fault = TakeFault(path);
    if (fault == Fault::kStall) {
      WaitForClose(connection);
    } else if (fault == Fault::kServerError) {
      SendError(connection, "500 Internal Server Error", withBody);
    } else if (fault == Fault::kNotFound || !ReadServedFile(folder_, path, &body)) {
      SendError(connection, "404 Not Found", withBody);
    } else if (fault == Fault::kNoLength) {
      SendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + (withBody ? body : ""));
    } else if (!withBody) {
      // The faults left below shape only the body, so a HEAD request gets the normal headers under
      // them.
      SendAll(connection, Head("200 OK", body.size()));
    } else if (fault == Fault::kNone) {
      SendAll(connection, Head("200 OK", body.size()) + body);
    } else if (fault == Fault::kDrip) {
      bool sent = SendAll(connection, Head("200 OK", body.size()));
      for (size_t k = 0; sent && !stopping_ && k < body.size(); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sent = SendAll(connection, body.substr(k, 1));
      }
    } else {
      // A body of 5 bytes is announced as 5, but only 2 are sent.
      SendAll(connection, Head("200 OK", body.size()) + body.substr(0, body.size() / 2));
      if (fault == Fault::kStallMidway) WaitForClose(connection);
    }
  }
  {
    // Taken off the list before the close, so that the destructor cannot shut down a descriptor
    // the system has since reused.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = openConnections_.begin(); it != openConnections_.end(); ++it) {
      if (*it == connection) {
        openConnections_.erase(it);
        break;
      }
    }
  }
  CloseSocket(connection);
}

// port_ is declared after socket_ and must stay without an initializer, which would overwrite the
// port stored here.
RefusingPort::RefusingPort() : socket_(BindLoopback(&port_)) {}

RefusingPort::~RefusingPort() { CloseSocket(socket_); }

std::string RefusingPort::BaseUrl() const { return LoopbackUrl(port_); }

}  // namespace ranvik_test
