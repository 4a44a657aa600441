// The file operations of the platform layer: writes and copies appear whole
// or not at all and never leave a temporary file behind, a sweep removes the
// temporary files of stopped writers but not those of writers at work, a file
// lock has one holder, failures name their file and the system's reason, and
// a file image lives as long as its object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using ranvik::Status;

// GoogleTest makes a new fixture for each test, so each starts with its own empty folder. `At`
// gives the UTF-16 path that the platform calls take, and `folder_.Child` the narrow path that the
// helpers take and the messages contain; for one name both mean the same file.
class PlatformFilesTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& name) const { return Wide(folder_.Child(name)); }
  TempFolder folder_{"ranvik files \xE6\x8F\x90\xE7\xA4\xBA"};  // blanks and Chinese in the path
};

// A failure that names `path` and gives a reason of the system after it.
void ExpectFailureOf(const Status& status, const std::string& path, const char* operation) {
  EXPECT_FALSE(status.ok()) << operation;
  // `rfind` with position 0 matches at the start or not at all, so this is a prefix test. The size
  // check after it wants at least one character behind the path and the two characters ": ", so a
  // message without a reason fails.
  EXPECT_EQ(status.message().rfind(path + ": ", 0), 0u) << operation << ": " << status.message();
  EXPECT_GT(status.message().size(), path.size() + 2) << operation << ": " << status.message();
}

TEST_F(PlatformFilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  const std::string head = "[versions]\r\n";
  const std::string tail = "20261220\r\n";
  ASSERT_TRUE(
      platform::WriteFileAtomically(At("list.ini"), {{head.data(), head.size()}, {tail.data(), tail.size()}}).ok());
  EXPECT_EQ(ReadFile(folder_.Child("list.ini")), head + tail);
  // The second write is shorter, 10 bytes over 22. Were the old file overwritten in place without
  // being cut, its last 12 bytes would still be there.
  ASSERT_TRUE(platform::WriteFileAtomically(At("list.ini"), {{tail.data(), tail.size()}}).ok());
  EXPECT_EQ(ReadFile(folder_.Child("list.ini")), tail);
  EXPECT_EQ(ListFolder(folder_.path()), std::vector<std::string>{"list.ini"});
}

TEST_F(PlatformFilesTest, FailedWritesAndCopiesNameTheirFileAndKeepTheOldOnes) {
  WriteFile(folder_.Child("keep"), "old");
  ASSERT_TRUE(platform::CreateFolder(At("sub")).ok());
  const std::string missingFolder = folder_.Child("missing-folder/file");
  // A folder standing where the file must go cannot be replaced by it.
  ExpectFailureOf(platform::WriteFileAtomically(At("sub"), {{"x", 1}}), folder_.Child("sub"), "write over a folder");
  ExpectFailureOf(platform::WriteFileAtomically(Wide(missingFolder), {{"x", 1}}), missingFolder, "write");
  // A copy can fail on either of its two files, and the message names the one at fault: here the
  // target, and for a missing source the source.
  ExpectFailureOf(platform::CopyFileReplacing(At("keep"), At("sub")), folder_.Child("sub"), "copy over a folder");
  ExpectFailureOf(platform::WriteFileNoReplace(Wide(missingFolder), {{"x", 1}}), missingFolder, "write anew");
  ExpectFailureOf(platform::CreateFolder(Wide(missingFolder)), missingFolder, "folder");
  // Neither a temporary file nor the missing folder has appeared, so a failed write does not
  // create the folders above its target.
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"keep", "sub"}));
  EXPECT_TRUE(ListFolder(folder_.Child("sub")).empty());
  EXPECT_EQ(ReadFile(folder_.Child("keep")), "old");
}

TEST_F(PlatformFilesTest, WriteNoReplaceNeverOverwrites) {
  WriteFile(folder_.Child("b"), "second");
  EXPECT_TRUE(platform::WriteFileNoReplace(At("c"), {{"first", 5}}).ok());
  EXPECT_EQ(ReadFile(folder_.Child("c")), "first");
  // The refused text has the same length as the one in place, so a size check would not notice an
  // overwrite; the contents are compared instead.
  ExpectFailureOf(platform::WriteFileNoReplace(At("c"), {{"again", 5}}), folder_.Child("c"), "write over a file");
  EXPECT_EQ(ReadFile(folder_.Child("c")), "first");
  const Status missing = platform::CopyFileReplacing(At("missing"), At("d"));
  ExpectFailureOf(missing, folder_.Child("missing"), "copy of a missing file");
  EXPECT_TRUE(missing.IsNotFound()) << missing.message();
  // Replacing is up to the call: the name that WriteFileNoReplace refused is taken over by a copy.
  // The listing below also shows that the failed copy made no "d".
  EXPECT_TRUE(platform::CopyFileReplacing(At("b"), At("c")).ok());
  EXPECT_EQ(ReadFile(folder_.Child("c")), "second");
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"b", "c"}));
}

TEST_F(PlatformFilesTest, ReadWholeFileTellsMissingFromUnreadable) {
  // Starts with old text to show that a failed read empties the string instead of leaving what an
  // earlier read put there.
  std::string bytes = "stale";
  const Status missing = platform::ReadWholeFile(At("none"), 100, &bytes);
  EXPECT_TRUE(missing.IsNotFound()) << missing.message();
  EXPECT_TRUE(bytes.empty());
  WriteFile(folder_.Child("some"), std::string("a\0b", 3));
  // The limit is inclusive: three bytes fit a limit of 3. The NUL in the middle counts as a byte
  // like the others and does not end the text.
  EXPECT_TRUE(platform::ReadWholeFile(At("some"), 3, &bytes).ok());
  EXPECT_EQ(bytes, std::string("a\0b", 3));
  ASSERT_TRUE(platform::CreateFolder(At("dir")).ok());
  const Status folder = platform::ReadWholeFile(At("dir"), 100, &bytes);
  ExpectFailureOf(folder, folder_.Child("dir"), "read of a folder");
  // A folder is there but cannot be read, so a caller that treats "not found" as "nothing yet"
  // does not mistake it for a missing file.
  EXPECT_FALSE(folder.IsNotFound());
}

TEST_F(PlatformFilesTest, ReadsAreBoundedByWhatTheReaderAllows) {
  WriteFile(folder_.Child("some"), "0123456789");
  std::string bytes;
  const Status tooLarge = platform::ReadWholeFile(At("some"), 9, &bytes);
  EXPECT_TRUE(tooLarge.IsTooLarge()) << tooLarge.message();
  ExpectFailureOf(tooLarge, folder_.Child("some"), "read of a file over the limit");
  platform::FileImage image;
  EXPECT_TRUE(platform::FileImage::Open(At("some"), 9, &image).IsTooLarge());
  EXPECT_EQ(image.data(), nullptr);

  uint64_t size = 0;
  // Here the number is how much to read, not a limit on the file: a longer file is no error, and
  // `size` tells its full length. With 40 asked of 10 bytes, the whole file comes back.
  ASSERT_TRUE(platform::ReadFileStart(At("some"), 4, &bytes, &size).ok());
  EXPECT_EQ(bytes, "0123");
  EXPECT_EQ(size, 10u);
  ASSERT_TRUE(platform::ReadFileStart(At("some"), 40, &bytes, &size).ok());
  EXPECT_EQ(bytes, "0123456789");
}

TEST_F(PlatformFilesTest, ReadWholeFileRefusesAFileBeyondItsLimit) {
  const std::string content(100000, 'x');  // more than one chunk of a read
  WriteFile(folder_.Child("list"), content);
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(At("list"), content.size(), &bytes).ok());
  EXPECT_EQ(bytes, content);
  // One byte under the file's size, 100000 - 1 = 99999, which is the number the message below must
  // show.
  const Status tooLarge = platform::ReadWholeFile(At("list"), content.size() - 1, &bytes);
  EXPECT_TRUE(tooLarge.IsTooLarge()) << tooLarge.message();
  EXPECT_EQ(tooLarge.message(), folder_.Child("list") + ": larger than the 99999 bytes it may hold");
  EXPECT_TRUE(platform::ReadWholeFile(At("none"), 10, &bytes).IsNotFound());
}

TEST_F(PlatformFilesTest, FindPlainFileTellsAFileFromAFolderAndFromNothing) {
  WriteFile(folder_.Child("file"), "x");
  ASSERT_TRUE(platform::CreateFolder(At("dir")).ok());
  EXPECT_TRUE(platform::FindPlainFile(At("file")).ok());
  EXPECT_EQ(platform::FindPlainFile(At("dir")).message(), folder_.Child("dir") + ": not a plain file");
  const Status missing = platform::FindPlainFile(At("none"));
  EXPECT_TRUE(missing.IsNotFound()) << missing.message();
  ExpectFailureOf(missing, folder_.Child("none"), "find a missing file");
}

TEST_F(PlatformFilesTest, ExistsAndListFolderSeeEveryKindOfEntry) {
  WriteFile(folder_.Child("file"), "x");
  ASSERT_TRUE(platform::CreateFolder(At("dir")).ok());
  for (const char* name : {"file", "dir"}) {
    // The flag starts as the opposite of the expected answer, here and for the missing name below,
    // so a call that returns ok without setting it fails the test.
    bool exists = false;
    ASSERT_TRUE(platform::Exists(At(name), &exists).ok()) << name;
    EXPECT_TRUE(exists) << name;
  }
  bool exists = true;
  ASSERT_TRUE(platform::Exists(At("none"), &exists).ok());
  EXPECT_FALSE(exists);
#ifndef _WIN32
  // Under a file there is nothing to look for: a POSIX system cannot tell (Windows finds no path).
  ExpectFailureOf(platform::Exists(At("file/inside"), &exists), folder_.Child("file/inside"), "exists below a file");
#endif

  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(Wide(folder_.path()), &entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  // A listing may give its entries in either order, so they are put in a known one first. The size
  // assertion above keeps the two indexes in range.
  if (entries[0].name != u"dir") std::swap(entries[0], entries[1]);
  EXPECT_EQ(entries[0].name, u"dir");
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_EQ(entries[1].name, u"file");
  EXPECT_FALSE(entries[1].isFolder);
  // A plain file counts as a missing folder here: both names must give IsNotFound.
  for (const char* name : {"none", "file"}) {
    const Status missing = platform::ListFolder(At(name), &entries);
    ExpectFailureOf(missing, folder_.Child(name), "list a folder that is not there");
    EXPECT_TRUE(missing.IsNotFound()) << name;
  }
}

TEST_F(PlatformFilesTest, CreateFolderAndRemoveFile) {
  EXPECT_TRUE(platform::CreateFolder(At("dir")).ok());
  EXPECT_TRUE(platform::CreateFolder(At("dir")).ok());  // an existing folder is no error
  WriteFile(folder_.Child("file"), "x");
  ExpectFailureOf(platform::CreateFolder(At("file")), folder_.Child("file"), "folder over a file");
  EXPECT_TRUE(platform::RemoveFile(At("file")).ok());
  EXPECT_TRUE(platform::RemoveFile(At("file")).ok());  // already gone
  EXPECT_FALSE(FileExists(folder_.Child("file")));
}

TEST_F(PlatformFilesTest, ImageHoldsTheBytesUntilItsLastOwnerEnds) {
  WriteFile(folder_.Child("data"), "image bytes.");
  platform::FileImage kept;
  {
    platform::FileImage opened;
    ASSERT_TRUE(platform::FileImage::Open(At("data"), 100, &opened).ok());
    // The move must leave `opened` with nothing, because `opened` ends with this block while
    // `kept` is read after it. If both still owned the image, the bytes would be gone by then.
    kept = std::move(opened);
    EXPECT_EQ(opened.data(), nullptr);
    EXPECT_EQ(opened.size(), 0u);
  }
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), 12), "image bytes.");

  WriteFile(folder_.Child("empty"), "");
  ASSERT_TRUE(platform::CreateFolder(At("dir")).ok());
  // An empty file is refused like a missing one or a folder, so a successful Open here means there
  // are bytes to look at.
  for (const char* name : {"missing", "empty", "dir"}) {
    platform::FileImage refused;
    ExpectFailureOf(platform::FileImage::Open(At(name), 100, &refused), folder_.Child(name), name);
    EXPECT_EQ(refused.data(), nullptr) << name;
  }
}

TEST_F(PlatformFilesTest, SweepRemovesOnlyTheTemporaryFilesThatNoWriterHolds) {
  const std::string abandoned = TemporaryNameOf("20260101.dat");
  const std::string held = TemporaryNameOf("20260202.dat");
  const std::string otherTarget = TemporaryNameOf("notes.txt");
  // Each name stays for its own reason: the first is a finished file, the next two resemble
  // temporary names without being taken as such, `held` is locked by a writer, and `otherTarget`
  // belongs to a file whose name does not end in ".dat".
  const std::vector<std::string> kept = {"20260101.dat", "20260303.dat.tmp", "20260303.dat.tmp12", held, otherTarget};
  for (const std::string& name : kept) WriteFile(folder_.Child(name), "kept");
  WriteFile(folder_.Child(abandoned), "left by a writer that was stopped");
  // A folder stays even when its name has the form of a temporary file.
  ASSERT_TRUE(platform::CreateFolder(At(TemporaryNameOf("folder.dat"))).ok());
  // A lock is what a writer at work holds on its temporary file.
  platform::FileLock writer;
  ASSERT_TRUE(platform::FileLock::Acquire(At(held), 0, &writer).ok());

  ASSERT_TRUE(platform::RemoveAbandonedTemporaryFiles(Wide(folder_.path()), Wide(folder_.path()), u".dat").ok());
  // Compared by position, so the expected names are sorted once the folder's name has joined them.
  std::vector<std::string> expected = kept;
  expected.push_back(TemporaryNameOf("folder.dat"));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListFolder(folder_.path()), expected);
  // Sweeping a folder that does not exist is a success, as there is nothing to remove.
  EXPECT_TRUE(platform::RemoveAbandonedTemporaryFiles(At("none"), At("none"), u".dat").ok());
}

// A scratch file is a writer's temporary file for as long as it lives: no
// other lock of it and no sweep takes it meanwhile, and it is gone after.
TEST_F(PlatformFilesTest, ScratchFileHoldsItsLockWhileItLives) {
  // Lives outside the block so that the name can still be checked after the scratch file has ended
  // and its path is gone.
  std::string name;
  {
    platform::ScratchFile scratch(At("20260101.dat"));
    ASSERT_TRUE(scratch.Create().ok());
    const std::string path = platform::Utf8FromUtf16(scratch.path());
    // Cuts at either kind of separator, so the bare name comes out right on Windows too.
    name = path.substr(path.find_last_of("/\\") + 1);
    WriteFile(path, "downloaded");  // as a download writes it, by name
    platform::FileLock other;
    // TryAcquire reports a lock held elsewhere as ok with `held()` false, whereas Acquire turns
    // the same situation into a failure. A caller of TryAcquire must therefore check `held()`, not
    // just the status.
    ASSERT_TRUE(platform::FileLock::TryAcquire(scratch.path(), &other).ok());
    EXPECT_FALSE(other.held());
    // The suffix matches the scratch file's target, so its lock is what keeps it from being swept.
    ASSERT_TRUE(platform::RemoveAbandonedTemporaryFiles(Wide(folder_.path()), Wide(folder_.path()), u".dat").ok());
    EXPECT_EQ(ListFolder(folder_.path()), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(path), "downloaded");
  }
  EXPECT_EQ(name.rfind("20260101.dat.tmp", 0), 0u) << name;
  EXPECT_EQ(ListFolder(folder_.path()), std::vector<std::string>{});
}

TEST_F(PlatformFilesTest, FileLockHasOneHolderAtATime) {
  platform::FileLock first;
  ASSERT_TRUE(platform::FileLock::Acquire(At("release.lock"), 0, &first).ok());
  EXPECT_TRUE(first.held());
  platform::FileLock second;
  const Status refused = platform::FileLock::Acquire(At("release.lock"), 0.2, &second);
  ExpectFailureOf(refused, folder_.Child("release.lock"), "a lock already held");
  EXPECT_FALSE(second.held());
  // Assigning an empty lock gives up the one held before, which the next Acquire proves by
  // succeeding with 0.
  first = platform::FileLock();  // let go
  ASSERT_TRUE(platform::FileLock::Acquire(At("release.lock"), 0, &second).ok());
  EXPECT_TRUE(second.held());
  // Taking the lock again uses the same file, so the folder still has one entry after three
  // attempts.
  EXPECT_EQ(ListFolder(folder_.path()), std::vector<std::string>{"release.lock"});
}

}  // namespace
}  // namespace ranvik_test
