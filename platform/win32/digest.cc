// SHA-256 through the system's BCrypt (CNG) provider.
#include <windows.h>

#include <bcrypt.h>

#include <cassert>
#include <cstdio>

#include "platform/digest.h"
#include "platform/system_error.h"

namespace platform {
namespace {

const char kWhat[] = "SHA-256";

// BCrypt returns its status directly instead of through GetLastError, so the code goes into the
// message as hex and not through SystemError.
ranvik::Status LibraryFailure(const char* call, NTSTATUS result) {
  char reason[64];
  std::snprintf(reason, sizeof reason, " failed with status 0x%08lx", static_cast<unsigned long>(result));
  return ranvik::Status::IOError(kWhat, call + std::string(reason));
}

}  // namespace

// The provider stays open from one digest to the next; only the hash is made anew for each.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm;
  BCRYPT_HASH_HANDLE hash;  // null between digests
};

Sha256::Sha256() : state_(nullptr) {}

Sha256::~Sha256() {
  if (state_ == nullptr) return;
  if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
  BCryptCloseAlgorithmProvider(state_->algorithm, 0);
  delete state_;
}

// Starts a digest, opening the provider on the first call only. If that fails, state_ stays null
// and a later call tries again.
ranvik::Status Sha256::Init() {
  if (state_ == nullptr) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    const NTSTATUS opened = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(opened)) return LibraryFailure("BCryptOpenAlgorithmProvider", opened);
    state_ = new State{algorithm, nullptr};
  }
  // Left over when the previous digest was never finished; its data is dropped.
  if (state_->hash != nullptr) {
    BCryptDestroyHash(state_->hash);
    state_->hash = nullptr;
  }
  // With no object buffer given, BCrypt keeps the hash state itself.
  const NTSTATUS created = BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(created)) {
    // Keeps the destructor and the next Init from destroying a handle that was never made.
    state_->hash = nullptr;
    return LibraryFailure("BCryptCreateHash", created);
  }
  return ranvik::Status::OK();
}

// May be called repeatedly, the pieces counting as one run of bytes. A size of 0 adds nothing and
// succeeds.
ranvik::Status Sha256::Update(const void* data, size_t size) {
  assert(state_ != nullptr && state_->hash != nullptr && "Init starts every digest");
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // BCryptHashData takes a 32-bit length.
  while (size > 0) {
    // At most 1 GiB a call: 2.5 GiB goes in as two full chunks and one of 512 MiB.
    const ULONG chunk = size < (1u << 30) ? static_cast<ULONG>(size) : (1u << 30);
    const NTSTATUS hashed = BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), chunk, 0);
    if (!BCRYPT_SUCCESS(hashed)) return LibraryFailure("BCryptHashData", hashed);
    bytes += chunk;
    size -= chunk;
  }
  return ranvik::Status::OK();
}

ranvik::Status Sha256::FinalBytes(uint8_t (&digest)[32]) {
  assert(state_ != nullptr && state_->hash != nullptr && "Init starts every digest");
  const NTSTATUS finished = BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
  // A finished hash cannot take more data: the next digest needs Init.
  BCryptDestroyHash(state_->hash);
  state_->hash = nullptr;
  // Looked at only after the hash is released, so that a failed finish also leaves the object
  // ready for Init.
  if (!BCRYPT_SUCCESS(finished)) return LibraryFailure("BCryptFinishHash", finished);
  return ranvik::Status::OK();
}

// Hashes the file in 64 KiB pieces. Writers are not shared with, so the open fails while another
// handle has the file open for writing, and none can open it so until the handle is closed.
ranvik::Status Sha256OfFile(const std::u16string& path, std::string* hexDigest) {
  const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError(path, static_cast<int>(GetLastError()));
  Sha256 digest;
  // From here on failures are kept in status instead of returned, so that every path reaches
  // CloseHandle.
  ranvik::Status status = digest.Init();
  char buffer[1 << 16];
  while (status.ok()) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      status = SystemError(path, static_cast<int>(GetLastError()));
    } else if (got == 0) {
      // A successful read of 0 bytes is the end of the file; an empty file gets here at once and
      // yields the digest of no bytes.
      break;
    } else {
      status = digest.Update(buffer, got);
    }
  }
  CloseHandle(file);
  // After a failure Final is not called, and *hexDigest keeps what it held.
  return status.ok() ? digest.Final(hexDigest) : status;
}

}  // namespace platform
