// End to end, on what POSIX systems let a file be: a FIFO, a device, a
// symbolic link, a sparse file, a file cut short while a program holds it,
// and a process whose memory is limited. Every program refuses what is no
// plain file without waiting for it, reads no file whole that its format
// does not allow to be that large, writes to a device in place, keeps a link
// a link, and answers a failed allocation as any other failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/hostile_shapes.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

const char kNotPlain[] = ": not a plain file (a folder, a device or a pipe)";
constexpr uint64_t kSmallMemory = uint64_t{64} << 20;

void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path; }

class HostileFilesTest : public ReleasePairTest {};

// ---- Inputs that are no plain file ----------------------------------------

// A FIFO that nobody writes made every program wait in open() for ever.
TEST_F(HostileFilesTest, RanvikRefusesAFifoOrADeviceWithoutWaiting) {
  const std::string fifo = folder_.Child("fifo");
  MakeFifo(fifo);
  const std::string out = folder_.Child("out");
  const std::string kNoDatabase = fifo + kNotPlain;
  const struct {
    std::vector<std::string> call;
    std::string fragment;
  } cases[] = {
      {{"lookup", fifo, "1.2.3.4"}, kNoDatabase},
      {{"dump", fifo}, kNoDatabase},
      {{"info", fifo}, kNoDatabase},
      {{"build", fifo, out, "--date", "2026-01-01"}, fifo + kNotPlain},
      {{"build", "/dev/zero", out, "--date", "2026-01-01"}, std::string("/dev/zero") + kNotPlain},
      {{"patch", "info", fifo}, fifo + kNotPlain},
      {{"patch", "dump", "/dev/zero"}, std::string("/dev/zero") + kNotPlain},
      {{"patch", "payload", fifo, out}, fifo + kNotPlain},
      {{"patch", "apply", fifo, patch_, out}, kNoDatabase},
      {{"patch", "apply", older_, fifo, out}, fifo + kNotPlain},
      {{"patch", "verify", older_, fifo, patch_}, kNoDatabase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call[0] + " " + c.call[1]);
    ExpectRanvikFails(c.call, c.fragment);
  }
  EXPECT_FALSE(FileExists(out));
}

TEST_F(HostileFilesTest, DifforgeRefusesFifosWithoutWaiting) {
  const std::string fifo = folder_.Child("fifo");
  MakeFifo(fifo);
  TempFolder work;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{fifo, newer_}, {older_, fifo}, {"/dev/zero", newer_}}) {
    const ProgramOutcome outcome = RunProgram(Difforge_PATH, arguments, work.path());
    EXPECT_EQ(outcome.exitStatus, 0);
  }
  EXPECT_EQ(ListFolder(work.path()), std::vector<std::string>{});
}

using HostileFilesDropshelfTest = DropshelfTest;

TEST_F(HostileFilesDropshelfTest, RefusesAFifoAsDatabaseAndAsVersionList) {
  ProgramFolder programs;
  programs.Released("20260101", january_);
  const std::string fifo = drops_.Child("fifo.dat");
  MakeFifo(fifo);
  ExpectShown(programs.Drop({fifo}), kDropPrompt);

  // (A snapshot of the folder would wait on the FIFO itself.)
  ASSERT_EQ(unlink(programs.Child("versions.ini").c_str()), 0);
  MakeFifo(programs.Child("versions.ini"));
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_NE(outcome.standardError.find("versions.ini" + std::string(kNotPlain)), std::string::npos)
      << outcome.standardError;
  EXPECT_EQ(ListFolder(programs.Child("dat")), std::vector<std::string>{"20260101.dat"});
  EXPECT_FALSE(FileExists(programs.Child("web/versions.txt")));
}

// A listed version whose archive is a FIFO is refused before any generator
// starts for it, without waiting for a writer, and the release fails.
TEST_F(HostileFilesDropshelfTest, AFifoArchiveIsRefusedWithoutAGenerator) {
  ProgramFolder programs;
  programs.CreateFolder("dat");
  MakeFifo(programs.Child("dat/20260101.dat"));
  WriteFile(programs.Child("versions.ini"), ListText("20260101\r\n"));
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_NE(outcome.standardError.find("cannot patch from line \"20260101\": " + programs.Child("dat/20260101.dat") +
                                       ": not a plain file"),
            std::string::npos)
      << outcome.standardError;
  EXPECT_FALSE(IsFolder(programs.Child("web/20260202")));
}

// A sparse file of 3 GiB takes no disk but was read whole: as a patch, as a
// version list, as a database. Under a limit of 64 MiB each is refused
// from its first bytes, with the reason.
TEST_F(HostileFilesTest, NoFileIsReadWholeThatItsFormatDoesNotAllow) {
  if (kSanitizedBuild) GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
  const std::string sparse = folder_.Child("sparse");
  const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
  close(fd);
  const auto limited = [&](const std::string& program, const std::vector<std::string>& arguments) {
    return RunProgramWithMemoryLimit(program, arguments, folder_.path(), MessagesOnOutput(), kSmallMemory);
  };
  const ProgramOutcome patchInfo = limited(ranvik_PATH, {"patch", "info", sparse});
  EXPECT_EQ(patchInfo.exitStatus, 1);
  EXPECT_EQ(patchInfo.standardError, "ranvik: " + sparse + ": no valid patch: no patch magic\n");
  EXPECT_EQ(limited(ranvik_PATH, {"info", sparse}).standardError,
            "ranvik: " + sparse + ": larger than a database can be (128 MiB): this file has " +
                std::to_string(uint64_t{3} << 30) + " bytes\n");
  EXPECT_EQ(limited(Difforge_PATH, {sparse, older_}).exitStatus, 0);

  ProgramFolder programs;
  WriteFile(programs.Child("versions.ini"), "");
  ASSERT_EQ(truncate(programs.Child("versions.ini").c_str(), off_t{3} << 30), 0);
  const ProgramOutcome release = limited(programs.Program("Dropshelf"), {older_});
  ExpectShown(release, kFailureNotice);
  EXPECT_NE(release.standardError.find("versions.ini: larger than the 65536 bytes it may hold"), std::string::npos)
      << release.standardError;
  ExpectShown(limited(programs.Program("Dropshelf"), {sparse}), kDropPrompt);
}

// ---- Outputs that are no plain file, and links ----------------------------

// A device of our own like /dev/null (the superuser may make one), or
// /dev/null itself, which nobody else can replace.
std::string NullDevice(const TempFolder& folder) {
  const std::string own = folder.Child("null");
  return mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? own : "/dev/null";
}

bool IsCharacterDevice(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// The temporary-file-then-rename write put a plain file in place of
// /dev/null (run by the superuser) and of the link /dev/stdout.
TEST_F(HostileFilesTest, RanvikWritesToADeviceInPlace) {
  TempFolder devices;
  const std::string null = NullDevice(devices);
  WriteFile(folder_.Child("a.csv"), kOlderCsv);
  RanvikOk({"build", folder_.Child("a.csv"), null, "--date", "2026-11-20"});
  EXPECT_TRUE(IsCharacterDevice(null));

  // The standard output, named through a link like /dev/stdout.
  const std::string stdoutLink = devices.Child("stdout");
  ASSERT_EQ(symlink("/proc/self/fd/1", stdoutLink.c_str()), 0);
  RanvikOk({"patch", "payload", patch_, folder_.Child("payload.bin")});
  // The redirected standard output is a plain file, which only --force writes over.
  EXPECT_EQ(RanvikOk({"patch", "payload", patch_, stdoutLink, "--force"}), ReadFile(folder_.Child("payload.bin")));
  std::string target;
  EXPECT_TRUE(ReadLink(stdoutLink, &target));
  EXPECT_EQ(target, "/proc/self/fd/1");
  const std::vector<std::string> left = ListFolder(devices.path());
  EXPECT_EQ(left.size(), null == "/dev/null" ? 1u : 2u);
}

// A link stays a link: the file that it leads to is replaced, or made when
// there is none yet.
TEST_F(HostileFilesTest, RanvikReplacesTheFileThatALinkLeadsTo) {
  WriteFile(folder_.Child("a.csv"), kOlderCsv);
  ASSERT_EQ(mkdir(folder_.Child("real").c_str(), 0777), 0);
  WriteFile(folder_.Child("real/kept.dat"), "earlier bytes");
  ASSERT_EQ(symlink("real/kept.dat", folder_.Child("kept link").c_str()), 0);
  ASSERT_EQ(symlink("real/new.dat", folder_.Child("dangling link").c_str()), 0);
  for (const char* name : {"kept", "new"}) {
    const std::string link = folder_.Child(std::string(name) == "kept" ? "kept link" : "dangling link");
    RanvikOk({"build", folder_.Child("a.csv"), link, "--date", "2026-11-20", "--force"});
    std::string target;
    EXPECT_TRUE(ReadLink(link, &target)) << name;
    EXPECT_EQ(target, std::string("real/") + name + ".dat");
    EXPECT_EQ(ReadFile(folder_.Child(std::string("real/") + name + ".dat")), ReadFile(older_)) << name;
  }
  EXPECT_EQ(ListFolder(folder_.Child("real")), (std::vector<std::string>{"kept.dat", "new.dat"}));
}

// The list that the operator keeps elsewhere through a link stays linked.
TEST_F(HostileFilesDropshelfTest, KeepsALinkedVersionList) {
  ProgramFolder programs;
  programs.Released("20260101", january_);
  programs.CreateFolder("lists");
  ASSERT_EQ(rename(programs.Child("versions.ini").c_str(), programs.Child("lists/versions.ini").c_str()), 0);
  ASSERT_EQ(symlink("lists/versions.ini", programs.Child("versions.ini").c_str()), 0);
  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  std::string target;
  EXPECT_TRUE(ReadLink(programs.Child("versions.ini"), &target));
  EXPECT_EQ(target, "lists/versions.ini");
  EXPECT_EQ(ReadFile(programs.Child("lists/versions.ini")), ListText("20260202\r\n"));
  EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText("20260202\r\n"));
  EXPECT_EQ(ListFolder(programs.Child("lists")), std::vector<std::string>{"versions.ini"});
  ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
}

// ---- Links planted inside the folders of our own -------------------------

bool IsFifo(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A link planted inside web/, dat/ or generator-slots/ had the release or
// the repair write onto a device, overwrite a file outside, create one
// there, or sweep a folder outside. Each is now refused and never followed:
// the outside stays as it was, the link stays a link, the drop that needs
// the place shows the failure notice (one whose generator needs it has the
// reason in the log), and the check and the repair report the link.
TEST_F(HostileFilesDropshelfTest, ALinkInsideTheProgramsFoldersIsNeverFollowed) {
  TempFolder outside;
  WriteFile(outside.Child("file"), "outside bytes");
  ASSERT_EQ(mkdir(outside.Child("folder").c_str(), 0777), 0);
  WriteFile(outside.Child("folder/20250101.dat.lzma"), "an old full copy of someone else's");
  WriteFile(outside.Child("folder/" + TemporaryNameOf("20260101.dat.lzma")), "a file that a sweep here would take");
  WriteDatabase(outside.Child("20260101.dat"), january_);
  TempFolder devices;  // apart, since a snapshot would wait on the FIFO
  MakeFifo(devices.Child("fifo"));
  const char* const kNotFollowed = ": a symbolic link (or other reparse point), which is not followed here";
  const struct {
    const char* name;
    std::string at;  // below the program folder
    std::string target;
    std::function<void(const ProgramFolder&)> before;  // what else stands there
    const char* message;
    std::string reported;  // on standard error, or in the log when the message is success
  } cases[] = {
      {"web/versions.txt to a file", "web/versions.txt", outside.Child("file"), nullptr, kFailureNotice,
       "cannot publish %s"},
      {"web/versions.txt to a FIFO", "web/versions.txt", devices.Child("fifo"), nullptr, kFailureNotice,
       "cannot publish %s"},
      {"web/manifest.txt to a file", "web/manifest.txt", outside.Child("file"), nullptr, kFailureNotice,
       "cannot publish the full releases: %s"},
      {"web/full to a folder", "web/full", outside.Child("folder"), nullptr, kFailureNotice, "cannot clean %s"},
      {"a patch folder to a folder", "web/20260202", outside.Child("folder"), nullptr, kFailureNotice,
       "cannot create %s"},
      {"a patch to a file", "web/20260202/20260101-20260202.dif", outside.Child("file"),
       [](const ProgramFolder& programs) { programs.CreateFolder("web/20260202"); }, kSuccessNotice,
       "no patch: 20260101-20260202.dif"},
      {"a turn's lock file to a file not there yet", "generator-slots/slot-0", outside.Child("slot"),
       [](const ProgramFolder& programs) { programs.CreateFolder("generator-slots"); }, kSuccessNotice,
       "worked without a turn: %s"},
      {"a listed archive to a database", "dat/20260101.dat", outside.Child("20260101.dat"), nullptr,
       kFailureNotice, "cannot patch from line \"20260101\": %s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs;
    ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
    const std::string at = programs.Child(c.at);
    std::filesystem::remove_all(at);
    if (c.before) c.before(programs);
    ASSERT_EQ(symlink(c.target.c_str(), at.c_str()), 0) << at;
    const FolderSnapshot untouched = Snapshot(outside.path());
    std::string reported = c.reported;
    const size_t named = reported.find("%s");
    if (named != std::string::npos) reported.replace(named, 2, at);
    reported += kNotFollowed;

    const ProgramOutcome dropped = programs.Drop({februaryFile_});
    ExpectShown(dropped, c.message);
    if (c.message == kFailureNotice) {
      EXPECT_NE(dropped.standardError.find("Dropshelf: " + reported), std::string::npos) << dropped.standardError;
    } else {
      // Dropshelf does not wait for its generator, which logs when it is done.
      const auto generatorLine = [&] {
        for (const std::string& line : programs.LogLines()) {
          if (line.rfind("Difforge ", 0) == 0) return line;
        }
        return std::string();
      };
      ASSERT_TRUE(WaitUntil([&] { return !generatorLine().empty(); }, kGeneratorPatience));
      EXPECT_NE(generatorLine().find(reported), std::string::npos) << generatorLine();
    }
    const ProgramOutcome checked = Ranvik({"web", "check", "--json", programs.path()});
    EXPECT_EQ(checked.exitStatus, 1);
    EXPECT_NE(checked.standardOutput.find("{\"kind\":\"link\",\"problem\":true,\"path\":\"" + at + "\""),
              std::string::npos)
        << checked.standardOutput;
    const ProgramOutcome repaired = Ranvik({"web", "check", "--repair", programs.path()});
    EXPECT_EQ(repaired.exitStatus, 1) << repaired.standardOutput;

    EXPECT_EQ(Snapshot(outside.path()), untouched);
    EXPECT_TRUE(IsFifo(devices.Child("fifo")));
    std::string target;
    EXPECT_TRUE(ReadLink(at, &target));
    EXPECT_EQ(target, c.target);
  }
}

// A withdrawal removes the patches into its release, but never through a
// link that stands in the place of their folder.
TEST_F(HostileFilesDropshelfTest, AWithdrawalRemovesNothingThroughALink) {
  TempFolder outside;
  WriteFile(outside.Child("20260101-20260202.dif"), "someone else's file");
  ProgramFolder programs;
  ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  ASSERT_EQ(Ranvik({"web", "check", "--wait", programs.path()}).exitStatus, 0);
  const std::string patchFolder = programs.Child("web/20260202");
  std::filesystem::remove_all(patchFolder);
  ASSERT_EQ(symlink(outside.path().c_str(), patchFolder.c_str()), 0);
  const FolderSnapshot untouched = Snapshot(outside.path());

  const ProgramOutcome withdrawn = Ranvik({"web", "withdraw", "20260202", programs.path()});
  EXPECT_NE(withdrawn.exitStatus, 0);
  EXPECT_NE(withdrawn.standardError.find(patchFolder + ": a symbolic link (or other reparse point), which is not followed here"),
            std::string::npos)
      << withdrawn.standardError;
  EXPECT_EQ(Snapshot(outside.path()), untouched);
  std::string target;
  EXPECT_TRUE(ReadLink(patchFolder, &target));
  EXPECT_EQ(target, outside.path());
}

// The folders themselves may be links that the operator placed, web/ into
// a web server's folder above all: those are followed, as versions.ini is.
TEST_F(HostileFilesDropshelfTest, FollowsTheFoldersThemselvesWhenTheyAreLinks) {
  TempFolder elsewhere;
  ProgramFolder programs;
  for (const char* folder : {"dat", "web", "generator-slots"}) {
    ASSERT_EQ(mkdir(elsewhere.Child(folder).c_str(), 0777), 0);
    ASSERT_EQ(symlink(elsewhere.Child(folder).c_str(), programs.Child(folder).c_str()), 0);
  }
  ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  ExpectPatch(elsewhere.Child("web/20260202/20260101-20260202.dif"), january_, february_);
  ASSERT_TRUE(WaitUntilNoProcessWorksIn(elsewhere.Child("web/20260202"), kGeneratorPatience));
  EXPECT_EQ(ReadFile(elsewhere.Child("web/versions.txt")), ListText("20260202\r\n"));
  EXPECT_EQ(ListFolder(elsewhere.Child("dat")), (std::vector<std::string>{"20260101.dat", "20260202.dat"}));
  const ProgramOutcome checked = Ranvik({"web", "check", programs.path()});
  EXPECT_EQ(checked.standardOutput, "ok: the web folder holds\n");
}

// ---- A file cut short while a program holds it ----------------------------

// The read position of the open file of `pid` that is `path`, or -1.
long long ReadPosition(const std::string& pid, const std::string& path) {
  for (const std::string& fd : ListFolder("/proc/" + pid + "/fd")) {
    std::string target;
    if (!ReadLink("/proc/" + pid + "/fd/" + fd, &target) || target != path) continue;
    const std::string info = ReadFile("/proc/" + pid + "/fdinfo/" + fd);
    return std::atoll(info.c_str() + info.find(':') + 1);  // "pos:\t123"
  }
  return -1;
}

// Waits until some process has read `path` to its end, `size` bytes.
bool WaitUntilReadToItsEnd(const std::string& path, long long size, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& pid : ListFolder("/proc")) {
      if (pid.find_first_not_of("0123456789") == std::string::npos && ReadPosition(pid, path) == size) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A mapped file that another process cut short ended `ranvik dump` with
// SIGBUS. Each close of the database is held back by strace for a second, so
// that the file can be cut to nothing once the program has read it whole and
// before it reads a record.
TEST_F(HostileFilesTest, ADatabaseCutShortWhileHeldReadsAsItWas) {
  const char kStrace[] = "/usr/bin/strace";
  if (access(kStrace, X_OK) != 0 || RunProgram(kStrace, {"-qq", "-o", "/dev/null", "true"}).exitStatus != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  const std::string expected = RanvikOk({"dump", older_});
  char* real = realpath(older_.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string database = real;
  std::free(real);
  const long long size = static_cast<long long>(ReadFile(database).size());
  // The leak checker of a sanitized build cannot work under a tracer.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                                  ":detect_leaks=0";
  ProgramOutcome outcome;
  std::thread run([&] {
    outcome = RunProgram(kStrace,
                         {"-f", "-qq", "-o", "/dev/null", "-P", database, "-e", "trace=close", "-e",
                          "inject=close:delay_enter=1000000", ranvik_PATH, "dump", database},
                         "", {"LC_ALL=C.UTF-8", noLeakCheck});
  });
  const bool read = WaitUntilReadToItsEnd(database, size, 30);
  if (read) {
    EXPECT_EQ(truncate(database.c_str(), 0), 0);
  }
  run.join();
  ASSERT_TRUE(read);
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_EQ(outcome.standardOutput, expected);
}

// ---- Memory that runs out --------------------------------------------------

// The header claims nearly 4 GiB, the stream holds 16 bytes: the payload was
// allocated whole (and zeroed) before the stream was decoded.
TEST_F(HostileFilesTest, APayloadGrowsWithWhatTheStreamHolds) {
  if (kSanitizedBuild) GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
  WriteFile(folder_.Child("huge.dif"), HugeDeclaredPayloadPatch());
  const ProgramOutcome info =
      RunProgramWithMemoryLimit(ranvik_PATH, {"patch", "info", folder_.Child("huge.dif")}, "", {}, kSmallMemory);
  EXPECT_EQ(info.exitStatus, 1);
  EXPECT_EQ(info.standardError,
            "ranvik: " + folder_.Child("huge.dif") + ": no valid patch: the stream does not hold the payload size\n");
}

// Ten thousand inserts share one pool text of 64 KiB: 1.3 GB as copies, a
// few MB as views, well under the limit.
TEST_F(HostileFilesTest, ChangesShareTheirPoolTexts) {
  if (kSanitizedBuild) GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
  WriteFile(folder_.Child("one.dat"), OneRecordRelease(1));
  WriteFile(folder_.Child("many.dif"), ManyInsertsOfOneLongText(10000, 1 << 16));
  const std::string out = folder_.Child("out.dat");
  const ProgramOutcome applied = RunProgramWithMemoryLimit(
      ranvik_PATH, {"patch", "apply", folder_.Child("one.dat"), folder_.Child("many.dif"), out}, "", {},
      kSmallMemory);
  EXPECT_EQ(applied.exitStatus, 0) << applied.standardError;
  EXPECT_NE(RanvikOk({"info", out}).find("records:        10001 "), std::string::npos);
}

// Listings write their lines as they make them and point at the texts that
// their records share. Each of these held every text of every line at once:
// copies of one text of 1 MiB for each of 20,000 entries, and outputs of 90 MB
// and 64 MB built whole, far beyond the limit.
TEST_F(HostileFilesTest, ListingsStreamTheirLinesAndShareTheirTexts) {
  if (kSanitizedBuild) GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
  const std::string megabyte(1 << 20, 'b');
  // Two releases of one location behind every entry, with dates that differ.
  const std::string older = folder_.Child("older.dat");
  const std::string newer = folder_.Child("newer.dat");
  WriteFile(older, OneRecordBehindEveryEntry(20000, 1 << 20, 20261120));
  WriteFile(newer, OneRecordBehindEveryEntry(20000, 1 << 20, 20261220));
  const std::string large = folder_.Child("large.dat");  // 15 MB
  WriteFile(large, OneRecordBehindEveryEntry(2200000, 1, 20261120));
  const std::string patch = folder_.Child("many.dif");
  WriteFile(patch, ManyInsertsOfOneLongText(4000, 1 << 13));
  const std::string insert = "\t" + std::string(1 << 13, 't') + "\t" + std::string(1 << 13, 't') + "\n";
  const std::string counts =
      "# inserted 0 ranges (0 addresses), deleted 0 ranges (0 addresses), changed 1 ranges (4294967296 addresses)\n";
  const struct {
    std::vector<std::string> call;
    std::string begins;  // the output's first bytes
    std::string ends;    // and its last
    size_t lines;
  } cases[] = {
      {{"diff", older, newer},
       "# kind\trange\told country\told area\tnew country\tnew area\nchanged\t0.0.0.0-255.255.255.255\t" + megabyte +
           "\t20261120\t" + megabyte,
       "\t20261220\n" + counts, 3},
      {{"diff", "--json", older, newer},
       "{\"counts\":{\"inserted\":{\"ranges\":0,\"addresses\":0},\"deleted\":{\"ranges\":0,\"addresses\":0},"
       "\"changed\":{\"ranges\":1,\"addresses\":4294967296}},\"ranges\":[{\"kind\":\"changed\",\"start\":\"0.0.0.0\","
       "\"end\":\"255.255.255.255\",\"old\":{\"country\":\"" + megabyte,
       "\",\"area\":\"20261220\"}}]}\n", 1},
      {{"dump", large}, "0.0.0.0,255.255.255.255,b,20261120\n0.0.0.16,255.255.255.255,b,20261120\n",
       "\n2.25.27.224,255.255.255.255,b,20261120\n", 2199999},
      {{"patch", "dump", patch}, "# change\tkind\tindex\tstart IP\tcountry\tarea\n1\tinsert\t0\t0.0.0.0" + insert,
       "\n4000\tinsert\t0\t0.0.0.0" + insert + "4001\tmodify\t1\t-\t" + std::string(1 << 13, 't') + "\t00000002\n",
       4002},
      {{"patch", "dump", "--json", patch},
       "{\"changes\":[{\"kind\":\"insert\",\"index\":0,\"start\":\"0.0.0.0\",\"country\":\"ttt",
       "{\"kind\":\"modify\",\"index\":1,\"country\":\"" + std::string(1 << 13, 't') +
           "\",\"area\":\"00000002\"}]}\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call[0] + " " + c.call[1]);
    const ProgramOutcome listed = RunProgramWithMemoryLimit(ranvik_PATH, c.call, "", {}, kSmallMemory);
    EXPECT_EQ(listed.exitStatus, 0) << listed.standardError;
    const std::string& out = listed.standardOutput;
    EXPECT_TRUE(out.size() >= c.begins.size() && out.compare(0, c.begins.size(), c.begins) == 0)
        << out.substr(0, 200);
    EXPECT_TRUE(out.size() >= c.ends.size() && out.compare(out.size() - c.ends.size(), c.ends.size(), c.ends) == 0)
        << out.substr(out.size() < 200 ? 0 : out.size() - 200);
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), c.lines);
  }
}

// A dump that needs more memory than there is says so; it ended in an abort.
// A database whose index lies `gap` bytes further on, behind a hole that
// takes no disk: the same records in a file that large.
std::string SpreadOut(const std::string& database, const std::string& path, uint64_t gap) {
  std::string bytes = ReadFile(database);
  const uint32_t firstEntry = GetLE32(bytes, 0);
  SetLE32(&bytes, 0, static_cast<uint32_t>(firstEntry + gap));
  SetLE32(&bytes, 4, static_cast<uint32_t>(GetLE32(bytes, 4) + gap));
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(pwrite(fd, bytes.data(), firstEntry, 0), static_cast<ssize_t>(firstEntry));
  const size_t index = bytes.size() - firstEntry;
  EXPECT_EQ(pwrite(fd, bytes.data() + firstEntry, index, off_t{firstEntry} + gap), static_cast<ssize_t>(index));
  close(fd);
  return path;
}

TEST_F(HostileFilesTest, AllocationsThatFailEndNoProgramWithAnAbort) {
  if (kSanitizedBuild) GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
  // A database of 96 MiB, which the dump reads whole.
  const std::string big = SpreadOut(newer_, folder_.Child("big.dat"), uint64_t{96} << 20);
  const ProgramOutcome dump = RunProgramWithMemoryLimit(ranvik_PATH, {"dump", big}, "", {}, kSmallMemory);
  EXPECT_EQ(dump.exitStatus, 1);
  EXPECT_EQ(dump.standardError, "ranvik: " + big + ": not enough memory to hold its " +
                                    std::to_string((uint64_t{96} << 20) + ReadFile(newer_).size()) + " bytes\n");
  EXPECT_EQ(dump.standardOutput, "");

  // Dropshelf holds the dropped database whole while it checks and archives
  // it, and then its archive while it compresses the full copy: as the file
  // grows, memory runs out at one step or another, and each ends the run
  // with the failure notice and its reason.
  for (const uint64_t gap : {8, 16, 24, 32, 40, 48}) {
    SCOPED_TRACE(std::to_string(gap) + " MiB");
    const std::string spread = SpreadOut(newer_, folder_.Child("spread.dat"), gap << 20);
    ProgramFolder programs;
    const ProgramOutcome release = RunProgramWithMemoryLimit(programs.Program("Dropshelf"), {spread}, "",
                                                             MessagesOnOutput(), kSmallMemory);
    ExpectShown(release, kFailureNotice);
    EXPECT_EQ(release.standardError.rfind("Dropshelf: cannot ", 0), 0u) << release.standardError;
  }
}

}  // namespace
}  // namespace ranvik_test
