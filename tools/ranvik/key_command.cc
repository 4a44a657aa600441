// ranvik key generate: the publisher's signing key in a program folder
// (format/program_folder.h, format/signify_files.h).
#include <cstdio>
#include <string>

#include "format/program_folder.h"
#include "format/signify_files.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "tools/ranvik/commands.h"

namespace ranvik_cli {
namespace {

// Carries one status through the steps: after the first failure the later fallible steps are
// skipped, and the failure is reported once, after the last write. The public key goes to standard
// output and the notice to standard error, so a script can capture the key alone.
int RunKeyGenerate(const Arguments& arguments) {
  std::u16string folder;
  const ranvik::Status found = ProgramFolderArgument(arguments.positional[0], &folder);
  if (!found.ok()) return ReportFailure(found.message());
  const std::u16string secretFile = ranvik::SecretKeyFileIn(folder);
  const std::u16string publicFile = ranvik::PublicKeyFileIn(folder);
  const std::string secretName = platform::Utf8FromUtf16(secretFile);
  // ParseArguments files -f under its long name, so only the long name is asked for.
  const bool force = arguments.Flag("--force");
  bool exists = false;
  ranvik::Status status = platform::Exists(secretFile, &exists);
  // This early test exists for its explanation; the write below still gets `force`, since a file
  // may appear in between. A failed Exists is not reported here but falls through to the common
  // report.
  if (status.ok() && exists && !force) {
    return ReportFailure(secretName + ": exists already; -f replaces it, and clients that pin its public key "
                                      "then refuse every manifest until they are given the new one");
  }
  ranvik::SecretKey key;
  std::string secretText;
  if (status.ok()) status = ranvik::GenerateSecretKey(&key);
  if (status.ok()) status = ranvik::EncodeSecretKeyFile(key, &secretText);
  // Without -f the key takes its name only if that is still free.
  if (status.ok()) status = platform::WriteOwnerOnlyFile(secretFile, secretText, force);
  const std::string publicText = ranvik::EncodePublicKeyFile(key.publicKey);
  // Written after the secret key, so that a secret key that could not be written leaves the
  // present public key file untouched.
  if (status.ok()) status = platform::WriteFileAtomically(publicFile, {{publicText.data(), publicText.size()}});
  if (!status.ok()) return ReportFailure(status.message());
  std::fprintf(stderr, "ranvik: the secret key is %s, its public key %s; every release now signs its manifest\n",
               secretName.c_str(), platform::Utf8FromUtf16(publicFile).c_str());
  // Both files are in place by now; a failure here means only that the key's line could not be
  // printed.
  return WriteStandardOutput(ranvik::PublicKeyText(key.publicKey) + "\n") ? 0 : kFailure;
}

}  // namespace

// Exactly one argument is demanded, which is why RunKeyGenerate may read positional[0] unchecked.
const Command kKeyGenerateCommand = {
    "key generate",
    "PROGRAM_FOLDER [-f]",
    "make the key with which Dropshelf signs every manifest it writes",
    "Writes a new Ed25519 secret key to PROGRAM_FOLDER/release.sec, readable by its\n"
    "owner only, and its public key to PROGRAM_FOLDER/release.pub, both in the\n"
    "files of signify (signify-openbsd -V -p release.pub -m manifest.txt verifies a\n"
    "manifest). Prints the public key's one line, which clients pin: ranvik update\n"
    "--key, ranvik_updater_set_public_keys. From then on every release and every\n"
    "web check --repair signs web/manifest.txt into web/manifest.txt.sig. Refuses\n"
    "to replace an existing key without -f: clients that pin it would refuse the\n"
    "releases signed by the new one. Keep a copy of release.sec offline; whoever\n"
    "holds it can sign what clients install.\n",
    {},
    {"--force"},
    1,
    1,
    0,
    RunKeyGenerate,
};

}  // namespace ranvik_cli
