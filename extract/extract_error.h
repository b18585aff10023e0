#pragma once
// What every operation of the archive extraction reports when it fails. The caller words it for
// the user (the extraction queue's texts); nothing here is pre-formatted but the detail.

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>

namespace extract {

// Ordered as the queue's texts list them.
enum class ErrorKind : std::uint8_t {
  needs_password,
  wrong_password,
  missing_volume,    // `volume`: the part's number, 0 when not named
  damaged,           // `detail`: for the log only
  too_large,         // `written` and `limit`
  too_many_entries,
  seven_zip_missing,
  no_sandbox,        // 7-Zip can't be sandboxed here and the built-in reader failed; `detail`: its text
  not_archive,
  cancelled,
  io,                // `code` and `detail` (the message naming the file)
};

struct ExtractError {
  ErrorKind kind = ErrorKind::io;
  std::uint32_t volume = 0;
  std::uint64_t written = 0;
  std::uint64_t limit = 0;
  std::error_code code{};
  std::string detail{};
  bool operator==(const ExtractError&) const = default;
};

template <class T>
using Result = std::expected<T, ExtractError>;

[[nodiscard]] ExtractError error_of(ErrorKind kind);
[[nodiscard]] ExtractError damaged(std::string detail);
[[nodiscard]] ExtractError missing_volume(std::uint32_t number);
// A failed system call: the error and a message naming what it was done to.
[[nodiscard]] ExtractError io_error(std::error_code code, std::string detail);
[[nodiscard]] ExtractError io_errno(int error_number, std::string detail);

// "needs-password", "damaged"... for logs and test output.
[[nodiscard]] std::string_view kind_name(ErrorKind kind);

}  // namespace extract
