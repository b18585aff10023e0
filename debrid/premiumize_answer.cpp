/*
 * Judges a Premiumize answer by its status word and turns a failure's code into an error kind.
 * answer_failure decides whether the answer failed and calls map_error_code for the codes in the
 * body.
 */
#include "debrid/premiumize_answer.h"

#include <string>

#include "debrid/shown_text.h"

namespace premiumize {

namespace {
using debrid::DebridErrorKind;
using C = DebridErrorKind::Code;
}  // namespace

debrid::DebridError map_error_code(std::string_view code, std::string_view message) {
  if (code == "not_found") return DebridErrorKind::of(C::FileUnavailable);
  // This code becomes HostDown, not ServiceDown; the codes in the next test are the ones that
  // count as the service failing.
  if (code == "service_down") return DebridErrorKind::of(C::HostDown);
  if (code == "unknown_error" || code == "transient_error" || code == "link_generation_failed") {
    return DebridErrorKind::of(C::ServiceDown);
  }
  if (code == "permission_denied") return DebridErrorKind::of(C::AccountBlocked);
  // The code carries no delay, so the rate table falls back to 60 s.
  if (code == "rate_limit_reached") return DebridErrorKind::too_many_requests(std::nullopt);
  if (code == "service_unsupported") return debrid::DebridError::unsupported();
  if (code == "authentication_failed") return DebridErrorKind::of(C::SignIn);
  if (code == "service_limit_reached" || code == "account_limit_reached") return DebridErrorKind::of(C::LimitReached);
  // An unlisted code shows the service's message, or the code itself when no text is left of the
  // message.
  std::string shown = debrid::shown_text(message);
  if (shown.empty()) shown = debrid::shown_text(code);
  return DebridErrorKind::other(std::move(shown));
}

std::optional<debrid::DebridError> answer_failure(int status, std::string_view body,
                                                  std::optional<std::chrono::seconds> retry_after) {
  if (status == 429) return DebridErrorKind::too_many_requests(retry_after);
  auto head = read_status(body);
  // Apart from 429, the HTTP status matters only here: a readable body decides by its own status
  // word, even with a 500.
  if (!head) return debrid::unreadable_answer(status);
  if (head->status != "success") return map_error_code(head->code, head->message);
  return std::nullopt;
}

}  // namespace premiumize
