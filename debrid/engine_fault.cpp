/*
 * Converts between DebridErrorKind and the engine's DebridFault, and packs a fault into a
 * DownloadError or takes it out again. refusal_kind reverses refused_by but drops the service's
 * name.
 */
#include "debrid/engine_fault.h"

namespace debrid {

download::DebridFault engine_fault(const DebridErrorKind& kind) {
  download::DebridFault fault{.kind = kind.code, .wait_seconds = 0, .text = kind.text};
  // A fault has no empty delay, so 0 stands for none. A negative count is raised to 0 first, since
  // the unsigned cast would make it huge.
  if (kind.retry_after) fault.wait_seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(kind.retry_after->count(), 0));
  return fault;
}

DebridErrorKind kind_of_fault(const download::DebridFault& fault) {
  DebridErrorKind kind{.code = fault.kind, .retry_after = std::nullopt, .text = fault.text};
  // A delay of 90 s survives the round trip; a delay of 0 s comes back as none.
  if (kind.code == DebridErrorKind::Code::TooManyRequests && fault.wait_seconds > 0) {
    kind.retry_after = std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(fault.wait_seconds, 1u << 30)));
  }
  return kind;
}

download::DownloadError refused_by(std::string_view service, const DebridErrorKind& kind) {
  return download::DownloadError::Refused{
      download::Refusal{download::Refusal::Service{.service = std::string(service), .fault = engine_fault(kind)}}};
}

std::optional<DebridErrorKind> refusal_kind(const download::DownloadError& error) {
  const auto* refused = error.get_if<download::DownloadError::Refused>();
  if (!refused) return std::nullopt;
  // A Refused error can hold another sort of refusal than a service's; that gives nothing too.
  const auto* service = std::get_if<download::Refusal::Service>(&refused->refusal.value);
  if (!service) return std::nullopt;
  return kind_of_fault(service->fault);
}

}  // namespace debrid
