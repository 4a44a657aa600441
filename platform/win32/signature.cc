// Ed25519 and SHA-512 through libgcrypt: Windows' own CNG has no Ed25519,
// so the programs carry Debian's MinGW build of the library, linked in.
// libgcrypt takes its keys, data and signatures as S-expressions.
#include <gcrypt.h>

#include <memory>

#include "platform/signature.h"

namespace platform {
namespace {

const char kWhat[] = "Ed25519";

ranvik::Status LibraryFailure(const char* call, gcry_error_t error) {
  return ranvik::Status::IOError(kWhat, std::string(call) + " failed: " + gcry_strerror(error));
}

// The library initialises itself once, before its first use; later calls
// from any thread see it ready.
void EnsureInitialised() {
  static const bool initialised = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)initialised;
}

struct SexpFree {
  void operator()(gcry_sexp* sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpFree>;

// The bytes of the value named `token` in `sexp`, padded at the front to
// `size` (the library may drop leading zero bytes of a number); false when
// it is missing or longer.
bool ValueOf(const Sexp& sexp, const char* token, size_t size, std::string* bytes) {
  const Sexp found(gcry_sexp_find_token(sexp.get(), token, 0));
  if (found == nullptr) return false;
  size_t length = 0;
  const char* data = gcry_sexp_nth_data(found.get(), 1, &length);
  // A public point may come with the prefix 0x40 of its compressed form.
  if (data != nullptr && length == size + 1 && data[0] == 0x40) {
    ++data;
    --length;
  }
  if (data == nullptr || length > size) return false;
  *bytes = std::string(size - length, '\0') + std::string(data, length);
  return true;
}

ranvik::Status DataOf(const std::string& message, Sexp* data) {
  gcry_sexp_t built = nullptr;
  const gcry_error_t error = gcry_sexp_build(&built, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                                             static_cast<int>(message.size()), message.data());
  data->reset(built);
  return error == 0 ? ranvik::Status::OK() : LibraryFailure("gcry_sexp_build", error);
}

}  // namespace

ranvik::Status GenerateEd25519Key(std::string* seed, std::string* publicKey) {
  EnsureInitialised();
  gcry_sexp_t parameters = nullptr;
  gcry_error_t error = gcry_sexp_build(&parameters, nullptr, "(genkey (ecc (curve Ed25519) (flags eddsa)))");
  if (error != 0) return LibraryFailure("gcry_sexp_build", error);
  const Sexp request(parameters);
  gcry_sexp_t made = nullptr;
  error = gcry_pk_genkey(&made, request.get());
  if (error != 0) return LibraryFailure("gcry_pk_genkey", error);
  const Sexp pair(made);
  if (!ValueOf(pair, "d", kEd25519SeedSize, seed) || !ValueOf(pair, "q", kEd25519PublicKeySize, publicKey)) {
    return ranvik::Status::IOError(kWhat, "gcry_pk_genkey gave a key pair without its parts");
  }
  return ranvik::Status::OK();
}

ranvik::Status SignEd25519(const std::string& seed, const std::string& message, std::string* signature) {
  if (seed.size() != kEd25519SeedSize) return ranvik::Status::InvalidArgument(kWhat, "a secret key of another size");
  EnsureInitialised();
  gcry_sexp_t built = nullptr;
  gcry_error_t error = gcry_sexp_build(&built, nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))",
                                       static_cast<int>(seed.size()), seed.data());
  if (error != 0) return LibraryFailure("gcry_sexp_build", error);
  const Sexp key(built);
  Sexp data;
  RANVIK_RETURN_IF_ERROR(DataOf(message, &data));
  gcry_sexp_t signed_ = nullptr;
  error = gcry_pk_sign(&signed_, data.get(), key.get());
  if (error != 0) return LibraryFailure("gcry_pk_sign", error);
  const Sexp result(signed_);
  std::string r, s;
  if (!ValueOf(result, "r", kEd25519SignatureSize / 2, &r) || !ValueOf(result, "s", kEd25519SignatureSize / 2, &s)) {
    return ranvik::Status::IOError(kWhat, "gcry_pk_sign gave a signature without its parts");
  }
  *signature = r + s;
  return ranvik::Status::OK();
}

ranvik::Status VerifyEd25519(const std::string& publicKey, const std::string& message, const std::string& signature,
                             bool* valid) {
  *valid = false;
  if (publicKey.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize) {
    return ranvik::Status::OK();
  }
  EnsureInitialised();
  gcry_sexp_t builtKey = nullptr;
  gcry_error_t error = gcry_sexp_build(&builtKey, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                                       static_cast<int>(publicKey.size()), publicKey.data());
  if (error != 0) return LibraryFailure("gcry_sexp_build", error);
  const Sexp key(builtKey);
  const int half = static_cast<int>(kEd25519SignatureSize / 2);
  gcry_sexp_t builtSignature = nullptr;
  error = gcry_sexp_build(&builtSignature, nullptr, "(sig-val (eddsa (r %b) (s %b)))", half, signature.data(), half,
                          signature.data() + half);
  if (error != 0) return LibraryFailure("gcry_sexp_build", error);
  const Sexp signatureSexp(builtSignature);
  Sexp data;
  RANVIK_RETURN_IF_ERROR(DataOf(message, &data));
  // Any refusal, a point off the curve included, is a signature that does not hold.
  *valid = gcry_pk_verify(signatureSexp.get(), data.get(), key.get()) == 0;
  return ranvik::Status::OK();
}

ranvik::Status Sha512OfBytes(const std::string& bytes, std::string* digest) {
  EnsureInitialised();
  digest->assign(gcry_md_get_algo_dlen(GCRY_MD_SHA512), '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA512, &(*digest)[0], bytes.data(), bytes.size());
  return ranvik::Status::OK();
}

}  // namespace platform
