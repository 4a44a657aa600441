// TCP sockets on 127.0.0.1 for the test servers, over POSIX sockets or
// Winsock. A socket is an intptr_t here, so that no system header leaks out.
#ifndef RANVIK_TESTS_SUPPORT_LOOPBACK_H_
#define RANVIK_TESTS_SUPPORT_LOOPBACK_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ranvik_test {

// A TCP socket bound to 127.0.0.1 at a port that the system chooses, which
// goes to *port. Throws when there is none.
intptr_t BindLoopback(uint16_t* port);
// Listens on a bound socket; throws when it cannot.
void ListenOn(intptr_t socket);
// The next connection; false when none came, as when the socket is shut down.
bool AcceptConnection(intptr_t socket, intptr_t* connection);
// Bytes received into `buffer`; 0 when the peer closed or the socket was shut down.
size_t ReceiveSome(intptr_t socket, char* buffer, size_t size);
// Sends all of `bytes`; false when the peer has gone.
bool SendAll(intptr_t socket, const std::string& bytes);
// Ends both directions, which wakes a thread blocked on the socket.
void ShutdownSocket(intptr_t socket);
void CloseSocket(intptr_t socket);

// Whether something accepts connections at `port` on 127.0.0.1.
bool Accepts(uint16_t port);

// A port that was free a moment ago, for a server that binds it itself.
uint16_t FreeLoopbackPort();

// "http://127.0.0.1:PORT".
std::string LoopbackUrl(uint16_t port);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_LOOPBACK_H_
