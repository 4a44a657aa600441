// End to end: how the ranvik tool is called, helped and refused, and the
// conventions that it shares with the tools operators know: - for standard
// input and output, -f to replace an output, -- to end the options, usage
// errors with status 2, errors on standard error on one line, -q.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

// An empty `output` or `error` demands nothing, since a search for empty text succeeds at position
// 0. A test that wants a stream to be empty must compare it itself.
struct CallCase {
  std::vector<std::string> arguments;
  int exitStatus;
  const char* output;  // part of standard output
  const char* error;   // part of standard error
};

void ExpectOutcome(const CallCase& c, const ProgramOutcome& outcome) {
  EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.output << c.error;
  EXPECT_NE(outcome.standardOutput.find(c.output), std::string::npos) << outcome.standardOutput;
  EXPECT_NE(outcome.standardError.find(c.error), std::string::npos) << outcome.standardError;
}

// Counts occurrences that do not overlap: "aa" stands once in "aaa". `part` must not be empty, or
// the search would stay at the same position for ever.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(RanvikCliTest, HelpForTheToolAndEachSubcommand) {
  // Help that was asked for is a success: status 0, text on standard output and nothing on
  // standard error. In the call with a.csv and -h, help comes before any complaint about the
  // missing output and date.
  const CallCase cases[] = {
      {{"--help"}, 0, "patch verify OLD NEW PATCH", ""},
      {{"-h"}, 0, "build CSV OUT.dat --date YYYY-MM-DD", ""},
      {{"build", "--help"}, 0, "usage: ranvik build CSV OUT.dat", ""},
      {{"build", "a.csv", "-h"}, 0, "usage: ranvik build CSV OUT.dat", ""},
      {{"info", "--help"}, 0, "usage: ranvik info DB [--json]", ""},
      {{"lookup", "--help"}, 0, "usage: ranvik lookup DB [IP... | -] [--json]", ""},
      {{"dump", "--help"}, 0, "usage: ranvik dump DB", ""},
      {{"diff", "--help"}, 0, "usage: ranvik diff OLD NEW [--csv | --json]", ""},
      {{"patch", "--help"}, 0, "patch apply OLD PATCH OUT.dat", ""},
      {{"patch", "info", "--help"}, 0, "usage: ranvik patch info PATCH", ""},
      {{"patch", "dump", "--help"}, 0, "usage: ranvik patch dump PATCH", ""},
      {{"patch", "verify", "--help"}, 0, "usage: ranvik patch verify OLD NEW PATCH", ""},
      {{"patch", "apply", "--help"}, 0, "usage: ranvik patch apply OLD PATCH OUT.dat", ""},
      {{"patch", "payload", "--help"}, 0, "usage: ranvik patch payload PATCH OUT", ""},
      {{"help"}, 0, "patch verify OLD NEW PATCH", ""},
      {{"help", "build"}, 0, "usage: ranvik build CSV OUT.dat", ""},
      {{"help", "patch"}, 0, "patch apply OLD PATCH OUT.dat", ""},
      {{"help", "patch", "apply"}, 0, "usage: ranvik patch apply OLD PATCH OUT.dat", ""},
      {{"help", "update"}, 0, "  75  a failure worth trying again later", ""},
  };
  for (const CallCase& c : cases) {
    const ProgramOutcome outcome = Ranvik(c.arguments);
    ExpectOutcome(c, outcome);
    EXPECT_EQ(outcome.standardError, "");
  }
}

// Every wrong call: status 2, nothing on standard output, the reason and the
// usage on standard error, and for a mistyped name the nearest known one.
TEST(RanvikCliTest, UsageErrorsExit2WithTheReasonAndTheNearestName) {
  // Where an expected text ends in a line end right after the name, no suggestion may follow:
  // "frobnicate" and "squash" are too far from any known name, while "dmup" and "aply" get one.
  const CallCase cases[] = {
      {{}, 2, "", "usage: ranvik COMMAND"},
      {{"frobnicate"}, 2, "", "unknown command \"frobnicate\"\n"},
      {{"dmup", "a.dat"}, 2, "", "unknown command \"dmup\" (did you mean \"dump\"?)"},
      {{"lokup"}, 2, "", "unknown command \"lokup\" (did you mean \"lookup\"?)"},
      {{"patch"}, 2, "", "usage: ranvik patch COMMAND"},
      {{"patch", "squash"}, 2, "", "unknown command \"patch squash\"\n"},
      {{"patch", "aply"}, 2, "", "unknown command \"patch aply\" (did you mean \"patch apply\"?)"},
      {{"info"}, 2, "", "ranvik info: wrong number of arguments: 0 given\nusage: ranvik info DB"},
      {{"info", "a.dat", "b.dat"}, 2, "", "wrong number of arguments"},
      {{"lookup"}, 2, "", "usage: ranvik lookup DB [IP... | -]"},
      {{"patch", "verify", "a", "b"}, 2, "", "usage: ranvik patch verify OLD NEW PATCH"},
      {{"dump", "--all", "a.dat"}, 2, "", "unknown option --all\n"},
      {{"dump", "-f", "a.dat"}, 2, "", "unknown option -f\n"},
      {{"info", "-x"}, 2, "", "unknown option -x"},
      {{"info", "--jsno", "a.dat"}, 2, "", "unknown option --jsno (did you mean \"--json\"?)"},
      {{"build", "a.csv", "a.dat", "--date", "2026-12-20", "--froce"}, 2, "", "(did you mean \"--force\"?)"},
      {{"build", "a.csv", "a.dat", "--date", "2026-12-20", "--force=yes"}, 2, "", "--force takes no value"},
      {{"build", "a.csv", "a.dat"}, 2, "", "ranvik build: build needs --date YYYY-MM-DD"},
      {{"diff", "a.dat", "b.dat", "--csv", "--json"}, 2, "", "--csv and --json exclude each other"},
      {{"diff", "-", "-"}, 2, "", "only one input can be - (standard input)"},
      {{"patch", "apply", "-", "-", "out.dat"}, 2, "", "only one input can be -"},
      {{"lookup", "-"}, 2, "", "standard input cannot hold both the database and the addresses"},
      {{"lookup", "a.dat", "-", "1.2.3.4", "-"}, 2, "", "only one - can read the addresses"},
      {{"diff", "a.dat", "b.dat", "-q", "--json"}, 2, "", "-q (--quiet) prints nothing to format"},
      {{"help", "frobnicate"}, 2, "", "unknown command \"frobnicate\""},
  };
  // The calls run inside this empty folder, so a file written under a relative name such as a.dat
  // or out.dat would show in the listing after the loop.
  TempFolder folder;
  for (const CallCase& c : cases) {
    const ProgramOutcome outcome = Ranvik(c.arguments, folder.path());
    ExpectOutcome(c, outcome);
    EXPECT_EQ(outcome.standardOutput, "");
  }
  EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{});
}

TEST(RanvikCliTest, DoubleDashEndsTheOptions) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  // Given with its folder, this path does not begin with a dash. The call below therefore runs
  // inside the folder and passes the bare name --help, which would ask for help if -- did not end
  // the options.
  const std::string dashed = folder.Child("--help");
  WriteFile(dashed, ReadFile(db));
  EXPECT_EQ(RanvikOk({"info", "--", dashed}), RanvikOk({"info", db}));
  const ProgramOutcome outcome = Ranvik({"info", "--", "--help"}, folder.path());
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_EQ(outcome.standardOutput, RanvikOk({"info", db}));
  // The refusal as a missing file, not as an unknown option, shows that -x was taken as a path.
  ExpectRanvikFails({"info", "--", "-x"}, "ranvik: -x: no such file");
}

// The fixture supplies the release pair as older_ and newer_, the patch between them as patch_,
// and folder_, which also holds older.csv.
class RanvikFilesTest : public ReleasePairTest {};

// Whatever a subcommand reads from a file it reads from standard input when
// the file is -, and so for what it writes.
TEST_F(RanvikFilesTest, DashIsStandardInputOrOutputForEveryFile) {
  TempFolder spool;  // the temporary folder, which must be left empty
  // TMPDIR is the POSIX variable that names the folder for temporary files. After each call the
  // listing of this folder must be empty, so input spooled to a file there has to be removed
  // again.
  const std::vector<std::string> tmp = {"TMPDIR=" + spool.path()};
  // Each case runs twice, once with `input` on standard input and once on files, and both runs
  // must give the same result.
  struct StreamCase {
    std::vector<std::string> withDash;
    std::string input;
    std::vector<std::string> withFiles;  // the same call on files, which writes "out" if anything
  };
  // All cases share this one output path. It must not exist when a case starts: the build or patch
  // would be refused, and a call that writes no file would be taken for one that does.
  const std::string out = folder_.Child("out");
  const StreamCase cases[] = {
      {{"info", "-"}, ReadFile(older_), {"info", older_}},
      {{"info", "--json", "-"}, ReadFile(older_), {"info", "--json", older_}},
      {{"dump", "-"}, ReadFile(newer_), {"dump", newer_}},
      {{"lookup", "-", "1.0.2.3", "8.8.8.8"}, ReadFile(newer_), {"lookup", newer_, "1.0.2.3", "8.8.8.8"}},
      {{"diff", "-", newer_}, ReadFile(older_), {"diff", older_, newer_}},
      {{"diff", older_, "-", "--json"}, ReadFile(newer_), {"diff", older_, newer_, "--json"}},
      {{"patch", "info", "-"}, ReadFile(patch_), {"patch", "info", patch_}},
      {{"patch", "dump", "-"}, ReadFile(patch_), {"patch", "dump", patch_}},
      {{"patch", "verify", "-", newer_, patch_}, ReadFile(older_), {"patch", "verify", older_, newer_, patch_}},
      {{"patch", "verify", older_, "-", patch_}, ReadFile(newer_), {"patch", "verify", older_, newer_, patch_}},
      {{"patch", "verify", older_, newer_, "-"}, ReadFile(patch_), {"patch", "verify", older_, newer_, patch_}},
      {{"build", "-", "-", "--date", "2026-11-20"},
       kOlderCsv,
       {"build", folder_.Child("older.csv"), out, "--date", "2026-11-20"}},
      {{"patch", "apply", "-", patch_, "-"}, ReadFile(older_), {"patch", "apply", older_, patch_, out}},
      {{"patch", "apply", older_, "-", "-"}, ReadFile(patch_), {"patch", "apply", older_, patch_, out}},
      {{"patch", "payload", "-", "-"}, ReadFile(patch_), {"patch", "payload", patch_, out}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.withDash[0] + " " + c.withDash[1]);
    const ProgramOutcome dashed = RanvikWithInput(c.withDash, c.input, tmp);
    EXPECT_EQ(dashed.exitStatus, 0) << dashed.standardError;
    const ProgramOutcome filed = Ranvik(c.withFiles);
    ASSERT_EQ(filed.exitStatus, 0) << filed.standardError;
    // Whether the call on files made `out` decides what to compare: the file's bytes for a call
    // that writes one, the printed text for the others.
    const bool writes = FileExists(out);
    EXPECT_EQ(dashed.standardOutput, writes ? ReadFile(out) : filed.standardOutput);
    if (writes) {
      // The summary line goes to standard error, so that standard output holds the file alone.
      const std::string& summary = filed.standardOutput;
      // Only the name before the first ": " may differ: "/tmp/x/out: 8 records" on files becomes
      // "standard output: 8 records" with a dash. A call without a summary must leave standard
      // error empty.
      EXPECT_EQ(dashed.standardError, summary.empty() ? "" : "standard output" + summary.substr(summary.find(": ")));
      ASSERT_EQ(std::remove(out.c_str()), 0);
    }
    EXPECT_EQ(ListFolder(spool.path()), std::vector<std::string>{});
  }
  // Standard input is named as such in messages.
  const ProgramOutcome junk = RanvikWithInput({"info", "-"}, "not a database");
  EXPECT_EQ(junk.exitStatus, 1);
  EXPECT_EQ(junk.standardError.find("ranvik: standard input: not a database: "), 0u) << junk.standardError;
  const ProgramOutcome badRow = RanvikWithInput({"build", "-", out, "--date", "2026-11-20"}, "1.2.3,4.5.6.7,a,b\n");
  EXPECT_EQ(badRow.standardError.find("ranvik: standard input: line 1: the start IP"), 0u) << badRow.standardError;
}

// Swapped arguments once turned a CSV into binary data: an existing output
// file is replaced only with -f or --force.
TEST_F(RanvikFilesTest, AnExistingOutputIsReplacedOnlyWithForce) {
  const std::string csv = folder_.Child("older.csv");
  const std::vector<std::vector<std::string>> writers = {
      {"build", csv, "OUT", "--date", "2026-11-20"},
      {"patch", "apply", older_, patch_, "OUT"},
      {"patch", "payload", patch_, "OUT"},
  };
  const std::string out = folder_.Child("taken");
  for (std::vector<std::string> call : writers) {
    SCOPED_TRACE(call[0] + " " + call[1]);
    // OUT in the table stands for the real path. `call` is a copy, so the replacement does not
    // reach the table.
    for (std::string& word : call) word = word == "OUT" ? out : word;
    WriteFile(out, "the operator's file");
    ExpectRanvikFails(call, "ranvik: " + out + ": exists already; -f (--force) replaces it\n");
    EXPECT_EQ(ReadFile(out), "the operator's file");
    for (const char* force : {"-f", "--force"}) {
      // The text is put back for each spelling, since otherwise -f would already have replaced it
      // and --force would prove nothing.
      WriteFile(out, "the operator's file");
      std::vector<std::string> forced = call;
      // The option comes last, after the file names, so this also relies on options being accepted
      // behind the other arguments.
      forced.push_back(force);
      RanvikOk(forced);
      EXPECT_NE(ReadFile(out), "the operator's file");
    }
  }
  // A CSV given as output stays a CSV.
  const std::string before = ReadFile(csv);
  // Input and output are the same file here; the refusal has to come before the output is opened
  // for writing, or the CSV would be emptied.
  ExpectRanvikFails({"build", csv, csv, "--date", "2026-11-20"}, "exists already");
  EXPECT_EQ(ReadFile(csv), before);
}

TEST_F(RanvikFilesTest, QuietLeavesOutTheSummaryLines) {
  const std::string out = folder_.Child("out.dat");
  for (const char* quiet : {"-q", "--quiet"}) {
    // -f is needed because `out` exists from the first build on: the patch below writes over it,
    // and so does the second round of the loop.
    EXPECT_EQ(RanvikOk({"build", folder_.Child("older.csv"), out, "--date", "2026-11-20", quiet, "-f"}), "");
    EXPECT_EQ(ReadFile(out), ReadFile(older_));
    EXPECT_EQ(RanvikOk({"patch", "apply", quiet, older_, patch_, out, "-f"}), "");
    // Applying the patch to the older release gives the newer one; the two are compared by their
    // dumped rows, not by their bytes.
    EXPECT_EQ(RanvikOk({"dump", out}), RanvikOk({"dump", newer_}));
  }
  // With - as output the summary would go to standard error, so that is the stream that -q must
  // leave empty. `out` still holds the result of the same patch from the loop.
  const ProgramOutcome toOutput = Ranvik({"patch", "apply", "-q", older_, patch_, "-"});
  EXPECT_EQ(toOutput.standardError, "");
  EXPECT_EQ(toOutput.standardOutput, ReadFile(out));
}

TEST_F(RanvikFilesTest, QuietLeavesOutTheSummaryOfVerifyAndDiffTellsByItsStatus) {
  EXPECT_EQ(RanvikOk({"patch", "verify", "-q", older_, newer_, patch_}), "");
  // A plain diff exits 0 whether or not the releases differ, and 1 when it fails. With --exit-code
  // or -q, 1 means that they differ, so a failure moves to 2: patch_, which is no database, gives
  // 1 in the last case and 2 in the one above it.
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    bool prints;
  } cases[] = {
      {{"diff", older_, newer_}, 0, true},
      {{"diff", older_, newer_, "--exit-code"}, 1, true},
      {{"diff", older_, older_, "--exit-code"}, 0, true},
      {{"diff", older_, newer_, "--exit-code", "--json"}, 1, true},
      {{"diff", "-q", older_, newer_}, 1, false},
      {{"diff", "--quiet", newer_, newer_}, 0, false},
      {{"diff", "-q", older_, folder_.Child("missing.dat")}, 2, false},
      {{"diff", "--exit-code", patch_, newer_}, 2, false},
      {{"diff", patch_, newer_}, 1, false},
  };
  for (const auto& c : cases) {
    const ProgramOutcome outcome = Ranvik(c.arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.arguments[1] << " " << c.arguments.back();
    // Checked both ways: a call that should print must print something, and a quiet or failed one
    // nothing.
    EXPECT_EQ(outcome.standardOutput.empty(), !c.prints) << outcome.standardOutput;
  }
}

TEST_F(RanvikFilesTest, LookupReadsTheAddressesOfStandardInputWhereOneIsADash) {
  const std::string input = "1.0.2.3\n\n 8.8.8.8 \n";
  const ProgramOutcome mixed = RanvikWithInput({"lookup", newer_, "10.1.1.1", "-", "11.0.0.1"}, input);
  EXPECT_EQ(mixed.exitStatus, 0) << mixed.standardError;
  EXPECT_EQ(mixed.standardOutput, RanvikOk({"lookup", newer_, "10.1.1.1", "1.0.2.3", "8.8.8.8", "11.0.0.1"}));
  const ProgramOutcome alone = RanvikWithInput({"lookup", "--json", newer_, "-"}, input);
  EXPECT_EQ(alone.standardOutput, RanvikOk({"lookup", "--json", newer_, "1.0.2.3", "8.8.8.8"}));
}

// info --json tells a script why a file is no database, as one JSON object,
// and still exits 1 with the reason on standard error.
TEST_F(RanvikFilesTest, InfoJsonSaysWhyAFileIsRefused) {
  const std::string junk = folder_.Child("junk.dat");
  WriteFile(junk, "not a database at all");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {junk, junk + ": not a database: "},
      {folder_.Child("missing.dat"), folder_.Child("missing.dat") + ": no such file"},
  };
  for (const auto& c : cases) {
    const ProgramOutcome outcome = Ranvik({"info", "--json", c.path});
    EXPECT_EQ(outcome.exitStatus, 1);
    // JSON doubles a Windows path's backslashes.
    std::string inJson;
    for (const char ch : c.message) inJson += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    // rfind with position 0 can match only at the start, so this asks for a prefix. The message
    // may go on with details that the test does not fix.
    EXPECT_EQ(outcome.standardOutput.rfind("{\"valid\":false,\"message\":\"" + inJson, 0), 0u)
        << outcome.standardOutput;
    EXPECT_EQ(outcome.standardOutput.back(), '\n');
    EXPECT_EQ(outcome.standardError.rfind("ranvik: " + c.message, 0), 0u) << outcome.standardError;
  }
  EXPECT_EQ(RanvikOk({"info", "--json", older_}).rfind("{\"valid\":true,\"records\":", 0), 0u);
}

// Each failure: status 1, nothing on standard output, one line on standard
// error that names the file once and says why.
TEST_F(RanvikFilesTest, ErrorsGoToStandardErrorOnOneLineNamingThePathOnce) {
  WriteFile(folder_.Child("junk.dat"), "not a database at all");
  const std::string missing = folder_.Child("missing.dat");
  const std::string junk = folder_.Child("junk.dat");
  // "no folder" is never created, so the output cannot be opened and the failure comes from
  // writing, after the inputs have been read.
  const std::string unwritable = folder_.Child("no folder/out.dat");
  // `path` is the argument that the message must blame, and `reason` has to follow it directly.
  // For the unwritable paths the reason is just ": ", which leaves the rest of the wording open.
  struct FailureCase {
    std::vector<std::string> arguments;
    std::string path;
    const char* reason;
  };
  const FailureCase cases[] = {
      {{"info", missing}, missing, ": no such file"},
      {{"info", junk}, junk, ": not a database: "},
      {{"lookup", missing, "1.2.3.4"}, missing, ": no such file"},
      {{"dump", junk}, junk, ": not a database: "},
      {{"diff", older_, missing}, missing, ": no such file"},
      {{"patch", "info", missing}, missing, ": no such file"},
      {{"patch", "dump", junk}, junk, ": no valid patch: "},
      {{"patch", "apply", older_, patch_, unwritable}, unwritable, ": "},
      {{"patch", "payload", patch_, unwritable}, unwritable, ": "},
      {{"build", folder_.Child("older.csv"), unwritable, "--date", "2026-11-20"}, unwritable, ": "},
      {{"build", missing, folder_.Child("out.dat"), "--date", "2026-11-20"}, missing, ": no such file"},
  };
  for (const FailureCase& c : cases) {
    const ProgramOutcome outcome = Ranvik(c.arguments);
    EXPECT_EQ(outcome.exitStatus, 1) << c.path;
    EXPECT_EQ(outcome.standardOutput, "");
    const std::string& error = outcome.standardError;
    EXPECT_EQ(error.find("ranvik: " + c.path + c.reason), 0u) << error;
    EXPECT_EQ(Occurrences(error, c.path), 1u) << error;
    // One line end in all, and that at the very end, means exactly one line.
    EXPECT_EQ(Occurrences(error, "\n"), 1u) << error;
    EXPECT_EQ(error.back(), '\n');
  }
}

// A message stays one line that can be read back: line ends, control
// characters and bytes that are no UTF-8 are escaped.
TEST(RanvikCliTest, MessagesEscapeLineEndsControlsAndBytesThatAreNoUtf8) {
  TempFolder folder;
#ifndef _WIN32  // no Windows file name holds a line end, a tab or a byte that is no UTF-8
  // The name holds a line end, a tab and the byte 0xFF, which occurs nowhere in UTF-8. No such
  // file is made: the message about the missing file is what has to show the name escaped.
  const std::string odd = folder.Child("two\nlines\t\xFF.dat");
  const ProgramOutcome missing = Ranvik({"info", odd});
  EXPECT_EQ(missing.standardError, "ranvik: " + folder.Child("two\\nlines\\t\\xFF.dat") + ": no such file\n");
#endif

  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  // Each bad line is reported and reading goes on, so all three appear. The CR before the first LF
  // counts as part of the line end and is not shown. E4 B8 is a three-byte character cut short; C2
  // 9B is well-formed but a control character, and its literal is split so that the 2 does not
  // join the hex escape.
  const ProgramOutcome lookup = RanvikWithInput({"lookup", db}, "1.2.3.4\x1B[2J\r\n\xE4\xB8\n\xC2\x9B" "2J\n");
  EXPECT_EQ(lookup.exitStatus, 1);
  EXPECT_EQ(lookup.standardError,
            "ranvik: standard input: line 1: \"1.2.3.4\\x1B[2J\" is no IPv4 address\n"
            "ranvik: standard input: line 2: \"\\xE4\\xB8\" is no IPv4 address\n"
            "ranvik: standard input: line 3: \"\\xC2\\x9B2J\" is no IPv4 address\n");  // U+009B, a C1 control

  // A database text with a line end stays within its line of output.
  const std::string texts =
      BuildRelease(folder, "texts", "0.0.0.0,255.255.254.255,\"two\nlines\",\"a\tb\"\n", "2026-11-20");
  // Tabs separate the fields of a lookup line, so a raw tab inside the area would look like one
  // more field, and a raw line end like another result.
  EXPECT_EQ(RanvikOk({"lookup", texts, "1.2.3.4"}), "1.2.3.4\t0.0.0.0-255.255.254.255\ttwo\\nlines\ta\\tb\n");
}

// Cron and `env -i` give the C locale, which names no character set: texts
// are then written as UTF-8, not as a '?' for each character.
#ifndef _WIN32  // Windows takes the terminal's character set from the console, not the locale
TEST(RanvikCliTest, TextsAreUtf8WhereTheLocaleNamesNoCharset) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  const std::string expected = "1.0.2.3\t1.0.0.0-1.0.3.255\t中国\t福建省电信\n";
  // LC_ALL overrides the other locale variables, and an empty value counts as unset, so the third
  // set names no locale at all. The last one names UTF-8 outright and must give the same output.
  const std::vector<std::vector<std::string>> environments = {
      {"LC_ALL=C"}, {"LC_ALL=POSIX"}, {"LC_ALL=", "LC_CTYPE=", "LANG="}, {"LC_ALL=zh_CN.UTF-8"}};
  for (const std::vector<std::string>& environment : environments) {
    const ProgramOutcome outcome = RunProgram(ranvik_PATH, {"lookup", db, "1.0.2.3"}, "", environment);
    EXPECT_EQ(outcome.standardOutput, expected) << environment[0];
  }
}
#endif

}  // namespace
}  // namespace ranvik_test
