// Reads and replaces one section of a profile (ini) file, given as the file's
// bytes, in the way the Windows profile calls do, but keeping lines without
// "=" on every platform.
//
// The file's form is told by its byte-order mark: UTF-16 LE (FF FE), UTF-16
// BE (FE FF) or UTF-8 (EF BB BF); a file without a mark is read as UTF-8. An
// odd last byte of a UTF-16 file belongs to no line. Lines end with CRLF, LF
// or CR. A section runs from its header line "[name]" (ASCII case ignored,
// blanks around the name too) to the next header line. Its lines are the
// other lines in between, exactly as written, "=" or not; lines that are
// empty or only blanks are no lines. When a name stands more than once, the
// section is all its copies together, in file order. Free functions, safe
// from any thread.
#ifndef RANVIK_FORMAT_PROFILE_SECTION_H_
#define RANVIK_FORMAT_PROFILE_SECTION_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ranvik {

// Sets *block to the lines of section `name` of `file`, each followed by a
// NUL, then one more NUL. Returns the count of characters up to and including
// the last line's NUL (0 for a missing or empty section). `file` holds fewer
// than 2^31 bytes.
int32_t ReadSection(const std::string& file, const std::u16string& name, std::u16string* block);

// The bytes of `file` with section `name` replaced by a header line "[name]"
// and `lines` (which hold no line ends), each ended with CRLF, in the file's
// own form: behind the same mark, in the same byte order. The first copy of
// the section is replaced and every later copy (its header and lines) left
// out, so that the file then holds the section once. Everything else, blank
// lines behind a copy included, stays byte for byte; a missing section is
// added at the end, before the odd last byte of a UTF-16 file.
std::string ReplaceSection(const std::string& file, const std::u16string& name,
                           const std::vector<std::u16string>& lines);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_PROFILE_SECTION_H_
