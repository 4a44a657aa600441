#include "platform/posix/charset_converter.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>

namespace platform {

CharsetConverter::CharsetConverter(const std::string& to, const std::string& from, bool lossy)
    : to_(to),
      from_(from),
      lossy_(lossy),
      handle_(iconv_open((lossy ? to + "//TRANSLIT" : to).c_str(), from.c_str())),
      openError_(handle_ == reinterpret_cast<iconv_t>(-1) ? errno : 0) {}

CharsetConverter::~CharsetConverter() {
  if (Usable()) iconv_close(handle_);
}

ranvik::Status CharsetConverter::Convert(const std::string& in, std::string* out) {
  out->clear();
  if (!Usable()) {
    return ranvik::Status::IOError("", "no conversion from " + from_ + " to " + to_ + ": " + std::strerror(openError_));
  }
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh start for every text
  char* input = const_cast<char*>(in.data());
  size_t inputLeft = in.size();
  char buffer[1024];
  while (inputLeft > 0) {
    char* output = buffer;
    size_t outputLeft = sizeof buffer;
    const size_t converted = iconv(handle_, &input, &inputLeft, &output, &outputLeft);
    out->append(buffer, static_cast<size_t>(output - buffer));
    if (converted != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (!lossy_) {
      out->clear();
      return ranvik::Status::InvalidArgument("", "byte " + std::to_string(in.size() - inputLeft + 1) + " of the " +
                                                     from_ + " text has no " + to_ + " form");
    }
    out->push_back('?');  // EILSEQ or EINVAL: skip the byte that cannot be read
    ++input;
    --inputLeft;
  }
  // A target with shift states may need a closing sequence; it fits the buffer.
  char* output = buffer;
  size_t outputLeft = sizeof buffer;
  iconv(handle_, nullptr, nullptr, &output, &outputLeft);
  out->append(buffer, static_cast<size_t>(output - buffer));
  return ranvik::Status::OK();
}

std::string LocaleCharset() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return "UTF-8";
  const std::string charset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  // The C locale of cron and `env -i` names only ASCII: '?' for every Chinese
  // character helps nobody, and a terminal there is UTF-8 nearly always.
  if (charset == "ANSI_X3.4-1968" || charset == "ASCII") return "UTF-8";
  return charset;
}

}  // namespace platform
