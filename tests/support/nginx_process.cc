/*
 * Runs nginx and other Unix programs as child processes by fork and exec. RunUnixProgram waits for
 * its child to end, while StartNginx polls until the port answers and hands out the process id,
 * which StopNginx needs to end and reap it. Paths pass through unchanged, and the unnamed
 * parameters are not used here.
 */
#include "tests/support/nginx_process.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/loopback.h"

namespace ranvik_test {
namespace {

const char kNginx[] = "/usr/sbin/nginx";

// Starts `program` with `arguments`, without a shell; -1 when it cannot.
pid_t Launch(const std::string& program, const std::vector<std::string>& arguments) {
  // Filled before the fork, since the child of a threaded program may call little besides execv
  // safely. The pointers lead into the caller's strings.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and buffered output copied from the parent. A program that
    // cannot be run thus shows as exit status 127, not as -1 from Launch.
    _exit(127);
  }
  return child;
}

}  // namespace

std::string NginxPath(const std::string& path) { return path; }

// Started by root, nginx would hand its workers to another user, who might
// not read the test's folders; as anyone else it stays who it is.
std::string NginxUserDirective() {
  if (geteuid() != 0) return "";
  const passwd* user = getpwuid(geteuid());
  const group* group = getgrgid(getegid());
  if (user == nullptr || group == nullptr) throw std::runtime_error("no name for the current user");
  return std::string("user ") + user->pw_name + " " + group->gr_name + ";\n";
}

bool RunUnixProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string&,
                    const std::string&) {
  const pid_t child = Launch(program, arguments);
  int status = 0;
  // child > 0 must be tested first: waitpid with -1 would wait for any child.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StartNginx(const std::vector<std::string>& arguments, uint16_t port, intptr_t* process) {
  const pid_t child = Launch(kNginx, arguments);
  if (child < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Asked before the port, as another program holding that port would answer too. An nginx that
    // has ended is reaped by this call and needs no kill.
    if (waitpid(child, nullptr, WNOHANG) == child) return false;
    if (Accepts(port)) {
      *process = child;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Time is up: the child is killed and reaped, so a false return leaves no process behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}

void StopNginx(intptr_t process, const std::vector<std::string>&, uint16_t) {
  kill(static_cast<pid_t>(process), SIGTERM);
  waitpid(static_cast<pid_t>(process), nullptr, 0);
}

}  // namespace ranvik_test
