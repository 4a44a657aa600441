#include "platform/posix/charset_converter.h"

#include <cerrno>

namespace platform {

CharsetConverter::CharsetConverter(const std::string& to, const std::string& from, bool lossy)
    : handle_(iconv_open((lossy ? to + "//TRANSLIT" : to).c_str(), from.c_str())), lossy_(lossy) {}

CharsetConverter::~CharsetConverter() {
  if (Usable()) iconv_close(handle_);
}

bool CharsetConverter::Convert(const std::string& in, std::string* out) {
  out->clear();
  if (!Usable()) return false;
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh start for every text
  char* input = const_cast<char*>(in.data());
  size_t inputLeft = in.size();
  char buffer[1024];
  while (inputLeft > 0) {
    char* output = buffer;
    size_t outputLeft = sizeof buffer;
    const size_t status = iconv(handle_, &input, &inputLeft, &output, &outputLeft);
    out->append(buffer, static_cast<size_t>(output - buffer));
    if (status != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (!lossy_) return false;
    out->push_back('?');  // EILSEQ or EINVAL: skip the byte that cannot be read
    ++input;
    --inputLeft;
  }
  return true;
}

}  // namespace platform
