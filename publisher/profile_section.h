// Reads and replaces one section of a profile (ini) file, given as the file's
// bytes, in the way the Windows profile calls do, but keeping lines without
// "=" on every platform.
//
// Lines are ASCII or UTF-8 and end with CRLF, LF or CR. A section runs from
// its header line "[name]" (ASCII case ignored, blanks around the name too) to
// the next header line; when a name stands twice, the first section counts.
// Its lines are the other lines in between, exactly as written, "=" or not;
// lines that are empty or only blanks are no lines. A UTF-8 byte-order mark at
// the start of the file is skipped. Free functions, safe from any thread.
#ifndef RANVIK_PUBLISHER_PROFILE_SECTION_H_
#define RANVIK_PUBLISHER_PROFILE_SECTION_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ranvik {

// The room of a section block in characters, the final NUL included.
constexpr int32_t kSectionRoom = 10240;

// Sets *block to the lines of section `name` of `file`, each followed by a
// NUL, then one more NUL. Returns the count of characters up to and including
// the last line's NUL (0 for a missing or empty section). A block that needs
// more than kSectionRoom characters is cut to kSectionRoom - 2 characters,
// ending inside a line, and that count is returned.
int32_t ReadSection(const std::string& file, const std::u16string& name, std::u16string* block);

// The bytes of `file` with section `name` replaced by a header line "[name]"
// and `lines` (which hold no line ends), each ended with CRLF. Everything
// outside the section, blank lines behind it included, stays byte for byte; a
// missing section is added at the end.
std::string ReplaceSection(const std::string& file, const std::u16string& name,
                           const std::vector<std::u16string>& lines);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_PROFILE_SECTION_H_
