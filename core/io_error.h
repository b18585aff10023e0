#pragma once
// A failed file-system operation: the system's error (so callers can still tell a full disk from a
// missing folder) and the finished message that names the file, shown or logged as it is.

#include <string>
#include <system_error>

struct IoError {
  std::error_code code;
  std::string message;
  bool operator==(const IoError&) const = default;
};
