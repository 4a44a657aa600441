// Text conversion between character sets with iconv, on POSIX systems only:
// GBK database texts to and from UTF-8 and the terminal's character set.
//
// One converter is one direction; one thread at a time.
#ifndef RANVIK_PLATFORM_POSIX_CHARSET_CONVERTER_H_
#define RANVIK_PLATFORM_POSIX_CHARSET_CONVERTER_H_

#include <iconv.h>

#include <string>

namespace platform {

class CharsetConverter {
 public:
  // A lossy converter puts '?' for every input byte that it cannot read and
  // lets iconv approximate what the target lacks; an exact one fails instead.
  CharsetConverter(const std::string& to, const std::string& from, bool lossy);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  // False when the pair of character sets is unknown, or, for an exact
  // converter, when `in` holds what cannot be converted.
  bool Convert(const std::string& in, std::string* out);

 private:
  bool Usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t handle_;
  bool lossy_;
};

}  // namespace platform

#endif  // RANVIK_PLATFORM_POSIX_CHARSET_CONVERTER_H_
