// ranvik_apply_patch: one patch file applied to one database file, the
// result written whole or not at all.
#include <string>

#include "client/c_interface.h"
#include "client/local_database.h"
#include "client/patch_step.h"
#include "client/updater.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

Status InvalidArgument(const std::string& reason) { return Status::InvalidArgument("", reason); }

// The SHA-256 text in the lowercase form that digests are compared in.
Status ReadSha256Argument(const char* text, std::string* sha256) {
  sha256->clear();
  if (text == nullptr) return Status::OK();
  const std::string given(text);
  if (given.size() != 64 || given.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return InvalidArgument("a SHA-256 is 64 hexadecimal digits, not \"" + given + "\"");
  }
  for (char c : given) sha256->push_back(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
  return Status::OK();
}

// A file operation fails for a missing file or for a refusal of the system.
Status FileFailure(const Status& status) {
  return status.IsNotFound() ? status : status.As(Status::Code::kIoError);
}

Status ReadPatchFile(const std::string& path, std::string* bytes) {
  const Status read = platform::ReadWholeFile(platform::Utf16FromUtf8(path), kLargestDownload, bytes);
  if (read.IsTooLarge()) return Status::TooLarge(path, "larger than any patch a client takes");
  return FileFailure(read);
}

// Removes what earlier writes to `outPath` left behind, then writes it.
Status WriteResult(const char* outPath, const std::string& file) {
  const std::u16string path = platform::Utf16FromUtf8(outPath);
  Status written = platform::RemoveAbandonedTemporaryFilesOf(path);
  if (written.ok()) written = platform::WriteFileAtomically(path, {{file.data(), file.size()}});
  return FileFailure(written);
}

Status ApplyPatchFile(const char* dbPath, const char* patchPath, const char* outPath, const char* sha256Hex) {
  for (const char* path : {dbPath, patchPath, outPath}) {
    if (path == nullptr || *path == '\0') return InvalidArgument("a path is missing");
  }
  ReleaseCheck release;
  RANVIK_RETURN_IF_ERROR(ReadSha256Argument(sha256Hex, &release.sha256));
  DatabaseRecords older;
  RANVIK_RETURN_IF_ERROR(ReadDatabaseRecords(dbPath, &older));
  std::string patchBytes;
  RANVIK_RETURN_IF_ERROR(ReadPatchFile(patchPath, &patchBytes));
  DatabaseRecords newer;
  std::string file;
  RANVIK_RETURN_IF_ERROR(ApplyPatchBytes(older, patchBytes, patchPath, release, &newer, &file));
  return WriteResult(outPath, file);
}

}  // namespace
}  // namespace ranvik

extern "C" int32_t ranvik_apply_patch(ranvik_updater* updater, const char* db_path, const char* patch_path,
                                      const char* out_path, const char* sha256_hex) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message,
                            [&] { return ranvik::ApplyPatchFile(db_path, patch_path, out_path, sha256_hex); });
}
