/*
 * Puts one set of functions over the socket calls of Winsock and POSIX, with the platform
 * differences held in a few constants and helpers at the top. A server calls BindLoopback,
 * ListenOn and AcceptConnection in that order, then receives and sends on the connection. The
 * caller owns every socket handed out and ends it with CloseSocket.
 */
#include "tests/support/loopback.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace ranvik_test {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr int kSendFlags = 0;
constexpr int kShutdownBoth = SD_BOTH;
void StartSockets() {
  // The static runs WSAStartup once, even with several threads calling; a failure is remembered
  // and throws on each later call.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}
#else
using NativeSocket = int;
constexpr int kSendFlags = MSG_NOSIGNAL;  // a client that hangs up must not end the test with SIGPIPE
constexpr int kShutdownBoth = SHUT_RDWR;
void StartSockets() {}
#endif

NativeSocket Native(intptr_t s) { return static_cast<NativeSocket>(s); }

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

intptr_t BindLoopback(uint16_t* port) {
  StartSockets();
  const NativeSocket s = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the system choose; getsockname then reads the choice back into `address`. If
  // socket() failed, bind fails too and leads to the same throw.
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    CloseSocket(static_cast<intptr_t>(s));
    throw std::runtime_error("cannot bind a socket on 127.0.0.1");
  }
  *port = ntohs(address.sin_port);
  return static_cast<intptr_t>(s);
}

void ListenOn(intptr_t socket) {
  // The socket stays open when this throws; closing it is still up to the caller.
  if (listen(Native(socket), 64) != 0) throw std::runtime_error("cannot listen on 127.0.0.1");
}

bool AcceptConnection(intptr_t socket, intptr_t* connection) {
  const NativeSocket accepted = accept(Native(socket), nullptr, nullptr);
  // Winsock's INVALID_SOCKET is all ones, so this one test serves both platforms.
  if (accepted == static_cast<NativeSocket>(-1)) return false;
  *connection = static_cast<intptr_t>(accepted);
  return true;
}

size_t ReceiveSome(intptr_t socket, char* buffer, size_t size) {
  const auto got = recv(Native(socket), buffer, static_cast<int>(size), 0);
  // An error and an orderly close both come out as 0.
  return got > 0 ? static_cast<size_t>(got) : 0;
}

bool SendAll(intptr_t socket, const std::string& bytes) {
  size_t sent = 0;
  // send may take only part of the bytes, so each round goes on from `sent`. An empty string
  // succeeds without a call.
  while (sent < bytes.size()) {
    const auto n = send(Native(socket), bytes.data() + sent, static_cast<int>(bytes.size() - sent), kSendFlags);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The descriptor stays valid, so a thread blocked on it can return before CloseSocket gives it up.
void ShutdownSocket(intptr_t socket) { shutdown(Native(socket), kShutdownBoth); }

void CloseSocket(intptr_t socket) {
#ifdef _WIN32
  closesocket(Native(socket));
#else
  close(Native(socket));
#endif
}

bool Accepts(uint16_t port) {
  StartSockets();
  const NativeSocket s = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = LoopbackAddress(port);
  // A real connection, closed at once: the server behind the port sees a client that sends
  // nothing.
  const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  CloseSocket(static_cast<intptr_t>(s));
  return connected;
}

uint16_t FreeLoopbackPort() {
  uint16_t port = 0;
  // The port is given up before it is returned, so a caller must be ready to find it taken.
  CloseSocket(BindLoopback(&port));
  return port;
}

std::string LoopbackUrl(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace ranvik_test
