/*
 * Builds the error kinds and turns them into text, leaving the wording to the engine's
 * display_debrid_fault.
 */
#include "debrid/debrid_error.h"

namespace debrid {

namespace {
using C = DebridErrorKind::Code;
}  // namespace

DebridErrorKind DebridErrorKind::too_many_requests(std::optional<std::chrono::seconds> retry_after) {
  return DebridErrorKind{C::TooManyRequests, retry_after};
}
DebridErrorKind DebridErrorKind::other(std::string text) { return DebridErrorKind{C::Other, std::nullopt, std::move(text)}; }
DebridErrorKind DebridErrorKind::unsafe_name(std::string name) {
  return DebridErrorKind{C::UnsafeName, std::nullopt, std::move(name)};
}

// The delay is not handed on: wait_seconds is 0 even when the kind has a retry_after.
std::string display_error_kind(const DebridErrorKind& kind) {
  return download::display_debrid_fault(download::DebridFault{.kind = kind.code, .wait_seconds = 0, .text = kind.text});
}

// The result no longer shows that it was Unsupported, so a caller that treats that case
// differently must ask is_unsupported first.
DebridErrorKind DebridError::as_kind() const {
  return kind ? *kind : DebridErrorKind::other(std::string(kHostUnsupported));
}

// An unreadable 404 gives Other, an unreadable 502 ServiceDown.
DebridErrorKind unreadable_answer(int status) {
  return status < 500 ? DebridErrorKind::other(std::string(kUnreadable)) : DebridErrorKind::of(C::ServiceDown);
}

}  // namespace debrid
