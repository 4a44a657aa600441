#include "tools/ranvik/gbk_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <string>

namespace ranvik_cli {
namespace {

constexpr const char* kGbk = "CP936";

// One iconv conversion direction. A lossy converter puts '?' for every input
// byte that it cannot read and lets iconv transliterate what the target lacks.
class Converter {
 public:
  Converter(const std::string& to, const char* from, bool lossy)
      : handle_(iconv_open((lossy ? to + "//TRANSLIT" : to).c_str(), from)), lossy_(lossy) {}
  ~Converter() {
    if (Usable()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Convert(const std::string& in, std::string* out) {
    out->clear();
    if (!Usable()) return false;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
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

 private:
  bool Usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t handle_;
  bool lossy_;
};

}  // namespace

bool GbkFromUtf8(const std::string& utf8, std::string* gbk) {
  static Converter converter(kGbk, "UTF-8", false);
  return converter.Convert(utf8, gbk);
}

bool Utf8FromGbk(const std::string& gbk, std::string* utf8) {
  static Converter converter("UTF-8", kGbk, false);
  return converter.Convert(gbk, utf8);
}

std::string ShownFromGbk(const std::string& gbk) {
  static Converter converter(nl_langinfo(CODESET), kGbk, true);
  std::string shown;
  converter.Convert(gbk, &shown);
  return shown;
}

}  // namespace ranvik_cli
