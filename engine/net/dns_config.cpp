/*
 * Wraps the kinds of lookup failure into LookupError and turns a failure of either resolver into
 * its user text.
 */
#include "engine/net/dns_config.h"

namespace dns {

LookupError no_such_name(std::string dns, std::string host) {
  return LookupError{LookupError::NoSuchName{std::move(dns), std::move(host)}};
}

LookupError lookup_failed(std::string dns, std::string host, std::string why) {
  return LookupError{LookupError::LookupFailed{std::move(dns), std::move(host), std::move(why)}};
}

LookupError resolver_failed(std::string dns, std::string why) {
  return LookupError{LookupError::ResolverFailed{std::move(dns), std::move(why)}};
}

LookupError adapter_problem(net::AdapterError error) { return LookupError{LookupError::AdapterProblem{std::move(error)}}; }

std::string display_resolve_failure(const ResolveFailure& failure) {
  if (const auto* lookup = std::get_if<LookupError>(&failure)) return display_lookup_error(*lookup);
  // Can't be the wrong alternative: the variant has two and the other was ruled out above. The
  // system's message goes out unchanged, without the host.
  return std::get<SystemLookupError>(failure).message;
}

}  // namespace dns
