/*
 * Runs a program as a child process and collects its exit status, output and peak memory, and
 * polls for processes or files that are expected to come or go. The running functions differ only
 * in the input, environment and limit they hand to one shared function, which forks, points the
 * standard streams at temporary files and reads the output back once the child has ended. Folder,
 * environment and limits are set between fork and exec, so the test process keeps its own. The
 * waiting functions look every 20 ms until a steady-clock deadline.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

// Reads from the descriptor's current offset, so the caller rewinds first. A read error ends the
// loop like the end of the file, and the text read so far is returned.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// A limit of the child process: RLIMIT_FSIZE (SIGXFSZ keeps its default
// action: the programs themselves must turn it into a failed write) or RLIMIT_AS.
struct ResourceLimit {
  int resource;
  uint64_t value;
};

// Applies the limit in this (child) process.
void Limit(const ResourceLimit& wanted) {
  rlimit limit;
  getrlimit(wanted.resource, &limit);
  // Only the soft limit changes; the hard limit read above goes back as it was. A value above the
  // hard limit makes setrlimit fail, which ends the child before the program starts.
  limit.rlim_cur = static_cast<rlim_t>(wanted.value);
  if (setrlimit(wanted.resource, &limit) != 0) _exit(126);
}

// Runs the program; `limit` is applied when it is not null.
ProgramOutcome Run(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& standardInput, const std::string& workingFolder,
                   const std::vector<std::string>& environment, const ResourceLimit* limit) {
  // Input and output go through temporary files so that a chatty program cannot block on a pipe.
  FILE* in = tmpfile();
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  if (in == nullptr || out == nullptr || err == nullptr) throw std::runtime_error("no temporary file");
  if (fwrite(standardInput.data(), 1, standardInput.size(), in) != standardInput.size() || fflush(in) != 0) {
    throw std::runtime_error("cannot write the standard input");
  }
  // The child shares this file offset; without the rewind it would start at the end of the input
  // and read nothing.
  rewind(in);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    // Status 126 stands for a failed setup step, 127 below for a failed execv. _exit skips the
    // exit handlers and the stdio buffers that the child copied from the test process.
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    // putenv keeps the pointer instead of copying, so the entries must live until execv. A later
    // entry replaces an earlier one of the same name.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    if (limit != nullptr) Limit(*limit);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the resource usage of this child alone, not a total over all children.
  wait4(child, &status, 0, &usage);
  ProgramOutcome outcome;
  // A child ended by a signal, such as SIGXFSZ at the file size limit, has no exit status and
  // gives -1.
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.peakResidentBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts in KiB
  // The child's writes moved the shared offsets to the end, so both files are rewound before
  // reading.
  rewind(out);
  rewind(err);
  outcome.standardOutput = ReadAll(fileno(out));
  outcome.standardError = ReadAll(fileno(err));
  fclose(in);
  fclose(out);
  fclose(err);
  return outcome;
}

}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder, const std::vector<std::string>& environment) {
  return Run(program, arguments, "", workingFolder, environment, nullptr);
}

ProgramOutcome RunProgramWithFileSizeLimit(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder,
                                           const std::vector<std::string>& environment, uint64_t fileSizeLimit) {
  const ResourceLimit limit{RLIMIT_FSIZE, fileSizeLimit};
  return Run(program, arguments, "", workingFolder, environment, &limit);
}

ProgramOutcome RunProgramWithMemoryLimit(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& workingFolder,
                                         const std::vector<std::string>& environment, uint64_t bytes) {
  const ResourceLimit limit{RLIMIT_AS, bytes};
  return Run(program, arguments, "", workingFolder, environment, &limit);
}

namespace {

// Waits, up to `seconds`, until whether some process works in `folder` is `busy`.
bool WaitUntilProcessesWorkIn(const std::string& folder, bool busy, double seconds) {
  // The links in /proc hold resolved paths, so a folder reached through a symbolic link would
  // never match unresolved. A folder that does not exist gives false for either wait.
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return false;
  const std::string target = real;
  free(real);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    bool found = false;
    for (const std::string& name : ListFolder("/proc")) {
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      char cwd[4096];
      // readlink adds no terminating null, hence the explicit length. A process that has ended
      // meanwhile, or whose link may not be read, counts as working elsewhere. The match is exact:
      // a process in a subfolder does not count.
      const ssize_t length = readlink(("/proc/" + name + "/cwd").c_str(), cwd, sizeof cwd);
      found = found || (length > 0 && std::string(cwd, static_cast<size_t>(length)) == target);
    }
    if (found == busy) return true;
    // Checked after the scan, so even a wait of 0 seconds looks once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool WaitUntilNoProcessWorksIn(const std::string& folder, double seconds) {
  return WaitUntilProcessesWorkIn(folder, false, seconds);
}

bool WaitUntilAProcessWorksIn(const std::string& folder, double seconds) {
  return WaitUntilProcessesWorkIn(folder, true, seconds);
}

ProgramOutcome RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& workingFolder, TerminalCharset charset,
                                    const std::string& standardInput, const std::vector<std::string>& environment) {
  // The caller's entries follow this one, so an LC_ALL among them wins.
  std::vector<std::string> entries = {charset == TerminalCharset::kUtf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C"};
  entries.insert(entries.end(), environment.begin(), environment.end());
  return Run(program, arguments, standardInput, workingFolder, entries, nullptr);
}

// Entries can set variables but not remove them, so the display names are set to empty values.
std::vector<std::string> MessagesOnOutput() { return {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C.UTF-8"}; }

// stat follows symbolic links, so a dangling link counts as absent. True means only that the path
// exists, not that its writer has finished.
bool WaitForFile(const std::string& path, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  struct stat status;
  while (stat(path.c_str(), &status) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace ranvik_test
