// Starting and stopping the nginx of an NginxServer: a child process on POSIX;
// under Wine, the same Unix nginx started through CreateProcessW, which Wine
// runs as a Unix process whose handle cannot be waited for.
#ifndef RANVIK_TESTS_SUPPORT_NGINX_PROCESS_H_
#define RANVIK_TESTS_SUPPORT_NGINX_PROCESS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ranvik_test {

// A path of ours as nginx, a Unix program, names it.
std::string NginxPath(const std::string& path);

// The configuration's "user" line, which keeps nginx's workers as the
// current user (empty when that is the default).
std::string NginxUserDirective();

// Starts nginx with `arguments` (after argument 0); true once it accepts
// connections at `port`, false when it did not within a few seconds.
bool StartNginx(const std::vector<std::string>& arguments, uint16_t port, intptr_t* process);

// Runs the Unix program `program` with `arguments` to its end; true when it
// succeeded. Under Wine, where its end cannot be awaited, it has ended well
// once the file `lastFile`, which it writes last, ends with `lastFileEnding`.
bool RunUnixProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& lastFile, const std::string& lastFileEnding);

// Stops the nginx that StartNginx started and waits until it has gone.
void StopNginx(intptr_t process, const std::vector<std::string>& arguments, uint16_t port);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_NGINX_PROCESS_H_
