// ranvik init: a program folder of the operator's own, made from the
// installed programs, with a desktop entry that drops files onto its Dropshelf.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "tools/ranvik/commands.h"

namespace ranvik_cli {
namespace {

const char16_t* const kPrograms[] = {u"Dropshelf", u"Difforge"};

std::u16string Child(const std::u16string& folder, const std::u16string& name) {
  return folder + platform::kPathSeparator + name;
}

std::u16string ParentOf(const std::u16string& path) {
  const size_t separator = path.rfind(platform::kPathSeparator);
  return separator == std::u16string::npos ? path : path.substr(0, separator);
}

// The installed program folder: beside this tool on Windows (one folder for
// all three), lib/ranvik under the prefix elsewhere (bin/ranvik beside lib/).
ranvik::Status InstalledProgramFolder(std::u16string* folder) {
  std::u16string tool;
  RANVIK_RETURN_IF_ERROR(platform::RunningProgramPath(&tool));
  const std::u16string toolFolder = ParentOf(tool);
  *folder = platform::kPathSeparator == u'\\' ? toolFolder : Child(Child(ParentOf(toolFolder), u"lib"), u"ranvik");
  return ranvik::Status::OK();
}

// One argument of a desktop entry's Exec key: quoted with its reserved
// characters escaped, '%' doubled, then escaped as a string value.
std::string ExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c == '%' ? std::string("%%") : std::string(1, c);
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value;
}

// The folder of the user's desktop entries, or empty where there is none (Windows).
std::string ApplicationsFolder() {
  if (platform::kPathSeparator == u'\\') return "";
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/applications";
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? std::string(home) + "/.local/share/applications" : "";
}

// Writes the desktop entry of the program folder `folder` (without a closing
// separator) into *written, named by a digest of the folder so that each
// folder has its own.
ranvik::Status WriteDesktopEntry(const std::string& folder, std::string* written) {
  written->clear();
  const std::string applications = ApplicationsFolder();
  if (applications.empty()) return ranvik::Status::OK();
  if (folder.find_first_of("\n\r") != std::string::npos) {
    return ranvik::Status::InvalidArgument(folder, "a line end in the folder's name cannot go into a desktop entry");
  }
  std::string digest;
  RANVIK_RETURN_IF_ERROR(platform::Sha256OfBytes(folder, &digest));
  const std::string name = folder.substr(folder.rfind('/') + 1);
  const std::string entry = "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Dropshelf (" + name + ")\n"
                            "Comment=Drop a new Ranvik database file here to publish it from " + folder + "\n"
                            "Exec=" + ExecArgument(folder + "/Dropshelf") + " %f\n"
                            "Path=" + folder + "\n"
                            "Terminal=false\n"
                            "Categories=Utility;\n";
  const std::u16string path = platform::Utf16FromUtf8(applications + "/ranvik-dropshelf-" + digest.substr(0, 12) + ".desktop");
  // The user's applications folder may not be there yet, nor its parents.
  for (size_t at = applications.find('/', 1); at != std::string::npos; at = applications.find('/', at + 1)) {
    platform::CreateFolder(platform::Utf16FromUtf8(applications.substr(0, at)));
  }
  RANVIK_RETURN_IF_ERROR(platform::CreateFolder(platform::Utf16FromUtf8(applications)));
  RANVIK_RETURN_IF_ERROR(platform::WriteFileAtomically(path, {{entry.data(), entry.size()}}));
  *written = platform::Utf8FromUtf16(path);
  return ranvik::Status::OK();
}

int RunInit(const Arguments& arguments) {
  std::u16string folder;
  const ranvik::Status full = platform::FullPath(platform::Utf16FromUtf8(arguments.positional[0]), &folder);
  if (!full.ok()) return ReportFailure(full.message());
  while (folder.size() > 1 && (folder.back() == platform::kPathSeparator || folder.back() == u'/')) folder.pop_back();
  std::u16string installed;
  const ranvik::Status found = InstalledProgramFolder(&installed);
  if (!found.ok()) return ReportFailure(found.message());
  if (installed == folder) return ReportFailure(platform::Utf8FromUtf16(folder) + " is the installed program folder");
  const ranvik::Status created = platform::CreateFolder(folder);
  if (!created.ok()) return ReportFailure(created.message());
  // The programs, copied: a link would make Dropshelf find its folder where the link leads.
  for (const char16_t* name : kPrograms) {
    const std::u16string from = Child(installed, platform::ProgramFileName(name));
    const std::u16string to = Child(folder, platform::ProgramFileName(name));
    bool exists = false;
    const ranvik::Status looked = platform::Exists(to, &exists);
    if (!looked.ok()) return ReportFailure(looked.message());
    if (exists && !arguments.Flag("--force")) {
      return ReportFailure(platform::Utf8FromUtf16(to) + ": exists already; -f (--force) replaces the programs, "
                                                         "as after an upgrade of the package");
    }
    ranvik::Status copied = platform::CopyFileReplacing(from, to);
    if (copied.ok()) copied = platform::MakeRunnable(to);
    if (!copied.ok()) return ReportFailure(copied.message());
  }
  std::string entry;
  const ranvik::Status written = WriteDesktopEntry(platform::Utf8FromUtf16(folder), &entry);
  if (!written.ok()) return ReportFailure(written.message());
  std::string text = "made the program folder " + platform::Utf8FromUtf16(folder) + "\n";
  if (!entry.empty()) text += "desktop entry " + entry + "\n";
  return arguments.Flag("--quiet") || WriteStandardOutput(text) ? 0 : kFailure;
}

}  // namespace

const Command kInitCommand = {
    "init",
    "FOLDER [-f] [-q]",
    "make a program folder of your own from the installed programs",
    "Makes FOLDER (its parent must exist) a program folder: copies the installed\n"
    "Dropshelf and Difforge into it (a copy, since Dropshelf keeps its releases\n"
    "beside its own file) and writes a desktop entry that hands a dropped file to\n"
    "its Dropshelf, under the user's applications ($XDG_DATA_HOME/applications or\n"
    "~/.local/share/applications; not on Windows). The installed folder itself is\n"
    "the package's, and no release writes into it. Without -f (--force) it\n"
    "replaces no program that is there; with it, it copies them anew, as after an\n"
    "upgrade of the package: the releases in the folder stay. -q (--quiet)\n"
    "prints nothing.\n",
    {},
    {"--force", "--quiet"},
    1,
    1,
    0,
    RunInit,
};

}  // namespace ranvik_cli
