// The names that carry version numbers: the archive of a release in dat/, and
// the folder in web/ and the file name of the patch between two releases.
// The publisher archives under the first and starts the generator in the
// folder, the generator writes the file, and a client asks for folder and
// file: they are made here alone so that they always agree.
//
// A version prints as a signed 32-bit decimal, as "%d" prints it, so that
// 0xFFFFFFFF is "-1" and 3000000101 is "-1294967195". That one text stands
// for a version everywhere: in the archive's and the patch's names, the
// version list, the manifest and the full copy's name, so that a reader of
// any of them reads it back to the same number. Pure functions; safe from
// any thread.
#ifndef RANVIK_FORMAT_RELEASE_NAMES_H_
#define RANVIK_FORMAT_RELEASE_NAMES_H_

#include <cstdint>
#include <string>

namespace ranvik {

// "20261220": the text of a version in every name, list and manifest.
std::string VersionText(uint32_t version);
std::u16string VersionName(uint32_t version);

// The other way: true, with the version, only for a text exactly as
// VersionText makes it (no blanks, no '+', no leading zeros, no "-0").
bool VersionOfText(const std::string& text, uint32_t* version);

// "20261220.dat": the archive of the release of `version`.
std::u16string ArchiveName(uint32_t version);

// Where the patch between two versions is published, whichever is given
// first: the newer is the larger as an unsigned number.
struct PatchNames {
  std::u16string folder;  // "20261220": the newer version
  std::u16string file;    // "20261120-20261220.dif": older, then newer
};
PatchNames NamesOfPatch(uint32_t oneVersion, uint32_t otherVersion);

// The other way, for what a folder listing finds: true, with the version(s),
// only for a name exactly as the function above it makes it.
bool VersionOfName(const std::u16string& name, uint32_t* version);
bool VersionOfArchiveName(const std::u16string& name, uint32_t* version);
// A patch file name; the first version is the older.
bool VersionsOfPatchName(const std::u16string& name, uint32_t* olderVersion, uint32_t* newerVersion);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_RELEASE_NAMES_H_
