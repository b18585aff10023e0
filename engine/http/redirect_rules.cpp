/*
 * Judges one redirect hop at a time and leaves the sending to the caller. The rule for requests
 * with a body reads and updates a RedirectSet keyed by href, the rule without one stores nothing,
 * and both apply the same hop limit. The set locks for each operation alone, so a lookup followed
 * by an insert is not one atomic step.
 */
#include "engine/http/redirect_rules.h"

#include "engine/sites/gdrive.h"
#include "engine/net/internal/client_network.h"
#include "engine/sites/response_inspect.h"

namespace download {

bool RedirectSet::contains(const url::Url& address) const {
  std::lock_guard lock(mu_);
  return hrefs_.contains(address.href());
}

void RedirectSet::insert(const url::Url& address) {
  std::lock_guard lock(mu_);
  hrefs_.insert(address.href());
}

void RedirectSet::erase(const url::Url& address) {
  std::lock_guard lock(mu_);
  hrefs_.erase(address.href());
}

bool redirect_set_contains(const RedirectSet& set, const url::Url& address) { return set.contains(address); }

RedirectStep redirect_with_body(RedirectSet& set, std::span<const url::Url> visited, int status, const url::Url& next) {
  const bool came_by_redirect = visited.size() >= 2 && set.contains(visited.back());
  // A chain once turned into a GET stays one: after A answers 302 to B, a 307 from B to C still
  // adds C, while a 307 straight from A to C removes it.
  if (came_by_redirect || status == 301 || status == 302 || status == 303) {
    set.insert(next);
  } else {
    set.erase(next);
  }
  // The first address counts too: with 20 entries 19 redirects were followed and one more is
  // allowed, with 21 the limit is reached.
  return visited.size() > kMaxRedirects ? RedirectStep::TooMany : RedirectStep::Follow;
}

RedirectStep redirect_without_body(std::span<const url::Url> visited, const url::Url& next) {
  const url::Url& from = visited.back();
  const bool hosts_differ = from.host().empty() || next.host().empty() || from.host() != next.host();
  // Tested before the hop limit. send_request follows the returned hop itself, so that the cookies
  // set by the redirect go along.
  if (gdrive::is_drive_address(from) && gdrive::is_drive_address(next) && hosts_differ &&
      effective_port(from) == effective_port(next))
    return RedirectStep::Return;
  return visited.size() > kMaxRedirects ? RedirectStep::TooMany : RedirectStep::Follow;
}

std::expected<void, net::AdapterError> redirect_through_adapter(const net::AdapterChoice& adapter, bool local_unbound,
                                                               const url::Url& next) {
  if (auto ok = net::bind_for_host(adapter, next); !ok) return ok;
  if (local_unbound && !net::is_loopback_host(next.host_unbracketed())) {
    std::string label;
    if (const auto* a = adapter.adapter()) label = a->label;
    if (const auto* name = adapter.name_only()) label = *name;
    return std::unexpected(net::AdapterError{net::AdapterError::Unbound{std::move(label)}});
  }
  return {};
}

}  // namespace download
