/*
 * Maps a failed Real-Debrid reply to one of the program's error kinds. The code in the body is
 * tried first, then the HTTP status, and what neither table knows becomes a text for the user
 * through text_or_status.
 */
#include "debrid/realdebrid_errors.h"

#include <string>

#include "debrid/shown_text.h"
#include "store/debrid_answers.h"

namespace realdebrid {

namespace {
using debrid::DebridErrorKind;
using C = DebridErrorKind::Code;

// The service's text is cleaned first and then tested, so a text of blanks alone also falls back:
// status 418 with "  " gives "HTTP 418".
DebridErrorKind text_or_status(const std::string& error, int status) {
  std::string shown = debrid::shown_text(error);
  if (shown.empty()) shown = "HTTP " + std::to_string(status);
  return DebridErrorKind::other(std::move(shown));
}
}  // namespace

debrid::DebridError map_error(int status, std::string_view body, std::optional<std::chrono::seconds> retry_after) {
  // A body that does not read counts as no text and no code.
  const ErrorBody error = read_error_body(body).value_or(ErrorBody{});
  // A code settles the matter whatever the status is: code 8 in a 403 reply gives SignIn, not
  // AccountBlocked. A code without a case also ends here, so code 99 with status 500 shows its
  // text and never reaches the 5xx rule.
  if (error.error_code) {
    switch (*error.error_code) {
      case -1: case 25: return DebridErrorKind::of(C::ServiceDown);
      case 5: case 34: return DebridErrorKind::too_many_requests(retry_after);
      case 8: return DebridErrorKind::of(C::SignIn);
      case 9: case 14: case 15: return DebridErrorKind::of(C::AccountBlocked);
      case 16: return debrid::DebridError::unsupported();
      case 17: case 19: return DebridErrorKind::of(C::HostDown);
      case 18: case 23: case 36: return DebridErrorKind::of(C::LimitReached);
      case 20: return DebridErrorKind::of(C::NotPremium);
      case 21: return DebridErrorKind::of(C::TooManyActive);
      case 22: return DebridErrorKind::of(C::IpRefused);
      case 24: return DebridErrorKind::of(C::FileUnavailable);
      case 28: case 35: return DebridErrorKind::of(C::FileRefused);
      default: return text_or_status(error.error, status);
    }
  }
  switch (status) {
    case 401: return DebridErrorKind::of(C::SignIn);
    case 403: return DebridErrorKind::of(C::AccountBlocked);
    case 429: return DebridErrorKind::too_many_requests(retry_after);
    case 503: return DebridErrorKind::of(C::FileUnavailable);
    default: break;
  }
  // Runs after the switch because 503 has its own meaning there: 502 becomes ServiceDown, while
  // 503 has already returned FileUnavailable.
  if (status >= 500) return DebridErrorKind::of(C::ServiceDown);
  return text_or_status(error.error, status);
}

}  // namespace realdebrid
