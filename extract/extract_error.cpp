/*
 * Builders that fill just the fields their kind of error uses and leave the others at their
 * defaults, plus the fixed names for logs. io_errno turns an errno value into a std::error_code
 * and passes it on to io_error.
 */
#include "extract/extract_error.h"

#include <utility>

namespace extract {

ExtractError error_of(ErrorKind kind) { return ExtractError{.kind = kind}; }

ExtractError damaged(std::string detail) {
  return ExtractError{.kind = ErrorKind::damaged, .detail = std::move(detail)};
}

ExtractError missing_volume(std::uint32_t number) {
  return ExtractError{.kind = ErrorKind::missing_volume, .volume = number};
}

ExtractError io_error(std::error_code code, std::string detail) {
  return ExtractError{.kind = ErrorKind::io, .code = code, .detail = std::move(detail)};
}

ExtractError io_errno(int error_number, std::string detail) {
  // The system category makes the code comparable with std::errc: ENOSPC equals
  // std::errc::no_space_on_device.
  return io_error(std::error_code(error_number, std::system_category()), std::move(detail));
}

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::needs_password: return "needs-password";
    case ErrorKind::wrong_password: return "wrong-password";
    case ErrorKind::missing_volume: return "missing-volume";
    case ErrorKind::damaged: return "damaged";
    case ErrorKind::too_large: return "too-large";
    case ErrorKind::too_many_entries: return "too-many-entries";
    case ErrorKind::seven_zip_missing: return "seven-zip-missing";
    case ErrorKind::no_sandbox: return "no-sandbox";
    case ErrorKind::not_archive: return "not-archive";
    case ErrorKind::cancelled: return "cancelled";
    case ErrorKind::io: return "io";
  }
  // The switch has no default, so a compiler can warn about a new kind without a name; this line
  // serves values outside the enumerators.
  return "io";
}

}  // namespace extract
