// The one error type: routines raise it with a CP932 message and catch nothing.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace base {

class Error : public std::exception {
 public:
  explicit Error(std::string message_cp932) : message_(std::move(message_cp932)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Replaces the first "%s" of a message pattern (CP932) by arg.
std::string fill(std::string_view pattern, std::string_view arg);

// The text a failure report shows: the message, and "." when its last character
// (a double-byte one taken whole) sorts after "." byte by byte.
std::string with_full_stop(std::string_view message);

}  // namespace base
