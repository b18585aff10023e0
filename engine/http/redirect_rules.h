#pragma once
// The redirect rules a download's client follows hop by hop: the POST-to-GET set, the hop limit and
// the adapter's check of every hop.

#include "core/url.h"
#include "engine/net/adapter_error.h"
#include "engine/net/adapters.h"

#include <cstdint>
#include <expected>
#include <mutex>
#include <span>
#include <string>
#include <unordered_set>

namespace download {

// The addresses a POST reached through a redirect that turned it into a GET. Shared by a download's
// client and its tasks; every operation takes the set's lock for itself alone. Any thread.
class RedirectSet {
 public:
  [[nodiscard]] bool contains(const url::Url& address) const;
  void insert(const url::Url& address);
  void erase(const url::Url& address);

 private:
  mutable std::mutex mu_;
  std::unordered_set<std::string> hrefs_;
};

[[nodiscard]] bool redirect_set_contains(const RedirectSet& set, const url::Url& address);

inline constexpr std::size_t kMaxRedirects = 20;

enum class RedirectStep : std::uint8_t {
  Follow,   // send the request on to the next address
  Return,   // hand the redirect answer itself back to the caller
  TooMany,  // fail with the client's too-many-redirects error
};

// `visited`: the first address and every redirect target so far; its last element answered.
// With a POST body: the next address joins the set when the answering address was itself reached
// by a redirect and is in the set, or the status is 301, 302 or 303; otherwise it leaves the set.
[[nodiscard]] RedirectStep redirect_with_body(RedirectSet& set, std::span<const url::Url> visited, int status,
                                              const url::Url& next);
// Without a body: a hop between two different Google Drive hosts on the same port is returned
// to the caller.
[[nodiscard]] RedirectStep redirect_without_body(std::span<const url::Url> visited, const url::Url& next);
// The adapter's check of every hop, before the rules above: the next address must be reachable
// through the adapter, and a client that stays on this computer unbound (`local_unbound`) may not
// leave it (Unbound).
[[nodiscard]] std::expected<void, net::AdapterError> redirect_through_adapter(const net::AdapterChoice& adapter,
                                                                             bool local_unbound,
                                                                             const url::Url& next);

}  // namespace download
