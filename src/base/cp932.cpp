#include "base/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace base {

namespace {

// One converter per direction and thread: opening iconv is far dearer than a conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> convert(std::string_view in) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv CP932 is not available");
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 3 / 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    std::size_t done = 0;
    for (;;) {
      char* dst = out.data() + done;
      std::size_t dst_left = out.size() - done;
      std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      done = out.size() - dst_left;
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno != E2BIG) return std::nullopt;
      out.resize(out.size() * 2);
    }
    out.resize(done);
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& to_cp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

Converter& from_cp932() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

bool is_trail_byte(std::string_view s, std::size_t i) {
  std::size_t p = 0;
  while (p < i) p += char_size(s, p);
  return p > i;
}

std::size_t last_delimiter(std::string_view delims, std::string_view s) {
  std::size_t found = std::string_view::npos;
  for (std::size_t p = 0; p < s.size(); p += char_size(s, p))
    if (delims.find(s[p]) != std::string_view::npos) found = p;
  return found;
}

std::size_t extension_start(std::string_view path) {
  const std::size_t at = last_delimiter("./", path);
  return at != std::string_view::npos && path[at] == '.' ? at : std::string_view::npos;
}

std::string_view last_char(std::string_view s) {
  std::size_t start = 0;
  for (std::size_t p = 0; p < s.size();) {
    start = p;
    p += char_size(s, p);
  }
  return s.substr(start);
}

std::optional<std::string> try_utf8_to_cp932(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  return to_cp932().convert(utf8);
}

std::optional<std::string> try_cp932_to_utf8(std::string_view cp932) {
  if (is_ascii(cp932)) return std::string(cp932);
  return from_cp932().convert(cp932);
}

std::string sj(std::string_view utf8) {
  auto r = try_utf8_to_cp932(utf8);
  if (!r) throw std::logic_error("literal not representable in CP932");
  return *r;
}

std::string to_utf8_lossy(std::string_view cp932) {
  if (auto whole = try_cp932_to_utf8(cp932)) return *whole;
  std::string out;
  for (std::size_t p = 0; p < cp932.size();) {
    const std::size_t n = char_size(cp932, p);
    auto one = try_cp932_to_utf8(cp932.substr(p, n));
    out += one ? *one : std::string("\xEF\xBF\xBD");
    p += n;
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // The second byte of a double-byte character is no letter (0x8341 is not 0x8361).
  for (std::size_t p = 0; p < out.size(); p += char_size(out, p))
    if (out[p] >= 'A' && out[p] <= 'Z') out[p] = static_cast<char>(out[p] - 'A' + 'a');
  return out;
}

}  // namespace base
