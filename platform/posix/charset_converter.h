// Text conversion between character sets with iconv, and the character set of
// the user's locale, for the POSIX implementation of the platform layer.
//
// One converter is one direction; one thread at a time.
#ifndef RANVIK_PLATFORM_POSIX_CHARSET_CONVERTER_H_
#define RANVIK_PLATFORM_POSIX_CHARSET_CONVERTER_H_

#include <iconv.h>

#include <string>

#include "platform/status.h"

namespace platform {

class CharsetConverter {
 public:
  // A lossy converter puts '?' for every input byte that it cannot read and
  // lets iconv approximate what the target lacks; an exact one fails instead.
  CharsetConverter(const std::string& to, const std::string& from, bool lossy);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  // Fails (I/O error) when iconv knows no conversion between the two
  // character sets, and (invalid argument), for an exact converter, when `in`
  // holds what cannot be converted; *out is then empty.
  ranvik::Status Convert(const std::string& in, std::string* out);

 private:
  bool Usable() const { return openError_ == 0; }

  const std::string to_;
  const std::string from_;
  const bool lossy_;
  iconv_t handle_;
  int openError_;  // errno of the failed iconv_open, 0 when it succeeded
};

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG) as iconv
// names it; UTF-8 for the C locale, which names only ASCII, and for a locale
// that the system does not have.
std::string LocaleCharset();

}  // namespace platform

#endif  // RANVIK_PLATFORM_POSIX_CHARSET_CONVERTER_H_
