// Starting a program, either to wait for it or to let it outlive us: then a
// double fork, so that the program is the child of init (no zombie, no
// controlling terminal). Either way its exec failure comes back through a
// pipe that closes on a successful exec. Also the signal set-up that turns a
// write beyond the file-size limit into an error.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

// Everything the child needs, made before the fork: after it only
// async-signal-safe calls are allowed.
struct ChildPlan {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  std::string workingFolder;  // empty: ours
  bool keepsErrors = false;   // standard error stays ours
};

// Fills *plan in place, since argv points into its own texts.
void MakePlan(const std::u16string& program, const std::vector<std::u16string>& arguments,
              const std::u16string& workingFolder, bool keepsErrors, ChildPlan* plan) {
  plan->program = Utf8FromUtf16(program);
  plan->arguments.push_back(plan->program);
  for (const std::u16string& argument : arguments) plan->arguments.push_back(Utf8FromUtf16(argument));
  for (std::string& argument : plan->arguments) plan->argv.push_back(&argument[0]);
  plan->argv.push_back(nullptr);
  plan->workingFolder = Utf8FromUtf16(workingFolder);
  plan->keepsErrors = keepsErrors;
}

// Sends errno to the waiting parent and ends the child.
[[noreturn]] void FailChild(int reportFd) {
  const int error = errno;
  ssize_t ignored = write(reportFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Runs in the grandchild: becomes the program, with no window (the standard
// streams on /dev/null, standard error too unless the plan keeps it), default
// signal handling and only its own descriptors.
[[noreturn]] void BecomeProgram(const ChildPlan& plan, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
  if (!plan.workingFolder.empty() && chdir(plan.workingFolder.c_str()) != 0) FailChild(reportFd);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) FailChild(reportFd);
  for (int fd = 0; fd <= (plan.keepsErrors ? 1 : 2); ++fd) {
    if (dup2(null, fd) < 0) FailChild(reportFd);
  }
  if (null > 2) close(null);
#ifdef CLOSE_RANGE_CLOEXEC
  // Descriptors that we inherited without close-on-exec stay with us.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
  execv(plan.program.c_str(), plan.argv.data());
  FailChild(reportFd);
}

// Reads the child's report until the pipe closes: 0 when the exec succeeded.
int ReadChildReport(int reportFd) {
  int error = 0;
  size_t got = 0;
  while (got < sizeof error) {
    const ssize_t n = read(reportFd, reinterpret_cast<char*>(&error) + got, sizeof error - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got == sizeof error ? error : 0;
}

// Forks a child that becomes the program, or with `detached` starts it in a
// session of its own as a grandchild, then waits for the child. *exitStatus
// is the child's exit status (-1 when a signal ended it).
ranvik::Status RunChild(const std::u16string& program, const std::vector<std::u16string>& arguments,
                        const std::u16string& workingFolder, bool detached, bool keepsErrors, int* exitStatus) {
  ChildPlan plan;
  MakePlan(program, arguments, workingFolder, keepsErrors, &plan);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return SystemError(program, errno);
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return SystemError(program, error);
  }
  if (child == 0) {
    close(report[0]);
    if (!detached) BecomeProgram(plan, report[1]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild < 0) FailChild(report[1]);
    if (grandchild == 0) BecomeProgram(plan, report[1]);
    _exit(0);
  }
  close(report[1]);
  const int error = ReadChildReport(report[0]);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (error != 0) return SystemError(program, error);
  *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ranvik::Status::OK();
}

}  // namespace

std::u16string ProgramFileName(const std::u16string& name) { return name; }

ranvik::Status StartDetached(const std::u16string& program, const std::vector<std::u16string>& arguments,
                             const std::u16string& workingFolder) {
  // The child starts the program as a grandchild of ours and ends at once.
  int ignored = 0;
  return RunChild(program, arguments, workingFolder, true, false, &ignored);
}

ranvik::Status RunToCompletion(const std::u16string& program, const std::vector<std::u16string>& arguments,
                               const std::u16string& workingFolder, int* exitStatus) {
  return RunChild(program, arguments, workingFolder, false, false, exitStatus);
}

ranvik::Status RunTool(const std::u16string& program, const std::vector<std::u16string>& arguments,
                       int* exitStatus) {
  return RunChild(program, arguments, u"", false, true, exitStatus);
}

ranvik::Status FindProgramOnPath(const std::u16string& name, std::u16string* path) {
  const char* variable = std::getenv("PATH");
  const std::string folders = variable != nullptr ? variable : "";
  const std::string file = Utf8FromUtf16(ProgramFileName(name));
  for (size_t begin = 0; begin <= folders.size();) {
    const size_t end = std::min(folders.find(':', begin), folders.size());
    // An empty entry is the current folder, as the shell takes it.
    const std::string candidate = (end > begin ? folders.substr(begin, end - begin) : ".") + "/" + file;
    if (access(candidate.c_str(), X_OK) == 0) {
      *path = Utf16FromUtf8(candidate);
      return ranvik::Status::OK();
    }
    begin = end + 1;
  }
  return ranvik::Status::NotFound(file, "not found in any folder of PATH");
}

void FailWritesBeyondFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
