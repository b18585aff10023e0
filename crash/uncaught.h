#pragma once
// What std::terminate was called for, told as a panic: the uncaught exception's type as its place
// and its what() as its message. Call from a terminate handler.
#include <string>

namespace crash {

struct Uncaught {
  std::string location = "(no location)";
  std::string message = "(a panic without a message)";
};

[[nodiscard]] Uncaught uncaught_exception();

}  // namespace crash
