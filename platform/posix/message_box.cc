// The message box on POSIX systems: a zenity dialog when we have no terminal
// but a graphical session, otherwise one line "caption：text" on standard
// output in the terminal's character set. zenity ends with 1 both when its
// dialog was closed without OK and when it could not open the display at
// all, so only OK counts as shown: for anything else the line is printed.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/charset_converter.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

const char kGbkColon[] = "\xA3\xBA";  // the full-width colon "："

// Converts GBK bytes to `charset`; characters that it lacks are approximated.
ranvik::Status ConvertFromGbk(const std::string& gbk, const std::string& charset, std::string* converted) {
  CharsetConverter converter(charset, "GBK", true);
  return converter.Convert(gbk, converted);
}

bool HasGraphicalSession() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Shows a zenity dialog with one OK button and waits until it is closed;
// true when it was closed with OK.
bool ShowDialog(const std::string& zenity, const std::string& text, const std::string& caption) {
  std::vector<std::string> arguments = {zenity, "--info", "--title=" + caption, "--text=" + text};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execv(zenity.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ranvik::Status PrintLine(const std::string& gbkLine) {
  std::string line;
  RANVIK_RETURN_IF_ERROR(ConvertFromGbk(gbkLine, LocaleCharset(), &line));
  line += '\n';
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
  if (std::fflush(stdout) == 0 && written) return ranvik::Status::OK();
  return SystemError("standard output", errno);
}

}  // namespace

ranvik::Status ShowMessage(const std::string& gbkText, const std::string& gbkCaption) {
  if (!isatty(STDOUT_FILENO) && HasGraphicalSession()) {
    std::u16string found;
    const std::string zenity = FindProgramOnPath(u"zenity", &found).ok() ? Utf8FromUtf16(found) : "";
    std::string text;
    std::string caption;
    if (!zenity.empty() && ConvertFromGbk(gbkText, "UTF-8", &text).ok() &&
        ConvertFromGbk(gbkCaption, "UTF-8", &caption).ok() && ShowDialog(zenity, text, caption)) {
      return ranvik::Status::OK();
    }
  }
  return PrintLine(gbkCaption + kGbkColon + gbkText);
}

}  // namespace platform
